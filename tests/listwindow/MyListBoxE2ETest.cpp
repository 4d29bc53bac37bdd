// The music list driving real playback: a folder of short tone files
// is played through in order and around again, the list survives saving and
// loading, and a missing file shows its name while play moves on to the next.
// The engine plays into its null audio output.

#include "PlaybackFixture.h"
#include "Peers.h"
#include "TestSupport.h"
#include "core/GlobalUnit.h"
#include "appearance/LanguageU.h"
#include "platform/WMPControl.h"
#include "listwindow/MyListBox.h"
#include "playback/PlaybackController.h"

#include <gtest/gtest.h>


#include <filesystem>

namespace {

// Music files in a program folder of their own, played silently.
class MusicListE2E : public SilentEngineTest {
protected:
    void SetUp() override
    {
        SilentEngineTest::SetUp();
        std::filesystem::create_directories(dir_ / "music/more");
        // Which music entry was current each time playback said it plays.
        display_.OnStateText = [this](const std::string &text) {
            if (text == Msg(34))
                played.push_back(shown_->CurrentMusicPath());
        };
    }

    TMyListBox *shown_ = nullptr; // the list playback plays from
    TRecordingPlayDisplay display_;
    std::vector<std::string> played;
};

} // namespace

TEST_F(MusicListE2E, FolderPlaysThroughInOrderWrapsAroundAndSurvivesAReload)
{
    for (const char *name : {"music/one.wav", "music/two.mp3", "music/more/three.wav"})
        ASSERT_TRUE(MakeToneFile(dir_ / name, 1)) << name;
    WriteFileBytes(dir_ / "music/notes.txt", "not music");

    auto list = std::make_unique<TMyListBox>();
    shown_ = list.get();
    ASSERT_EQ(list->AddFolder(dir_ / "music"), 3);
    const std::vector<std::string> entries = list->List().Entries();
    list->SetCurrentMusic(0);

    TPlaybackController playback(display_);
    playback.SetPlayList(list.get());
    playback.PlayMusicEntry();
    ASSERT_TRUE(WaitRunningEvents([&] { return played.size() >= 4; }, 40000))
        << "played " << played.size() << " entries: each file's end must lead to the next entry";
    EXPECT_EQ(playback.CurPlayID(), -1);
    EXPECT_EQ(std::vector<std::string>(played.begin(), played.begin() + 4),
              (std::vector<std::string>{entries[0], entries[1], entries[2], entries[0]}));
    playback.StopPlaying();

    // Kept between runs: the same entries come back, the saved one current.
    ASSERT_TRUE(list->SaveMusicList());
    auto reloaded = std::make_unique<TMyListBox>();
    reloaded->LoadMusicList(2);
    EXPECT_EQ(reloaded->List().Entries(), entries);
    shown_ = reloaded.get();
    playback.SetPlayList(reloaded.get());
    played.clear();
    playback.Play();
    ASSERT_TRUE(WaitRunningEvents([&] { return !played.empty(); }, 20000));
    EXPECT_EQ(played.front(), entries[2]);
    playback.StopPlaying();
}

TEST_F(MusicListE2E, MissingFileShowsItsNameAndPlayMovesOn)
{
    ASSERT_TRUE(MakeToneFile(dir_ / "music/there.wav", 1));
    const std::string missing = dir_ / "music/gone away.mp3";
    WriteFileBytes(MusicListFileName(), missing + "\r\n" + (dir_ / "music/there.wav") + "\r\n");

    TMyListBox list;
    shown_ = &list;
    list.LoadMusicList(0);
    TPlaybackController playback(display_);
    playback.SetPlayList(&list);
    playback.PlayMusicEntry();
    ASSERT_FALSE(display_.titles.empty());
    EXPECT_EQ(display_.titles.front(), "gone away");
    ASSERT_TRUE(WaitRunningEvents([&] { return !played.empty(); }, 20000));
    EXPECT_EQ(played.front(), dir_ / "music/there.wav");
    EXPECT_EQ(list.SelectedIndex(), 1);
    playback.StopPlaying();
}

TEST_F(MusicListE2E, NothingButMissingFilesStopsAtOnce)
{
    WriteFileBytes(MusicListFileName(), (dir_ / "music/a.mp3") + "\r\n" + (dir_ / "music/b.mp3") + "\r\n");
    TMyListBox list;
    shown_ = &list;
    list.LoadMusicList(1);
    TPlaybackController playback(display_);
    playback.SetPlayList(&list);
    playback.PlayMusicEntry();
    PumpEvents(300);
    EXPECT_EQ(display_.titles, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(list.SelectedIndex(), 1);
}
