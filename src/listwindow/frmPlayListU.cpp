/*
 * The frameless, skinned list window that sits beside the main window. It shows either the station
 * tree in radio mode or the music list, and sends menu commands, skin slot clicks, key presses,
 * drags and drops to the TTreeCommands it owns or to dialogs that are made on first use. Layout
 * derives all geometry from the skin face and the window's growth beyond it: it places the panel,
 * the resize grip and the drawn thumb, and recomputes the slot rectangles. The thumb mirrors
 * whichever view is shown. A mouse press either hits a slot, moves the window or resizes it, and
 * hiding the window saves the tree.
 */
#include "listwindow/frmPlayListU.h"

#include "platform/Browser.h"
#include "core/CommonU.h"
#include "core/Funs.h"
#include "appearance/LanguageU.h"
#include "appearance/SkinFace.h"
#include "listwindow/MyListBox.h"
#include "listwindow/RadioTreeViewU.h"
#include "listwindow/StationMenu.h"
#include "listwindow/frmDataU.h"
#include "listwindow/frmGroupU.h"
#include "listwindow/frmEditorU.h"
#include "listwindow/frmRenameU.h"
#include "listwindow/frmSetChannelU.h"
#include "listwindow/frmTestU.h"
#include "listwindow/frmTreeGeneratorU.h"
#include "network/UpdateThreadUnit.h"
#include "stations/TreeFileFormat.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace {

// Indexes into the skin's list slot rectangles in radio mode. lsClose is 6, the seventh slot,
// which RunMusicSlot also uses, so the order here must stay as it is.
enum TListSlot { lsAddRadio, lsAddGroup, lsModify, lsDel, lsFind, lsSetChannel, lsClose, lsScrollUp, lsScrollDown };
// A held scroll slot scrolls once on the press, again after 500 ms, then every 50 ms. The timer
// starts with the delay and its first timeout switches it to the interval.
constexpr int RepeatDelayMs = 500, RepeatIntervalMs = 50;
// What the marker node's caption carries while a manual update runs.
constexpr const char *UpdateMark = "......";

// Whether `node` is (still) one of the nodes under `parent`; the pointer
// itself is never followed, as it may point at a node freed since.
bool Holds(const TStationNode *parent, const TStationNode *node)
{
    // A depth-first search that compares addresses only. A null node ends the loop at once and the
    // result is false. Every level is searched in full, so the cost grows with the size of the
    // whole tree.
    for (int i = 0; node && i < parent->ChildCount(); ++i)
        if (parent->Child(i) == node || Holds(parent->Child(i), node))
            return true;
    return false;
}

// The title a browser drops with an address: the second line of its
// "text/x-moz-url" (UTF-16), else a plain text that is not the address.
QString DroppedTitle(const QMimeData &mime, const QString &address)
{
    const QByteArray moz = mime.data("text/x-moz-url");
    if (!moz.isEmpty()) {
        const QString pair = QString::fromUtf16(reinterpret_cast<const char16_t *>(moz.constData()), moz.size() / 2);
        const QString title = pair.section('\n', 1, 1).trimmed();
        if (!title.isEmpty())
            return title;
    }
    const QString text = mime.text().trimmed();
    // A plain text that equals the address gives an empty title, so the name box is not filled
    // with the address itself.
    return text == address ? QString() : text;
}

TWindowBox ToBox(const QRect &r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Removes every '&', so "&Find..." becomes "Find...".
QString WithoutMnemonic(QString text) { return text.remove('&'); }

} // namespace

// The window is a frameless tool window. commands_ must exist before the tree view, which is built
// on its tree and loads a group's stations through it when needed. The menus are created after
// both views because their actions are added to those views.
TfrmPlayList::TfrmPlayList(TPlayCommands &playback, const TSkin &skin, TPlayListHost &host, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool), playback_(playback), skin_(skin), host_(host)
{
    setObjectName("frmPlayList");
    setWindowTitle("PlayList");
    // paintEvent covers the whole face each time, so Qt does not need to clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking lets mouseMoveEvent see moves with no button pressed, so it can set the resize
    // cursor near the edges.
    setMouseTracking(true);

    pnlStretch = new QWidget(this);
    pnlStretch->setObjectName("pnlStretch");
    commands_ = std::make_unique<TTreeCommands>();
    rtvRadio = new TRadioTreeView(commands_->Tree(), [this](TStationNode *group) { commands_->Files().LoadGroup(group); },
                                  pnlStretch);
    rtvRadio->setObjectName("rtvRadio");
    rtvRadio->setFrameShape(QFrame::NoFrame);
    rtvRadio->setIndentation(19);
    // The skin's thumb scrolls the tree; its own scroll bars stay out of sight.
    rtvRadio->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rtvRadio->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rtvRadio->setDragDropMode(QAbstractItemView::DragDrop);
    rtvRadio->viewport()->setAcceptDrops(true);
    rtvRadio->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both the tree and its viewport are filtered. Keys arrive at the tree; tooltips, drags and
    // drops arrive at the viewport, and eventFilter routes each kind.
    rtvRadio->installEventFilter(this);
    rtvRadio->viewport()->installEventFilter(this);
    lstMusic = new TMyListBox(pnlStretch);
    lstMusic->setObjectName("lstMusic");
    lstMusic->setFrameShape(QFrame::NoFrame);
    lstMusic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstMusic->hide();
    connect(lstMusic, &TMyListBox::PlayRequested, this, [this] { playback_.PlayMusicEntry(); });
    // A dropped package goes to ManualUpdate with no node, so the manual-update group carries the
    // mark.
    connect(lstMusic, &TMyListBox::PackageDropped, this,
            [this](const QString &package) { ManualUpdate(nullptr, package.toStdString()); });
    connect(lstMusic, &TMyListBox::FocusedEntryChanged, this,
            [this] { Q_EMIT MusicFocusChanged(lstMusic->FocusedEntry()); });
    // Only the music list's own scrolling moves the thumb while music is shown, so the hidden list
    // cannot move the thumb in radio mode.
    connect(lstMusic, &TMyListBox::VertScroll, this, [this](int, int maxPos, int pos) {
        if (!radioMode_)
            PlaceThumb(pos, maxPos);
    });

    pbSlide = new QWidget(this);
    pbSlide->setObjectName("pbSlide");
    pbSlide->installEventFilter(this);
    lblResize = new QLabel(this);
    lblResize->setObjectName("lblResize");
    lblResize->setCursor(Qt::SizeFDiagCursor);
    lblResize->installEventFilter(this);
    tmrScroll = new QTimer(this);
    // The first timeout arrives after RepeatDelayMs and switches the timer to the faster repeat.
    // The direction is taken from the slot still held.
    connect(tmrScroll, &QTimer::timeout, this, [this] {
        tmrScroll->setInterval(RepeatIntervalMs);
        ScrollLines(pressedSlot_ == lsScrollUp ? -1 : 1);
    });

    connect(rtvRadio, &TRadioTreeView::OnVertScroll, this,
            [this](TRadioTreeView *, int, int maxPos, int curPos) { PlaceThumb(curPos, maxPos); });
    // Double clicks activate a node only outside click mode; in click mode the single-click
    // handler below does it.
    connect(rtvRadio, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!clickMode_)
            TreeActivated(rtvRadio->NodeOf(index));
    });
    connect(rtvRadio, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        // Every click, in either mode, first lets the open dialogs follow the new selection.
        SyncDependentWindows();
        if (clickMode_)
            TreeActivated(rtvRadio->NodeOf(index));
    });
    connect(rtvRadio, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The enabled states are worked out for the current selection before the menu pops up at
        // the clicked point in screen coordinates.
        UpdateMenu();
        pmTreeMenu->popup(rtvRadio->viewport()->mapToGlobal(at));
    });
    CreateMenu();
    CreateMusicMenu();

    // The tree file is migrated while the window is built. Playback gets a pointer back to this
    // window, which the destructor withdraws.
    commands_->Files().MigrateTreeFile();
    playback_.SetPlayList(this);
    AddTranslatedWindow(this);
}

