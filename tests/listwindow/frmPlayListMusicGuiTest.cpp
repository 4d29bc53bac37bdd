// The station list window in music mode: its list menu and face buttons work
// on the music list, and next and previous step through it.

#include "PlayListFixture.h"
#include "stations/MusicList.h"
#include "listwindow/MyListBox.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

class PlayListMusic : public PlayListFixture {
protected:
    // Writes count one-byte files named 0.mp3, 1.mp3 and so on under dir_/music, hands them to the
    // music list in one AddFiles call, and returns the paths in that order so tests can pick
    // entries by position.
    std::vector<std::string> AddMusic(int count)
    {
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(dir_ / ("music/" + std::to_string(i) + ".mp3"));
            WriteFileBytes(files.back(), "x");
        }
        list_->MusicList().AddFiles(files);
        return files;
    }
};

} // namespace

// With three entries and the middle one (index 1) selected, Delete leaves files[0] and files[2] in
// their order, and Clear All then empties the list.
TEST_F(PlayListMusic, ListMenuDeletesAndClears)
{
    list_->SetRadioMode(false);
    const auto files = AddMusic(3);
    TMyListBox &music = list_->MusicList();
    ASSERT_TRUE(list_->SelectMusicEntry(1));
    Trigger("nDelete_LB");
    EXPECT_EQ(music.List().Entries(), (std::vector<std::string>{files[0], files[2]}));
    Trigger("nClearAll_LB");
    EXPECT_EQ(music.List().Count(), 0);
}

TEST_F(PlayListMusic, FileInfoIsAskedForTheFocusedEntryAndFollowsTheArrowKeys)
{
    list_->SetRadioMode(false);
    std::vector<std::string> requested, focused;
    QObject::connect(list_.get(), &TfrmPlayList::FileInfoRequested,
                     [&](const std::string &entry) { requested.push_back(entry); });
    QObject::connect(list_.get(), &TfrmPlayList::MusicFocusChanged,
                     [&](const std::string &entry) { focused.push_back(entry); });
    Trigger("nFileInfomation_LB"); // an empty list has nothing to show
    EXPECT_TRUE(requested.empty());

    const auto files = AddMusic(3);
    TMyListBox &music = list_->MusicList();
    // Focus goes on the middle entry, so file info asks for files[1] and one Down key moves the
    // focus to files[2].
    music.setCurrentIndex(music.model()->index(1, 0));
    Trigger("nFileInfomation_LB");
    EXPECT_EQ(requested, std::vector<std::string>{files[1]});
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&music, &down);
    ASSERT_FALSE(focused.empty());
    EXPECT_EQ(focused.back(), files[2]);
}

TEST_F(PlayListMusic, NextAndPreviousStepThroughTheMusicListAndWrap)
{
    list_->SetRadioMode(false);
    const auto files = AddMusic(3);
    // Starting from the last entry (index 2), next wraps round to files[0] and previous from there
    // wraps back to files[2]; both calls return -1.
    ASSERT_TRUE(list_->SelectMusicEntry(2));
    EXPECT_EQ(list_->NextItem(0), -1);
    EXPECT_EQ(list_->CurrentMusicPath(), files[0]);
    EXPECT_EQ(list_->PrevItem(), -1);
    EXPECT_EQ(list_->CurrentMusicPath(), files[2]);

    // A music entry ends while the tree is shown: the failover still means the music list.
    list_->SetRadioMode(true);
    EXPECT_EQ(list_->NextItem(-1), -1);
    EXPECT_EQ(list_->CurrentMusicPath(), files[0]);
}

TEST_F(PlayListMusic, ScrollButtonScrollsTheMusicListInMusicMode)
{
    list_->SetRadioMode(false);
    // Two hundred entries in a 300x240 window give the scroll bar a maximum above zero, which is
    // checked before the click so that a rise in value can show.
    AddMusic(200);
    list_->resize(300, 240);
    list_->show();
    // Events are pumped after show so the window is laid out before the scroll bar and the slot
    // rectangles are read.
    PumpEvents(50);
    const QScrollBar *bar = list_->MusicList().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int before = bar->value();
    const TSkinRect &down = list_->SlotRects()[8]; // the scroll-down button
    // Pressing and releasing at the centre of slot 8 must move the scroll value past where it was
    // before.
    const QPoint at((down.Left + down.Right) / 2, (down.Top + down.Bottom) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), list_->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list_.get(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), list_->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list_.get(), &release);
    EXPECT_GT(bar->value(), before);
}
