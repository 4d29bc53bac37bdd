// The manual update window's rules: the history in "source.txt" merged with
// the packages the update server offers, what Update takes and refuses, the
// history kept to ten entries whatever the outcome, drops, and its texts.

#include "ProgramFolderTest.h"

#include "app/frmUpdateDataU.h"
#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each test gets a fresh window_ and its own program folder. The window's first callback returns
// offered_ whenever the window reads it, so a test sets offered_ before Open. Message boxes are
// recorded in said_ instead of being shown.
class UpdateDataWindow : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Each message text is kept in order so that tests can compare exactly what was said. The
        // handler returns false for every box.
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            said_.push_back(text);
            return false;
        });
    }
    void TearDown() override
    {
        // The handler captures this, so it is cleared before the fixture goes away.
        SetMessageBoxHandler(nullptr);
        ProgramFolderTest::TearDown();
    }
    // Opens the window with `package`, runs `inside` while it shows and
    // cancels it when it is still open afterwards.
    int Open(const std::string &package, const std::function<void()> &inside)
    {
        // With zero delay this runs once the event loop turns, which is while window_.Open below
        // is showing the window. Capturing by reference holds because Open does not return until
        // the window is closed.
        QTimer::singleShot(0, &window_, [&] {
            inside();
            // The window is rejected only when inside left it open, so an Update that already
            // closed it keeps its Accepted result.
            if (window_.isVisible())
                window_.reject();
        });
        // The returned result is compared with QDialog::Accepted or QDialog::Rejected by the
        // tests.
        return window_.Open(package);
    }
    Lines SavedHistory() const { return TextFileLines(SourceFileName()); }
    // Writes a 22-byte file made of the four given bytes and 18 zero bytes. The tests show that
    // Update accepts this file as a zip package.
    std::string ZipFile(const std::string &name)
    {
        WriteFileBytes(dir_ / name, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        return dir_ / name;
    }

    std::string offered_;
    Lines said_;
    // The second callback always returns an empty string, so these tests only vary the first one.
    TfrmUpdateData window_{{[this] { return offered_; }, [] { return std::string(); }}, nullptr};
};

TEST_F(UpdateDataWindow, OfferedPackagesJoinTheHistoryAtItsTopAndTheFirstIsChosen)
{
    WriteFileBytes(SourceFileName(), "http://a/1.zip\r\nhttp://b/2.zip\r\n");
    // Entries are split on "||" and trimmed. b/2 is already in the history, so it keeps its place
    // and is not repeated. That leaves c and d, in offered order, above a and b.
    offered_ = "http://c/3.zip|| http://b/2.zip ||http://d/4.zip";
    Open("", [&] {
        EXPECT_EQ(window_.History(), (Lines{"http://c/3.zip", "http://d/4.zip", "http://a/1.zip", "http://b/2.zip"}));
        EXPECT_EQ(window_.cbbUrl->currentText().toStdString(), "http://c/3.zip");
        // The label shows the station data folder the package would go into.
        EXPECT_EQ(window_.lblDataPath->text().toStdString(), DataPath());
    });
    // A package given to start from stays in the box.
    Open("/tmp/given.zip", [&] { EXPECT_EQ(window_.cbbUrl->currentText().toStdString(), "/tmp/given.zip"); });
}

TEST_F(UpdateDataWindow, NoHistoryAndNothingOfferedLeavesTheBoxEmpty)
{
    Open("", [&] {
        EXPECT_EQ(window_.cbbUrl->count(), 0);
        EXPECT_TRUE(window_.cbbUrl->currentText().isEmpty());
    });
    // Cancelling with nothing chosen writes no history.
    EXPECT_TRUE(SavedHistory().empty());
}

TEST_F(UpdateDataWindow, UpdateMovesThePackageToTheTopAndKeepsTenEntries)
{
    Lines history;
    for (int i = 1; i <= 10; ++i)
        history.push_back("http://host/" + std::to_string(i) + ".zip");
    WriteFileBytes(SourceFileName(), [&] {
        std::string text;
        for (const std::string &line : history)
            text += line + "\r\n";
        return text;
    }());
    // The chosen entry moves to the top without a duplicate. For example, 1..10 becomes
    // 4,1,2,3,5,...,10, which is still ten entries.
    EXPECT_EQ(Open("http://host/4.zip", [&] { window_.btnOkClick(); }), QDialog::Accepted);
    EXPECT_EQ(window_.Location(), "http://host/4.zip");
    Lines expected = history;
    expected.erase(expected.begin() + 3);
    expected.insert(expected.begin(), "http://host/4.zip");
    EXPECT_EQ(SavedHistory(), expected);

    // A new one pushes the oldest out, and Enter in the box is Update.
    const std::string zip = ZipFile("new.zip");
    // Enter is simulated by emitting returnPressed directly. The new zip goes on top and 10, the
    // oldest, drops off the end.
    EXPECT_EQ(Open(zip, [&] { window_.cbbUrl->lineEdit()->returnPressed(); }), QDialog::Accepted);
    expected.insert(expected.begin(), zip);
    expected.pop_back();
    EXPECT_EQ(SavedHistory(), expected);
    EXPECT_TRUE(said_.empty());
}