TfrmPlayList::~TfrmPlayList()
{
    // From here on, hideEvent skips saving and eventFilter lets every event pass while the child
    // widgets are destroyed.
    destroying_ = true;
    playback_.SetPlayList(nullptr);
    // The dialogs that work on the tree go while the tree is still there.
    delete std::exchange(frmEditor, nullptr);
    delete std::exchange(frmTest, nullptr);
    delete std::exchange(frmTreeGenerator, nullptr);
    delete std::exchange(frmGroup, nullptr);
    // So does the view: its model stops listening to the tree as it goes, and
    // the tree goes with the commands before Qt deletes the child widgets.
    delete std::exchange(rtvRadio, nullptr);
}

// --- Menu --------------------------------------------------------------------------

void TfrmPlayList::CreateMusicMenu()
{
    pmListMenu = new QMenu(this);
    pmListMenu->setObjectName("pmListMenu");
    // Each action gets its caption, object name and shortcut. The action is returned so a caller
    // can change it further, as the select-all entry does.
    auto add = [this](const char *name, const char *caption, QKeySequence key, std::function<void()> run) {
        QAction *action = pmListMenu->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        lstMusic->addAction(action); // the shortcuts work while the list has the focus
        if (run)
            connect(action, &QAction::triggered, this, std::move(run));
        else
            action->setEnabled(false); // its dialog does not exist yet
        return action;
    };
    TMyListBox &list = *lstMusic;
    add("nPlay_LB", "&Play", Qt::Key_Return, [&list] { list.PlayFocused(); });
    pmListMenu->addSeparator();
    add("nAddFiles_LB", "&Add File(s)...", Qt::ALT | Qt::Key_A, [&list] { list.AddFilesDialog(); });
    add("nAddFolder_LB", "Add F&older...", Qt::ALT | Qt::Key_D, [&list] { list.AddFolderDialog(); });
    pmListMenu->addSeparator();
    add("nDelete_LB", "&Delete", Qt::Key_Delete, [&list] { list.DeleteSelected(); });
    add("nClearAll_LB", "&Clear All", Qt::CTRL | Qt::Key_E, [&list] { list.ClearAll(); });
    // Shown as a separator line; it acts through its shortcut only.
    add("nSelectAll_LB", "-", Qt::CTRL | Qt::Key_A, [&list] { list.SelectAll(); })->setSeparator(true);
    add("nFind_LB", "&Find...", Qt::CTRL | Qt::Key_F, [this] { FindDialog().Open(); });
    add("nFindNext_LB", "Find &Next", Qt::Key_F3, [this] { FindNext(); });
    pmListMenu->addSeparator();
    add("nFileInfomation_LB", "&View File Info...", Qt::ALT | Qt::Key_I, [this] { ViewFileInfo(); });
    // Nothing happens unless a list entry has the focus; an empty entry means none does.
    add("nRename", "&Rename...", Qt::ALT | Qt::Key_C, [this] {
        const std::string entry = lstMusic->FocusedEntry();
        if (!entry.empty())
            RenameDialog().Open(entry);
    });
    lstMusic->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstMusic, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmListMenu->popup(lstMusic->viewport()->mapToGlobal(at)); });
}

