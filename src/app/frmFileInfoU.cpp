/*
 * A non-modal window that shows a file's MPEG header facts and edits its ID3v1 and ID3v2 tags side
 * by side. Reload is the one path from the file into the controls: it clears them, points id3MP3
 * at the file, reads both tags, sets each tag's box to whether the tag was there and rebuilds the
 * MPEG lines. While it fills, filling_ is set so the fill does not count as an edit. Any later
 * edit, box click or copy enables Modify. Save writes checked tags that changed, deletes unchecked
 * tags that had been there, and reloads on success.
 */
#include "app/frmFileInfoU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/CommonU.h"
#include "core/MessageTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Message-table numbers of the texts this window builds; most are format strings that
// FormatMessage fills in.
enum TMessage {
    msgUnknown = 86,
    msgStereo = 108,
    msgYes = 120,
    msgNo = 121,
    msgJointStereo = 122,
    msgDualChannel = 123,
    msgSingleChannel = 124,
    msgSize = 125,
    msgLength = 126,
    msgVersionLayer = 127,
    msgBitRateFrames = 128,
    msgRateMode = 129,
    msgCRCs = 130,
    msgCopyrighted = 131,
    msgOriginal = 132,
    msgEncoder = 133,
};

std::string YesNo(bool yes) { return Msg(yes ? msgYes : msgNo); }

QString ToQ(const std::string &text) { return QString::fromStdString(text); }

// The genre names and one empty entry, sorted.
QStringList GenreItems()
{
    // The empty entry lets a tag without a genre show as blank. Because sorting ignores case, the
    // empty string always sorts first.
    QStringList items{QString()};
    for (const std::string &genre : TID3Tag::Genres())
        items << ToQ(genre);
    std::sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return items;
}

QComboBox *GenreBox(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true); // a genre outside the list can be typed
    // A typed genre stays as the box's text but is never added to the list, so both boxes keep the
    // same list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(GenreItems());
    return box;
}

void SetGenre(QComboBox *box, const std::string &genre) { box->setCurrentText(ToQ(genre)); }
std::string Genre(const QComboBox *box) { return box->currentText().toStdString(); }

std::string Text(const QLineEdit *edit) { return edit->text().toStdString(); }
void SetText(QLineEdit *edit, const std::string &text) { edit->setText(ToQ(text)); }

// A captioned row of a tag's grid: the label names the control it stands by.
void AddRow(QGridLayout *grid, int row, int column, const char *labelName, const char *caption, QWidget *control)
{
    // The label is parented to the control's parent, the group box, so it lives and dies with that
    // box. As the control's buddy, it passes focus to the control through a mnemonic.
    auto *label = new QLabel(caption, control->parentWidget());
    label->setObjectName(labelName);
    label->setBuddy(control);
    grid->addWidget(label, row, column);
    grid->addWidget(control, row, column + 1);
}

QLineEdit *Edit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPushButton *Button(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// A tag's controls follow its box: unchecked they are read-only, their genre
// list disabled and all of them take the button face's colour.
void ApplyBox(bool checked, const std::vector<QWidget *> &controls)
{
    for (QWidget *control : controls) {
        // Line and memo edits become read-only rather than disabled, so their text can still be
        // selected and copied. Any other control, here the genre boxes, is disabled instead.
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setReadOnly(!checked);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
            memo->setReadOnly(!checked);
        else
            control->setEnabled(checked);
        QPalette palette = control->palette();
        // The colour comes from the application palette for that widget, not from the control's
        // own palette. This way, checking the box again restores the normal base colour instead of
        // keeping the button face.
        palette.setColor(QPalette::Base,
                         QApplication::palette(control).color(checked ? QPalette::Base : QPalette::Button));
        control->setPalette(palette);
    }
}

} // namespace

