// The open-location dialog as the main window uses it: what it hands to the
// play commands for each stream format, what it refuses and says, and the
// ten typed addresses it remembers in [UserUrl].

#include "ProgramFolderTest.h"

#include "app/frmOpenUrlU.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "playback/PlayCommands.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Play commands that note the addresses they are given.
class TNotedPlay : public TPlayCommands {
public:
    // One PlayAddress call as the dialog made it; the defaulted == lets a test compare the whole
    // list of calls at once, so an extra call, a title or a wrong kind fails the comparison.
    struct TPlayed {
        std::string Addresses, Title;
        char Kind;
        bool operator==(const TPlayed &) const = default;
    };
    // In call order; each looping test clears it before a case so a case sees only its own calls.
    std::vector<TPlayed> Played;

    // Only records; nothing plays, so the dialog's decision shows up solely here.
    void PlayAddress(const std::string &addresses, const std::string &title, char kind) override
    {
        Played.push_back({addresses, title, kind});
    }
    // The rest do nothing and report zero, off or not playing, so no other command affects what
    // the tests read from Played.
    void SetPlayList(TPlayListSource *) override {}
    void PlayById(int) override {}
    void PlayMusicEntry() override {}
    void PlayText(const std::string &) override {}
    void Play() override {}
    void PlayPause() override {}
    void Pause() override {}
    void StopPlaying() override {}
    void PlayNext(int) override {}
    void PlayPrevious() override {}
    void SetVolume(int) override {}
    void SetBalance(int) override {}
    void SetMuted(bool) override {}
    int Volume() const override { return 0; }
    int Balance() const override { return 0; }
    bool Muted() const override { return false; }
    bool IsPlaying() const override { return false; }
    bool HasDuration() const override { return false; }
    void SetSeeking(bool) override {}
    void SeekTo(double) override {}
    double ProgressFraction() const override { return 0; }
    int CurPlayID() const override { return 0; }
};

// Each test runs in a program folder of its own from ProgramFolderTest, so the [UserUrl] history
// it reads and writes starts from what that folder holds.
class OpenLocationDialog : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Answering true lets no message box wait for a user; tests check the texts collected in
        // messages instead.
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            messages.push_back(text);
            return true;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture; removing it keeps a later message box from writing
        // into a destroyed vector.
        SetMessageBoxHandler(nullptr);
        ProgramFolderTest::TearDown();
    }

    // Opens the dialog as the main window does and lets `user` act in it;
    // a dialog the user leaves open is noted and then cancelled.
    bool Open(const std::function<void(TfrmOpenUrl &)> &user, const std::string &link = {})
    {
        // Reset per call, since the looping tests open the dialog many times with one fixture.
        leftOpen = false;
        bool shown = false;
        // OpenLocation blocks while its modal dialog runs, so the user's actions are queued with a
        // zero-delay timer; it fires inside that dialog's event loop, where the dialog is the
        // active modal widget. If no modal widget is found, shown stays false and the expectation
        // below fails.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TfrmOpenUrl *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            user(*dialog);
            // Still visible after the user acted means OK was refused or nothing closed it;
            // rejecting it lets OpenLocation return instead of leaving the test waiting on the
            // dialog.
            if (dialog->isVisible()) {
                leftOpen = true;
                dialog->reject();
            }
        });
        // By the time this returns the queued lambda has run, so shown and leftOpen are final.
        const bool played = OpenLocation(nullptr, play, link);
        EXPECT_TRUE(shown) << "no modal dialog came up";
        return played;
    }
    // Sets the edit text directly, as typing would leave it, without sending key events.
    static void Type(TfrmOpenUrl &d, const std::string &text) { d.cbbUrl->setEditText(QString::fromStdString(text)); }
    // Clicks the format button by its id in the group; the tests use 0 to 3 for Auto, RP, WMP and
    // FLV.
    static void Choose(TfrmOpenUrl &d, int format) { d.rgFormatItems->button(format)->click(); }
    static std::vector<std::string> Entries(const TfrmOpenUrl &d)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < d.cbbUrl->count(); ++i)
            entries.push_back(d.cbbUrl->itemText(i).toStdString());
        return entries;
    }
    // The default "(absent)" tells a key that was never written from one holding an empty string.
    std::string Saved(int key) const
    {
        return IniFile(UserIniFileName()).ReadString("UserUrl", std::to_string(key), "(absent)");
    }
    // Writes keys 0, 1, 2 and so on in list order, before the dialog reads the history.
    void WriteHistory(const std::vector<std::string> &addresses)
    {
        IniFile user(UserIniFileName());
        for (size_t key = 0; key < addresses.size(); ++key)
            user.WriteString("UserUrl", std::to_string(key), addresses[key]);
    }

    TNotedPlay play;
    std::vector<std::string> messages;
    bool leftOpen = false;
};

