#pragma once
// Text crosses into Qt at a window's edge: the data layer keeps bytes as
// stored, which on Linux are UTF-8.

#include <QString>

#include <string>

inline QString ToQ(const std::string &text) { return QString::fromStdString(text); }