std::vector<std::string> MPEGInfoLines(const TMPEGData &data)
{
    // Only versions 1 to 3 index the table; any other value shows the unknown text. For example,
    // Version 3 shows "2.5".
    static const char *const kVersions[] = {"", "1.0", "2.0", "2.5"};
    const std::string version =
        data.Version >= 1 && data.Version <= 3 ? kVersions[data.Version] : Msg(msgUnknown);
    static constexpr int kModes[] = {msgStereo, msgJointStereo, msgDualChannel, msgSingleChannel};
    // A channel mode outside 0 to 3 shows as an empty string, not as the unknown text.
    const std::string mode = data.ChannelMode >= 0 && data.ChannelMode <= 3 ? Msg(kModes[data.ChannelMode]) : "";
    // A stored 0 means the frames carry a CRC; a file without a header has
    // no frames to carry one.
    const bool crcs = IsValidMPEGData(data) && data.Protection == 0;
    // Each line fills its format with the values in the order given, and the list order is the
    // order shown.
    return {
        FormatMessage(Msg(msgSize), {data.FileLength}),
        FormatMessage(Msg(msgLength), {data.Duration}),
        FormatMessage(Msg(msgVersionLayer), {version, data.Layer}),
        FormatMessage(Msg(msgBitRateFrames), {data.BitRate, data.Frames}),
        FormatMessage(Msg(msgRateMode), {data.SampleRate, mode}),
        FormatMessage(Msg(msgCRCs), {YesNo(crcs)}),
        FormatMessage(Msg(msgCopyrighted), {YesNo(data.Copyright)}),
        FormatMessage(Msg(msgOriginal), {YesNo(data.Original)}),
        FormatMessage(Msg(msgEncoder), {data.Encoder}),
    };
}

TfrmFileInfo::TfrmFileInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmFileInfo");
    setWindowTitle("MPEG Info + ID3 Tag Editer");
    // Non-modal, so the window that opened it stays usable while FollowFile switches the file
    // shown.
    setModal(false);

    edtFileName = Edit("edtFileName", this);
    edtFileName->setReadOnly(true);
    edtFileName->setFrame(false);
    // The file name looks like a label but is a frameless edit, so a long path can be selected and
    // scrolled.
    edtFileName->setBackgroundRole(QPalette::Window);

    auto *grpMPEGInfo = new QGroupBox("MPEG info", this);
    grpMPEGInfo->setObjectName("grpMPEGInfo");
    mmoMPEGInfo = new QPlainTextEdit(grpMPEGInfo);
    mmoMPEGInfo->setObjectName("mmoMPEGInfo");
    mmoMPEGInfo->setReadOnly(true);
    (new QVBoxLayout(grpMPEGInfo))->addWidget(mmoMPEGInfo);

    btnCopyTo = Button("btnCopyTo", "Copy &to ID3v1", this);
    btnCopyFrom = Button("btnCopyFrom", "Copy &from ID3v1", this);
    btnUpdo = Button("btnUpdo", "&Updo Changes", this);
    btnModify = Button("btnModify", "&Modify", this);
    btnCancel = Button("btnCancel", "&Cancel", this);
    connect(btnCopyTo, &QPushButton::clicked, this, &TfrmFileInfo::CopyToID3v1);
    connect(btnCopyFrom, &QPushButton::clicked, this, &TfrmFileInfo::CopyFromID3v1);
    // "Updo" reads the file again, dropping every unsaved edit.
    connect(btnUpdo, &QPushButton::clicked, this, &TfrmFileInfo::Reload);
    connect(btnModify, &QPushButton::clicked, this, &TfrmFileInfo::Save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);

    auto *left = new QVBoxLayout;
    left->addWidget(BuildID3v1());
    auto *copies = new QHBoxLayout;
    copies->addWidget(btnCopyTo);
    copies->addWidget(btnCopyFrom);
    left->addLayout(copies);
    left->addWidget(grpMPEGInfo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpdo);
    buttons->addWidget(btnModify);
    buttons->addWidget(btnCancel);
    auto *grid = new QGridLayout(this);
    grid->addWidget(edtFileName, 0, 0, 1, 2);
    grid->addLayout(left, 1, 0);
    grid->addWidget(BuildID3v2(), 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Both boxes start unchecked, so the tag controls start read-only and grey until Reload checks
    // them.
    ApplyID3v1Box();
    ApplyID3v2Box();
    btnModify->setEnabled(false);
    AddTranslatedWindow(this);
    // The header lines are in the language's words.
    OnLanguageSwitched(this, [this] {
        if (isVisible())
            ShowMPEGInfo();
    });
}