TEST_F(OpenLocationDialog, EachStreamFormatPlaysTheAddressWithItsKind)
{
    struct TCase {
        int Format;
        const char *Name;
        char Kind;
    };
    // Format -1 means Choose is skipped, so the preselected Auto decides; each format's kind is
    // the character of its id, Auto giving '0'.
    const TCase cases[] = {{-1, "untouched: Auto", '0'}, {0, "Auto", '0'}, {1, "RP", '1'}, {2, "WMP", '2'}, {3, "FLV", '3'}};
    const std::string address = "http://127.0.0.1:8000/stream";
    for (const TCase &c : cases) {
        play.Played.clear();
        const bool played = Open([&](TfrmOpenUrl &d) {
            // Checked in every case, after earlier cases picked other formats, so the choice does
            // not carry over from one showing to the next.
            EXPECT_EQ(d.rgFormatItems->checkedId(), 0) << "Auto is preselected";
            EXPECT_EQ(d.rgFormatItems->button(3)->text(), "FLV");
            Type(d, address);
            if (c.Format >= 0)
                Choose(d, c.Format);
            d.btnOk->click();
        });
        EXPECT_TRUE(played) << c.Name;
        // Exactly one call, with the typed address, an empty title and the format's kind.
        EXPECT_EQ(play.Played, (std::vector<TNotedPlay::TPlayed>{{address, "", c.Kind}})) << c.Name;
    }
}

TEST_F(OpenLocationDialog, EnterInTheAddressBoxActsAsOk)
{
    const bool played = Open([](TfrmOpenUrl &d) {
        Type(d, "mms://h/x");
        Choose(d, 2);
        // Return goes to the combo box's line edit, where typing happens; the dialog must close on
        // it, which leftOpen false confirms.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d.cbbUrl->lineEdit(), &enter);
    });
    EXPECT_TRUE(played);
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(play.Played, (std::vector<TNotedPlay::TPlayed>{{"mms://h/x", "", '2'}}));
}

TEST_F(OpenLocationDialog, CancelPlaysNothingAndADroppedLinkIsOffered)
{
    std::string offered;
    const bool played = Open([&](TfrmOpenUrl &d) {
        // The link passed to Open is already in the box before the user types anything.
        offered = d.Url();
        d.btnCancel->click();
    }, "http://h/page.html");
    EXPECT_FALSE(played);
    EXPECT_EQ(offered, "http://h/page.html");
    EXPECT_TRUE(play.Played.empty());
}

// What is no address stays in the box: nothing happens for an empty one,
// anything else is said, and the history keeps none of it.
TEST_F(OpenLocationDialog, WhatIsNoAddressIsRefusedAndTheDialogStaysOpen)
{
    struct TCase {
        const char *Text;
        bool Said;
    };
    // Only empty and whitespace-only text passes silently; every other case must give exactly one
    // message naming the text.
    const TCase cases[] = {
        {"", false},
        {"   ", false},
        {"radio station", true},
        {"www.example.com/stream", true}, // no scheme: it would open as a page
        {"example.com:8000/live", true},  // "example.com" is no scheme
        {"http://", true},
        {"http:// h/x", true},
        {"://h/x", true},
        {"1http://h/x", true},
        {"/no/such/folder/song.mp3", true},
        {"->", true},
    };
    for (const TCase &c : cases) {
        messages.clear();
        const bool played = Open([&](TfrmOpenUrl &d) {
            Type(d, c.Text);
            d.btnOk->click();
            // After a refused OK the box still holds the raw text, untrimmed, e.g. "   " stays
            // three spaces.
            EXPECT_EQ(d.Url(), c.Text) << "the text stays for the user to correct";
        });
        EXPECT_FALSE(played) << c.Text;
        EXPECT_TRUE(leftOpen) << c.Text;
        if (c.Said) {
            ASSERT_EQ(messages.size(), 1u) << c.Text;
            EXPECT_EQ(messages[0], "Neither an Internet address (such as http://host:8000/stream) nor a file: " +
                                       std::string(c.Text));
        } else {
            EXPECT_TRUE(messages.empty()) << c.Text;
        }
    }
    EXPECT_TRUE(play.Played.empty());
    // Nothing refused reached the history: key 0 was never written.
    EXPECT_EQ(Saved(0), "(absent)");
}

