#pragma once
// The two tags MP3 files carry: the 128-byte version 1 tag at the end of the
// file and a version 2.3 tag at its start, limited to twelve text frames.
// Text is UTF-8 on this side; both tags store it as ISO-8859-1 when it fits,
// otherwise the version 2 tag as UTF-16 and the version 1 tag as UTF-8.
// Every write goes to a temporary file renamed over the old one, so the audio
// between the tags is copied unchanged and a failed write leaves the old file.
// A file that cannot be opened raises std::system_error; other read and write
// errors give the result false.

#include <array>
#include <string>
#include <vector>

class TID3Tag {
public:
    const std::string &FileName() const { return fileName_; }
    void SetFileName(const std::string &value) { fileName_ = value; }

    const std::string &V1Title() const { return v1_[v1Title]; }
    const std::string &V1Artist() const { return v1_[v1Artist]; }
    const std::string &V1Album() const { return v1_[v1Album]; }
    const std::string &V1Year() const { return v1_[v1Year]; }
    const std::string &V1Comment() const { return v1_[v1Comment]; }
    const std::string &V1Genre() const { return v1_[v1Genre]; }
    void SetV1Title(const std::string &value) { SetV1(v1Title, value); }
    void SetV1Artist(const std::string &value) { SetV1(v1Artist, value); }
    void SetV1Album(const std::string &value) { SetV1(v1Album, value); }
    void SetV1Year(const std::string &value) { SetV1(v1Year, value); }
    void SetV1Comment(const std::string &value) { SetV1(v1Comment, value); }
    void SetV1Genre(const std::string &value) { SetV1(v1Genre, value); }

    const std::string &V2Title() const { return v2_[v2Title]; }
    const std::string &V2Artist() const { return v2_[v2Artist]; }
    const std::string &V2Album() const { return v2_[v2Album]; }
    const std::string &V2Year() const { return v2_[v2Year]; }
    const std::string &V2Comment() const { return v2_[v2Comment]; }
    const std::string &V2Genre() const { return v2_[v2Genre]; }
    const std::string &V2Composer() const { return v2_[v2Composer]; }
    const std::string &V2OrigArtist() const { return v2_[v2OrigArtist]; }
    const std::string &V2Copyright() const { return v2_[v2Copyright]; }
    const std::string &V2URL() const { return v2_[v2URL]; }
    const std::string &V2Encodedby() const { return v2_[v2Encodedby]; }
    const std::string &V2Track() const { return v2_[v2Track]; }
    void SetV2Title(const std::string &value) { SetV2(v2Title, value); }
    void SetV2Artist(const std::string &value) { SetV2(v2Artist, value); }
    void SetV2Album(const std::string &value) { SetV2(v2Album, value); }
    void SetV2Year(const std::string &value) { SetV2(v2Year, value); }
    void SetV2Comment(const std::string &value) { SetV2(v2Comment, value); }
    void SetV2Genre(const std::string &value) { SetV2(v2Genre, value); }
    void SetV2Composer(const std::string &value) { SetV2(v2Composer, value); }
    void SetV2OrigArtist(const std::string &value) { SetV2(v2OrigArtist, value); }
    void SetV2Copyright(const std::string &value) { SetV2(v2Copyright, value); }
    void SetV2URL(const std::string &value) { SetV2(v2URL, value); }
    void SetV2Encodedby(const std::string &value) { SetV2(v2Encodedby, value); }
    void SetV2Track(const std::string &value) { SetV2(v2Track, value); }

    // A field of the tag was given a new value since the last read or write.
    bool V1Modified() const { return v1Modified_; }
    bool V2Modified() const { return v2Modified_; }

    // True when the file ends with a version 1 tag.
    bool ReadID3v1();
    // Writes the version 1 tag (replacing one the file ends with now) when
    // its fields were modified.
    bool WriteID3v1();
    bool DeleteID3v1();
    // True when the file starts with a version 2.3 or 2.4 tag read to its end.
    bool ReadID3v2();
    // Writes the version 2.3 tag when its fields were modified; frames of an
    // old version 2.3 tag that are not among the twelve are kept.
    bool WriteID3v2();
    bool DeleteID3v2();

    // The version 1 genre list (numbers 0 to 125) and the number of a name,
    // found case-insensitively; 255 (no genre) for a name not in the list.
    static const std::vector<std::string> &Genres();
    static int GenreNumber(const std::string &name);

private:
    enum V1Field { v1Title, v1Artist, v1Album, v1Year, v1Comment, v1Genre, v1Count };
    enum V2Field {
        v2Title, v2Artist, v2Album, v2Year, v2Comment, v2Genre,
        v2Composer, v2OrigArtist, v2Copyright, v2URL, v2Encodedby, v2Track, v2Count
    };
    // The field of each frame, in the order the frames are written.
    static constexpr V2Field kFrameFields[v2Count] = {v2Track, v2Encodedby, v2URL, v2Copyright,
                                                      v2OrigArtist, v2Composer, v2Genre, v2Comment,
                                                      v2Year, v2Album, v2Artist, v2Title};
    void SetV1(V1Field field, const std::string &value);
    void SetV2(V2Field field, const std::string &value);

    std::string fileName_;
    std::array<std::string, v1Count> v1_;
    std::array<std::string, v2Count> v2_;
    bool v1Modified_ = false;
    bool v2Modified_ = false;
};
