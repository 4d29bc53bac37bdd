#pragma once
// The two message boxes every window shares, captioned from the message
// table, and the hook through which tests answer them.

#include <functional>
#include <string>

class QWidget;

// Message boxes captioned "Question" / "Information" from the message table.
bool AskYesNo(const std::string &text, QWidget *owner = nullptr);
void ShowInfo(const std::string &text, QWidget *owner = nullptr);
// An information box with a caption of its own.
void ShowInfoAs(const std::string &caption, const std::string &text, QWidget *owner = nullptr);
// A Yes/No question in an "Information" box (the upgrade offer).
bool AskYesNoInfo(const std::string &text, QWidget *owner = nullptr);

// Tests and headless runs answer the boxes instead of a user: the handler gets
// the caption and text and returns the answer (ignored for ShowInfo).
using TMessageBoxHandler = std::function<bool(const std::string &caption, const std::string &text)>;
void SetMessageBoxHandler(TMessageBoxHandler handler);