void TfrmPlayList::CreateMenu()
{
    pmTreeMenu = new QMenu(this);
    pmTreeMenu->setObjectName("pmTreeMenu");
    auto add = [this](QMenu *menu, const char *name, const char *caption, QKeySequence key,
                      std::function<void()> run) {
        QAction *action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        rtvRadio->addAction(action); // the shortcuts work while the tree has the focus
        if (run)
            connect(action, &QAction::triggered, this, std::move(run));
        else
            action->setEnabled(false); // its window does not exist yet
        return action;
    };
    // The submenu is named with a "Menu" suffix and its action takes the plain name, so
    // Action(name) finds the action and not the menu.
    auto sub = [this](const char *name, const char *caption) {
        QMenu *menu = pmTreeMenu->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QString(name) + "Menu");
        menu->menuAction()->setObjectName(name);
        return menu;
    };
    QMenu *m = pmTreeMenu;
    // Both favourites entries answer Ctrl+O; UpdateMenu gives it to the one shown.
    add(m, "nAddFavorite", "Add To Fav&orites", {}, [this] { commands_->AddFavorite(Selected()); });
    add(m, "nDelFavorite", "Remove From Fav&orites", {}, [this] { commands_->RemoveFavorite(Selected()); });
    add(m, "nPlay", "&Play", Qt::Key_Return, [this] { PlaySelected(); });
    // Opens the station's schedule or homepage in the browser. Nothing happens when the station
    // has neither, or when the table cannot give them.
    add(m, "nProgramList", "Program &List", Qt::CTRL | Qt::Key_L, [this] {
        const std::string address = ProgramListAddress(Selected());
        if (!address.empty())
            OpenInBrowser(address);
    });
    m->addSeparator();
    add(m, "nCut", "Cu&t", Qt::CTRL | Qt::Key_X, [this] { commands_->Cut(Selected()); });
    add(m, "nCopy", "&Copy", Qt::CTRL | Qt::Key_C, [this] { commands_->Copy(Selected()); });
    add(m, "nPaste", "&Paste", Qt::CTRL | Qt::Key_V, [this] { commands_->Paste(Selected()); });
    add(m, "nDel", "&Delete", Qt::Key_Delete, [this] {
        if (commands_->Delete(Selected()))
            SyncDependentWindows();
    });
    add(m, "nIncorporate", "&Incorporate", Qt::CTRL | Qt::Key_I, [this] {
        // The flag is cleared before the merge. The callback lets events run so an Esc can reach
        // TreeEvent, then reports and clears the flag, so each Esc stops the merge once.
        cancel_ = false;
        commands_->Merge(Selected(), [this] {
            // Esc in the tree stops a long merge.
            QCoreApplication::processEvents();
            return std::exchange(cancel_, false);
        });
    });
    m->addSeparator();
    add(m, "nFind", "&Find...", Qt::CTRL | Qt::Key_F, [this] { FindDialog().Open(); });
    add(m, "nFindNext", "Find &Next", Qt::Key_F3, [this] { FindNext(); });
    m->addSeparator();
    add(m, "nSetChannel", "Set C&hannel...", Qt::CTRL | Qt::Key_H, [this] { SetChannelCommand(); });
    // Checkable; UpdateMenu sets its check mark from clickMode_ each time the states are worked
    // out.
    QAction *clickMode = add(m, "nClickMode", "Clic&k Mode", {}, [this] { SetClickMode(!clickMode_); });
    clickMode->setCheckable(true);
    m->addSeparator();
    add(m, "nAddRadio", "&Add Radio...", Qt::CTRL | Qt::Key_A, [this] { AddRadioCommand(); });
    add(m, "nEditRadio", "&Modify Radio...", Qt::CTRL | Qt::Key_M, [this] { ModifyRadioCommand(); });
    m->addSeparator();
    add(m, "nAddGroup", "Add &Group...", Qt::CTRL | Qt::Key_G, [this] { AddGroupCommand(); });
    add(m, "nModifyGroup", "Modif&y Group...", Qt::CTRL | Qt::Key_Y, [this] { ModifyGroupCommand(); });
    m->addSeparator();
    QMenu *data = sub("nDataTool1", "&Data Tool");
    add(data, "nTestRadio", "Test &Radio...", Qt::CTRL | Qt::Key_T, [this] { TestRadioCommand(); });
    add(data, "nTreeGenerator", "Tree &Generator...", {}, [this] {
        TfrmTreeGenerator &generator = TreeGeneratorDialog();
        generator.show();
        generator.raise();
        generator.activateWindow();
    });
    // Each data entry passes a member of TfrmData, which DataCommand runs on a tool made for that
    // one run.
    add(data, "nImportData", "&Import Data...", {}, [this] { DataCommand(&TfrmData::ImportData); });
    add(data, "nExportData", "&Export Data...", {}, [this] { DataCommand(&TfrmData::ExportData); });
    add(data, "nExportAllData", "Export &All Data...", {}, [this] { DataCommand(&TfrmData::ExportAllData); });
    // With no command the entry is disabled, and it is also hidden.
    add(data, "nEncry", "Encrypt Data", {}, nullptr)->setVisible(false);
    QMenu *view = sub("nView1", "&View");
    add(view, "nSort", "&Sort", Qt::CTRL | Qt::Key_S, [this] { commands_->Sort(Selected()); });
    add(view, "nSortSubtree", "Sort &Subtree", {}, [this] { commands_->SortSubtree(Selected()); });
    add(view, "nSortAll", "Sort &All", {}, [this] { commands_->SortAll(); });
    add(view, "nExpandSubtree", "&Expand Subtree", {}, [this] { commands_->ExpandSubtree(Selected()); });
    add(view, "nCollapseSubtree", "&Collapse Subtree", {}, [this] { commands_->CollapseSubtree(Selected()); });
    add(view, "nExpandAll", "E&xpand All", {}, [this] { commands_->ExpandAll(); });
    add(view, "nCollapseAll", "C&ollapse All", {}, [this] { commands_->CollapseAll(); });
    // Enabled states follow the selection: worked out when the menu pops up
    // and when a key reaches the tree, before its shortcut is looked up.
    connect(pmTreeMenu, &QMenu::aboutToShow, this, &TfrmPlayList::UpdateMenu);
    // Gives the actions their states before the menu is first shown or any key reaches the tree.
    UpdateMenu();
}

// Searches every descendant by object name and gives null when there is none, so each name used in
// UpdateMenu must match one given in CreateMenu.
QAction *TfrmPlayList::Action(const char *name) const { return findChild<QAction *>(name); }

TStationNode *TfrmPlayList::Selected() const { return commands_->Tree().Selected(); }

void TfrmPlayList::UpdateMenu()
{
    TStationNode *item = Selected();
    // A null selection counts as not a station and not in the favourites; whether it is locked is
    // left to IsLockedNode.
    const bool locked = IsLockedNode(item), station = item && item->IsStation();
    const bool inFavorites = item && item->Root()->GroupKind() == FavoritesGroupKind;
    // Only the favourites action that is shown holds Ctrl+O, so the key never belongs to two
    // actions at once. For example, a node under the favourites root shows Remove with Ctrl+O and
    // hides Add with no key.
    const QKeySequence favoritesKey(Qt::CTRL | Qt::Key_O);
    Action("nDelFavorite")->setVisible(inFavorites);
    Action("nDelFavorite")->setEnabled(IsEditableNode(item));
    Action("nDelFavorite")->setShortcut(inFavorites ? favoritesKey : QKeySequence());
    Action("nAddFavorite")->setVisible(!inFavorites);
    Action("nAddFavorite")->setEnabled(item != nullptr);
    Action("nAddFavorite")->setShortcut(inFavorites ? QKeySequence() : favoritesKey);
    Action("nCut")->setEnabled(commands_->IsRemovable(item));
    Action("nDel")->setEnabled(commands_->IsRemovable(item));
    Action("nPaste")->setEnabled(commands_->Copied() && item && !locked);
    Action("nIncorporate")->setEnabled(commands_->Copied() && item && !station && !locked);
    Action("nProgramList")->setEnabled(station);
    Action("nClickMode")->setChecked(clickMode_);
    Action("nAddGroup")->setEnabled(!locked);
    Action("nModifyGroup")->setEnabled(IsEditableNode(item) && !station);
    Action("nSetChannel")->setEnabled(station);
    Action("nAddRadio")->setEnabled(!locked);
    Action("nEditRadio")->setEnabled(station);
    // frmData is set only while DataCommand runs, so the data entries are off during a run.
    const bool idle = frmData == nullptr;
    // Test and Tree Generator work on any node that is not locked, and also on a top-level node
    // even when it is locked.
    Action("nTestRadio")->setEnabled(item && (!locked || item->IsTopLevel()));
    Action("nTreeGenerator")->setEnabled(item && (!locked || item->IsTopLevel()));
    Action("nImportData")->setEnabled(idle && item && !locked);
    Action("nExportData")->setEnabled(idle && item && !locked);
    Action("nExportAllData")->setEnabled(idle && item);
}

void TfrmPlayList::AddGroupCommand()
{
    TStationNode *item = Selected();
    // Adding is refused only on a locked node below the top level. With nothing selected, or with
    // a top-level node, the dialog opens.
    if (item && IsLockedNode(item) && !item->IsTopLevel())
        return;
    GroupDialog().Open("A");
}

void TfrmPlayList::ModifyGroupCommand()
{
    TStationNode *item = Selected();
    // Only a group the user may edit can be renamed; the dialog starts from its current caption.
    if (!IsEditableNode(item) || item->IsStation())
        return;
    GroupDialog().Open("M", &item->Caption());
}

