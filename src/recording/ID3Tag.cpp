#include "recording/ID3Tag.h"

#include "core/CommonU.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr size_t kV1Size = 128;
constexpr size_t kHeaderSize = 10;

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const std::string &fileName)
{
    FilePtr f(std::fopen(fileName.c_str(), "rb"));
    if (!f)
        throw std::system_error(errno, std::generic_category(), fileName);
    return f;
}

std::int64_t FileLength(std::FILE *f)
{
    struct stat st {};
    return fstat(fileno(f), &st) == 0 ? std::int64_t(st.st_size) : -1;
}

// Exactly `count` bytes at `offset`, or nothing when the file holds fewer.
std::optional<std::string> ReadExactly(std::FILE *f, std::int64_t offset, size_t count)
{
    std::string bytes(count, '\0');
    if (fseeko(f, offset, SEEK_SET) != 0 || std::fread(bytes.data(), 1, count, f) != count)
        return std::nullopt;
    return bytes;
}

// Writes `head`, the old file's bytes [from, to) and `tail` to a temporary
// file beside the old one and renames it over it; the file keeps its
// permissions.
bool RewriteFile(const std::string &fileName, std::FILE *source, const std::string &head, std::int64_t from,
                 std::int64_t to, const std::string &tail)
{
    static std::atomic<unsigned> counter{0};
    const std::string tmp = fileName + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    FilePtr out(std::fopen(tmp.c_str(), "wb"));
    if (!out)
        return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), out.get()) == head.size() &&
              fseeko(source, from, SEEK_SET) == 0;
    std::vector<char> block(1 << 16);
    for (std::int64_t left = to - from; ok && left > 0;) {
        const size_t n = size_t(std::min<std::int64_t>(left, std::int64_t(block.size())));
        ok = std::fread(block.data(), 1, n, source) == n && std::fwrite(block.data(), 1, n, out.get()) == n;
        left -= std::int64_t(n);
    }
    ok = ok && std::fwrite(tail.data(), 1, tail.size(), out.get()) == tail.size();
    ok = std::fflush(out.get()) == 0 && ok;
    ok = std::fclose(out.release()) == 0 && ok;
    if (ok) {
        struct stat st {};
        if (fstat(fileno(source), &st) == 0)
            chmod(tmp.c_str(), st.st_mode & 07777);
        ok = std::rename(tmp.c_str(), fileName.c_str()) == 0;
    }
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}

// ---- text encodings ------------------------------------------------------

void AppendUtf8(std::string &out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The code points of UTF-8 text; a byte that starts no valid sequence stands
// for itself (ISO-8859-1), so any bytes give some text.
std::vector<std::uint32_t> CodePoints(const std::string &text)
{
    std::vector<std::uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto b = std::uint8_t(text[i]);
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        std::uint32_t c = b < 0xC2 ? b : b >= 0xF0 ? b & 0x07 : b >= 0xE0 ? b & 0x0F : b & 0x1F;
        bool valid = b < 0x80 || extra > 0;
        for (int k = 1; valid && k <= extra; ++k) {
            valid = i + k < text.size() && (std::uint8_t(text[i + k]) & 0xC0) == 0x80;
            c = (c << 6) | (std::uint8_t(text[i + k]) & 0x3F);
        }
        if (valid && b >= 0x80) {
            points.push_back(c);
            i += size_t(extra) + 1;
        } else {
            points.push_back(b);
            ++i;
        }
    }
    return points;
}

