/*
 * Builds each station list test: copies the source tree's skins and writes the small station tree
 * into the temporary program folder, records message boxes instead of showing them, applies the
 * default skin, then creates the playback controller and the list window and loads the tree with
 * nothing selected. TearDown destroys the window before the controller it was built on, then drops
 * the message box handler.
 */
#include "appearance/MessageBoxes.h"
#include "PlayListFixture.h"
#include "StationTreeSupport.h"

#include "core/GlobalUnit.h"
#include "stations/TreeCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <filesystem>

namespace fs = std::filesystem;

void PlayListFixture::SetUp()
{
    ProgramFolderTest::SetUp();
    fs::copy(std::string(ORVANE_SOURCE_DIR) + "/data/Skins", dir_ / "Skins", fs::copy_options::recursive);
    WriteSmallStationTree(DataPath());
    // Each box is recorded as "caption: text", and the handler answers false to every one.
    SetMessageBoxHandler([this](const std::string &caption, const std::string &text) {
        boxes_.push_back(caption + ": " + text);
        return false;
    });

    ASSERT_TRUE(skin_.ApplySkin("default"));
    main_.Window.setGeometry(100, 100, skin_.MainFace().width(), skin_.MainFace().height());
    playback_ = std::make_unique<TPlaybackController>(display_);
    list_ = std::make_unique<TfrmPlayList>(*playback_, skin_, main_);
    list_->ApplySkin();
    Reload();
}

void PlayListFixture::TearDown()
{
    list_.reset();
    playback_.reset();
    SetMessageBoxHandler(nullptr);
    ProgramFolderTest::TearDown();
}

void PlayListFixture::Reload()
{
    list_->ReloadTree(-1, -1);
    // Clearing the selection after the reload leaves each test to pick its own node.
    list_->Commands().Tree().Select(nullptr);
}

TStationNode *PlayListFixture::Node(const std::string &caption) { return FindNode(list_->Commands(), caption); }

std::vector<std::string> PlayListFixture::Dump() { return DumpCaptions(list_->Commands()); }

void PlayListFixture::Select(const std::string &caption)
{
    TStationNode *node = Node(caption);
    ASSERT_NE(node, nullptr) << caption;
    list_->Commands().Tree().Select(node);
}

void PlayListFixture::Trigger(const char *action)
{
    QAction *a = list_->findChild<QAction *>(action);
    // On failure ASSERT_NE returns from this void helper, so a misspelt action name fails the test
    // without triggering anything.
    ASSERT_NE(a, nullptr) << action;
    // As a pick from the popup menu, which works out its states as it opens.
    Q_EMIT list_->findChild<QMenu *>("pmTreeMenu")->aboutToShow();
    a->trigger();
}