TEST_F(OpenLocationDialog, AddressesFilesAndPagesAreTakenTrimmed)
{
    // A name with a space, so trimming is seen to remove only the text's ends, not spaces inside
    // the path.
    const std::string file = dir_ / "a song.mp3";
    WriteFileBytes(file, "x");
    struct TCase {
        std::string Text, Played;
    };
    // Each case plays with kind '0' since Auto is left chosen; the "->" forms are passed on whole,
    // unsplit.
    const TCase cases[] = {
        {"http://127.0.0.1:8000/", "http://127.0.0.1:8000/"},
        {"  mms://h/x.asf\t", "mms://h/x.asf"},
        {"rtsp://h/a.rm", "rtsp://h/a.rm"},
        {"svn+ssh://h/x", "svn+ssh://h/x"}, // any scheme: the player says what it cannot play
        {"http://h/a.asf->http://h/page.htm", "http://h/a.asf->http://h/page.htm"},
        {"->http://h/page.htm", "->http://h/page.htm"},
        {"http://h/?cf=abc.mp3", "http://h/?cf=abc.mp3"},
        {file, file},
        {" " + file, file},
    };
    for (const TCase &c : cases) {
        play.Played.clear();
        EXPECT_TRUE(Open([&](TfrmOpenUrl &d) {
            Type(d, c.Text);
            d.btnOk->click();
        })) << c.Text;
        EXPECT_EQ(play.Played, (std::vector<TNotedPlay::TPlayed>{{c.Played, "", '0'}})) << c.Text;
        // The trimmed address is what gets saved, as the newest entry at key 0.
        EXPECT_EQ(Saved(0), c.Played);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(OpenLocationDialog, HistoryLoadsSkippingBlankKeysAndAnAddressUsedAgainMovesToTheTop)
{
    // Key 2 holds only spaces and is skipped on loading, leaving four entries.
    WriteHistory({"http://h/0", "http://h/1", "  ", "http://h/3", "http://h/4"});
    std::vector<std::string> shown;
    Open([&](TfrmOpenUrl &d) {
        shown = Entries(d);
        EXPECT_EQ(d.Url(), "http://h/0") << "the first entry is selected";
        // Typing text equal to an entry reuses it: the entry moves to the top rather than being
        // listed twice.
        Type(d, "http://h/3"); // the fourth entry
        d.btnOk->click();
    });
    // The blank key 2 is missing: 0, 1, 3, 4.
    EXPECT_EQ(shown, (std::vector<std::string>{"http://h/0", "http://h/1", "http://h/3", "http://h/4"}));
    Open([&](TfrmOpenUrl &d) {
        shown = Entries(d);
        d.btnCancel->click();
    });
    // Four entries fill keys 0 to 3 (the blank key 2 was no entry); key 4,
    // beyond the list's end, keeps what it held, and shows only once.
    for (int key = 0; key < 4; ++key)
        EXPECT_EQ(Saved(key), shown.at(key)) << key;
    EXPECT_EQ(Saved(4), "http://h/4");
    EXPECT_EQ(shown, (std::vector<std::string>{"http://h/3", "http://h/0", "http://h/1", "http://h/4"}));
}

TEST_F(OpenLocationDialog, OnlyTheTenMostRecentAreKept)
{
    std::vector<std::string> ten;
    // Ten entries fill keys 0 to 9, the full history.
    for (int i = 0; i < 10; ++i)
        ten.push_back("http://h/" + std::to_string(i));
    WriteHistory(ten);
    Open([](TfrmOpenUrl &d) {
        Type(d, "http://h/new");
        d.btnOk->click();
    });
    EXPECT_EQ(Saved(0), "http://h/new");
    for (int key = 1; key < 10; ++key)
        EXPECT_EQ(Saved(key), ten[key - 1]) << key;
    EXPECT_EQ(Saved(10), "(absent)");
}

// A first start has no settings file: the list starts empty and the first
// address typed makes one.
TEST_F(OpenLocationDialog, WithoutASettingsFileTheFirstAddressStartsTheHistory)
{
    // The fixture's folder starts with no user settings file.
    ASSERT_FALSE(FileExists(UserIniFileName()));
    int count = -1;
    Open([&](TfrmOpenUrl &d) {
        count = d.cbbUrl->count();
        Type(d, "http://h/first");
        d.btnOk->click();
    });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Saved(0), "http://h/first");
    EXPECT_EQ(Saved(1), "(absent)");
}

TEST_F(OpenLocationDialog, ChineseTextsAndMessage)
{
    std::filesystem::create_directories(LanguagePath());
    // The language file comes from the source tree; selecting "chs" before opening gives the
    // dialog's texts and its refusal message in that language.
    std::filesystem::copy_file(std::string(ORVANE_SOURCE_DIR) + "/data/Language/chs.ini", LanguagePath() + "chs.ini");
    SetCurLng("chs");
    std::string caption, input;
    Open([&](TfrmOpenUrl &d) {
        caption = d.windowTitle().toStdString();
        input = d.lblInput->text().toStdString();
        Type(d, "radio");
        d.btnOk->click();
    });
    EXPECT_EQ(caption, "打开位置");
    EXPECT_EQ(input, "在此输入要打开的网络位置：");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "既不是网络地址（例如 http://host:8000/stream），也不是文件：radio");
}

} // namespace
