/*
 * Implements the shared file, version and hotkey-name routines on POSIX calls and std::filesystem.
 * Version reading maps a whole file read-only and looks for the program's own ELF section. It then
 * scans that section, or else the whole file, for a marker prefix followed by four dotted numbers;
 * comparison takes the found versions field by field. Folder copying and deletion walk entries
 * through one listing helper and keep going past failures, folding every result into one flag. Key
 * names come from one lazily built code-to-name table, which the reverse lookup inverts once.
 */
#include "core/Funs.h"




#include <charconv>
#include <climits>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <malloc.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The program's own file version, read back from the executable by
// GetFileVersionText. "used" keeps it in every binary that links this file;
// its own section keeps it apart from string literals that look like it.
constexpr char kVersionSection[] = ".orvane_version";
[[gnu::used, gnu::section(".orvane_version")]] const char kVersionMarker[] = "ORVANE_FILE_VERSION:" ORVANE_VERSION;
// Only the prefix, without the version after it. sizeof counts the literal's NUL, hence the minus
// one, so the view covers the 20 characters before the version text.
constexpr std::string_view kVersionPrefix(kVersionMarker, sizeof "ORVANE_FILE_VERSION:" - 1);

// A read-only view of a whole file; empty when it cannot be mapped.
class TMappedFile {
public:
    explicit TMappedFile(const std::string &path)
    {
        // O_CLOEXEC keeps the descriptor out of any child process started meanwhile. If the open
        // fails, the view stays empty.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        // Only a non-empty regular file is mapped: an mmap of zero bytes fails, and devices or
        // pipes have no fixed size.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void *data = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                data_ = data;
                size_ = size_t(st.st_size);
            }
        }
        // The mapping stays valid after its descriptor is closed, so the descriptor is closed at
        // once on every path that opened it.
        close(fd);
    }
    ~TMappedFile()
    {
        if (data_)
            munmap(data_, size_);
    }
    // Copying is disabled so that exactly one object unmaps a given mapping.
    TMappedFile(const TMappedFile &) = delete;
    TMappedFile &operator=(const TMappedFile &) = delete;

    // When nothing was mapped this is an empty view with null data and zero size. The view is
    // valid only while this object lives.
    std::string_view Bytes() const { return {static_cast<const char *>(data_), size_}; }

private:
    void *data_ = nullptr;
    size_t size_ = 0;
};

// "a.b.c.d" ended by a NUL, each number fitting a 16-bit version field, at the
// start of the text; the version as "%d.%d.%d.%d" or empty.
std::string ParseEmbeddedVersion(std::string_view text)
{
    std::string version;
    const char *p = text.data();
    const char *end = p + text.size();
    for (int i = 0; i < 4; ++i) {
        unsigned number = 0;
        const auto [next, ec] = std::from_chars(p, end, number);
        const char expected = i < 3 ? '.' : '\0';
        // next == end is tested before *next is read, so text ending right after a number fails
        // instead of reading past the view. from_chars into an unsigned accepts no sign, so "-1"
        // fails too.
        if (ec != std::errc() || number > 65535 || next == end || *next != expected)
            return {};
        version += (i ? "." : "") + std::to_string(number);
        // Steps over the separator just checked.
        p = next + 1;
    }
    return version;
}

// The bytes of the section named `name` of a 64-bit ELF file; empty when the
// file is no such ELF file, has no such section or its tables do not fit.
std::string_view ElfSection(std::string_view file, std::string_view name)
{
    Elf64_Ehdr header;
    // The class byte is read only after the size check guarantees that it exists.
    if (file.size() < sizeof header || file.substr(0, SELFMAG) != std::string_view(ELFMAG, SELFMAG) ||
        file[EI_CLASS] != ELFCLASS64)
        return {};
    // The header is copied out, like each section header below, so no struct is read directly from
    // bytes at an arbitrary offset.
    std::memcpy(&header, file.data(), sizeof header);
    const auto sectionAt = [&](size_t index, Elf64_Shdr &section) {
        // e_shnum and e_shstrndx are 16-bit fields, so this 64-bit product cannot overflow.
        const uint64_t at = header.e_shoff + uint64_t(index) * sizeof section;
        // Subtracting sizeof section cannot wrap, because the file already holds a whole
        // Elf64_Ehdr, which is no smaller than a section header.
        if (header.e_shentsize != sizeof section || header.e_shoff > file.size() || at > file.size() - sizeof section)
            return false;
        std::memcpy(&section, file.data() + at, sizeof section);
        // The section's bytes must lie wholly inside the file. Comparing against size minus offset
        // avoids an overflowing sum.
        return section.sh_offset <= file.size() && section.sh_size <= file.size() - section.sh_offset;
    };
    Elf64_Shdr names;
    // The section-name string table must be readable, or no name can be matched.
    if (!sectionAt(header.e_shstrndx, names))
        return {};
    const std::string_view nameTable = file.substr(names.sh_offset, names.sh_size);
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        // Unreadable headers and names past the table are skipped, not treated as fatal.
        // SHT_NOBITS sections occupy no bytes in the file, so their offsets do not point at their
        // contents.
        if (!sectionAt(i, section) || section.sh_name >= nameTable.size() || section.sh_type == SHT_NOBITS)
            continue;
        const std::string_view sectionName = nameTable.substr(section.sh_name);
        // Names in the table end at a NUL. A name that runs to the table's end is taken whole.
        if (sectionName.substr(0, sectionName.find('\0')) == name)
            return file.substr(section.sh_offset, section.sh_size);
    }
    return {};
}

