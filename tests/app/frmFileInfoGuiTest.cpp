// The file information window: what it shows of a file, how its tag boxes
// lock and unlock the fields, and that its saves and copies reach the file
// without touching the audio. Opened from the music list, it follows the
// focused entry.

#include "app/frmFileInfoU.h"
#include "app/frmMainU.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "listwindow/MyListBox.h"
#include "listwindow/frmPlayListU.h"
#include "recording/TagBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

namespace {

// Forty MPEG 1 layer III frames, 128 kbit/s, 44 100 Hz, stereo, no CRC:
// one second of (silent) audio.
std::string MpegFrames()
{
    // Each frame is 417 bytes: the four header bytes and then zeros. Forty of them make 16680
    // bytes, the size the untagged-file test expects, and two copies make the 33360 bytes the
    // music-list test expects.
    std::string frame(417, '\0');
    // The explicit count of four keeps the header's final zero byte as part of the copy, rather
    // than stopping at it the way a plain C-string argument would.
    frame.replace(0, 4, "\xFF\xFB\x90\x00", 4);
    std::string audio;
    for (int i = 0; i < 40; ++i)
        audio += frame;
    return audio;
}

// Each test gets its own temporary directory, a fresh window and a message-box handler that
// collects texts instead of showing dialogs.
class FileInfoWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every message text is recorded and answered as if confirmed. This lets the tests require
        // that no message appeared, or exactly one naming the file.
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            messages_.push_back(text);
            return true;
        });
    }
    // Clears the handler so that later message boxes no longer reach this fixture's vector or its
    // captured `this` once the fixture is gone.
    void TearDown() override { SetMessageBoxHandler({}); }

    // An MP3 file with the tags `prepare` gives it.
    std::string Mp3(const std::function<void(TID3Tag &)> &prepare = {})
    {
        // Every call writes the same path, so a second call in one test replaces the first file.
        const std::string file = dir_ / "song.mp3";
        WriteFileBytes(file, MpegFrames());
        // Without `prepare` the file holds only the MPEG frames, with no tag of either version.
        if (prepare) {
            TID3Tag tag;
            // The tag is bound to the file before `prepare` runs, so WriteV1 and WriteV2 write
            // into this file.
            tag.SetFileName(file);
            prepare(tag);
        }
        return file;
    }
    // Reads both tag versions fresh from disk into a new tag, and reports through `v1` and `v2`
    // whether each read succeeded. The assertions therefore check what was saved, not what the
    // window holds.
    static TID3Tag Reread(const std::string &file, bool &v1, bool &v2)
    {
        TID3Tag tag;
        tag.SetFileName(file);
        v1 = tag.ReadID3v1();
        v2 = tag.ReadID3v2();
        return tag;
    }
    // One string per line of the MPEG information memo, in display order, for comparison against
    // whole expected vectors.
    std::vector<std::string> InfoLines() const
    {
        std::vector<std::string> lines;
        for (const QString &line : window_.mmoMPEGInfo->toPlainText().split('\n'))
            lines.push_back(line.toStdString());
        return lines;
    }

    // Members are destroyed in reverse order, so the window goes before the temporary directory is
    // removed.
    TempDir dir_;
    TfrmFileInfo window_;
    std::vector<std::string> messages_;
};

// The ASSERT_TRUE inside this void helper only leaves the helper on failure. The calling test goes
// on, with the failure recorded.
void WriteV1(TID3Tag &tag)
{
    tag.SetV1Title("Café");
    tag.SetV1Artist("Artist One");
    tag.SetV1Genre("Jazz");
    ASSERT_TRUE(tag.WriteID3v1());
}

// The two-line comment lets tests check that the line break reaches the comment memo and survives
// a copy.
void WriteV2(TID3Tag &tag)
{
    tag.SetV2Title("Вторая");
    tag.SetV2Comment("two\nlines");
    ASSERT_TRUE(tag.WriteID3v2());
}

} // namespace

TEST_F(FileInfoWindow, UntaggedFileShowsItsHeaderAndGreyLockedTags)
{
    const std::string file = Mp3();
    window_.ShowFile(file);
    EXPECT_EQ(window_.FileName(), file);
    EXPECT_FALSE(window_.chkID3v1->isChecked());
    EXPECT_FALSE(window_.chkID3v2->isChecked());
    EXPECT_TRUE(window_.edtTitle1->isReadOnly());
    EXPECT_TRUE(window_.edtTrack2->isReadOnly());
    EXPECT_TRUE(window_.mmoComment->isReadOnly());
    EXPECT_FALSE(window_.cbbGenre->isEnabled());
    EXPECT_FALSE(window_.cbbGenre2->isEnabled());
    // A locked field is painted with the palette's button colour as its base, so it looks greyed.
    EXPECT_EQ(window_.edtTitle1->palette().color(QPalette::Base),
              QApplication::palette(window_.edtTitle1).color(QPalette::Button));
    EXPECT_FALSE(window_.btnCopyTo->isEnabled());
    EXPECT_FALSE(window_.btnModify->isEnabled());
    // Every line comes from the frames MpegFrames writes: 16680 bytes, 40 frames, and the header's
    // rate, frequency and mode. No encoder is named.
    EXPECT_EQ(InfoLines(), (std::vector<std::string>{"Size: 16680 bytes", "Length: 1 seconds", "MPEG 1.0 layer 3",
                                                     "128 kbit, 40 frames", "44100 Hz Stereo", "CRCs: No",
                                                     "Copyrighted: No", "Original: No", "Encoder: "}));
}

