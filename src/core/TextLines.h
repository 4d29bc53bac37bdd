#pragma once
// Text files as lines: one reader that takes any line break (CR LF, LF or a
// lone CR) and one writer that ends every line with CR LF, as every text file
// the program writes does.

#include <string>
#include <string_view>
#include <vector>

// The lines of a text; a final line break makes no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// Appends the file's lines. False when the file cannot be opened or read to
// its end; the lines read before a read error are kept.
bool ReadTextLines(const std::string &fileName, std::vector<std::string> &lines);

// Writes every line followed by CR LF to a temporary file beside the target
// and renames it over the target, so a failed write leaves the old file whole.
// The target keeps its permissions.
bool WriteTextLines(const std::string &fileName, const std::vector<std::string> &lines);