int VersionNumber(const std::string &text, int index)
{
    int number = 0;
    // When ParseInt rejects the field, the number is 0.
    return ParseInt(GetField(text, index, '.'), number) ? number : 0;
}

TDateTime FromTimestamp(const statx_timestamp &t)
{
    // tv_nsec becomes a fraction of a day at 86400e9 nanoseconds per day, so 500000000 ns adds
    // about 0.0000058.
    return DateTimeFromTimeT(std::time_t(t.tv_sec)) + t.tv_nsec / 86400e9;
}

// Fractions of a second are dropped; tv_nsec is always 0.
timespec ToTimespec(TDateTime value) { return {DateTimeToTimeT(value), 0}; }

bool StartsWithDot(const fs::path &p) { return p.filename().string().starts_with('.'); }

// The entries of a folder in directory order; false when it cannot be read.
bool ListEntries(const fs::path &folder, std::vector<fs::directory_entry> &entries)
{
    std::error_code ec;
    // The error_code overloads report failure instead of throwing. The loop stops at the first
    // failure and keeps the entries already appended; entries is never cleared.
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    return !ec;
}

bool IsRealFolder(const fs::directory_entry &entry)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is not a real folder. An entry
    // whose status cannot be read is not one either.
    return entry.symlink_status(ec).type() == fs::file_type::directory;
}

// A real folder is emptied and then removed; anything else, links included,
// is removed as a file.
bool RemoveEntry(const fs::directory_entry &entry)
{
    bool ok = true;
    if (IsRealFolder(entry)) {
        std::vector<fs::directory_entry> children;
        ok = ListEntries(entry.path(), children);
        for (const auto &child : children)
            ok = RemoveEntry(child) && ok;
    }
    std::error_code ec;
    // fs::remove fails on a folder whose children were not all removed, and that failure is
    // reported together with ok.
    return fs::remove(entry.path(), ec) && ok;
}

bool CopyOneFile(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        return false;
    // A read-only copy would block the next update of the same file.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return true;
}

// Every named key with its virtual key code.
const std::map<int, std::string> &KeyNames()
{
    // Built once, on the first call; C++ makes this static initialization thread-safe.
    static const std::map<int, std::string> names = [] {
        std::map<int, std::string> m = {
            {33, "Page Up"}, {34, "Page Down"}, {35, "End"},   {36, "Home"},  {37, "Left"},  {38, "Up"},
            {39, "Right"},   {40, "Down"},      {106, "Num *"}, {107, "Num +"}, {109, "Num -"}, {110, "Num ."},
            {111, "Num /"},  {186, ";"},        {187, "="},     {188, ","},     {189, "-"},     {190, "."},
            {191, "/"},      {192, "`"},        {219, "["},     {220, "\\"},    {221, "]"},     {222, "'"},
        };
        // Digit and letter keys use their ASCII codes: '0' is 48 and 'A' is 65.
        for (int c = '0'; c <= '9'; ++c)
            m[c] = std::string(1, char(c));
        for (int c = 'A'; c <= 'Z'; ++c)
            m[c] = std::string(1, char(c));
        // The number pad digits run from 96 to 105, with Num 0 first.
        for (int d = 0; d <= 9; ++d)
            m[96 + d] = "Num " + std::to_string(d);
        // F1 is 112 and F12 is 123, just after Num / at 111.
        for (int f = 1; f <= 12; ++f)
            m[111 + f] = "F" + std::to_string(f);
        return m;
    }();
    return names;
}

// Sets the wait cursor while alive, so it is restored on every way out.

} // namespace

std::string ExecutableFileName()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Empty when the link cannot be read.
    return ec ? std::string() : exe.string();
}

std::string GetFileVersionText(const std::string &path)
{
    // An unreadable or empty file maps to an empty view, so every step below finds nothing and the
    // result is empty.
    const TMappedFile file(path);
    // A program built from this file carries its version in its own section;
    // any other file is scanned whole.
    const std::string_view section = ElfSection(file.Bytes(), kVersionSection);
    const std::string_view bytes = section.empty() ? file.Bytes() : section;
    // Other copies of the prefix (string tables, this very scanner) are
    // passed over until one is followed by a well-formed version.
    for (size_t pos = bytes.find(kVersionPrefix); pos != std::string_view::npos;
         pos = bytes.find(kVersionPrefix, pos + 1)) {
        std::string version = ParseEmbeddedVersion(bytes.substr(pos + kVersionPrefix.size()));
        if (!version.empty())
            return version;
    }
    return {};
}

int CompareFileVersions(const std::string &a, const std::string &b)
{
    // A file with no readable version contributes empty text.
    return CompareVersionText(GetFileVersionText(a), GetFileVersionText(b));
}