// Without any frame header, only the size is real; each value that comes from frames reads zero or
// Unknown.
TEST_F(FileInfoWindow, FileThatIsNoMpegAudioShowsUnknownAndZeros)
{
    const std::string file = dir_ / "notes.txt";
    WriteFileBytes(file, std::string(3000, 'x'));
    window_.ShowFile(file);
    EXPECT_EQ(InfoLines(), (std::vector<std::string>{"Size: 3000 bytes", "Length: 0 seconds", "MPEG Unknown layer 0",
                                                     "0 kbit, 0 frames", "0 Hz Stereo", "CRCs: No", "Copyrighted: No",
                                                     "Original: No", "Encoder: "}));
}

// Copy From fills the version 2 fields from version 1 and checks the version 2 box. This unlocks
// those fields and Copy To, and counts as an edit, so Modify becomes enabled.
TEST_F(FileInfoWindow, CopyFromVersion1ThenModifyWritesBothTagsAndKeepsTheAudio)
{
    const std::string file = Mp3(WriteV1);
    window_.ShowFile(file);
    ASSERT_TRUE(window_.chkID3v1->isChecked());
    ASSERT_FALSE(window_.chkID3v2->isChecked());
    EXPECT_EQ(window_.edtTitle1->text(), "Café");
    EXPECT_EQ(window_.cbbGenre->currentText(), "Jazz");

    window_.btnCopyFrom->click();
    EXPECT_TRUE(window_.chkID3v2->isChecked());
    EXPECT_FALSE(window_.edtTitle2->isReadOnly());
    EXPECT_TRUE(window_.cbbGenre2->isEnabled());
    EXPECT_TRUE(window_.btnCopyTo->isEnabled());
    EXPECT_EQ(window_.edtArtist2->text(), "Artist One");
    ASSERT_TRUE(window_.btnModify->isEnabled());
    window_.btnModify->click();
    // An empty message list means the save reported no failure.
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(window_.btnModify->isEnabled());

    bool v1 = false, v2 = false;
    const TID3Tag tag = Reread(file, v1, v2);
    EXPECT_TRUE(v1);
    ASSERT_TRUE(v2);
    EXPECT_EQ(tag.V2Title(), "Café");
    EXPECT_EQ(tag.V2Artist(), "Artist One");
    EXPECT_EQ(tag.V2Genre(), "Jazz");
    // With the tags taken off, the file's bytes still equal the frames first written.
    EXPECT_EQ(AudioBytes(ReadFileBytes(file)), MpegFrames());
}

// Unchecking version 2 locks its fields and disables Copy To. It also counts as a change, so
// Modify is enabled and the save drops that tag.
TEST_F(FileInfoWindow, UncheckingVersion2AndModifyRemovesItOnly)
{
    const std::string file = Mp3([](TID3Tag &tag) {
        WriteV1(tag);
        WriteV2(tag);
    });
    window_.ShowFile(file);
    ASSERT_TRUE(window_.chkID3v2->isChecked());
    EXPECT_EQ(window_.mmoComment->toPlainText(), "two\nlines");
    EXPECT_EQ(window_.edtTitle2->text(), "Вторая");

    window_.chkID3v2->click();
    EXPECT_TRUE(window_.edtTitle2->isReadOnly());
    EXPECT_FALSE(window_.btnCopyTo->isEnabled());
    ASSERT_TRUE(window_.btnModify->isEnabled());
    window_.btnModify->click();
    EXPECT_TRUE(messages_.empty());

    // `v2` starts true so that reading false proves the read reported no version 2 tag.
    bool v1 = false, v2 = true;
    const TID3Tag tag = Reread(file, v1, v2);
    EXPECT_FALSE(v2);
    EXPECT_TRUE(v1);
    EXPECT_EQ(tag.V1Title(), "Café");
    // The file starts with the frame header again, so nothing of version 2 is left before the
    // audio.
    EXPECT_EQ(ReadFileBytes(file).substr(0, 3), "\xFF\xFB\x90");
    EXPECT_EQ(AudioBytes(ReadFileBytes(file)), MpegFrames());
}