TfrmEditor &TfrmPlayList::Editor()
{
    // Made on first use with this window as its parent. The destructor deletes it early, while the
    // tree still exists.
    if (!frmEditor)
        frmEditor = new TfrmEditor(*commands_, this);
    return *frmEditor;
}

void TfrmPlayList::AddRadioCommand()
{
    // Nothing happens when the tree has no top-level nodes or a trial is running in the editor.
    if (!commands_->Tree().Root()->ChildCount() || (frmEditor && !frmEditor->Idle()))
        return;
    const TStationNode *item = Selected();
    // The selected user station's line becomes the editor's current one.
    const bool userStation = item && item->IsStation() && !IsSystemStationId(item->Number());
    TfrmEditor &editor = Editor();
    editor.EditNewStation(userStation ? item->Number() : 0);
    editor.show();
    editor.raise();
    editor.activateWindow();
    editor.edtStationName->setFocus();
}

void TfrmPlayList::ShowStationInEditor(int id)
{
    // Requires frmEditor to exist already; every caller either makes it through Editor() or checks
    // it first.
    if (IsSystemStationId(id))
        frmEditor->ViewSystemStation(id);
    else
        frmEditor->EditUserStation(id);
}

void TfrmPlayList::ModifyRadioCommand()
{
    const TStationNode *item = Selected();
    if (!item || !item->IsStation() || (frmEditor && !frmEditor->Idle()))
        return;
    // Called only so that frmEditor exists before ShowStationInEditor uses it.
    Editor();
    ShowStationInEditor(item->Number());
    frmEditor->show();
    frmEditor->raise();
    frmEditor->activateWindow();
}

void TfrmPlayList::SetChannelCommand()
{
    const TStationNode *item = Selected();
    TfrmSetChannel &dialog = SetChannelDialog();
    // A station fills the dialog with its id, a dash and its caption, for example "42-Jazz FM".
    // Anything else reopens the dialog with the text it already has.
    if (item && item->IsStation())
        dialog.Open(std::to_string(item->Number()) + "-" + item->Caption());
    else
        dialog.Open(dialog.NewEdit->text().toStdString());
}

void TfrmPlayList::DataCommand(bool (TfrmData::*command)(TStationNode *))
{
    TStationNode *item = Selected();
    // A non-null frmData means a data run is under way, so a second request is dropped.
    if (!item || frmData)
        return;
    // Made for this one command, and gone when it ends.
    std::unique_ptr<TfrmData> tool(frmData = new TfrmData(*commands_, this));
    (tool.get()->*command)(item);
    frmData = nullptr;
}

// Lets the open dialogs follow the selection. A group updates the visible group editor, when the
// group is editable. A station updates the visible set-channel dialog and an idle editor. With
// nothing selected, nothing changes.
void TfrmPlayList::SyncDependentWindows()
{
    const TStationNode *item = Selected();
    if (!item)
        return;
    if (!item->IsStation()) {
        if (frmGroup && frmGroup->isVisible() && IsEditableNode(item))
            frmGroup->edtInput->setText(QString::fromStdString(item->Caption()));
        return;
    }
    if (frmSetChannel && frmSetChannel->isVisible())
        frmSetChannel->NewEdit->setText(QString::fromStdString(std::to_string(item->Number()) + "-" + item->Caption()));
    // Only an idle editor follows, so a running trial keeps the station it is checking.
    if (frmEditor && frmEditor->isVisible() && frmEditor->Idle())
        ShowStationInEditor(item->Number());
}

TfrmGroup &TfrmPlayList::GroupDialog()
{
    if (!frmGroup)
        frmGroup = new TfrmGroup(*commands_, this);
    return *frmGroup;
}

TfrmRename &TfrmPlayList::RenameDialog()
{
    if (!frmRename)
        frmRename = new TfrmRename(*lstMusic, this);
    return *frmRename;
}

TfrmSetChannel &TfrmPlayList::SetChannelDialog()
{
    // The set-channel dialog reports changed channels to the host through this callback.
    if (!frmSetChannel)
        frmSetChannel = new TfrmSetChannel([this] { host_.ChannelsChanged(); }, this);
    return *frmSetChannel;
}

TfrmTreeGenerator &TfrmPlayList::TreeGeneratorDialog()
{
    if (!frmTreeGenerator)
        frmTreeGenerator = new TfrmTreeGenerator(*commands_, this);
    return *frmTreeGenerator;
}

void TfrmPlayList::TestRadioCommand()
{
    TStationNode *item = Selected();
    if (!item)
        return;
    // The group's stations are loaded first so that ChildCount counts them. An empty node, or a
    // test window already showing, stops here.
    commands_->Files().LoadGroup(item);
    if (item->ChildCount() == 0 || (frmTest && frmTest->isVisible()))
        return;
    if (!frmTest)
        frmTest = new TfrmTest(*commands_, this);
    frmTest->show();
    frmTest->raise();
    frmTest->activateWindow();
}

void TfrmPlayList::ManualUpdate(TStationNode *node, const std::string &package)
{
    // With no node given, the mark goes on the tree's manual-update group.
    if (!node)
        node = commands_->Tree().GroupOfKind(ManualUpdateGroupKind);
    // A caption that already carries the mark means an update is running, so a second request is
    // dropped. StartManualUpdate and EndUpdateMarker later work on the node remembered here.
    if (!node || node->Caption().find(UpdateMark) != std::string::npos)
        return;
    updateMarker_ = node;
    Q_EMIT ManualUpdateRequested(QString::fromStdString(package));
}

void TfrmPlayList::StartManualUpdate(const std::string &package)
{
    // Nothing starts for an empty package or when the remembered node is no longer in the tree,
    // for example because ReloadTree cleared it.
    if (package.empty() || !Holds(commands_->Tree().Root(), updateMarker_))
        return;
    // A caption such as "Update" becomes "Update......" while the update thread runs.
    commands_->Tree().SetCaption(updateMarker_, updateMarker_->Caption() + UpdateMark);
    StartUpdateThread(ukPackage, false, package);
}

void TfrmPlayList::EndUpdateMarker()
{
    // A reload since the start made the tree afresh, without the mark.
    if (!Holds(commands_->Tree().Root(), updateMarker_))
        return;
    // Every copy of the mark is removed, which gives back the caption the node had before.
    commands_->Tree().SetCaption(updateMarker_, ReplaceAll(updateMarker_->Caption(), UpdateMark, ""));
}

