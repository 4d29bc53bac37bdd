// The recorder window without a sound server: its capture formats, the names
// it gives new recordings, its settings, its list of recordings in
// "RecLog.txt" (garbage lines included), Clear, Save As (copy or conversion
// to MP3), and a start that fails with nothing to record from.

#include "AudioCheck.h"
#include "RecorderFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Exercises the recorder window with no sound server, so every start fails for lack of a source
// while everything around it can still be checked. The tests cover the attribute rows and the
// capture format each one sets, names built from a station, an address or a title, and the folder
// and log entry a start creates. They also cover RecLog.txt parsing, Clear, Save As, the MP3
// encoder check and settings carried into the next window. The fixture adds only noServer_, held
// for each test's lifetime, to the base recorder fixture, whose Window(), Setting(), messages_ and
// answer_ the tests use.
class RecorderWindow : public RecorderTest {
protected:
    NoSoundServer noServer_;
};

TEST_F(RecorderWindow, AttributeRowsNameTheFormatTheCaptureTakes)
{
    // Each case pairs a row of the attribute list with its text and with the rate, sample size and
    // channel count the capture must take when that row is chosen.
    struct Case {
        int row;
        const char *text;
        int rate, bits, channels;
    };
    const Case cases[] = {
        {0, "8000 Hz, 8Bit, Mono", 8000, 8, 1},
        {4, "11025 Hz, 8Bit, Mono (Phone Quality)", 11025, 8, 1},
        {13, "16000 Hz, 8Bit, Stereo", 16000, 8, 2},
        {16, "22050 Hz, 8Bit, Mono (FM Quality)", 22050, 8, 1},
        {31, "44100 Hz, 16Bit, Stereo (CD Quality,Commend)", 44100, 16, 2},
        {38, "96000 Hz, 16Bit, Mono", 96000, 16, 1},
    };
    auto window = Window();
    // There are 40 rows, and with no setting row 31 (44100 Hz, 16-bit, stereo) is current.
    ASSERT_EQ(window->cbbAttributes->count(), 40);
    EXPECT_EQ(window->cbbAttributes->currentIndex(), 31) << "CD quality unless the settings say otherwise";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(AttributeRowText(c.row), c.text);
        window->cbbAttributes->setCurrentIndex(c.row);
        // Choosing a row must change the capture's format at once, without a start.
        const TWaveFormatEx format = window->Capture().Format();
        EXPECT_EQ(static_cast<int>(format.nSamplesPerSec), c.rate);
        EXPECT_EQ(format.wBitsPerSample, c.bits);
        EXPECT_EQ(format.nChannels, c.channels);
    }
}

