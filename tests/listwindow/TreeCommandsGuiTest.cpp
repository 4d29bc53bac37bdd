// The station list window's tree commands as the window offers them: the
// menu's states under the group kinds' rules, the shortcuts, the station
// menu and channels, and the view opening what the commands open.

#include "PlayListFixture.h"
#include "StationTreeSupport.h"
#include "TreeViewShots.h"

#include "listwindow/MyListBox.h"
#include "listwindow/RadioTreeViewU.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <map>

namespace {

class TreeCommands : public PlayListFixture {
protected:
    std::vector<int> Ids(const std::string &group) { return ChildNumbers(list_->Commands(), group); }
};

TEST_F(TreeCommands, CommandsTheGroupKindsForbidChangeNothingAndSayNothing)
{
    // A prompt that should not have opened would block the test: close it.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a dialog opened";
            w->close();
        }
    });
    guard.start(200);
    const std::vector<std::string> before = Dump();
    struct TCase {
        const char *Node, *Action;
    } cases[] = {
        {"Rock1", "nDel"},     {"Jazz", "nDel"},         {"One", "nDel"},          {"Channels", "nDel"},
        {"Favorites", "nDel"}, {"Recent", "nDel"},       {"Genre", "nDel"},        {"Jazz", "nModifyGroup"},
        {"Genre", "nModifyGroup"}, {"Favorites", "nModifyGroup"}, {"Two", "nAddGroup"}, {"Rock1", "nCut"},
        {"One", "nDelFavorite"}, {"Rock1", "nDelFavorite"},
    };
    for (const TCase &c : cases) {
        Select(c.Node);
        Trigger(c.Action);
        Select("Two"); // a paste into the locked channels group after each
        Trigger("nPaste");
        Trigger("nIncorporate");
        EXPECT_EQ(Dump(), before) << c.Node << " " << c.Action;
    }
    // Copying is allowed anywhere, pasting into a locked group is not.
    Select("M1");
    Trigger("nCopy");
    Select("One");
    Trigger("nPaste");
    Select("Channels");
    Trigger("nIncorporate");
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_FALSE(list_->Commands().Files().Changed);
    Select("One");
    EXPECT_FALSE(list_->Commands().AddStationNode(99, "X"));
}

TEST_F(TreeCommands, StationMenuAndChannelsMirrorTheTree)
{
    QMenu menu;
    int played = 0;
    list_->BuildStationMenu(&menu, [&](int id) { played = id; });
    ASSERT_EQ(menu.actions().size(), 5);
    EXPECT_EQ(menu.actions()[0]->menu(), nullptr); // groups not loaded yet have no entries
    list_->RefreshChannelsFromTree();              // loads the channels group
    EXPECT_EQ(main_.Channels, (std::vector<std::pair<int, std::string>>{{1, "One"}, {2, "Two"}}));
    list_->BuildStationMenu(&menu, [&](int id) { played = id; });
    QMenu *channels = menu.actions()[0]->menu();
    ASSERT_NE(channels, nullptr);
    channels->actions()[1]->trigger();
    EXPECT_EQ(played, 2);
    // A change rebuilds the menu; the new group shows up.
    list_->Commands().Tree().Select(nullptr);
    list_->Commands().AddGroup("New");
    list_->BuildStationMenu(&menu, [](int) {});
    EXPECT_EQ(menu.actions().back()->text(), "New");
}

TEST_F(TreeCommands, MainWindowMenuCarriesStationIdsAndPlaysThroughItsOwnSignal)
{
    // As the main window uses it: no click handler, one listener on the menu.
    QMenu menu;
    std::vector<int> chosen;
    QObject::connect(&menu, &QMenu::triggered, [&](QAction *entry) {
        if (entry->data().isValid())
            chosen.push_back(entry->data().toInt());
    });
    Node("Sub"); // loads every group; Favorites and Recent stay empty
    TPlayListWindow &window = *list_;
    window.BuildStationMenu(&menu);
    QMenu *mine = menu.actions()[4]->menu(), *sub = mine ? mine->actions()[1]->menu() : nullptr;
    ASSERT_NE(sub, nullptr);
    EXPECT_NO_THROW(sub->actions()[0]->trigger());   // S1, two menus down
    EXPECT_NO_THROW(menu.actions()[2]->trigger());   // the empty favourites group
    EXPECT_EQ(chosen, (std::vector<int>{7}));
}