std::string Utf16ToUtf8(const std::string &bytes, bool bigEndian)
{
    std::string out;
    auto unit = [&](size_t i) {
        const auto a = std::uint8_t(bytes[i]), b = std::uint8_t(bytes[i + 1]);
        return std::uint32_t(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Text of an ID3v2 string in the given encoding byte, as UTF-8.
std::string DecodeText(int encoding, const std::string &bytes)
{
    switch (encoding) {
    case 0: {
        std::string out;
        for (char ch : bytes)
            AppendUtf8(out, std::uint8_t(ch));
        return out;
    }
    case 1: {
        const bool bigEndian = bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFE && std::uint8_t(bytes[1]) == 0xFF;
        const bool bom = bigEndian || (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE);
        return Utf16ToUtf8(bom ? bytes.substr(2) : bytes, bigEndian);
    }
    case 2:
        return Utf16ToUtf8(bytes, true);
    default:
        return bytes;
    }
}

// Splits a terminated string off the front of `data` (one zero byte, or two
// aligned ones for UTF-16); without a terminator the whole data is the string.
std::string TakeTerminated(int encoding, std::string &data)
{
    const bool wide = encoding == 1 || encoding == 2;
    size_t end = std::string::npos;
    for (size_t i = 0; i < data.size(); i += wide ? 2 : 1) {
        if (data[i] == 0 && (!wide || (i + 1 < data.size() && data[i + 1] == 0))) {
            end = i;
            break;
        }
    }
    std::string head = data.substr(0, end);
    data.erase(0, end == std::string::npos ? data.size() : end + (wide ? 2 : 1));
    return head;
}

// ISO-8859-1 when every character fits, UTF-16 with a byte order mark
// otherwise: the two encodings ID3v2.3 has. Returns the encoding byte.
int EncodeText(const std::string &text, std::string &bytes)
{
    const std::vector<std::uint32_t> points = CodePoints(text);
    bytes.clear();
    if (std::all_of(points.begin(), points.end(), [](std::uint32_t c) { return c < 0x100; })) {
        for (std::uint32_t c : points)
            bytes += char(c);
        return 0;
    }
    bytes = "\xFF\xFE";
    auto put = [&](std::uint32_t u) {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    };
    for (std::uint32_t c : points) {
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return 1;
}

// ---- version 2 tag layout --------------------------------------------------

std::uint32_t Be32(const std::string &b, size_t at)
{
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

std::uint32_t SyncSafe(const std::string &b, size_t at)
{
    return ((std::uint8_t(b[at]) & 0x7F) << 21) | ((std::uint8_t(b[at + 1]) & 0x7F) << 14) |
           ((std::uint8_t(b[at + 2]) & 0x7F) << 7) | (std::uint8_t(b[at + 3]) & 0x7F);
}

std::string PutBe32(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

struct TV2Header {
    int version = 0;
    int flags = 0;
    std::int64_t area = 0; // bytes the tag takes at the start of the file
    std::uint32_t size = 0; // the header's size field
};

std::optional<TV2Header> ReadV2Header(std::FILE *f)
{
    const std::optional<std::string> h = ReadExactly(f, 0, kHeaderSize);
    if (!h || h->compare(0, 3, "ID3") != 0)
        return std::nullopt;
    TV2Header header;
    header.version = std::uint8_t((*h)[3]);
    header.flags = std::uint8_t((*h)[5]);
    header.size = SyncSafe(*h, 6);
    const bool footer = header.version >= 4 && (header.flags & 0x10);
    header.area = std::int64_t(kHeaderSize) + header.size + (footer ? 10 : 0);
    return header;
}

// Where a version 1 tag starts, or -1 without one: the last 128 bytes must
// begin with "TAG" and lie wholly after a leading version 2 tag, whose bytes
// would otherwise be taken for it (and then cut or overwritten with it).
std::int64_t V1TagStart(std::FILE *f, std::int64_t length)
{
    const std::int64_t start = length - std::int64_t(kV1Size);
    if (start < 0 || ReadExactly(f, start, 3) != "TAG")
        return -1;
    const std::optional<TV2Header> v2 = ReadV2Header(f);
    return v2 && v2->area > start ? -1 : start;
}

struct TFrame {
    std::string id;
    std::string flags;
    std::string data;
};

// The frames of a tag body; false when a frame runs past the body. Padding
// (a zero byte where an identifier should start) ends the list.
bool ParseFrames(const std::string &body, int version, std::vector<TFrame> &frames)
{
    for (size_t pos = 0; pos < body.size();) {
        if (body[pos] == 0)
            return true;
        if (body.size() - pos < kHeaderSize)
            return false;
        const std::uint32_t size = version >= 4 ? SyncSafe(body, pos + 4) : Be32(body, pos + 4);
        if (size > body.size() - pos - kHeaderSize)
            return false;
        frames.push_back({body.substr(pos, 4), body.substr(pos + 8, 2), body.substr(pos + kHeaderSize, size)});
        pos += kHeaderSize + size;
    }
    return true;
}

// Strips what frame flags put before the data; false for compressed or
// encrypted frames, which hold no readable text.
bool PlainFrameData(TFrame &frame, int version)
{
    const auto flags = std::uint8_t(frame.flags[1]);
    if (version == 3) {
        if (flags & 0xC0)
            return false;
        if (flags & 0x20) // group identifier
            frame.data.erase(0, 1);
    } else {
        if (flags & 0x0C)
            return false;
        if (flags & 0x40) // group identifier
            frame.data.erase(0, 1);
        if (flags & 0x02) // unsynchronised: 0xFF 0x00 stands for 0xFF
            frame.data = ReplaceAll(frame.data, std::string("\xFF\0", 2), "\xFF");
        if (flags & 0x01) // data length indicator
            frame.data.erase(0, std::min<size_t>(4, frame.data.size()));
    }
    return !frame.data.empty();
}

// The tag body after the header: unsynchronisation undone and an extended
// header dropped. Nothing when the file holds less than the header claims is
// not an error: the body is cut at the end of the file.
std::string ReadV2Body(std::FILE *f, const TV2Header &header)
{
    const std::int64_t available = std::max<std::int64_t>(0, FileLength(f) - std::int64_t(kHeaderSize));
    const size_t size = size_t(std::min<std::int64_t>(header.size, available));
    std::string body = ReadExactly(f, kHeaderSize, size).value_or(std::string());
    if (header.flags & 0x80)
        body = ReplaceAll(body, std::string("\xFF\0", 2), "\xFF");
    if ((header.flags & 0x40) && body.size() >= 4) {
        const std::uint64_t extended = header.version >= 4 ? SyncSafe(body, 0) : Be32(body, 0) + 4ull;
        body.erase(0, size_t(std::min<std::uint64_t>(extended, body.size())));
    }
    return body;
}

// Frame identifiers in the order they are written (TID3Tag::kFrameFields
// holds the field of each).
constexpr const char *kFrameIds[] = {"TRCK", "TENC", "WXXX", "TCOP", "TOPE", "TCOM",
                                     "TCON", "COMM", "TYER", "TALB", "TPE1", "TIT2"};

// Offset and width of the version 1 text fields, title to comment.
constexpr size_t kV1Slots[][2] = {{3, 30}, {33, 30}, {63, 30}, {93, 4}, {97, 30}};

// Version 1 text is ISO-8859-1 by the format, but some writers (FFmpeg) store
// UTF-8: bytes that form valid UTF-8 are taken as such, the others as
// ISO-8859-1.
std::string V1Text(const std::string &slot)
{
    std::string text;
    for (std::uint32_t c : CodePoints(slot.substr(0, slot.find('\0'))))
        AppendUtf8(text, c);
    auto blank = [](char c) { return std::uint8_t(c) <= 0x20; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// ISO-8859-1 when the text fits it, UTF-8 otherwise, cut to `width` bytes
// without splitting a character.
std::string V1Bytes(const std::string &text, size_t width)
{
    std::string bytes;
    if (EncodeText(text, bytes) == 0)
        return bytes.substr(0, width);
    size_t end = std::min(width, text.size());
    while (end > 0 && end < text.size() && (std::uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

const std::vector<std::string> &TID3Tag::Genres()
{
    static const std::vector<std::string> genres = {
        "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
        "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
        "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
        "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
        "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative",
        "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
        "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
        "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave",
        "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
        "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob",
        "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
        "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
        "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
        "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad",
        "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall",
    };
    return genres;
}

int TID3Tag::GenreNumber(const std::string &name)
{
    const std::vector<std::string> &genres = Genres();
    for (size_t i = 0; i < genres.size(); ++i) {
        if (strcasecmp(genres[i].c_str(), name.c_str()) == 0)
            return int(i);
    }
    return 255;
}

void TID3Tag::SetV1(V1Field field, const std::string &value)
{
    if (v1_[field] != value) {
        v1_[field] = value;
        v1Modified_ = true;
    }
}

void TID3Tag::SetV2(V2Field field, const std::string &value)
{
    if (v2_[field] != value) {
        v2_[field] = value;
        v2Modified_ = true;
    }
}

bool TID3Tag::ReadID3v1()
{
    v1_ = {};
    v1Modified_ = false;
    FilePtr f = OpenForReading(fileName_);
    const std::int64_t start = V1TagStart(f.get(), FileLength(f.get()));
    const std::optional<std::string> tag = start < 0 ? std::nullopt : ReadExactly(f.get(), start, kV1Size);
    if (!tag)
        return false;
    for (int field = v1Title; field <= v1Comment; ++field)
        v1_[field] = V1Text(tag->substr(kV1Slots[field][0], kV1Slots[field][1]));
    const size_t genre = std::uint8_t((*tag)[127]);
    v1_[v1Genre] = genre < Genres().size() ? Genres()[genre] : std::string();
    return true;
}

bool TID3Tag::WriteID3v1()
{
    if (!v1Modified_)
        return false;
    std::string tag(kV1Size, '\0');
    tag.replace(0, 3, "TAG");
    for (int field = v1Title; field <= v1Comment; ++field) {
        const std::string text = V1Bytes(v1_[field], kV1Slots[field][1]);
        tag.replace(kV1Slots[field][0], text.size(), text);
    }
    tag[127] = char(GenreNumber(v1_[v1Genre]));
    // Where the tag goes is decided now, not at the last read: a version 2
    // write in between moves the end of the file.
    FilePtr f = OpenForReading(fileName_);
    const std::int64_t length = FileLength(f.get());
    const std::int64_t old = V1TagStart(f.get(), length);
    const std::int64_t audioEnd = old >= 0 ? old : length;
    if (length < 0 || !RewriteFile(fileName_, f.get(), {}, 0, audioEnd, tag))
        return false;
    v1Modified_ = false;
    return true;
}

bool TID3Tag::DeleteID3v1()
{
    FilePtr f = OpenForReading(fileName_);
    const std::int64_t start = V1TagStart(f.get(), FileLength(f.get()));
    return start >= 0 && RewriteFile(fileName_, f.get(), {}, 0, start, {});
}

bool TID3Tag::ReadID3v2()
{
    v2_ = {};
    v2Modified_ = false;
    FilePtr f = OpenForReading(fileName_);
    const std::optional<TV2Header> header = ReadV2Header(f.get());
    if (!header || header->version < 3 || header->version > 4)
        return false;
    std::vector<TFrame> frames;
    const bool whole = ParseFrames(ReadV2Body(f.get(), *header), header->version, frames);
    bool commentHasNoDescription = false;
    for (TFrame &frame : frames) {
        if (!PlainFrameData(frame, header->version))
            continue;
        const auto at = std::find_if(std::begin(kFrameIds), std::end(kFrameIds),
                                     [&](const char *id) { return strncasecmp(id, frame.id.c_str(), 4) == 0; });
        if (at == std::end(kFrameIds))
            continue;
        const V2Field field = kFrameFields[at - std::begin(kFrameIds)];
        const int encoding = std::uint8_t(frame.data[0]);
        std::string data = frame.data.substr(1);
        if (field == v2Comment) {
            // Several comments may differ by description; the one without
            // a description is the comment proper.
            data.erase(0, 3);
            const bool noDescription = TakeTerminated(encoding, data).empty();
            if (commentHasNoDescription || (!v2_[field].empty() && !noDescription))
                continue;
            commentHasNoDescription = noDescription;
            v2_[field] = DecodeText(encoding, TakeTerminated(encoding, data));
        } else if (field == v2URL) {
            TakeTerminated(encoding, data);
            v2_[field] = DecodeText(0, TakeTerminated(0, data));
        } else {
            v2_[field] = DecodeText(encoding, TakeTerminated(encoding, data));
        }
    }
    return whole;
}

bool TID3Tag::WriteID3v2()
{
    if (!v2Modified_)
        return false;
    FilePtr f = OpenForReading(fileName_);
    const std::int64_t length = FileLength(f.get());
    const std::optional<TV2Header> old = ReadV2Header(f.get());
    // Where the audio starts is unknown when the tag claims more than the
    // file holds: leave the file alone rather than cut audio away.
    if (length < 0 || (old && old->area > length))
        return false;
    std::vector<TFrame> oldFrames;
    // Frames of another version or of a tag that cannot be read to its end
    // cannot be carried over safely.
    if (old && old->version == 3 && !(old->flags & 0x80)) {
        if (!ParseFrames(ReadV2Body(f.get(), *old), 3, oldFrames))
            oldFrames.clear();
    }

    std::string frames;
    for (size_t i = 0; i < std::size(kFrameIds); ++i) {
        std::string data;
        if (kFrameFields[i] == v2URL) {
            data = std::string("\0\0", 2) + v2_[v2URL];
        } else {
            std::string text;
            const int encoding = EncodeText(v2_[kFrameFields[i]], text);
            data = char(encoding);
            if (kFrameFields[i] == v2Comment)
                data += std::string("eng") + (encoding == 1 ? std::string("\xFF\xFE\0\0", 4) : std::string(1, '\0'));
            data += text;
        }
        frames += std::string(kFrameIds[i]) + PutBe32(std::uint32_t(data.size())) + std::string(2, '\0') + data;
    }
    for (const TFrame &frame : oldFrames) {
        const bool ours = std::any_of(std::begin(kFrameIds), std::end(kFrameIds),
                                      [&](const char *id) { return strncasecmp(id, frame.id.c_str(), 4) == 0; });
        if (!ours)
            frames += frame.id + PutBe32(std::uint32_t(frame.data.size())) + frame.flags + frame.data;
    }
    // Room to spare, and an old tag's size kept when it is larger.
    const std::uint32_t needed = std::uint32_t(frames.size()) + 10;
    const std::uint32_t size = std::max(needed, old ? old->size : 0u);
    if (size >= (1u << 28))
        return false;
    std::string tag = std::string("ID3\x03\0\0", 6) + char((size >> 21) & 0x7F) + char((size >> 14) & 0x7F) +
                      char((size >> 7) & 0x7F) + char(size & 0x7F) + frames;
    tag.resize(kHeaderSize + size, '\0');
    if (!RewriteFile(fileName_, f.get(), tag, old ? old->area : 0, length, {}))
        return false;
    v2Modified_ = false;
    return true;
}

bool TID3Tag::DeleteID3v2()
{
    FilePtr f = OpenForReading(fileName_);
    const std::int64_t length = FileLength(f.get());
    const std::optional<TV2Header> old = ReadV2Header(f.get());
    if (!old || length < 0 || old->area > length)
        return false;
    return RewriteFile(fileName_, f.get(), {}, old->area, length, {});
}