TEST_F(UpdateDataWindow, WhatUpdateRefusesIsSaidAndTheWindowStaysOpen)
{
    WriteFileBytes(dir_ / "notes.zip", "these are no stations");
    std::filesystem::create_directories(dir_ / "folder.zip");
    // Each case is typed, then Update is pressed. The window must still be open afterwards, so the
    // fixture's reject makes Open return Rejected.
    struct TCase {
        std::string Text, Said; // Said empty: nothing is said
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {dir_ / "missing.zip", "Neither an address nor a file: " + dir_ / "missing.zip"},
        {"stations.zip", "Neither an address nor a file: stations.zip"},
        {dir_ / "folder.zip", "Neither an address nor a file: " + dir_ / "folder.zip"},
        {dir_ / "notes.zip", "Not a zip package: " + dir_ / "notes.zip"},
    };
    // said_ is cleared for each case so that one case's message cannot be counted in the next.
    for (const TCase &c : cases) {
        said_.clear();
        bool open = false;
        EXPECT_EQ(Open(c.Text, [&] {
                      window_.btnOkClick();
                      open = window_.isVisible();
                  }),
                  QDialog::Rejected)
            << c.Text;
        EXPECT_TRUE(open) << c.Text;
        EXPECT_EQ(said_, c.Said.empty() ? Lines{} : Lines{c.Said}) << c.Text;
    }
    // Nothing refused went into the history.
    EXPECT_TRUE(SavedHistory().empty());
    // An address is the worker's to fetch: taken as it is.
    EXPECT_EQ(Open(" ftp://host/data.zip ", [&] { window_.btnOkClick(); }), QDialog::Accepted);
    // The surrounding spaces are trimmed. No check is made that the address can be fetched.
    EXPECT_EQ(window_.Location(), "ftp://host/data.zip");
}

// Among several dropped files, the last one whose name holds ".zip" in any case wins, even
// "b.ZIP.old". c.txt is skipped.
TEST_F(UpdateDataWindow, ADroppedAddressOrTheLastDroppedZipBecomesTheText)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.zip"), QUrl::fromLocalFile("/tmp/b.ZIP.old"),
                   QUrl::fromLocalFile("/tmp/c.txt")});
    window_.DropItem(files);
    EXPECT_EQ(window_.cbbUrl->currentText().toStdString(), "/tmp/b.ZIP.old");
    QMimeData none;
    none.setUrls({QUrl::fromLocalFile("/tmp/c.txt")});
    // A drop holding no zip leaves the text as it was.
    window_.DropItem(none);
    EXPECT_EQ(window_.cbbUrl->currentText().toStdString(), "/tmp/b.ZIP.old");
    QMimeData link;
    link.setUrls({QUrl::fromLocalFile("/tmp/a.zip"), QUrl("http://host/data.zip")});
    // An address in the drop replaces the text, even when a zip file comes first in the same drop.
    window_.DropItem(link);
    EXPECT_EQ(window_.cbbUrl->currentText().toStdString(), "http://host/data.zip");
}

TEST_F(UpdateDataWindow, TheDataFolderIsBlueAndRedUnderTheMouse)
{
    Open("", [&] {
        EXPECT_NE(window_.lblDataPath->styleSheet().indexOf("blue"), -1);
        QEvent enter(QEvent::Enter);
        // Enter and Leave events are sent straight to the label to stand in for mouse hover
        // without a real pointer.
        QCoreApplication::sendEvent(window_.lblDataPath, &enter);
        EXPECT_NE(window_.lblDataPath->styleSheet().indexOf("red"), -1);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window_.lblDataPath, &leave);
        EXPECT_NE(window_.lblDataPath->styleSheet().indexOf("blue"), -1);
    });
}

TEST_F(UpdateDataWindow, TextsFollowTheLanguage)
{
    // Real language files are copied from the source tree so that the shipped translations are
    // checked.
    std::filesystem::create_directories(dir_ / "Language");
    for (const char *file : {"eng.ini", "chs.ini"})
        std::filesystem::copy_file(std::string(ORVANE_SOURCE_DIR "/data/Language/") + file, dir_ / "Language/" + file);
    ASSERT_TRUE(SwitchLanguage("chs"));
    Open("", [&] {
        EXPECT_EQ(window_.windowTitle().toStdString(), "手动更新数据");
        EXPECT_EQ(window_.btnOk->text().toStdString(), "更新(&U)");
        EXPECT_EQ(window_.dlgOpen->windowTitle().toStdString(), "打开文件");
    });
    // The switch also retranslates the window after it has closed, so its English texts can be
    // read outside Open.
    SwitchLanguage("eng");
    EXPECT_EQ(window_.btnOk->text().toStdString(), "&Update");
    EXPECT_EQ(window_.lblInput->text().toStdString(), "Input an Orvane Data URL or local Orvane Data file in here:");
}

} // namespace
