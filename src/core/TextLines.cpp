/*
 * Splits text into lines at CR LF, LF or a lone CR, and writes lines back ending in CR LF.
 * TLineSplitter collects the lines of a text fed in pieces and remembers a trailing CR, so a CR LF
 * split across two 64 KiB reads still counts as one break. WriteTextLines writes a uniquely named
 * temporary file, copies the target's permissions to it, then renames it over the target.
 */
#include "core/TextLines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

// Splits by any line break, across calls: a LF right after a CR that ended
// the previous piece belongs to that CR.
class TLineSplitter {
public:
    explicit TLineSplitter(std::vector<std::string> &lines) : lines_(lines) {}

    void Add(std::string_view piece)
    {
        size_t start = 0;
        for (size_t i = 0; i < piece.size(); ++i) {
            const char c = piece[i];
            if (c != '\r' && c != '\n')
                continue;
            current_.append(piece.substr(start, i - start));
            start = i + 1;
            // A LF right after a CR ends nothing, so "a\r\nb" yields "a", "b" and not an empty
            // line between them.
            if (c == '\n' && afterCr_ && current_.empty()) {
                afterCr_ = false;
                continue;
            }
            lines_.push_back(std::move(current_));
            current_.clear();
            afterCr_ = c == '\r';
        }
        // Text after the last break is kept as an unfinished line for the next piece or for
        // Finish.
        if (start < piece.size()) {
            current_.append(piece.substr(start));
            afterCr_ = false;
        }
    }
    void Finish()
    {
        // An empty last piece is not pushed, which is why "a\n" gives one line.
        if (!current_.empty())
            lines_.push_back(std::move(current_));
        current_.clear();
    }

private:
    std::vector<std::string> &lines_;
    std::string current_;
    bool afterCr_ = false;
};

} // namespace

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    TLineSplitter splitter(lines);
    splitter.Add(text);
    splitter.Finish();
    return lines;
}

bool ReadTextLines(const std::string &fileName, std::vector<std::string> &lines)
{
    FILE *f = std::fopen(fileName.c_str(), "rb");
    if (!f)
        return false;
    struct stat st {};
    // Directories and other non-regular files are refused before any read.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    TLineSplitter splitter(lines);
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        splitter.Add(std::string_view(buffer, n));
    const bool ok = !std::ferror(f);
    std::fclose(f);
    splitter.Finish();
    return ok;
}

bool WriteTextLines(const std::string &fileName, const std::vector<std::string> &lines)
{
    static std::atomic<unsigned> counter{0};
    // The pid and a per-process counter keep temporary names apart between processes and between
    // threads.
    const std::string tmp = fileName + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = true;
    for (const std::string &line : lines) {
        if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fwrite("\r\n", 1, 2, f) != 2) {
            ok = false;
            break;
        }
    }
    // No fsync: the rename already keeps a crashed process from leaving half
    // a file, and settings are saved value by value.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) {
        struct stat st {};
        if (stat(fileName.c_str(), &st) == 0)
            chmod(tmp.c_str(), st.st_mode & 07777);
        ok = std::rename(tmp.c_str(), fileName.c_str()) == 0;
    }
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}
