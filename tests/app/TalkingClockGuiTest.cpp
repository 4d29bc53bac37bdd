// The main window's talking clock: one announcement at a time, and the
// player muted while it speaks when the settings say so.

#include "app/frmMainU.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "playback/PlaybackController.h"
#include "schedule/TalkingClockU.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Takes its time over each word, as a real speaker does, and counts them.
class TSlowSpeaker : public TWordSpeaker {
public:
    explicit TSlowSpeaker(std::atomic<int> &words) : words_(words) {}
    // The 20 ms pause keeps an announcement going long enough for Speaking to be seen right after
    // it starts; the text itself is ignored.
    bool Say(const std::string &) override
    {
        ++words_;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    }
    void Finish() override {}

private:
    // Refers to the fixture's counter, which outlives every window a test makes.
    std::atomic<int> &words_;
};

class TalkingClockWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = AppPath();
        SetAppPath(dir_.Path());
        // One file per word the clock may need, so the language counts as complete; the speaker
        // never reads them.
        for (const char *word : {"now", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "hour", "minute", "just"})
            WriteFileBytes(dir_ / ("Sound/eng/" + std::string(word) + ".wav"), "x");
        // Every message box is recorded and answered yes.
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            messages_.push_back(text);
            return true;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetAppPath(saved_);
    }
    // A main window whose talking clock counts words instead of saying them.
    std::unique_ptr<TfrmMain> Window(bool muteWhileSpeaking)
    {
        // Written before the window is made.
        IniFile(UserIniFileName()).WriteBool("Options", "MuteTalkClock", muteWhileSpeaking);
        auto main = std::make_unique<TfrmMain>();
        main->SetSpeakerFactory([this] { return std::make_unique<TSlowSpeaker>(words_); });
        return main;
    }
    bool WaitUntilQuiet(TfrmMain &main)
    {
        // Events are processed on each poll, so the window's queued work runs while the test
        // waits.
        return WaitUntil([&] { QCoreApplication::processEvents(); return !main.Speaking(); }, 5000);
    }

    TempDir dir_;
    std::string saved_;
    std::vector<std::string> messages_;
    std::atomic<int> words_{0};
};

} // namespace

TEST_F(TalkingClockWindow, TwoQuickPressesGiveOneAnnouncement)
{
    auto main = Window(false);
    main->SpeakTimeOnDemand();
    // A second press while it still speaks must not start another announcement.
    main->SpeakTimeOnDemand();
    EXPECT_TRUE(main->Speaking());
    ASSERT_TRUE(WaitUntilQuiet(*main));
    // "now", at least one hour word and "hour", then the minutes.
    const int once = words_;
    // The range fits one announcement of a time, not two in a row.
    EXPECT_GE(once, 4);
    EXPECT_LE(once, 9);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TalkingClockWindow, PlayerIsMutedWhileItSpeaksAndGetsItsMuteBack)
{
    // Both starting mute states: speaking mutes the player, and the end restores what was there
    // before.
    for (const bool mutedBefore : {false, true}) {
        auto main = Window(true);
        main->Playback().SetMuted(mutedBefore);
        main->SpeakTime();
        EXPECT_TRUE(main->Playback().Muted()) << mutedBefore;
        ASSERT_TRUE(WaitUntilQuiet(*main));
        EXPECT_EQ(main->Playback().Muted(), mutedBefore);
    }
    auto unmuting = Window(false);
    unmuting->SpeakTime();
    EXPECT_FALSE(unmuting->Playback().Muted()) << "without the setting the player is left alone";
    ASSERT_TRUE(WaitUntilQuiet(*unmuting));
}

TEST_F(TalkingClockWindow, LanguageWithoutItsWordsSaysSoAndSpeaksNothing)
{
    // Without the word for 0 the language is incomplete, so message 143 is shown once and no word
    // is said.
    std::filesystem::remove(dir_ / "Sound/eng/0.wav");
    auto main = Window(false);
    main->SpeakTimeOnDemand();
    EXPECT_FALSE(main->Speaking());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], Msg(143));
    EXPECT_EQ(words_, 0);
}