void TfrmPlayList::DropOnTree(const QMimeData &mime, TStationNode *at)
{
    // The address if one was dropped, else the first file.
    QString address, file;
    // Takes the first local file and the first non-local address. If both a file and an address
    // are dropped, the address wins.
    for (const QUrl &url : mime.urls()) {
        if (url.isLocalFile() && file.isEmpty())
            file = url.toLocalFile();
        else if (!url.isLocalFile() && address.isEmpty())
            address = url.toString();
    }
    const QString item = address.isEmpty() ? file : address;
    // A ".zip" in any letter case, local or not, is a package and starts a manual update.
    if (item.endsWith(".zip", Qt::CaseInsensitive)) {
        ManualUpdate(nullptr, item.toStdString());
        return;
    }
    // Dropped files mean nothing to the tree; an address is a new station,
    // beside the station it was dropped on.
    if (address.isEmpty() || !radioMode_ || (frmEditor && !frmEditor->Idle()))
        return;
    // Dropping onto a node selects it first, so the new station is placed beside that node.
    if (at)
        commands_->Tree().Select(at);
    TfrmEditor &editor = Editor();
    const TStationNode *selected = Selected();
    // Uses the same rule as AddRadioCommand: only a user station gives its id.
    editor.EditNewStation(selected && selected->IsStation() && !IsSystemStationId(selected->Number())
                              ? selected->Number()
                              : 0);
    editor.edtStationName->setText(DroppedTitle(mime, address));
    // The address is written as the box's edit text; the editor's address list is not set here.
    editor.cbbStreamUrl->setEditText(address);
    editor.show();
    editor.raise();
    editor.activateWindow();
    editor.edtStationName->setFocus();
}

// --- Playing ------------------------------------------------------------------------

int TfrmPlayList::PlayStation(int mode)
{
    // The commands choose the station for the mode, and the view scrolls to the playing node. The
    // id is returned, and PlaySelected treats only a positive id as playable.
    const int id = commands_->PlayStation(static_cast<TPlayMode>(mode));
    rtvRadio->ShowNode(commands_->Playing());
    return id;
}

int TfrmPlayList::ReloadTree(int rootIndex, int nodeIndex)
{
    const int count = commands_->ReloadTree(rootIndex, nodeIndex);
    updateMarker_ = nullptr; // the tree is made afresh, without a mark
    // When the reload gives no nodes the tree is disabled.
    rtvRadio->setEnabled(count > 0);
    return count;
}

int TfrmPlayList::NextItem(int flag)
{
    // A negative flag goes to the music list even in radio mode.
    return radioMode_ && flag >= 0 ? PlayStation(pmNext) : lstMusic->NextItem(flag);
}

int TfrmPlayList::PrevItem() { return radioMode_ ? PlayStation(pmPrevious) : lstMusic->PrevItem(); }

std::string TfrmPlayList::CurrentMusicPath() { return lstMusic->CurrentMusicPath(); }

bool TfrmPlayList::SelectMusicEntry(int index) { return lstMusic->SetCurrentMusic(index) >= 0; }

TChannelStation TfrmPlayList::ChannelStation(int index)
{
    // The channel list is worked out from the tree on each call. An index out of range gives an
    // empty station.
    const auto channels = commands_->ChannelsFromTree();
    if (index < 0 || index >= static_cast<int>(channels.size()))
        return {};
    return {channels[static_cast<size_t>(index)].Id, channels[static_cast<size_t>(index)].Caption};
}

void TfrmPlayList::PlaySelected()
{
    if (const int id = PlayStation(pmSelected); id > 0)
        playback_.PlayById(id);
}

void TfrmPlayList::TreeActivated(TStationNode *node)
{
    // An activation is acted on only when it comes from the selected node; any other node is
    // ignored.
    if (!node || node != Selected())
        return;
    // Activating the top-level manual-update group requests an update with no package named.
    if (node->IsTopLevel() && node->GroupKind() == ManualUpdateGroupKind) {
        ManualUpdate(nullptr, {});
        return;
    }
    if (node->IsStation()) {
        PlaySelected();
    } else if (clickMode_) { // single clicks open groups too
        commands_->Files().LoadGroup(node);
        // The group's stations are loaded before it is expanded, and each click toggles it open or
        // closed.
        commands_->Tree().SetExpanded(node, !node->Expanded());
    }
}

void TfrmPlayList::SetRadioMode(bool on)
{
    radioMode_ = on;
    rtvRadio->setVisible(on);
    lstMusic->setVisible(!on);
    // The thumb moves to match the scroll bar of the view just shown.
    const QScrollBar *bar = ShownScrollBar();
    PlaceThumb(bar->value(), bar->maximum());
}

QScrollBar *TfrmPlayList::ShownScrollBar() const
{
    return radioMode_ ? rtvRadio->verticalScrollBar() : lstMusic->verticalScrollBar();
}

void TfrmPlayList::SetClickMode(bool on)
{
    clickMode_ = on;
    // In click mode a single click toggles groups, so double clicks stop expanding them.
    rtvRadio->setExpandsOnDoubleClick(!on);
}

// --- Other windows ------------------------------------------------------------------

void TfrmPlayList::BuildStationMenu(QMenu *menu, const std::function<void(int)> &onStation)
{
    ::BuildStationMenu(menu, *commands_, onStation);
}

void TfrmPlayList::RefreshChannelsFromTree()
{
    // Channels are numbered from 1 in the order the tree gives them.
    int number = 0;
    for (const auto &channel : commands_->ChannelsFromTree())
        host_.SetChannelFromTree(++number, channel.Id, channel.Caption);
}

std::string TfrmPlayList::StationInfoText(int id)
{
    RadioTable.SelectById(id);
    // The text is empty when the table is not open and cannot be opened, or when the id is not
    // found.
    if (!RadioTable.Active() && !RadioTable.Open())
        return {};
    return RadioTable.LoadById(id) ? RadioTable.StationInfoText() : std::string();
}

std::string TfrmPlayList::ProgramListAddress(const TStationNode *node)
{
    if (!node || !node->IsStation())
        return {};
    const int id = node->Number();
    RadioTable.SelectById(id);
    if ((!RadioTable.Active() && !RadioTable.Open()) || !RadioTable.LoadById(id))
        return {};
    std::string address = RadioTable.VSchedule.empty() ? RadioTable.VHomepage : RadioTable.VSchedule;
    if (address.empty())
        return {};
    if (address.back() != '/')
        address += '/';
    if (!QString::fromStdString(address).startsWith("http", Qt::CaseInsensitive))
        address = "http://" + address;
    return address;
}

// --- Face ----------------------------------------------------------------------------