TEST_F(TreeCommands, ExpandAndCollapseSubtreeReachEveryDepth)
{
    WriteFileBytes(DataPath() + "tree_user1.dat", "5/-1/-101/Mine\r\n\t1/-1/-1/A\r\n\t\t1/-1/-1/B\r\n"
                                                  "\t\t\t1/-1/-1/C\r\n\t\t\t\t0/-1/8/Deep\r\n");
    Reload();
    auto expanded = [&] {
        std::vector<bool> states;
        for (const char *group : {"Mine", "A", "B", "C"})
            states.push_back(list_->Tree()->IsShownExpanded(Node(group)));
        return states;
    };
    Select("Mine");
    Trigger("nExpandSubtree");
    EXPECT_EQ(expanded(), (std::vector<bool>{true, true, true, true}));
    Trigger("nCollapseSubtree");
    EXPECT_EQ(expanded(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(TreeCommands, ShortcutsActFromTheStartWithTheStatesOfTheMoment)
{
    TRadioTreeView *tree = list_->Tree();
    list_->show();
    list_->activateWindow();
    tree->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), tree);
    // Keys as typed: a key press that is not spontaneous is offered to the shortcuts first.
    auto press = [&](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(tree, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(tree, &up);
    };
    auto favorites = [&] { return Ids("Favorites"); };

    Select("M1"); // no popup menu so far
    press(Qt::Key_O);
    EXPECT_EQ(favorites(), (std::vector<int>{6}));
    list_->Commands().Tree().Select(Node("Favorites")->Child(0));
    press(Qt::Key_O);
    EXPECT_EQ(favorites(), (std::vector<int>{}));

    // The last popup was on a locked node, where Paste is off; the paste goes in all the same.
    Select("One");
    Q_EMIT tree->customContextMenuRequested(QPoint(1, 1));
    list_->findChild<QMenu *>("pmTreeMenu")->hide();
    Select("M1");
    press(Qt::Key_C);
    Select("Mine");
    press(Qt::Key_V);
    EXPECT_EQ(Ids("Mine"), (std::vector<int>{6, -1, 6})); // M1, Sub, the pasted M1

    // One shortcut, one action, wherever the focus is.
    for (QWidget *owner : {static_cast<QWidget *>(tree), static_cast<QWidget *>(&list_->MusicList())}) {
        std::map<QString, QString> taken;
        for (QAction *action : owner->actions()) {
            const QString key = action->shortcut().toString();
            if (!key.isEmpty())
                EXPECT_TRUE(taken.emplace(key, action->objectName()).second)
                    << key.toStdString() << ": " << taken[key].toStdString() << " and "
                    << action->objectName().toStdString();
        }
    }
}

TEST_F(TreeCommands, ExpandButtonsStandOutOnTheSkinsGround)
{
    // Whatever the desktop's colours, even the skin's own ground colour.
    const QPalette desktop = QApplication::palette();
    QPalette worst = desktop;
    worst.setColor(QPalette::WindowText, list_->Tree()->palette().color(QPalette::Base));
    QApplication::setPalette(worst);
    list_->ApplySkin();
    list_->resize(400, 300);
    list_->show();
    TStationTree &tree = list_->Commands().Tree();
    EXPECT_TRUE(ShowsExpandButton(*list_->Tree(), tree.Top(0))); // Channels, not read yet
    list_->Commands().Files().LoadAllGroups();
    EXPECT_TRUE(ShowsExpandButton(*list_->Tree(), tree.Top(0)));
    EXPECT_FALSE(ShowsExpandButton(*list_->Tree(), tree.Top(2))); // Favorites, read and empty
    QApplication::setPalette(desktop);
}

} // namespace
