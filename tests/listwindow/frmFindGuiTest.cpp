// The find dialog over the station list window's tree and music list.

#include "PlayListFixture.h"
#include "listwindow/MyListBox.h"
#include "listwindow/RadioTreeViewU.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Uses PlayListFixture's list window with its small station tree, and the message boxes it
// records.
class FindDialog : public PlayListFixture {
protected:
    std::string SelectedCaption() const
    {
        // What the view shows as current, which follows the tree's selection.
        return list_->Tree()->currentIndex().data().toString().toStdString();
    }
};

} // namespace

TEST_F(FindDialog, ExactFindIgnoresCaseWhenAskedAndLoadsTheGroup)
{
    TfrmFind &find = list_->FindDialog();
    find.SetText("j2");
    // The options are found as radio buttons by their captions, ampersand included.
    for (QRadioButton *b : find.findChildren<QRadioButton *>())
        if (b->text() == "&Exact")
            b->setChecked(true);
    ASSERT_TRUE(find.Exact());
    // With Exact checked, "j2" still finds "J2", and the tree selection follows the find.
    EXPECT_TRUE(find.FindNow());
    EXPECT_EQ(SelectedCaption(), "J2");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FindDialog, FindNextRepeatsAndNothingFoundIsTold)
{
    TfrmFind &find = list_->FindDialog();
    find.SetText("J");
    ASSERT_TRUE(find.FindNow());
    EXPECT_EQ(SelectedCaption(), "Jazz"); // groups are searched too
    // FindNext goes on from the last found node in tree order.
    list_->FindNext();
    EXPECT_EQ(SelectedCaption(), "J1");
    list_->FindNext();
    EXPECT_EQ(SelectedCaption(), "J2");

    find.SetText("no such station");
    EXPECT_FALSE(find.FindNow());
    ASSERT_EQ(boxes_.size(), 1u);
    // A miss is told in a single message box that names the text searched for.
    EXPECT_NE(boxes_[0].find("Cannot Find \"no such station\""), std::string::npos) << boxes_[0];
}

TEST_F(FindDialog, ClosingForgetsTheFoundNode)
{
    TfrmFind &find = list_->FindDialog();
    find.show();
    find.SetText("Rock");
    ASSERT_TRUE(find.FindNow());
    EXPECT_NE(list_->Commands().Found(), nullptr);
    find.close();
    // Closing the dialog clears the found node held by the window's tree commands.
    EXPECT_EQ(list_->Commands().Found(), nullptr);
}

TEST_F(FindDialog, TheDialogTakesTheKeysWhenOpenedAgainAndKeepsThemAfterAFind)
{
    list_->show();
    auto activate = [](QWidget *window) {
        window->activateWindow();
        QApplication::processEvents();
    };
    activate(list_.get());
    list_->Tree()->setFocus();
    // Runs the window's find action, the one that Ctrl+F reaches.
    Trigger("nFind");
    QApplication::processEvents();
    TfrmFind &find = list_->FindDialog();
    auto *input = find.findChild<QLineEdit *>("edtInput");
    // The dialog's input box has the focus as soon as the dialog opens.
    EXPECT_EQ(QApplication::focusWidget(), input);

    activate(list_.get()); // back to the tree, then Ctrl+F again
    list_->Tree()->setFocus();
    Trigger("nFind");
    QApplication::processEvents();
    // A second find action brings the already open dialog back as the active window instead of
    // leaving the list window active.
    EXPECT_EQ(QApplication::activeWindow(), &find);
    EXPECT_EQ(QApplication::focusWidget(), input);

    find.SetText("J");
    ASSERT_TRUE(find.FindNow());
    QApplication::processEvents();
    EXPECT_EQ(SelectedCaption(), "Jazz");
    // The find selects the node in the tree but leaves the dialog active, so the keys stay with
    // the dialog.
    EXPECT_EQ(QApplication::activeWindow(), &find);
}

TEST_F(FindDialog, MusicModeFindsFromTheFocusedEntryAndKeepsThePlayingOne)
{
    std::vector<std::string> files;
    // Each file holds a single byte, because only the names matter to the find.
    for (const char *name : {"alpha.mp3", "Beta Song.mp3", "gamma.wma", "beta two.mp3"}) {
        files.push_back(dir_ / (std::string("music/") + name));
        WriteFileBytes(files.back(), "x");
    }
    TMyListBox &music = list_->MusicList();
    music.AddFiles(files);
    list_->SetRadioMode(false);
    list_->SelectMusicEntry(3); // plays the last entry
    // The focus moves to the first entry while the last entry keeps playing.
    music.setCurrentIndex(music.model()->index(0, 0));
    TfrmFind &find = list_->FindDialog();
    find.show();
    find.SetText("beta");
    ASSERT_TRUE(find.FindNow());
    // The search starts after the focused entry and ignores case, so "Beta Song.mp3" at row 1 is
    // found first.
    EXPECT_EQ(music.currentIndex().row(), 1);
    // A find moves only the focus; the playing entry stays the last one.
    EXPECT_EQ(list_->CurrentMusicPath(), files[3]);
    list_->FindNext();
    EXPECT_EQ(music.currentIndex().row(), 3);
    find.SetText("alpha"); // behind the focused entry, searching down
    EXPECT_FALSE(find.FindNow());
    // With Up and Exact checked together, this text matches entry 0 despite the difference in
    // case.
    find.SetText("1.ALPHA");
    for (QRadioButton *b : find.findChildren<QRadioButton *>())
        if (b->text() == "&Up" || b->text() == "&Exact")
            b->setChecked(true);
    EXPECT_TRUE(find.FindNow());
    EXPECT_EQ(music.FoundIndex(), 0);
    find.close();
    EXPECT_EQ(music.FoundIndex(), -1) << "closing forgets the found entry";
}
