#pragma once
// The file information window: the MPEG header of a local music file, and
// its version 1 and version 2 ID3 tags to edit, copy between and remove.
// Made once and kept; while it is open it follows the file focused in the
// music list.

#include <QDialog>

#include <string>
#include <vector>

#include "recording/ID3Tag.h"
#include "recording/MPEGFile.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The nine lines describing `data` in the current language.
std::vector<std::string> MPEGInfoLines(const TMPEGData &data);

class TfrmFileInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFileInfo(QWidget *parent = nullptr);

    // Shows `file` in the window, opening it when it is closed.
    void ShowFile(const std::string &file);
    // Shows `file` when the window is open; nothing otherwise.
    void FollowFile(const std::string &file);
    std::string FileName() const;

    // "&Updo Changes": the tags and header as the file has them now.
    void Reload();
    // "&Modify": writes or removes each tag as its box says. False, after
    // telling the user, when the file could not be changed.
    bool Save();
    void CopyToID3v1();
    void CopyFromID3v1();

    // The components, for tests and the language file.
    QCheckBox *chkID3v1 = nullptr;
    QLineEdit *edtTitle1 = nullptr, *edtArtist1 = nullptr, *edtAlbum1 = nullptr, *edtYear1 = nullptr;
    QComboBox *cbbGenre = nullptr;
    QLineEdit *edtComment = nullptr;
    QCheckBox *chkID3v2 = nullptr;
    QLineEdit *edtTitle2 = nullptr, *edtArtist2 = nullptr, *AlbumEdit2 = nullptr, *edtYear2 = nullptr;
    QComboBox *cbbGenre2 = nullptr;
    QPlainTextEdit *mmoComment = nullptr;
    QLineEdit *edtComposer = nullptr, *edtOrigArtist = nullptr, *edtCopyright = nullptr, *edtURL = nullptr,
              *edtEncodedby = nullptr, *edtTrack2 = nullptr;
    QPushButton *btnCopyTo = nullptr, *btnCopyFrom = nullptr;
    QPlainTextEdit *mmoMPEGInfo = nullptr;
    QPushButton *btnUpdo = nullptr, *btnModify = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *BuildID3v1();
    QGroupBox *BuildID3v2();
    // Read-only and grey with the box unchecked, editable and white with it checked.
    void ApplyID3v1Box();
    void ApplyID3v2Box();
    void ClearTagControls();
    // Checks the target tag's box and copies title, artist, album, year,
    // genre and comment into it from the other tag.
    void CopyTags(bool toVersion1);
    void ShowMPEGInfo();
    // A user's change to a tag control enables "&Modify".
    void WatchForChanges(QWidget *control);

    QLineEdit *edtFileName = nullptr;
    TID3Tag id3MP3;
    // Whether the file had each tag at the last reload: only a tag that is
    // there can be removed.
    bool hadID3v1_ = false;
    bool hadID3v2_ = false;
    // Filling the controls from the file is no change of the user's.
    bool filling_ = false;
};