int CompareVersionText(const std::string &a, const std::string &b)
{
    // Fields are taken by index from 1 to 34, and the first pair that differs decides.
    for (int i = 1; i <= 34; ++i) {
        const int x = VersionNumber(a, i);
        const int y = VersionNumber(b, i);
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

std::int64_t FileSizeByName(const std::string &path)
{
    struct stat st {};
    // A folder, a device or a missing path each give -1.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

TDateTime GetFileDateTime(const std::string &path, int which)
{
    struct statx stx {};
    // Flags 0 follow a final symbolic link. The kernel sets bits in stx_mask only for the times it
    // could fill, and a creation time is often absent.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_ATIME | STATX_MTIME, &stx) != 0)
        return 0;
    switch (which) {
    case ftCreation:
        return (stx.stx_mask & STATX_BTIME) ? FromTimestamp(stx.stx_btime) : 0;
    case ftLastAccess:
        return (stx.stx_mask & STATX_ATIME) ? FromTimestamp(stx.stx_atime) : 0;
    case ftLastWrite:
        return (stx.stx_mask & STATX_MTIME) ? FromTimestamp(stx.stx_mtime) : 0;
    default:
        return 0;
    }
}

bool SetFileDateTimes(const std::string &path, TDateTime lastWrite, TDateTime lastAccess, TDateTime creation)
{
    // utimensat takes the access time first and the modification time second; the creation time
    // has no slot.
    const timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool SetFileDateTime(const std::string &path, TDateTime value) { return SetFileDateTimes(path, value, value, value); }

void ListFiles(const std::string &folder, std::vector<std::string> &list)
{
    std::vector<fs::directory_entry> entries;
    // A listing failure is not reported, and whatever was read before it is still used.
    ListEntries(folder, entries);
    for (const auto &entry : entries) {
        std::error_code ec;
        // is_directory follows links, so a link to a folder is left out. A broken link, or an
        // entry whose status fails, is listed.
        if (!StartsWithDot(entry.path()) && !entry.is_directory(ec))
            list.push_back(IncludeBackslash(folder) + entry.path().filename().string());
    }
}

bool CopyFolder(const std::string &source, const std::string &target)
{
    std::error_code ec;
    // Errors here show up only through the is_directory test below.
    fs::create_directories(target, ec);
    std::vector<fs::directory_entry> entries;
    // A target that is not a folder, or an unreadable source, marks failure, but the loop still
    // copies the entries that were read.
    bool ok = fs::is_directory(target, ec) && ListEntries(source, entries);
    for (const auto &entry : entries) {
        if (StartsWithDot(entry.path()))
            continue;
        const std::string name = entry.path().filename().string();
        const std::string to = IncludeBackslash(target) + name;
        // A link to a folder is neither copied nor followed. A link to a file passes
        // is_regular_file, so its target's contents are copied.
        if (IsRealFolder(entry))
            ok = CopyFolder(IncludeBackslash(source) + name + "/", to + "/") && ok;
        else if (entry.is_regular_file(ec))
            ok = CopyOneFile(entry.path(), to) && ok;
    }
    return ok;
}

bool DeleteFolderContents(const std::string &folder)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return false;
    std::vector<fs::directory_entry> entries;
    if (!ListEntries(folder, entries))
        return false;
    // An already empty folder is removed itself and the call still reports false.
    if (entries.empty()) {
        fs::remove(folder, ec);
        return false;
    }
    bool ok = true;
    for (const auto &entry : entries)
        ok = RemoveEntry(entry) && ok;
    return ok;
}

// With padding 0, glibc's malloc_trim keeps no spare memory at the top of the heap.
void TrimWorkingSet() { malloc_trim(0); }

std::string KeyToText(int key)
{
    const auto &names = KeyNames();
    const auto it = names.find(key);
    // A code without a name gives empty text.
    return it == names.end() ? std::string() : it->second;
}

int TextToKey(const std::string &name)
{
    // Inverts KeyNames once. Every name in that table is distinct, so each name maps back to its
    // own code.
    static const std::map<std::string, int> codes = [] {
        std::map<std::string, int> m;
        for (const auto &[code, text] : KeyNames())
            m[text] = code;
        return m;
    }();
    const auto it = codes.find(name);
    return it == codes.end() ? 0 : it->second;
}

int TextToModifiers(const std::string &text)
{
    int flags = 0;
    // These are substring matches: "Ctrl + Alt + " gives 2 | 1 = 3. The bits match TDefHotkey's
    // Modifiers.
    if (text.find("Ctrl") != std::string::npos)
        flags |= 2;
    if (text.find("Alt") != std::string::npos)
        flags |= 1;
    if (text.find("Shift") != std::string::npos)
        flags |= 4;
    return flags;
}

std::string ModifiersToText(int flags)
{
    std::string text;
    // Ctrl comes first even though its bit is 2. Flags 3 give "Ctrl + Alt + ", which
    // TextToModifiers reads back as 3.
    if (flags & 2)
        text += "Ctrl + ";
    if (flags & 1)
        text += "Alt + ";
    if (flags & 4)
        text += "Shift + ";
    return text;
}
