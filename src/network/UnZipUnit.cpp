/*
 * Unpacks a zip package in three stages, stopping at the first error. First, TUnpacker checks each
 * entry read by libarchive and writes it into a scratch folder inside the target, collecting the
 * entry names. Then CheckPlaces walks the target for links or file/folder clashes. Last,
 * MoveIntoPlace renames the files into the target. TScratchFolder deletes the scratch folder on
 * every exit, so nothing is left behind.
 */
#include "network/UnZipUnit.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct TArchiveFree {
    void operator()(archive *a) const { archive_read_free(a); }
};
using TArchivePtr = std::unique_ptr<archive, TArchiveFree>;

// A scratch folder that goes away with everything in it.
class TScratchFolder {
public:
    // mkdtemp replaces the six X's, making for example "out/.unzip-" plus six characters inside
    // the target. Keeping it there keeps the later renames on one file system. path_ stays empty
    // when the folder cannot be made.
    explicit TScratchFolder(const std::string &parent)
    {
        std::string pattern = parent + ".unzip-XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern + "/";
    }
    ~TScratchFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    TScratchFolder(const TScratchFolder &) = delete;
    TScratchFolder &operator=(const TScratchFolder &) = delete;
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// "out" becomes "out/"; an empty folder name stays empty.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Unpacking goes on until an entry is refused; the first reason is kept.
class TUnpacker {
public:
    TUnpacker(archive *a, std::string scratch, const TUnZipLimits &limits)
        : a_(a), scratch_(std::move(scratch)), limits_(limits)
    {
    }

    // Checks run in order: safe path, no link, entry count, then type. The first failure records
    // its reason and stops unpacking.
    bool Entry(archive_entry *entry, std::vector<std::string> &entries)
    {
        const char *name = archive_entry_pathname(entry);
        const std::string shown = name ? name : "";
        const std::string path = name ? SafeEntryPath(name) : std::string();
        if (path.empty())
            return Refuse("an entry leaves the folder: \"" + shown + "\"");
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return Refuse("an entry is a link: \"" + shown + "\"");
        // The counter rises before the test, so with MaxEntries 20000 the 20001st entry is
        // refused.
        if (++count_ > limits_.MaxEntries)
            return Refuse("more than " + std::to_string(limits_.MaxEntries) + " entries");
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            return Folder(path, entries);
        case AE_IFREG:
            return File(entry, path, entries);
        default:
            return Refuse("an entry is neither file nor folder: \"" + shown + "\"");
        }
    }

    bool Refuse(const std::string &why)
    {
        error_ = why;
        return false;
    }
    const std::string &Error() const { return error_; }

private:
    bool Folder(const std::string &path, std::vector<std::string> &entries)
    {
        std::error_code ec;
        fs::create_directories(scratch_ + path, ec);
        if (ec)
            return Refuse("cannot make the folder \"" + path + "\": " + ec.message());
        Add(path + "/", entries);
        return true;
    }