void TfrmPlayList::ApplySkin()
{
    lstMusic->ApplyLook(skin_.Ini().List);
    std::vector<QIcon> icons;
    for (const QImage &image : skin_.TreeIcons())
        icons.emplace_back(QPixmap::fromImage(image));
    // A skin without tree icons keeps the icons the view already has. The image count goes to the
    // commands before the view gets the icons.
    if (!icons.empty()) {
        commands_->SetImageCount(static_cast<int>(icons.size()));
        rtvRadio->SetImages(std::move(icons));
    }

    const TSkinListLook &look = skin_.Ini().Tree;
    // The base is the tooltip font; the skin's family and size replace it only when they are
    // given, that is a non-empty name and a size above 0.
    QFont font = QToolTip::font();
    if (!look.FontName.empty())
        font.setFamily(QString::fromStdString(look.FontName));
    if (look.FontSize > 0)
        font.setPointSize(look.FontSize);
    rtvRadio->setFont(font);
    QPalette palette = rtvRadio->palette();
    palette.setColor(QPalette::Base, ToQColor(look.Color));
    palette.setColor(QPalette::Window, ToQColor(look.Color));
    palette.setColor(QPalette::Text, ToQColor(look.FontColor));
    palette.setColor(QPalette::WindowText, ToQColor(look.FontColor)); // the expand arrows
    palette.setColor(QPalette::Highlight, ToQColor(look.SelectedItemBackColor));
    palette.setColor(QPalette::HighlightedText, ToQColor(look.SelectedItemFontColor));
    rtvRadio->setPalette(palette);
    rtvRadio->Model().SetPlayingColor(ToQColor(look.PlayingItemFontColor));

    const QSize face = skin_.ListFace().size();
    // A zoomable skin sets a minimum size with no maximum, and the window grows to at least that
    // minimum. Otherwise the window is fixed to the face size.
    if (skin_.Ini().PlayListFormCanZoom) {
        setMinimumSize(skin_.FormMinWidth(), skin_.FormMinHeight());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(std::max(width(), skin_.FormMinWidth()), std::max(height(), skin_.FormMinHeight()));
    } else {
        setFixedSize(face);
    }
    const TWindowBox main = MainBox();
    TWindowBox box = Box();
    // A window on the left or right takes the main window's height only when that height meets the
    // minimum. A window above or below takes the main window's width only under the same rule and
    // only on a zoomable skin.
    const bool takeHeight = main.Height >= minimumHeight(), takeWidth = main.Width >= minimumWidth() &&
                                                                         skin_.Ini().PlayListFormCanZoom;
    // Align 1 places the window left of the main window, 2 right of it, 3 above and 4 below; any
    // other value keeps the current box. For example, align 1 with the main window's left at 500
    // and a box width of 280 puts the box's left edge at 220.
    switch (skin_.Ini().PlayListFormAlign) {
    case 1: box = {main.Left - box.Width, main.Top, box.Width, takeHeight ? main.Height : box.Height}; break;
    case 2: box = {main.Right(), main.Top, box.Width, takeHeight ? main.Height : box.Height}; break;
    case 3: box = {main.Left, main.Top - box.Height, takeWidth ? main.Width : box.Width, box.Height}; break;
    case 4: box = {main.Left, main.Bottom(), takeWidth ? main.Width : box.Width, box.Height}; break;
    default: break;
    }
    // A fixed face puts the box back to the face size, whatever the alignment chose.
    if (!skin_.Ini().PlayListFormCanZoom)
        box.Width = face.width(), box.Height = face.height();
    PlaceBox(box);
    // Cleared so that UpdateOutline rebuilds the mask even at an unchanged size, since the face
    // may have changed.
    lastCut_ = {};
    Layout();
    update();
}

void TfrmPlayList::Layout()
{
    const TSkinIni &ini = skin_.Ini();
    const QSize face = skin_.ListFace().size();
    // dW and dH are the window's growth beyond the face. For example, a 300x400 face in a 350x500
    // window gives dW 50 and dH 100, and a zoomable panel grows by exactly that.
    const int dW = width() - face.width(), dH = height() - face.height();
    if (ini.PlayListFormCanZoom)
        pnlStretch->setGeometry(ini.Rect.Left, ini.Rect.Top, ini.Rect.Width() + dW, ini.Rect.Height() + dH);
    else
        pnlStretch->setGeometry(ToQRect(ini.Rect));
    rtvRadio->setGeometry(pnlStretch->rect());
    lstMusic->setGeometry(pnlStretch->rect());

    // The grip sits at the bottom-right corner, with the size given by ZoomMove.
    lblResize->setGeometry(width() - ini.ZoomMove.Left, height() - ini.ZoomMove.Top, ini.ZoomMove.Left,
                           ini.ZoomMove.Top);
    // The grip shows only in move style 0 on a zoomable skin; the other styles resize by the edges
    // in mousePressEvent.
    lblResize->setVisible(skin_.MoveResizeStyle() == 0 && ini.PlayListFormCanZoom);
    lblResize->raise();

    const TSkinRect &thumb = ini.bScrollMove.Normal, &orbit = ini.ScrollBarOrbit;
    pbSlide->resize(thumb.Width(), thumb.Height());
    // The thumb is centred across the orbit, which moves right by dW. Its height on the track is
    // set by PlaceThumb.
    pbSlide->move(dW + orbit.Left + (orbit.Width() - thumb.Width()) / 2, pbSlide->y());
    const QScrollBar *bar = ShownScrollBar();
    PlaceThumb(bar->value(), bar->maximum());

    // The slot rectangles are recomputed for the new size, for painting and for hit tests.
    slotRects_ = skin_.ListSlotRects(width(), height());
    UpdateOutline();
}

void TfrmPlayList::UpdateOutline()
{
    // Without a mask in the skin the whole rectangle shows. Otherwise the outline is worked out
    // from a painted face, and only when the size differs from the last cut.
    if (!skin_.HasListMask()) {
        clearMask();
        return;
    }
    if (size() == lastCut_)
        return;
    lastCut_ = size();
    QImage painted(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&painted);
    skin_.PaintListFace(p, width(), height());
    p.end();
    setMask(skin_.ListOutline(painted));
}

TThumbTrack TfrmPlayList::ThumbTrack() const
{
    const TSkinRect &orbit = skin_.Ini().ScrollBarOrbit;
    const int dH = height() - skin_.ListFace().height();
    // The track starts at the orbit top, is as long as the orbit plus the growth dH, and carries a
    // thumb of its current height.
    return {orbit.Top, orbit.Height() + dH, pbSlide->height()};
}

void TfrmPlayList::PlaceThumb(int position, int maxPos)
{
    // While the user drags the thumb, scroll changes do not move it; the drag code places it
    // itself.
    if (drag_ != dgThumb)
        pbSlide->move(pbSlide->x(), ThumbTopForPosition(ThumbTrack(), position, maxPos));
}

void TfrmPlayList::ScrollLines(int lines)
{
    QScrollBar *bar = ShownScrollBar();
    // The scroll bar clamps the value to its range, so scrolling past either end has no effect.
    bar->setValue(bar->value() + lines);
}

void TfrmPlayList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    skin_.PaintListFace(p, width(), height());
    // A pressed slot is drawn with its down image only while the pointer is still inside it.
    if (pressedSlot_ >= 0 && pressedInside_)
        p.drawImage(ToQRect(slotRects_[pressedSlot_]), skin_.AddFace(),
                    ToQRect(skin_.Ini().ListSlotsDown[pressedSlot_]));
}

void TfrmPlayList::resizeEvent(QResizeEvent *)
{
    // Layout needs the face, so resizes before a skin is loaded are ignored.
    if (!skin_.ListFace().isNull())
        Layout();
}

void TfrmPlayList::showEvent(QShowEvent *)
{
    if (const TStationNode *playing = commands_->Playing())
        rtvRadio->scrollTo(rtvRadio->IndexOf(playing));
}