QGroupBox *TfrmFileInfo::BuildID3v1()
{
    auto *grpID3v1 = new QGroupBox("ID3v1", this);
    grpID3v1->setObjectName("grpID3v1");
    chkID3v1 = new QCheckBox("ID3v1 Tag", grpID3v1);
    chkID3v1->setObjectName("chkID3v1");
    edtTitle1 = Edit("edtTitle1", grpID3v1);
    edtArtist1 = Edit("edtArtist1", grpID3v1);
    edtAlbum1 = Edit("edtAlbum1", grpID3v1);
    edtYear1 = Edit("edtYear1", grpID3v1);
    cbbGenre = GenreBox("cbbGenre", grpID3v1);
    edtComment = Edit("edtComment", grpID3v1);
    // Version 1 fields hold 30 bytes (the year 4).
    for (QLineEdit *edit : {edtTitle1, edtArtist1, edtAlbum1, edtComment})
        edit->setMaxLength(30);
    edtYear1->setMaxLength(4);

    auto *grid = new QGridLayout(grpID3v1);
    grid->addWidget(chkID3v1, 0, 0, 1, 2);
    AddRow(grid, 1, 0, "lblTitle1", "Title", edtTitle1);
    AddRow(grid, 2, 0, "lblArtist1", "Artist", edtArtist1);
    AddRow(grid, 3, 0, "lblAlbum1", "Album", edtAlbum1);
    AddRow(grid, 4, 0, "lblYear1", "Year", edtYear1);
    AddRow(grid, 5, 0, "lblGenre1", "Genre", cbbGenre);
    AddRow(grid, 6, 0, "lblComment1", "Comment", edtComment);
    for (QWidget *control : std::initializer_list<QWidget *>{edtTitle1, edtArtist1, edtAlbum1, edtYear1, cbbGenre,
                                                              edtComment})
        WatchForChanges(control);
    // This reacts to clicked, not toggled. The setChecked calls in Reload and CopyTags emit no
    // click, so only the user's click turns Modify on here.
    connect(chkID3v1, &QCheckBox::clicked, this, [this] {
        ApplyID3v1Box();
        btnModify->setEnabled(true);
    });
    return grpID3v1;
}

QGroupBox *TfrmFileInfo::BuildID3v2()
{
    auto *grpID3v2 = new QGroupBox("ID3v2", this);
    grpID3v2->setObjectName("grpID3v2");
    chkID3v2 = new QCheckBox("ID3v2 Tag", grpID3v2);
    chkID3v2->setObjectName("chkID3v2");
    edtTitle2 = Edit("edtTitle2", grpID3v2);
    edtArtist2 = Edit("edtArtist2", grpID3v2);
    AlbumEdit2 = Edit("AlbumEdit2", grpID3v2);
    edtYear2 = Edit("edtYear2", grpID3v2);
    cbbGenre2 = GenreBox("cbbGenre2", grpID3v2);
    mmoComment = new QPlainTextEdit(grpID3v2);
    mmoComment->setObjectName("mmoComment");
    mmoComment->setFixedHeight(3 * mmoComment->fontMetrics().lineSpacing() + 12);
    edtComposer = Edit("edtComposer", grpID3v2);
    edtOrigArtist = Edit("edtOrigArtist", grpID3v2);
    edtCopyright = Edit("edtCopyright", grpID3v2);
    edtURL = Edit("edtURL", grpID3v2);
    edtEncodedby = Edit("edtEncodedby", grpID3v2);
    edtTrack2 = Edit("edtTrack2", grpID3v2);

    auto *grid = new QGridLayout(grpID3v2);
    grid->addWidget(chkID3v2, 0, 0, 1, 2);
    AddRow(grid, 1, 0, "lblTitle2", "Title", edtTitle2);
    AddRow(grid, 2, 0, "lblArtist2", "Artist", edtArtist2);
    AddRow(grid, 3, 0, "lblAlbum2", "Album", AlbumEdit2);
    AddRow(grid, 4, 0, "lblYear2", "Year", edtYear2);
    AddRow(grid, 5, 0, "lblGenre2", "Genre", cbbGenre2);
    AddRow(grid, 6, 0, "lblComment2", "Comment", mmoComment);
    AddRow(grid, 7, 0, "lblComposer", "Composer", edtComposer);
    AddRow(grid, 8, 0, "lblOrigArtist", "Orig. Artist", edtOrigArtist);
    AddRow(grid, 9, 0, "lblCopyright", "Copyright", edtCopyright);
    AddRow(grid, 10, 0, "lblURL", "URL", edtURL);
    AddRow(grid, 11, 0, "lblEncodedby", "Encoded by", edtEncodedby);
    AddRow(grid, 12, 0, "lblTrack2", "Track", edtTrack2);
    for (QWidget *control : std::initializer_list<QWidget *>{edtTitle2, edtArtist2, AlbumEdit2, edtYear2, cbbGenre2,
                                                              mmoComment, edtComposer, edtOrigArtist, edtCopyright,
                                                              edtURL, edtEncodedby, edtTrack2})
        WatchForChanges(control);
    connect(chkID3v2, &QCheckBox::clicked, this, [this] {
        ApplyID3v2Box();
        btnModify->setEnabled(true);
    });
    return grpID3v2;
}