    bool File(archive_entry *entry, const std::string &path, std::vector<std::string> &entries)
    {
        // A size the header admits to is refused before anything is written.
        if (archive_entry_size_is_set(entry) &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > limits_.MaxUnpackedBytes - unpacked_)
            return TooBig();
        const std::string target = scratch_ + path;
        std::error_code ec;
        fs::create_directories(fs::path(target).parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (ec || !out)
            return Refuse("cannot write \"" + path + "\"");
        if (!CopyData(out, path))
            return false;
        out.close();
        if (!out)
            return Refuse("cannot write \"" + path + "\"");
        // Executable bits survive (the program file needs them); nothing
        // becomes writable for others or set-id.
        const auto mode = static_cast<fs::perms>(archive_entry_perm(entry) & 0755) | fs::perms::owner_read |
                          fs::perms::owner_write;
        fs::permissions(target, mode, ec);
        Add(path, entries);
        return true;
    }

    // A name the package repeats is listed once: its last copy wins.
    void Add(const std::string &entry, std::vector<std::string> &entries)
    {
        if (seen_.insert(entry).second)
            entries.push_back(entry);
    }

    bool CopyData(std::ofstream &out, const std::string &path)
    {
        char buffer[64 * 1024];
        for (;;) {
            // The total is checked before each write, so no byte beyond the cap reaches the disk.
            const la_ssize_t n = archive_read_data(a_, buffer, sizeof buffer);
            if (n == 0)
                return true;
            if (n < 0)
                return Refuse("\"" + path + "\" is damaged: " + ArchiveError());
            unpacked_ += static_cast<std::uint64_t>(n);
            if (unpacked_ > limits_.MaxUnpackedBytes)
                return TooBig();
            out.write(buffer, n);
        }
    }

    bool TooBig() { return Refuse("unpacks to more than " + std::to_string(limits_.MaxUnpackedBytes) + " bytes"); }

    std::string ArchiveError() const
    {
        const char *text = archive_error_string(a_);
        return text ? text : "unknown error";
    }

    archive *a_;
    std::string scratch_;
    const TUnZipLimits &limits_;
    std::uint64_t unpacked_ = 0;
    std::uint64_t count_ = 0;
    std::set<std::string> seen_;
    std::string error_;
};

// Why the entry cannot go to its place: a link on the way (a write there
// could land outside the folder), a file where a folder is needed, or a
// folder where a file goes. Empty when it can.
std::string PlaceProblem(const std::string &folder, const std::string &entry)
{
    // Walks the entry's parts from the target folder down and stops at the first part that does
    // not exist yet, since everything below it will be made fresh. For "lib/x.so" where "lib" is a
    // plain file, the part is not a folder though more parts follow, so the entry is refused.
    const bool isFolder = entry.back() == '/';
    const fs::path path = isFolder ? entry.substr(0, entry.size() - 1) : entry;
    fs::path at = folder;
    for (auto part = path.begin(); part != path.end(); ++part) {
        at /= *part;
        std::error_code ec;
        const auto status = fs::symlink_status(at, ec);
        if (ec || !fs::exists(status))
            return {};
        if (fs::is_symlink(status))
            return "\"" + entry + "\" would be written through a link";
        const bool last = std::next(part) == path.end();
        if (fs::is_directory(status) != (isFolder || !last))
            return "\"" + entry + "\" is in the way of a " + (fs::is_directory(status) ? "folder" : "file");
    }
    return {};
}

std::string CheckPlaces(const std::string &folder, const std::vector<std::string> &entries)
{
    for (const std::string &entry : entries)
        if (std::string problem = PlaceProblem(folder, entry); !problem.empty())
            return problem;
    return {};
}

// Folders are made, and files are renamed over any existing file of the same name. The first error
// stops the loop.
std::string MoveIntoPlace(const std::string &scratch, const std::string &folder, const std::vector<std::string> &entries)
{
    for (const std::string &entry : entries) {
        std::error_code ec;
        if (entry.back() == '/') {
            fs::create_directories(folder + entry, ec);
        } else {
            fs::create_directories(fs::path(folder + entry).parent_path(), ec);
            if (!ec)
                fs::rename(scratch + entry, folder + entry, ec);
        }
        if (ec)
            return "cannot put \"" + entry + "\" in place: " + ec.message();
    }
    return {};
}

} // namespace

// For example, "a\.\b//c" gives "a/b/c", while "../x", "/etc", "C:x" and "./" all give an empty
// result. The last is empty because every one of its parts is dropped.
std::string SafeEntryPath(const std::string &name)
{
    std::string text = name;
    for (char &c : text)
        if (c == '\\')
            c = '/';
    // A ":" as the second character catches drive names such as "C:".
    if (text.empty() || text[0] == '/' || (text.size() > 1 && text[1] == ':'))
        return {};
    std::string path;
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return {};
        path += (path.empty() ? "" : "/") + part;
    }
    return path;
}

TUnZipResult UnZipFile(const std::string &zipFile, const std::string &folder, const TUnZipLimits &limits)
{
    TUnZipResult result;
    const std::string target = WithSlash(folder);
    std::error_code ec;
    fs::create_directories(target, ec);
    TScratchFolder scratch(target);
    // Covers both a target that cannot be made and a scratch folder that cannot be made.
    if (ec || scratch.Path().empty()) {
        result.Error = "cannot make the folder \"" + target + "\"";
        return result;
    }
    TArchivePtr a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), zipFile.c_str(), 64 * 1024) != ARCHIVE_OK) {
        const char *why = archive_error_string(a.get());
        result.Error = "cannot open the package: " + std::string(why ? why : "unknown error");
        return result;
    }
    TUnpacker unpacker(a.get(), scratch.Path(), limits);
    std::vector<std::string> entries;
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN is treated like ARCHIVE_OK, and the entry is still processed.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            const char *why = archive_error_string(a.get());
            unpacker.Refuse("the package is damaged: " + std::string(why ? why : "unknown error"));
            break;
        }
        if (!unpacker.Entry(entry, entries))
            break;
    }
    // The place check and the move run only when unpacking raised no error, so a refused package
    // changes nothing in the target.
    result.Error = unpacker.Error();
    if (result.Error.empty())
        result.Error = CheckPlaces(target, entries);
    if (result.Error.empty())
        result.Error = MoveIntoPlace(scratch.Path(), target, entries);
    result.Ok = result.Error.empty();
    if (result.Ok)
        result.Entries = std::move(entries);
    return result;
}