void TfrmPlayList::hideEvent(QHideEvent *)
{
    // Every hide except during destruction saves the tree and tells the host.
    if (destroying_)
        return;
    commands_->SaveTree();
    host_.PlayListHidden();
}

// --- Slots, moving and resizing ---------------------------------------------------------

TWindowBox TfrmPlayList::Box() const { return ToBox(geometry()); }
TWindowBox TfrmPlayList::MainBox() const { return ToBox(host_.MainWindowRect()); }

void TfrmPlayList::PlaceBox(const TWindowBox &box) { setGeometry(box.Left, box.Top, box.Width, box.Height); }

void TfrmPlayList::MainWindowMoved(const QRect &before)
{
    // FollowMove works from the main window's old and new places and this window's box. The window
    // moves only when the result differs from where it is.
    const TWindowBox moved = FollowMove(ToBox(before), MainBox(), Box(), true);
    if (!(moved == Box()))
        move(moved.Left, moved.Top);
}

void TfrmPlayList::RunSlot(int slot)
{
    if (!radioMode_) {
        RunMusicSlot(slot);
        return;
    }
    TStationNode *item = Selected();
    switch (slot) {
    case lsAddGroup:
        // Adding a group is allowed with nothing selected, on a top-level node, or on any node
        // that is not locked, the same rule AddGroupCommand checks.
        if (!item || item->IsTopLevel() || !IsLockedNode(item))
            AddGroupCommand();
        break;
    case lsModify:
        // A station opens the editor; an unlocked group the user may edit opens the group dialog;
        // anything else does nothing.
        if (item && item->IsStation())
            ModifyRadioCommand();
        else if (item && !IsLockedNode(item) && IsEditableNode(item))
            ModifyGroupCommand();
        break;
    case lsDel:
        // Only an editable node is deleted here, and the open dialogs then follow the new
        // selection.
        if (IsEditableNode(item) && commands_->Delete(item))
            SyncDependentWindows();
        break;
    case lsSetChannel:
        SetChannelCommand();
        break;
    case lsFind:
        FindDialog().Open();
        break;
    case lsClose:
        hide();
        break;
    case lsAddRadio:
        if (!IsLockedNode(item))
            AddRadioCommand();
        break;
    default:
        break;
    }
}

// --- Finding -------------------------------------------------------------------------

TfrmFind &TfrmPlayList::FindDialog()
{
    // The window itself is the dialog's search target, so each search goes to Find below.
    if (!frmFind)
        frmFind = new TfrmFind(*this, this);
    return *frmFind;
}

void TfrmPlayList::FindNext()
{
    // Find Next does nothing until the dialog exists and holds some text; it never opens the
    // dialog.
    if (frmFind && !frmFind->Text().empty())
        frmFind->FindNow();
}

bool TfrmPlayList::Find(const std::string &text, TFindDirection direction, bool matchCase, bool exact)
{
    if (radioMode_)
        return commands_->FindInTree(text, direction, matchCase, exact);
    // The music list takes the direction as a flag that is true for down.
    return lstMusic->FindInMusic(text, direction == fdDown, matchCase, exact);
}

void TfrmPlayList::ClearFindMarks()
{
    // Both views are cleared, since the mode may have changed since the search.
    commands_->ClearFindMarks();
    lstMusic->ClearFindMark();
}

// In music mode the slots are: add files, add a folder, rename, delete, find,
// file information and close.
void TfrmPlayList::RunMusicSlot(int slot)
{
    switch (slot) {
    // Music slots 0 to 5 are numbered directly; close shares lsClose with radio mode.
    case 0:
        lstMusic->AddFilesDialog();
        break;
    case 1:
        lstMusic->AddFolderDialog();
        break;
    case 2:
        // Going through the action applies the same focused-entry check as the menu.
        Action("nRename")->trigger();
        break;
    case 3:
        lstMusic->DeleteSelected();
        break;
    case 4:
        FindDialog().Open();
        break;
    case 5:
        ViewFileInfo();
        break;
    case lsClose:
        hide();
        break;
    default:
        break;
    }
}

void TfrmPlayList::ViewFileInfo()
{
    const std::string entry = lstMusic->FocusedEntry();
    if (!entry.empty())
        Q_EMIT FileInfoRequested(entry);
}

void TfrmPlayList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The result is -1 when the press is on none of the ListSlotCount slots.
    pressedSlot_ = HitSlot(slotRects_.data(), ListSlotCount, at.x(), at.y());
    if (pressedSlot_ >= 0) {
        pressedInside_ = true;
        if (pressedSlot_ == lsScrollUp || pressedSlot_ == lsScrollDown) {
            // A scroll slot acts at once and starts the repeat timer; other slots act only on
            // release.
            ScrollLines(pressedSlot_ == lsScrollUp ? -1 : 1);
            tmrScroll->start(RepeatDelayMs);
        }
        update();
        return;
    }
    // The press point, both boxes and whether the windows touch are stored here. Later moves are
    // worked out from these values rather than step by step, so no rounding builds up.
    dragStart_ = event->globalPosition().toPoint();
    boxAtPress_ = Box();
    mainAtPress_ = MainBox();
    touchedAtPress_ = WindowsTouch(boxAtPress_, mainAtPress_);
    const int style = skin_.MoveResizeStyle();
    // Edge resizing needs a non-zero move style and a zoomable skin; the result holds the edges
    // under the pointer.
    dragEdges_ = style != 0 && skin_.Ini().PlayListFormCanZoom ? SizingEdgesAt(at.x(), at.y(), width(), height()) : 0;
    if (dragEdges_) {
        drag_ = dgEdges;
    } else if (style == 1 && windowHandle() && windowHandle()->startSystemMove()) {
        drag_ = dgNone;
    } else {
        drag_ = dgMove;
    }
}

void TfrmPlayList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QPoint delta = event->globalPosition().toPoint() - dragStart_;
    if (pressedSlot_ >= 0) {
        const bool inside = slotRects_[pressedSlot_].ContainsStrictly(at.x(), at.y());
        // Leaving the slot stops the repeat, and coming back does not restart it. The slot is
        // repainted only when the inside state changes.
        if (!inside)
            tmrScroll->stop();
        if (inside != pressedInside_) {
            pressedInside_ = inside;
            update();
        }
    } else if (drag_ == dgMove) {
        const TWindowBox wanted = boxAtPress_.MovedTo(boxAtPress_.Left + delta.x(), boxAtPress_.Top + delta.y());
        // A locked window moves freely and pulls the main window along if the two touched at the
        // press. Otherwise the window snaps to the main window.
        if (skin_.LockPlayListForm()) {
            if (touchedAtPress_)
                host_.MoveMainWindow({mainAtPress_.Left + delta.x(), mainAtPress_.Top + delta.y()});
            PlaceBox(wanted);
        } else {
            PlaceBox(SnapListWindow(wanted, MainBox()));
        }
    } else if (drag_ == dgEdges) {
        PlaceBox(ResizeByEdges(boxAtPress_, dragEdges_, delta.x(), delta.y(), {minimumWidth(), minimumHeight()}));
    } else if (skin_.MoveResizeStyle() != 0 && skin_.Ini().PlayListFormCanZoom) {
        // Indexed directly by SizingEdgesAt's result, which must stay within 0 to 15.
        static const Qt::CursorShape shapes[16] = {
            Qt::ArrowCursor,     Qt::SizeHorCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor,
            Qt::SizeHorCursor,   Qt::SizeHorCursor, Qt::SizeBDiagCursor, Qt::ArrowCursor,
            Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::ArrowCursor,
            Qt::SizeFDiagCursor, Qt::ArrowCursor,   Qt::ArrowCursor,     Qt::ArrowCursor};
        setCursor(shapes[SizingEdgesAt(at.x(), at.y(), width(), height())]);
    }
}