void TfrmFileInfo::WatchForChanges(QWidget *control)
{
    // Changes made while Reload fills the controls are ignored. Only later edits, including those
    // made by CopyTags, enable Modify.
    auto changed = [this] {
        if (!filling_)
            btnModify->setEnabled(true);
    };
    // The combo box is watched through currentTextChanged, which also fires while a genre is typed
    // into its editable line. Controls of any other kind get no watch.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        connect(edit, &QLineEdit::textChanged, this, changed);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        connect(memo, &QPlainTextEdit::textChanged, this, changed);
    else if (auto *box = qobject_cast<QComboBox *>(control))
        connect(box, &QComboBox::currentTextChanged, this, changed);
}

void TfrmFileInfo::ApplyID3v1Box()
{
    ApplyBox(chkID3v1->isChecked(), {edtTitle1, edtArtist1, edtAlbum1, edtYear1, cbbGenre, edtComment});
}

void TfrmFileInfo::ApplyID3v2Box()
{
    ApplyBox(chkID3v2->isChecked(), {edtTitle2, edtArtist2, AlbumEdit2, edtYear2, cbbGenre2, mmoComment,
                                     edtComposer, edtOrigArtist, edtCopyright, edtURL, edtEncodedby, edtTrack2});
    // Copying to ID3v1 takes its values from the ID3v2 controls, so it is offered only while the
    // ID3v2 box is checked.
    btnCopyTo->setEnabled(chkID3v2->isChecked());
}

void TfrmFileInfo::ShowFile(const std::string &file)
{
    SetText(edtFileName, file);
    // Shows the start of a long path instead of its end.
    edtFileName->setCursorPosition(0);
    // A visible window reloads at once; a hidden one reloads through showEvent as it appears.
    // Either way it is then brought to the front.
    if (isVisible())
        Reload();
    else
        show();
    raise();
    activateWindow();
}

void TfrmFileInfo::FollowFile(const std::string &file)
{
    // Acts only while the window is open and the name differs, so following the same file keeps
    // any unsaved edits.
    if (isVisible() && file != FileName()) {
        SetText(edtFileName, file);
        Reload();
    }
}

// The file name edit is the only record of the current file; Reload, Save and ShowMPEGInfo all
// read it through here.
std::string TfrmFileInfo::FileName() const { return Text(edtFileName); }

void TfrmFileInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Reload();
}

void TfrmFileInfo::ClearTagControls()
{
    // Clears every line edit except the file name and the line inside each editable genre box.
    // Those two genre lines are cleared below through setCurrentText.
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        if (edit != edtFileName && !edit->parent()->inherits("QComboBox"))
            edit->clear();
    }
    mmoComment->clear();
    cbbGenre->setCurrentText({});
    cbbGenre2->setCurrentText({});
}

void TfrmFileInfo::Reload()
{
    filling_ = true;
    const std::string file = FileName();
    // Both flags are reset before reading. A missing file then shows both tags unchecked, and a
    // Save after it deletes nothing.
    hadID3v1_ = hadID3v2_ = false;
    ClearTagControls();
    // Even a file that is not there is the one a save goes to, never the
    // file shown before.
    id3MP3.SetFileName(file);
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as no file instead of
    // throwing.
    if (std::filesystem::is_regular_file(file, error)) {
        try {
            // If a read throws partway, the fields and flags filled so far stay, and the system
            // error is shown with the file name.
            hadID3v1_ = id3MP3.ReadID3v1();
            SetText(edtTitle1, id3MP3.V1Title());
            SetText(edtArtist1, id3MP3.V1Artist());
            SetText(edtAlbum1, id3MP3.V1Album());
            SetText(edtYear1, id3MP3.V1Year());
            SetGenre(cbbGenre, id3MP3.V1Genre());
            SetText(edtComment, id3MP3.V1Comment());
            hadID3v2_ = id3MP3.ReadID3v2();
            SetText(edtTitle2, id3MP3.V2Title());
            SetText(edtArtist2, id3MP3.V2Artist());
            SetText(AlbumEdit2, id3MP3.V2Album());
            SetText(edtYear2, id3MP3.V2Year());
            SetGenre(cbbGenre2, id3MP3.V2Genre());
            mmoComment->setPlainText(ToQ(id3MP3.V2Comment()));
            SetText(edtComposer, id3MP3.V2Composer());
            SetText(edtOrigArtist, id3MP3.V2OrigArtist());
            SetText(edtCopyright, id3MP3.V2Copyright());
            SetText(edtURL, id3MP3.V2URL());
            SetText(edtEncodedby, id3MP3.V2Encodedby());
            SetText(edtTrack2, id3MP3.V2Track());
        } catch (const std::system_error &e) {
            ShowInfo(e.code().message() + ": " + file, this);
        }
    }
    // Edits are offered only for a file whose tags could be read.
    chkID3v1->setChecked(hadID3v1_);
    chkID3v2->setChecked(hadID3v2_);
    ApplyID3v1Box();
    ApplyID3v2Box();
    ShowMPEGInfo();
    // filling_ is cleared only after the boxes and MPEG lines are set, and Modify is turned off
    // last, so the fill itself never counts as a change.
    filling_ = false;
    btnModify->setEnabled(false);
}

