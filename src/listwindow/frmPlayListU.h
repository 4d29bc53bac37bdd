#pragma once
// The station list window: the station tree beside the main window, painted
// from the skin, with the tree's commands in its popup menu and its face's
// buttons. It answers playback's next and previous, and gives the
// main window its station menu and channel stations.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "listwindow/PlayListWindow.h"
#include "playback/PlayCommands.h"
#include "appearance/Skin.h"
#include "listwindow/PlayListGeometry.h"
#include "stations/TreeCommands.h"
#include "listwindow/frmFindU.h"
#include "stations/RadioTextDB.h"

class QAction;
class QMimeData;
class QLabel;
class QScrollBar;
class QMenu;
class QTimer;
class TRadioTreeView;
class TSkin;

class TMyListBox;
class TfrmData;
class TfrmEditor;
class TfrmGroup;
class TfrmRename;
class TfrmSetChannel;
class TfrmTest;
class TfrmTreeGenerator;

class TfrmPlayList : public QWidget, public TPlayListWindow, public TFindTarget {
    Q_OBJECT
public:
    // Registers itself as playback's play list; migrates an older
    // tree file. The tree stays empty until ReloadTree.
    TfrmPlayList(TPlayCommands &playback, const TSkin &skin, TPlayListHost &host, QWidget *parent = nullptr);
    ~TfrmPlayList() override;

    // Next and previous: stations in radio mode, music entries in music mode
    // (a flag below 0 always means the music list).
    int NextItem(int flag) override;
    int PrevItem() override;
    std::string CurrentMusicPath() override;

    // What the main window asks.
    bool ListVisible() const override { return isVisible(); }
    void SetListVisible(bool visible) override { setVisible(visible); }
    TChannelStation ChannelStation(int index) override;
    bool SelectMusicEntry(int index) override;
    // The main window plays what its menu's triggered signal carries.
    void BuildStationMenu(QMenu *menu) override { BuildStationMenu(menu, {}); }

    // Finding: the tree in radio mode, the music list in music mode.
    bool Find(const std::string &text, TFindDirection direction, bool matchCase, bool exact) override;
    void ClearFindMarks() override;
    // The find dialog, created on first use.
    TfrmFind &FindDialog();
    // Repeats the last search while the find dialog has a text.
    void FindNext();

    // The small dialogs, each made on first use and kept.
    TfrmGroup &GroupDialog();
    TfrmRename &RenameDialog();
    TfrmSetChannel &SetChannelDialog();
    TfrmTreeGenerator &TreeGeneratorDialog();
    // The station test, made on first use and kept; nullptr before.
    TfrmTest *TestWindow() const { return frmTest; }
    // Test Radio: the selected group, loaded, when it has children; the
    // test window is shown unless it is showing.
    void TestRadioCommand();
    // The station editor, made on first use and kept; nullptr before.
    TfrmEditor *EditorWindow() const { return frmEditor; }
    // Add Radio: the editor on a new station, with the selected user
    // station's line as its current one; only while the tree has nodes and
    // the editor is idle.
    void AddRadioCommand();
    // Modify Radio: the editor on the selected station (a maker's one
    // read-only); only while the editor is idle.
    void ModifyRadioCommand();
    // Add Group and Modify Group: the group dialog in mode "A" or "M".
    void AddGroupCommand();
    void ModifyGroupCommand();
    // Set Channel, with the selected station as the new name.
    void SetChannelCommand();
    // The data tool's commands on the selected node; the tool lives for one
    // command. Nothing while one runs.
    void DataCommand(bool (TfrmData::*command)(TStationNode *));
    // The data tool while a command runs, else nullptr.
    TfrmData *DataTool() const { return frmData; }
    // A manual data update: with no node the manual update node marks it.
    // Refused without such a node, and while an update runs (its caption
    // shows "......"). The update window takes the request and, when the
    // user names a package, StartManualUpdate installs it.
    void ManualUpdate(TStationNode *node, const std::string &package);
    // The marker node shows "......" and a worker installs the package.
    void StartManualUpdate(const std::string &package);
    // The marker node loses its "......" (the install failed).
    void EndUpdateMarker();
    // Files or an address dropped from another program on the tree, over
    // the node `at` (nullptr: none). In radio mode an address opens the
    // station editor on a new station.
    void DropOnTree(const QMimeData &mime, TStationNode *at = nullptr);

    // The music list shown in music mode.
    TMyListBox &MusicList() const { return *lstMusic; }

    // Moves the playing node (0 selected, 1 next, 2 previous); its station ID.
    int PlayStation(int mode);

    bool IsRadioMode() const override { return radioMode_; }
    void SetRadioMode(bool on) override;
    bool GetClickMode() const { return clickMode_; }
    void SetClickMode(bool on);