void TfrmPlayList::mouseReleaseEvent(QMouseEvent *event)
{
    tmrScroll->stop();
    drag_ = dgNone;
    // The pressed state is cleared before anything runs, so a dialog opened by RunSlot finds no
    // slot still held.
    const int slot = std::exchange(pressedSlot_, -1);
    const bool inside = std::exchange(pressedInside_, false);
    if (slot < 0)
        return;
    update();
    const QPoint at = event->position().toPoint();
    // A slot runs only when the pointer is released inside the slot it was pressed on. Scroll
    // slots already acted on the press.
    if (inside && slotRects_[slot].ContainsStrictly(at.x(), at.y()) && slot != lsScrollUp && slot != lsScrollDown)
        RunSlot(slot);
}

// Keys the children do not handle go to the main window's handler.
void TfrmPlayList::keyPressEvent(QKeyEvent *event) { host_.MainKeyPress(event); }

// --- Events of the tree, the thumb and the grip ------------------------------------------

bool TfrmPlayList::eventFilter(QObject *watched, QEvent *event)
{
    // During destruction every event passes through unhandled.
    if (destroying_)
        return false;
    if (watched == rtvRadio)
        return TreeEvent(event);
    if (watched == rtvRadio->viewport())
        return ViewportEvent(event);
    if (watched == pbSlide)
        return ThumbEvent(event);
    if (watched == lblResize)
        return GripEvent(event);
    return false;
}

bool TfrmPlayList::TreeEvent(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride)
        UpdateMenu();
    if (event->type() == QEvent::KeyRelease) {
        const int released = static_cast<QKeyEvent *>(event)->key();
        // An Up or Down release means the keyboard moved the selection, so the open dialogs
        // follow. False is returned so the tree still gets the event.
        if (released == Qt::Key_Up || released == Qt::Key_Down)
            SyncDependentWindows();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Esc is taken here; it only sets the flag that a running merge polls.
    if (key->key() == Qt::Key_Escape) {
        cancel_ = true;
        return true;
    }
    // Ctrl+Delete deletes the selection the same way as the menu's Delete entry, and the event is
    // taken.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
        if (commands_->Delete(Selected()))
            SyncDependentWindows();
        return true;
    }
    return false;
}

bool TfrmPlayList::ViewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const TStationNode *node = rtvRadio->NodeAt(help->pos());
        // Only stations get a tooltip. An empty text hides any tooltip shown, and the event is
        // taken either way.
        const std::string text = node && node->IsStation() ? StationInfoText(node->Number()) : "";
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(text), rtvRadio);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Drags from outside the tree are judged only by whether they carry URLs.
        if (drag->source() != rtvRadio) {
            // From another program: a data package is taken.
            if (drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        // Near the top or bottom edge the tree scrolls a line at a time.
        const QPoint at = drag->position().toPoint();
        // The margin is two rows high and at least 2 pixels; with 18-pixel rows, the tree scrolls
        // within 36 pixels of either edge.
        const int margin = 2 * std::max(1, rtvRadio->sizeHintForRow(0));
        if (at.y() < margin)
            ScrollLines(-1);
        else if (at.y() > rtvRadio->viewport()->height() - margin)
            ScrollLines(1);
        // The drag enters over the dragged node itself: a refused entry would
        // hide every later move from the tree, so the entry is always taken in
        // and the move that follows at once says whether it may land there.
        if (event->type() == QEvent::DragEnter || commands_->CanMove(Selected(), rtvRadio->NodeAt(at))) {
            drag->setDropAction(Qt::CopyAction); // the view must not remove the dragged rows itself
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->source() == rtvRadio) {
            // A drag inside the tree moves the selected node onto the node under the pointer. The
            // copy action stops the view from removing rows itself.
            commands_->MoveNode(Selected(), rtvRadio->NodeAt(drop->position().toPoint()));
        } else {
            // A drop from outside is accepted and handed to DropOnTree with the node under the
            // pointer.
            drop->acceptProposedAction();
            DropOnTree(*drop->mimeData(), rtvRadio->NodeAt(drop->position().toPoint()));
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

bool TfrmPlayList::ThumbEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter p(pbSlide);
        const TSkinLook &look = skin_.Ini().bScrollMove;
        // While dragged, the thumb is painted with the down image.
        p.drawImage(pbSlide->rect(), skin_.AddFace(), ToQRect(drag_ == dgThumb ? look.Down : look.Normal));
        return true;
    }
    case QEvent::MouseButtonPress:
        drag_ = dgThumb;
        // The grab point inside the thumb is kept, so the thumb does not jump under the pointer.
        thumbGrab_ = static_cast<QMouseEvent *>(event)->position().toPoint().y();
        pbSlide->update();
        return true;
    case QEvent::MouseMove:
        if (drag_ == dgThumb) {
            const TThumbTrack track = ThumbTrack();
            // The new top is clamped to the track; a track with no room clamps to its top. The
            // scroll value is then worked out from that top.
            const int top = std::clamp(pbSlide->y() + static_cast<QMouseEvent *>(event)->position().toPoint().y() -
                                           thumbGrab_,
                                       track.Top, track.Top + std::max(0, track.Travel()));
            pbSlide->move(pbSlide->x(), top);
            QScrollBar *bar = ShownScrollBar();
            bar->setValue(PositionForThumbTop(track, top, bar->maximum()));
        }
        return true;
    case QEvent::MouseButtonRelease:
        drag_ = dgNone;
        pbSlide->update();
        return true;
    default:
        return false;
    }
}

bool TfrmPlayList::GripEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        drag_ = dgGrip;
        dragStart_ = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        boxAtPress_ = Box();
        return true;
    case QEvent::MouseMove:
        if (drag_ == dgGrip) {
            const QPoint delta = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - dragStart_;
            // The new size is the size at the press plus the pointer's movement, kept at or above
            // the minimum.
            const TBoxSize size = GripResize({boxAtPress_.Width, boxAtPress_.Height}, delta.x(), delta.y(),
                                             {minimumWidth(), minimumHeight()});
            resize(size.Width, size.Height);
        }
        return true;
    case QEvent::MouseButtonRelease:
        drag_ = dgNone;
        return true;
    default:
        return false;
    }
}