bool TfrmFileInfo::Save()
{
    const std::string file = FileName();
    // Unchanged fields are not written: only a write or a removal that is
    // tried can fail. An empty new tag is not worth writing.
    bool ok = true;
    try {
        if (chkID3v1->isChecked()) {
            id3MP3.SetV1Title(Text(edtTitle1));
            id3MP3.SetV1Artist(Text(edtArtist1));
            id3MP3.SetV1Album(Text(edtAlbum1));
            id3MP3.SetV1Year(Text(edtYear1));
            id3MP3.SetV1Genre(Genre(cbbGenre));
            id3MP3.SetV1Comment(Text(edtComment));
            if (id3MP3.V1Modified())
                ok = id3MP3.WriteID3v1();
        } else if (hadID3v1_) {
            ok = id3MP3.DeleteID3v1();
        }
        if (chkID3v2->isChecked()) {
            id3MP3.SetV2Title(Text(edtTitle2));
            id3MP3.SetV2Artist(Text(edtArtist2));
            id3MP3.SetV2Album(Text(AlbumEdit2));
            id3MP3.SetV2Year(Text(edtYear2));
            id3MP3.SetV2Genre(Genre(cbbGenre2));
            id3MP3.SetV2Comment(mmoComment->toPlainText().toStdString());
            id3MP3.SetV2Composer(Text(edtComposer));
            id3MP3.SetV2OrigArtist(Text(edtOrigArtist));
            id3MP3.SetV2Copyright(Text(edtCopyright));
            id3MP3.SetV2URL(Text(edtURL));
            id3MP3.SetV2Encodedby(Text(edtEncodedby));
            id3MP3.SetV2Track(Text(edtTrack2));
            if (id3MP3.V2Modified())
                ok = id3MP3.WriteID3v2() && ok;
        } else if (hadID3v2_) {
            ok = id3MP3.DeleteID3v2() && ok;
        }
    } catch (const std::system_error &e) {
        ShowInfo(e.code().message() + ": " + file, this);
        // A throw stops the save midway: an ID3v1 change written before it stays in the file. The
        // controls are not reloaded, so the edits stay on screen.
        return false;
    }
    if (!ok) {
        ShowInfo("The tags of " + file + " could not be written.", this);
        return false;
    }
    // Rereading after a successful save brings the flags, boxes and Modify back in line with what
    // the file now holds.
    Reload();
    return true;
}

void TfrmFileInfo::CopyToID3v1() { CopyTags(true); }
void TfrmFileInfo::CopyFromID3v1() { CopyTags(false); }

void TfrmFileInfo::CopyTags(bool toVersion1)
{
    (toVersion1 ? chkID3v1 : chkID3v2)->setChecked(true);
    toVersion1 ? ApplyID3v1Box() : ApplyID3v2Box();
    const std::pair<QLineEdit *, QLineEdit *> fields[] = {
        {edtTitle1, edtTitle2}, {edtArtist1, edtArtist2}, {edtAlbum1, AlbumEdit2}, {edtYear1, edtYear2}};
    for (const auto &[version1, version2] : fields)
        (toVersion1 ? version1 : version2)->setText((toVersion1 ? version2 : version1)->text());
    (toVersion1 ? cbbGenre : cbbGenre2)->setCurrentText((toVersion1 ? cbbGenre2 : cbbGenre)->currentText());
    if (toVersion1)
        edtComment->setText(mmoComment->toPlainText());
    else
        mmoComment->setPlainText(edtComment->text());
    btnModify->setEnabled(true);
}

void TfrmFileInfo::ShowMPEGInfo()
{
    TMPEGData data;
    // The lines come out one per row, in the order MPEGInfoLines gives them.
    ReadMPEGData(data, FileName());
    QStringList lines;
    for (const std::string &line : MPEGInfoLines(data))
        lines << ToQ(line);
    mmoMPEGInfo->setPlainText(lines.join('\n'));
}