    // The tree as a whole (the main window, data updates, language switches).
    // The tree is enabled only when it has nodes.
    int ReloadTree(int rootIndex, int nodeIndex);
    void SaveTree() { commands_->SaveTree(); }
    TTreePosition RootIndexOf() const { return commands_->RootIndexOf(); }

    // The main window's and the task window's station menus.
    void BuildStationMenu(QMenu *menu, const std::function<void(int id)> &onStation);
    // The channel labels from the channels group (when the settings name none).
    void RefreshChannelsFromTree();
    // The description of a station for hints; empty when it cannot be read.
    std::string StationInfoText(int id);
    // A station's schedule page, else its homepage, as an address to open.
    std::string ProgramListAddress(const TStationNode *node);

    // Takes the loaded skin's list face, slots, tree look and icons, and goes
    // where the skin places it beside the main window. Call after every
    // TSkin::ApplySkin.
    void ApplySkin();
    // The main window moved from `before`: a list window touching it follows.
    void MainWindowMoved(const QRect &before);

    TTreeCommands &Commands() { return *commands_; }
    TRadioTreeView *Tree() const { return rtvRadio; }
    int PressedSlot() const { return pressedSlot_; }
    const std::array<TSkinRect, ListSlotCount> &SlotRects() const { return slotRects_; }
    QWidget *ScrollThumb() const { return pbSlide; }

Q_SIGNALS:
    // "&View File Info..." on a music entry.
    void FileInfoRequested(const std::string &entry);
    // Another music entry took the focus: an open file information window
    // follows it.
    void MusicFocusChanged(const std::string &entry);
    // A manual data update was asked for, from the dropped package (may be
    // empty: the user names it in the update window).
    void ManualUpdateRequested(const QString &package);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateMenu();
    void CreateMusicMenu();
    void RunMusicSlot(int slot);
    // The file information window on the focused music entry.
    void ViewFileInfo();
    void UpdateMenu();
    void Layout();
    void UpdateOutline();
    void PlaceThumb(int position, int maxPos);
    TThumbTrack ThumbTrack() const;
    void RunSlot(int slot);
    void ScrollLines(int lines);
    // The scroll bar of the view shown: the tree or the music list.
    QScrollBar *ShownScrollBar() const;
    void PlaySelected();
    TfrmEditor &Editor();
    // The editor shows station `id`: a maker's one read-only.
    void ShowStationInEditor(int id);
    void TreeActivated(TStationNode *node);
    // The group dialog, Set Channel and the station editor follow the tree's
    // selection while they are shown.
    void SyncDependentWindows();
    bool TreeEvent(QEvent *event);
    bool ViewportEvent(QEvent *event);
    bool ThumbEvent(QEvent *event);
    bool GripEvent(QEvent *event);
    TWindowBox Box() const;
    TWindowBox MainBox() const;
    void PlaceBox(const TWindowBox &box);
    TStationNode *Selected() const;
    QAction *Action(const char *name) const;

    TPlayCommands &playback_;
    const TSkin &skin_;
    TPlayListHost &host_;
    QWidget *pnlStretch = nullptr;
    TRadioTreeView *rtvRadio = nullptr;
    TMyListBox *lstMusic = nullptr;
    QMenu *pmListMenu = nullptr;
    TfrmFind *frmFind = nullptr;
    TfrmGroup *frmGroup = nullptr;
    TfrmRename *frmRename = nullptr;
    TfrmSetChannel *frmSetChannel = nullptr;
    TfrmTreeGenerator *frmTreeGenerator = nullptr;
    TfrmTest *frmTest = nullptr;
    TfrmEditor *frmEditor = nullptr;
    TfrmData *frmData = nullptr;
    QWidget *pbSlide = nullptr;
    QLabel *lblResize = nullptr;
    QMenu *pmTreeMenu = nullptr;
    QTimer *tmrScroll = nullptr;
    std::unique_ptr<TTreeCommands> commands_;
    TRadioTable RadioTable;
    // The node of the last manual update; it may have left the tree since.
    TStationNode *updateMarker_ = nullptr;

    bool radioMode_ = true;
    bool clickMode_ = true;
    bool cancel_ = false;
    bool destroying_ = false;
    std::array<TSkinRect, ListSlotCount> slotRects_{};
    int pressedSlot_ = -1;
    bool pressedInside_ = false;
    QSize lastCut_;

    // A drag of the window, its edges, the grip or the thumb in progress.
    enum TDrag { dgNone, dgMove, dgEdges, dgGrip, dgThumb } drag_ = dgNone;
    QPoint dragStart_;         // global pointer position at the press
    TWindowBox boxAtPress_;    // this window then
    TWindowBox mainAtPress_;   // the main window then
    bool touchedAtPress_ = false;
    int dragEdges_ = 0;
    int thumbGrab_ = 0;
};