// Typing enables Modify. Updo reloads the fields from the file, dropping the typed year and
// disabling Modify again.
TEST_F(FileInfoWindow, EditEnablesModifyAndUpdoBringsBackWhatTheFileHolds)
{
    const std::string file = Mp3(WriteV2);
    window_.ShowFile(file);
    EXPECT_FALSE(window_.btnModify->isEnabled());
    window_.edtYear2->setText("1999");
    EXPECT_TRUE(window_.btnModify->isEnabled());
    window_.btnUpdo->click();
    EXPECT_EQ(window_.edtYear2->text(), "");
    EXPECT_EQ(window_.edtTitle2->text(), "Вторая");
    EXPECT_FALSE(window_.btnModify->isEnabled());

    // Copied to version 1, the comment's line break goes with it.
    window_.btnCopyTo->click();
    EXPECT_TRUE(window_.chkID3v1->isChecked());
    EXPECT_FALSE(window_.edtTitle1->isReadOnly());
    EXPECT_EQ(window_.edtTitle1->text(), "Вторая");
}

// The file is deleted after loading. Save returns false and shows one message naming the path,
// while the edits and the enabled Modify stay for another try. The save also does not recreate the
// file.
TEST_F(FileInfoWindow, SaveThatCannotReachTheFileSaysSoAndKeepsTheEdits)
{
    const std::string file = Mp3(WriteV2);
    window_.ShowFile(file);
    window_.edtTitle2->setText("New title");
    std::filesystem::remove(file);
    EXPECT_FALSE(window_.Save());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(file), std::string::npos) << messages_[0];
    EXPECT_TRUE(window_.btnModify->isEnabled());
    EXPECT_EQ(window_.edtTitle2->text(), "New title");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Showing a missing file after a tagged one must clear the earlier file's fields. Any save must
// then aim at the missing path and leave the earlier file untouched.
TEST_F(FileInfoWindow, MissingFileShowsNoTagsOfTheFileBeforeAndSavesNothingToIt)
{
    const std::string before = Mp3(WriteV2);
    const std::string bytes = ReadFileBytes(before);
    window_.ShowFile(before);
    ASSERT_EQ(window_.edtTitle2->text(), "Вторая");
    const std::string gone = dir_ / "gone.mp3";
    window_.ShowFile(gone);
    EXPECT_FALSE(window_.chkID3v2->isChecked());
    EXPECT_EQ(window_.edtTitle2->text(), "");
    EXPECT_EQ(InfoLines()[0], "Size: 0 bytes");

    // Checking version 1 and typing gives the save something to write.
    window_.chkID3v1->click();
    window_.edtTitle1->setText("x");
    EXPECT_FALSE(window_.Save());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(gone), std::string::npos) << messages_[0];
    // The earlier file is unchanged byte for byte.
    EXPECT_EQ(ReadFileBytes(before), bytes);
    EXPECT_FALSE(std::filesystem::exists(gone));
}

TEST_F(FileInfoWindow, OpenedFromTheMusicListItFollowsTheFocusedEntry)
{
    const std::string saved = AppPath();
    // The main window's settings go to the temporary directory. The inner block destroys the
    // window before the old path is restored.
    SetAppPath(dir_.Path());
    {
        TfrmMain main;
        TfrmPlayList &list = *main.PlayListWindow();
        // Music mode, so that the music list's entries are the ones in play.
        list.SetRadioMode(false);
        const std::string one = dir_ / "one.mp3", two = dir_ / "two.mp3";
        WriteFileBytes(one, MpegFrames());
        WriteFileBytes(two, MpegFrames() + MpegFrames());
        // AddFiles returns how many files it took; both must be there for the Down key to reach a
        // second entry.
        ASSERT_EQ(list.MusicList().AddFiles({one, two}), 2);
        TMyListBox &music = list.MusicList();
        // The first entry is focused before the action runs, because the window opens on the
        // focused entry.
        music.setCurrentIndex(music.model()->index(0, 0));

        // The action is found by its object name; triggering it opens the information window.
        list.findChild<QAction *>("nFileInfomation_LB")->trigger();
        TfrmFileInfo &info = main.FileInfoWindow();
        ASSERT_TRUE(info.isVisible());
        EXPECT_EQ(info.FileName(), one);
        // Down is sent straight to the list. The window follows to the second file, whose doubled
        // frames make 33360 bytes.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&music, &down);
        EXPECT_EQ(info.FileName(), two);
        EXPECT_EQ(info.mmoMPEGInfo->toPlainText().split('\n').value(0), "Size: 33360 bytes");

        // Closed, it stays where it was while the focus moves on.
        info.btnCancel->click();
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(&music, &up);
        EXPECT_FALSE(info.isVisible());
        EXPECT_EQ(info.FileName(), two);
    }
    SetAppPath(saved);
}
