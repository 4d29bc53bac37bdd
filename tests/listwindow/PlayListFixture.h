#pragma once
// A station list window over a small tree in a temporary program folder, with
// a plain widget standing in for the main window.

#include "ProgramFolderTest.h"
#include "RecordingPlayDisplay.h"
#include "TestSupport.h"
#include "core/GlobalUnit.h"
#include "appearance/SkinFace.h"
#include "listwindow/frmPlayListU.h"
#include "playback/PlaybackController.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TStationNode;

class TStandInMain : public TPlayListHost {
public:
    QWidget Window;
    std::vector<std::pair<int, std::string>> Channels;
    int Hidden = 0;
    int ChannelsChangedCount = 0;
    QRect MainWindowRect() const override { return Window.geometry(); }
    void MoveMainWindow(const QPoint &topLeft) override { Window.move(topLeft); }
    void SetChannelFromTree(int number, int id, const std::string &hint) override
    {
        Channels.resize(std::max<size_t>(Channels.size(), number));
        Channels[number - 1] = {id, hint};
    }
    void PlayListHidden() override { ++Hidden; }
    void MainKeyPress(QKeyEvent *) override {}
    void ChannelsChanged() override { ++ChannelsChangedCount; }
};

// Program folder with the source tree's skins and the small station tree
// (StationTreeSupport.h).
class PlayListFixture : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Reloads the tree from the files with nothing selected.
    void Reload();
    // The node with this caption (groups loaded first).
    TStationNode *Node(const std::string &caption);
    // Every node as "depth caption number" lines, groups loaded.
    std::vector<std::string> Dump();
    void Select(const std::string &caption);
    // Picks the action from its menu.
    void Trigger(const char *action);

    TRecordingPlayDisplay display_;
    TStandInMain main_;
    TSkin skin_;
    std::unique_ptr<TPlaybackController> playback_;
    std::unique_ptr<TfrmPlayList> list_;
    std::vector<std::string> boxes_; // message boxes shown
};