TEST(RecorderNames, NewNamesComeFromTheStationOrTheAddress)
{
    // A fixed stamp makes each whole name predictable.
    const std::string stamp = "2026-12-12 22.05.09";
    struct Case {
        const char *station, *address;
        bool mp3;
        const char *name;
    };
    const Case cases[] = {
        {"Radio 1.FM", "", true, "Radio 1 2026-12-12 22.05.09.mp3"}, // ".FM" is taken for an extension
        {"Jazz", "http://host/x.mp3", false, "Jazz 2026-12-12 22.05.09.wav"},
        {"", "http://host:8000/live.aac", true, "live 2026-12-12 22.05.09.mp3"},
        {"", "mms:stream", false, "stream 2026-12-12 22.05.09.wav"},
        {"A<b>:c?|d*\"e", "", true, "Abcde 2026-12-12 22.05.09.mp3"},
        {"", "", true, "2026-12-12 22.05.09.mp3"},
        {"", "http://host/", false, "2026-12-12 22.05.09.wav"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NewRecordingName(RecordingBase(c.station, c.address), stamp, c.mp3), c.name)
            << c.station << c.address;
    // Names after the stream's title keep the title whole.
    EXPECT_EQ(TitleRecordingName("Artist - Song feat. X", stamp, true), "Artist - Song feat. X " + stamp + ".mp3");
    // A title keeps its dots, as in "T.N.T.", but loses "/" and ":", so "AC/DC: T.N.T." becomes
    // "ACDC T.N.T.".
    EXPECT_EQ(TitleRecordingName("AC/DC: T.N.T.", stamp, false), "ACDC T.N.T. " + stamp + ".wav");
}

TEST_F(RecorderWindow, StartWithoutASoundServerMakesTheFolderAndNameAndSaysWhyNothingRecords)
{
    auto window = Window();
    ASSERT_TRUE(window->HasEncoder());
    window->SetFormat(1);
    window->CurrentStationName = [] { return std::string("Radio 1.FM"); };
    std::vector<bool> told;
    window->RecordingChanged = [&](bool on) { told.push_back(on); };
    // The path starts empty, so the click must fill in the default folder AppPath() + "Record".
    ASSERT_TRUE(window->edtPath->text().isEmpty());

    // One click runs the whole start: folder, name and log entry, then the failure.
    window->btnStartClick();

    EXPECT_EQ(window->edtPath->text().toStdString(), AppPath() + "Record");
    ASSERT_EQ(window->cbbRecFiles->count(), 1);
    const std::string name = window->cbbRecFiles->itemText(0).toStdString();
    EXPECT_EQ(name.rfind("Radio 1 ", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".mp3");
    // The length is that of "Radio 1 " plus a stamp of the form YYYY-MM-DD HH.MM.SS plus ".mp3": 8
    // + 19 + 4 = 31 characters.
    EXPECT_EQ(name.size(), std::string("Radio 1 2026-12-12 22.05.09.mp3").size()) << name;
    EXPECT_EQ(TextFileLines(AppPath() + "Record/RecLog.txt"), std::vector<std::string>{name});
    // Nothing to record from: said, and the window is ready again.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Recorder: "), std::string::npos) << messages_[0];
    EXPECT_FALSE(window->IsRecording());
    EXPECT_TRUE(window->btnStart->isEnabled());
    EXPECT_TRUE(window->cbbAttributes->isEnabled());
    EXPECT_TRUE(window->btnReport->isEnabled());
    // RecordingChanged fires true on start and false after the failure, in that order.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // The name stays in the list and in the log even though no file was written.
    EXPECT_FALSE(FileExists(AppPath() + "Record/" + name)) << "no empty recording is left behind";
    EXPECT_TRUE(window->cbbDevice->count() == 0 && window->cbbConnection->count() == 0);
}

TEST_F(RecorderWindow, AFolderThatCannotBeMadeIsSaidAndNothingStarts)
{
    // A plain file sits where a folder is needed, so creating plain/Record must fail, and the
    // message must name that path.
    WriteFileBytes(dir_ / "plain", "a file, not a folder");
    auto window = Window();
    window->edtPath->setText(QString::fromStdString(dir_ / "plain/Record"));
    window->cbbRecFiles->setCurrentText("talk.wav");
    window->btnStartClick();
    ASSERT_FALSE(messages_.empty());
    EXPECT_NE(Said().find(dir_ / "plain/Record"), std::string::npos) << Said();
    EXPECT_FALSE(window->IsRecording());
    EXPECT_TRUE(window->btnStart->isEnabled());
    // After the failure both the start button and the path edit are enabled again.
    EXPECT_TRUE(window->edtPath->isEnabled());
}

TEST_F(RecorderWindow, RecLogLinesThatCannotNameARecordingAreLeftOut)
{
    fs::create_directories(dir_ / "rec");
    // The bad lines are an empty line, a path with a folder, a control character, a duplicate, a
    // 300-character name, bytes that are not valid UTF-8 and "..". Lines end in CRLF, in a bare LF
    // or in nothing.
    const std::string lines = "first.mp3\r\n"
                              "\r\n"
                              "sub/dir.wav\r\n"
                              "bell\x07.wav\r\n"
                              "first.mp3\r\n" +
                              std::string(300, 'x') + ".wav\r\n"
                                                      "\xff\xfe.wav\r\n"
                                                      "..\r\n"
                                                      "second one.wav\n"
                                                      "third.mp3";
    WriteFileBytes(dir_ / "rec/RecLog.txt", lines);
    // Only the three usable names are kept, in file order, with the duplicate first.mp3 listed
    // once.
    EXPECT_EQ(ReadRecordingList(dir_ / "rec/RecLog.txt"),
              (std::vector<std::string>{"first.mp3", "second one.wav", "third.mp3"}));

    // The window's list reads the same file and says nothing about the bad lines.
    Setting("SavePath", dir_ / "rec");
    auto window = Window();
    EXPECT_EQ(ListItems(*window), (std::vector<std::string>{"first.mp3", "second one.wav", "third.mp3"}));
    EXPECT_TRUE(messages_.empty()) << Said();
}

TEST_F(RecorderWindow, ClearKeepsTheNamesOfFilesThatCannotBeDeleted)
{
    const std::string folder = dir_ / "rec/";
    // A non-empty folder named stuck.wav cannot be deleted like a file, so its name must outlive
    // Clear.
    fs::create_directories(folder + "stuck.wav"); // a folder with something in it: not deleted
    WriteFileBytes(folder + "stuck.wav/inside", "x");
    WriteFileBytes(folder + "a.wav", "RIFF");
    WriteFileBytes(folder + "b.mp3", "ID3");
    // gone.wav is listed but has no file, and Clear drops it just like a deleted one.
    WriteFileBytes(folder + "RecLog.txt", "a.wav\r\nstuck.wav\r\nb.mp3\r\ngone.wav\r\n");
    Setting("SavePath", folder);
    auto window = Window();
    ASSERT_EQ(window->cbbRecFiles->count(), 4);

    // answer_ is what the confirmation question returns; false must leave the list and the files
    // alone.
    answer_ = false;
    window->btnClearClick();
    EXPECT_EQ(window->cbbRecFiles->count(), 4) << "asked, and told no";
    EXPECT_TRUE(FileExists(folder + "a.wav"));

    answer_ = true;
    window->btnClearClick();
    // The question is the last message. After it, the list, the current text and the log hold only
    // stuck.wav.
    EXPECT_EQ(messages_.back(), "Really Delete any temporary record files?");
    EXPECT_EQ(ListItems(*window), std::vector<std::string>{"stuck.wav"});
    EXPECT_EQ(window->cbbRecFiles->currentText().toStdString(), "stuck.wav");
    EXPECT_EQ(TextFileLines(folder + "RecLog.txt"), std::vector<std::string>{"stuck.wav"});
    EXPECT_FALSE(FileExists(folder + "a.wav"));
    EXPECT_FALSE(FileExists(folder + "b.mp3"));

    // With stuck.wav gone, a third Clear empties the list and removes RecLog.txt itself.
    fs::remove_all(folder + "stuck.wav");
    window->btnClearClick();
    EXPECT_EQ(window->cbbRecFiles->count(), 0);
    EXPECT_TRUE(window->cbbRecFiles->currentText().isEmpty());
    EXPECT_FALSE(FileExists(folder + "RecLog.txt"));
}

TEST_F(RecorderWindow, SaveAsConvertsAWaveRecordingToMp3AndCopiesOtherwise)
{
    const std::string folder = dir_ / "rec/";
    fs::create_directories(folder);
    // The recording is a 3-second 440 Hz tone, as the checks on the converted file expect.
    MakeTone(folder + "tone.wav", 44100, 2, 16, 3, 440);
    WriteFileBytes(folder + "RecLog.txt", "tone.wav\r\n");
    Setting("SavePath", folder);
    auto window = Window();
    ASSERT_TRUE(window->HasEncoder());
    window->cbbRecFiles->setCurrentIndex(0);

    std::string target, filter;
    int filterIndex = -1;
    // Replaces the save dialog: it keeps the filter and preselected index it was offered and
    // answers with target.
    window->AskSaveFile = [&](const std::string &f, int index, std::string &file) {
        filter = f;
        filterIndex = index;
        file = target;
        return true;
    };
    // A Wave recording offers Wave, MP3 and all files with MP3 preselected (index 1), and saving
    // to .mp3 converts, as the duration and pitch checks confirm.
    target = dir_ / "out.mp3";
    window->btnSaveAsClick();
    EXPECT_EQ(filter, "Wave Files (*.wav)|*.wav|MP3 Audio Files (*.mp3)|*.mp3|All Files (*.*)|*.*");
    EXPECT_EQ(filterIndex, 1);
    EXPECT_NEAR(ProbeDuration(target), 3.0, 0.2);
    EXPECT_NEAR(MeasureTone(target).hz, 440, 20);
    // After converting, the progress bar and Cancel are hidden, the list shows again, and the
    // label reads "Save Location:" once more.
    EXPECT_FALSE(window->pbTransform->isVisibleTo(window.get()));
    EXPECT_FALSE(window->btnCancel->isVisibleTo(window.get()));
    EXPECT_TRUE(window->cbbRecFiles->isVisibleTo(window.get()));
    EXPECT_TRUE(window->btnStart->isEnabled());
    EXPECT_EQ(window->lblTempPath->text().toStdString(), "Save Location:");

    // Saving a Wave recording as .wav copies it byte for byte.
    target = dir_ / "copy.wav";
    window->btnSaveAsClick();
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(folder + "tone.wav"));

    // An MP3 recording offers MP3 and all files, and is copied.
    WriteFileBytes(folder + "song.mp3", "ID3 and frames");
    // The typed name need not be in the list, because Save As acts on the current text.
    window->cbbRecFiles->setCurrentText("song.mp3");
    target = dir_ / "song copy.mp3";
    window->btnSaveAsClick();
    EXPECT_EQ(filter, "MP3 Audio Files (*.mp3)|*.mp3|All Files (*.*)|*.*");
    EXPECT_EQ(filterIndex, 0);
    EXPECT_EQ(ReadFileBytes(target), "ID3 and frames");
    EXPECT_TRUE(messages_.empty()) << Said();
}

TEST_F(RecorderWindow, TheFormatRenamesTheNextRecordingAndNeedsTheEncoderForMp3)
{
    auto window = Window();
    // Wave with row 4 first; switching to MP3 then changes the typed name's extension and resets
    // the row to 31.
    window->SetFormat(0);
    window->cbbAttributes->setCurrentIndex(4);
    window->cbbRecFiles->setCurrentText("talk");
    window->SetFormat(1);
    EXPECT_EQ(window->cbbRecFiles->currentText().toStdString(), "talk.mp3");
    EXPECT_EQ(window->cbbAttributes->currentIndex(), 31) << "MP3 records in CD quality";
    window->SetFormat(0);
    EXPECT_EQ(window->cbbRecFiles->currentText().toStdString(), "talk.wav");

    // A window built with a library name that does not load has no encoder.
    auto without = Window("libmp3lame-missing.so.0");
    EXPECT_FALSE(without->HasEncoder());
    without->SetFormat(1);
    EXPECT_EQ(without->Format(), 0) << "without the encoder MP3 falls back to Wave";
    without->edtPath->setText(QString::fromStdString(dir_ / "rec"));
    without->cbbRecFiles->setCurrentText("named.mp3");
    // A start with an .mp3 name and no encoder is refused with a message naming LAME.
    without->btnStartClick();
    EXPECT_NE(Said().find("LAME"), std::string::npos) << Said();
    EXPECT_FALSE(without->IsRecording());
}

TEST_F(RecorderWindow, SettingsComeBackInTheNextWindow)
{
    {
        // The first window lives in its own scope and is closed there, so its settings are written
        // before the second window reads them.
        auto window = Window();
        window->edtPath->setText(QString::fromStdString(dir_ / "rec"));
        window->SetFormat(0);
        window->cbbAttributes->setCurrentIndex(17);
        window->chkSelectMute->setChecked(false);
        window->chkSplitByTitle->setChecked(true);
        window->cbbRecFiles->setCurrentText("next.wav");
        window->close();
    }
    const IniFile ini(UserIniFileName());
    // The typed name is stored as LastRecordFileName under Record.
    EXPECT_EQ(ini.ReadString("Record", "LastRecordFileName", ""), "next.wav");
    auto window = Window();
    EXPECT_EQ(window->edtPath->text().toStdString(), dir_ / "rec");
    EXPECT_EQ(window->Format(), 0);
    EXPECT_EQ(window->cbbAttributes->currentIndex(), 17);
    EXPECT_FALSE(window->chkSelectMute->isChecked());
    EXPECT_TRUE(window->chkSplitByTitle->isChecked());

    // "Select" is read after "Attributes"; a row out of range is not applied.
    struct Case {
        const char *attributes, *select;
        int row;
    };
    // Attributes and Select each give a row, and Select wins when it is in range (0 to 39). So
    // "12"/"40" keeps 12, "40"/"5" gives 5, and "3"/"9" gives 9.
    for (const Case c : {Case{"12", "40", 12}, Case{"40", "5", 5}, Case{"3", "9", 9}}) {
        Setting("Attributes", c.attributes);
        Setting("Select", c.select);
        EXPECT_EQ(Window()->cbbAttributes->currentIndex(), c.row) << c.attributes << " " << c.select;
    }
}

} // namespace
