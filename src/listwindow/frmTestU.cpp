/*
 * Walks the subtree under the tree's selected node in tree order, plays each station's addresses
 * one by one, and sorts the stations into two result groups beside the start node, named after it
 * with the good and bad texts. Advance steps through the nodes and copies groups into both result
 * groups, so each keeps the nesting. A station with addresses is handed to PlayCurrentAddress;
 * StateChange or the check timer then decide on the address by playing, failing or timing out,
 * which leads to StationGood, AddressFailed or StationBad and back into Advance. Pause, stop and
 * the destructor save the result groups and the walk's position as caption paths in the user's
 * settings, and RestorePosition resolves them on the next Go. A tree guard and listener hooks
 * protect the nodes the test holds.
 */
#include "listwindow/frmTestU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "appearance/MyScrollLabel.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/LogU.h"
#include "core/MessageTable.h"
#include "platform/WaitCursor.h"
#include "playback/PlayerU.h"
#include "playback/StationRating.h"
#include "stations/TreeCommands.h"
#include "stations/TreeFileFormat.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <utility>

namespace {

// Message numbers passed to Msg for the window's texts.
enum : int {
    MsgPause = 17, MsgStopped = 35, MsgPaused = 36, MsgAbort = 87, MsgGood = 88, MsgBad = 89, MsgDone = 90,
    MsgContinue = 91, MsgTesting = 92, MsgInstallReal = 140
};

const char *const Section = "frmTest";
const char *const PathSeparator = "->";

// Counts ancestors below the invisible root: a top-level node gives 0 and its child gives 1; null
// gives 0.
int Level(const TStationNode *node)
{
    int level = 0;
    for (; node && node->Parent(); node = node->Parent())
        ++level;
    return level;
}

// Example: "A->B->C" gives A, B and C; an empty string gives no items, while "A->" gives A
// followed by an empty item.
std::vector<std::string> SplitPath(const std::string &path)
{
    std::vector<std::string> items;
    if (path.empty())
        return items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = path.find(PathSeparator, start);
        if (at == std::string::npos) {
            items.push_back(path.substr(start));
            return items;
        }
        items.push_back(path.substr(start, at - start));
        // Skips the two characters of PathSeparator.
        start = at + 2;
    }
}

// The captions from the top level down to the node, as NameLbl shows them.
std::string DisplayPath(const TStationNode *node)
{
    std::string path;
    for (; node && node->Parent(); node = node->Parent())
        path = path.empty() ? node->Caption() : node->Caption() + " -> " + path;
    return path;
}

} // namespace

// Builds the caption path upward from node and stops once reference is included, so the first item
// names reference, as ResolveNodePath expects. Example: reference R with child G and grandchild S
// gives "R->G->S". When reference is not an ancestor, the path runs up to the top level; null
// gives an empty string.
std::string StoredNodePath(const TStationNode *node, const TStationNode *reference)
{
    std::string path;
    for (const TStationNode *n = node; n && n->Parent(); n = n->Parent()) {
        path = path.empty() ? n->Caption() : n->Caption() + PathSeparator + path;
        if (n == reference)
            break;
    }
    return path;
}

// Walks down from reference and matches one caption per level against the children in order. The
// first child with that caption wins, so duplicate captions resolve to the earliest one, and any
// missing step gives nullptr.
TStationNode *ResolveNodePath(const std::string &path, TStationNode *reference)
{
    const std::vector<std::string> items = SplitPath(path);
    // The first item names the reference itself: a path stored from another
    // node does not resolve here by chance.
    if (!reference || items.empty() || items.front() != reference->Caption())
        return nullptr;
    TStationNode *node = reference;
    for (std::size_t i = 1; i < items.size(); ++i) {
        TStationNode *found = nullptr;
        for (int c = 0; c < node->ChildCount() && !found; ++c)
            if (node->Child(c)->Caption() == items[i])
                found = node->Child(c);
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

// Pre-order successor: the first child, else the next sibling of the nearest node on the way up
// that has one; nullptr after the tree's last node. It does not stop at the start node's subtree,
// so Advance checks levels itself.
TStationNode *NextInTreeOrder(TStationNode *node)
{
    if (!node)
        return nullptr;
    if (node->ChildCount() > 0)
        return node->Child(0);
    for (TStationNode *n = node; n && n->Parent(); n = n->Parent()) {
        TStationNode *parent = n->Parent();
        const int row = parent->IndexOf(n);
        if (row + 1 < parent->ChildCount())
            return parent->Child(row + 1);
    }
    return nullptr;
}

// Inverse of NextInTreeOrder: the deepest last descendant of the previous sibling, or the parent
// for a first child. It steps curNode_ back one place so that the next Advance reaches that node
// again.
TStationNode *PreviousInTreeOrder(TStationNode *node)
{
    if (!node || !node->Parent())
        return nullptr;
    TStationNode *parent = node->Parent();
    const int row = parent->IndexOf(node);
    if (row == 0)
        return parent->Parent() ? parent : nullptr; // the invisible root is no node
    TStationNode *n = parent->Child(row - 1);
    while (n->ChildCount() > 0)
        n = n->LastChild();
    return n;
}

// Every control is placed by fixed coordinates inside a fixed-size window; no layout manager is
// used.
TfrmTest::TfrmTest(TTreeCommands &commands, QWidget *parent) : QDialog(parent), commands_(commands)
{
    setObjectName("frmTest");
    setWindowTitle("Test Radio");
    setModal(false);
    setFixedSize(556, 408);

    auto *frame = new QFrame(this);
    frame->setObjectName("bvlFrame");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(8, 8, 540, 60);
    InfoLbl = new QLabel(frame);
    InfoLbl->setObjectName("InfoLbl");
    InfoLbl->move(10, 8);
    GoLbl = new QLabel(frame);
    GoLbl->setObjectName("GoLbl");
    GoLbl->resize(40, InfoLbl->sizeHint().height());
    NameLbl = new TScrollLabel(frame);
    NameLbl->setObjectName("NameLbl");
    NameLbl->setGeometry(10, 32, 520, 20);
    NameLbl->SetScrollAuto(true);
    NameLbl->SetActive(true);
    NameLbl->SetTransparent(false);
    NameLbl->SetColor(palette().color(QPalette::Window));
    NameLbl->SetDrawType(dtNone);
    NameLbl->SetFontColor(palette().color(QPalette::WindowText));

    btnStart = new QPushButton("Go", this);
    btnStart->setObjectName("btnStart");
    btnStart->setGeometry(8, 76, 80, 26);
    btnPause = new QPushButton("Pause", this);
    btnPause->setObjectName("btnPause");
    btnPause->setGeometry(96, 76, 80, 26);
    btnStop = new QPushButton("Stop", this);
    btnStop->setObjectName("btnStop");
    btnStop->setGeometry(184, 76, 80, 26);
    setTabOrder(btnStart, btnPause);
    setTabOrder(btnPause, btnStop);
    btnStart->setAutoDefault(false);
    btnPause->setAutoDefault(false);
    btnStop->setAutoDefault(false);
    connect(btnStart, &QPushButton::clicked, this, &TfrmTest::btnStartClick);
    connect(btnPause, &QPushButton::clicked, this, &TfrmTest::btnPauseClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmTest::btnStopClick);

    mmoOutput = new QPlainTextEdit(this);
    mmoOutput->setObjectName("mmoOutput");
    mmoOutput->setReadOnly(true);
    mmoOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoOutput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoOutput->setGeometry(8, 110, 540, 290);

    // Below the client area: the player is never seen.
    pnlStretch = new QWidget(this);
    pnlStretch->setObjectName("pnlStretch");
    pnlStretch->setGeometry(0, height() + 10, 320, 240);

    tmrCheck = new QTimer(this);
    tmrCheck->setObjectName("tmrCheck");
    // Every 300 ms tmrCheckTimer animates the dots and checks the current address against its
    // timeout.
    tmrCheck->setInterval(300);
    connect(tmrCheck, &QTimer::timeout, this, &TfrmTest::tmrCheckTimer);

    btnPause->setEnabled(false);
    btnStop->setEnabled(false);
    commands_.Tree().AddListener(this);
    // The guard reports a node as held while the window is visible and CanRemoveNode refuses it;
    // NodeRemoving and TreeResetting handle the removals that still happen.
    guard_ = commands_.AddGuard([this](const TStationNode *node) { return isVisible() && !CanRemoveNode(node); });
    AddTranslatedWindow(this);
    // A switch of language while paused keeps the button saying what it does.
    OnLanguageSwitched(this, [this] {
        btnPause->setText(QString::fromStdString(Msg(paused_ ? MsgContinue : MsgPause)));
        PlaceGoLbl();
    });
    PlaceGoLbl();
}

TfrmTest::~TfrmTest()
{
    // Ending with the program keeps what was tested and where the test stood.
    if (Testing())
        StopTest(true);
    commands_.RemoveGuard(guard_);
    commands_.Tree().RemoveListener(this);
    FreePlayer();
}

// The Stop button's enabled state is the running flag: btnStartClick sets it and StopTest clears
// it, so a paused test still counts as testing.
bool TfrmTest::Testing() const { return btnStop->isEnabled(); }

// A node is refused when any held walk position or copy target lies inside it, the node itself
// included; the two result groups are not in this list.
bool TfrmTest::CanRemoveNode(const TStationNode *node) const
{
    if (!node)
        return true;
    for (const TStationNode *held :
         {startNode_, curNode_, preNodeGood_, preNodeBad_, nodeGood_, nodeBad_})
        if (held && held->IsIn(node))
            return false;
    return true;
}

// --- Window ------------------------------------------------------------------------

void TfrmTest::PlaceGoLbl()
{
    InfoLbl->adjustSize();
    // adjustSize first shrinks InfoLbl to its text, then GoLbl goes just right of it, so this runs
    // after each change of text and each language switch.
    GoLbl->move(InfoLbl->geometry().right() + 1 + 2, InfoLbl->y());
}

void TfrmTest::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored from the task bar, not opened
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        // Centres the dialog on its owner's window each time the code opens it.
        move(owner.center() - rect().center());
    }
    // A reopen during a test leaves its state alone. Otherwise the controls reset and the start
    // node becomes the current selection, so Go needs a selected node.
    if (Testing())
        return;
    dotCount_ = 0;
    addressIndex_ = 0;
    btnPause->setEnabled(false);
    btnStop->setEnabled(false);
    changed_ = false;
    InfoLbl->clear();
    GoLbl->clear();
    NameLbl->SetCaption(QString());
    NameLbl->setToolTip(QString());
    startNode_ = commands_.Tree().Selected();
    btnStart->setEnabled(startNode_ != nullptr);
}

void TfrmTest::closeEvent(QCloseEvent *event)
{
    if (Testing()) {
        if (!AskYesNo(Msg(MsgAbort), this)) {
            event->ignore();
            return;
        }
        StopTest(true);
    }
    // Not QDialog's: it would reject, which closes.
    QWidget::closeEvent(event);
}

// --- Buttons -----------------------------------------------------------------------

void TfrmTest::btnStartClick()
{
    // Testing() must become true before Advance runs, and the result groups must exist before
    // RestorePosition checks them.
    if (!startNode_ || Testing())
        return;
    btnStop->setEnabled(true);
    btnPause->setEnabled(true);
    btnStart->setEnabled(false);
    paused_ = false;
    MakeResultGroups();
    RestorePosition();
    InfoLbl->setText(QString::fromStdString(Msg(MsgTesting)));
    PlaceGoLbl();
    GoLbl->show();
    // When an earlier StopTest set stopped_, this overrides what RestorePosition restored, and the
    // walk restarts at the start node.
    if (stopped_) {
        // A Go after a Stop or a finished test in this run starts afresh.
        stopped_ = false;
        curNode_ = preNodeGood_ = preNodeBad_ = startNode_;
        nodeGood_ = goodGroup_;
        nodeBad_ = badGroup_;
    }
    tmrCheck->start();
    Advance();
}

void TfrmTest::btnPauseClick()
{
    if (!Testing())
        return;
    if (!paused_) {
        // Pausing stops the timer and the player and saves, so if the program exits while paused
        // the position is kept.
        paused_ = true;
        btnPause->setText(QString::fromStdString(Msg(MsgContinue)));
        tmrCheck->stop();
        GoLbl->hide();
        InfoLbl->setText(QString::fromStdString(Msg(MsgPaused)));
        StopPlayer();
        Save();
        return;
    }
    paused_ = false;
    btnPause->setText(QString::fromStdString(Msg(MsgPause)));
    InfoLbl->setText(QString::fromStdString(Msg(MsgTesting)));
    PlaceGoLbl();
    GoLbl->show();
    // The station under test when it paused is tested anew.
    curNode_ = curNode_ ? PreviousInTreeOrder(curNode_) : startNode_;
    tmrCheck->start();
    Advance();
}

void TfrmTest::btnStopClick()
{
    if (Testing())
        StopTest(true);
}

// save is false only from Forget, which keeps the last saved position instead of writing one with
// lost nodes.
void TfrmTest::StopTest(bool save)
{
    btnStop->setEnabled(false);
    btnPause->setEnabled(false);
    btnPause->setText(QString::fromStdString(Msg(MsgPause)));
    btnStart->setEnabled(startNode_ != nullptr);
    tmrCheck->stop();
    stopped_ = true;
    paused_ = false;
    InfoLbl->setText(QString::fromStdString(Msg(MsgStopped)));
    GoLbl->hide();
    StopPlayer();
    if (save)
        Save();
}

void TfrmTest::StopPlayer()
{
    CancelOpening(); // an address still being asked is not opened
    if (TPlayer *player = Player())
        player->Stop();
}

// --- Result groups and the position ------------------------------------------------

TStationNode *TfrmTest::ResultGroup(const std::string &name)
{
    // Looks for a sibling of the start node with this caption. Below the top level it takes a
    // plain node numbered -1; at the top level it takes a group of NewUserGroupKind and loads its
    // file first. Otherwise a new node of the matching kind, with the start node's image and
    // state, is inserted at the start node's row.
    TStationTree &tree = commands_.Tree();
    TStationNode *parent = startNode_->Parent();
    const bool topLevel = startNode_->IsTopLevel();
    for (int i = 0; i < parent->ChildCount(); ++i) {
        TStationNode *node = parent->Child(i);
        if (node->Caption() != name)
            continue;
        if (!topLevel && node->Number() == -1)
            return node;
        if (topLevel && node->GroupKind() == NewUserGroupKind) {
            commands_.Files().LoadGroup(node);
            return node;
        }
    }
    std::unique_ptr<TStationNode> group =
        topLevel ? TStationNode::NewGroup(name, startNode_->ImageIndex(), startNode_->StateIndex(),
                                          std::to_string(NewUserGroupKind) + "," +
                                              commands_.Files().NewUserGroupFileName(),
                                          true)
                 : std::make_unique<TStationNode>(name, startNode_->ImageIndex(), startNode_->StateIndex(), -1);
    return tree.Insert(parent, startNode_->Row(), std::move(group));
}

void TfrmTest::MakeResultGroups()
{
    // Example: a start node "Jazz" gives two groups named "Jazz" plus the good text and plus the
    // bad text.
    goodGroup_ = ResultGroup(startNode_->Caption() + Msg(MsgGood));
    badGroup_ = ResultGroup(startNode_->Caption() + Msg(MsgBad));
}

void TfrmTest::RestorePosition()
{
    // All five positions must resolve or none is used. The && chain stops at the first failure,
    // and the fallback below restarts from the start node and clears the output. Read errors are
    // logged, not raised.
    curNode_ = preNodeGood_ = preNodeBad_ = nodeGood_ = nodeBad_ = nullptr;
    // Result groups with nothing in them: no test of this node was under way.
    if (goodGroup_->ChildCount() > 0 || badGroup_->ChildCount() > 0) {
        try {
            const IniFile ini(UserIniFileName());
            auto resolve = [&](const char *key, TStationNode *reference) {
                return ResolveNodePath(ini.ReadString(Section, key, ""), reference);
            };
            if ((curNode_ = resolve("sCurNode", startNode_)) && (preNodeGood_ = resolve("sPreNodeGood", startNode_)) &&
                (preNodeBad_ = resolve("sPreNodeBad", startNode_)) && (nodeGood_ = resolve("dNodeGood", goodGroup_)))
                nodeBad_ = resolve("dNodeBad", badGroup_);
        } catch (const std::exception &e) {
            LogException("TfrmTest.RestorePosition", e);
        }
    }
    if (curNode_ && preNodeGood_ && preNodeBad_ && nodeGood_ && nodeBad_)
        return;
    curNode_ = preNodeGood_ = preNodeBad_ = startNode_;
    nodeGood_ = goodGroup_;
    nodeBad_ = badGroup_;
    mmoOutput->clear();
}

void TfrmTest::Save()
{
    // Writes only after a copy or the end of a test set changed_.
    if (!changed_)
        return;
    TTreeFiles &files = commands_.Files();
    if (goodGroup_)
        files.SaveGroupFile(goodGroup_->Root());
    // Root() names the group file to save; when both groups sit under the same non-top-level
    // parent, the first save covers both.
    if (badGroup_ && (badGroup_->IsTopLevel() || !goodGroup_ || badGroup_->Parent() != goodGroup_->Parent()))
        files.SaveGroupFile(badGroup_->Root());
    // Top-level result groups are user groups of their own, so the lists of groups are saved too.
    if ((goodGroup_ && goodGroup_->IsTopLevel()) || (badGroup_ && badGroup_->IsTopLevel()))
        files.SaveGroupLists();
    IniFile ini(UserIniFileName());
    // curNode_ is stored one step back, matching the resume in btnPauseClick, so the station under
    // test is tested again later. A finished test stores an empty path, which never resolves.
    ini.WriteString(Section, "sCurNode", curNode_ ? StoredNodePath(PreviousInTreeOrder(curNode_), startNode_) : "");
    ini.WriteString(Section, "sPreNodeGood", StoredNodePath(preNodeGood_, startNode_));
    ini.WriteString(Section, "sPreNodeBad", StoredNodePath(preNodeBad_, startNode_));
    ini.WriteString(Section, "dNodeGood", StoredNodePath(nodeGood_, goodGroup_));
    ini.WriteString(Section, "dNodeBad", StoredNodePath(nodeBad_, badGroup_));
    changed_ = false;
}

// Copies `node` into a result group beside the copy of the last node that
// went there, keeping the nesting of the tested subtree; a copy already there
// (same caption and number) is reused.
void TfrmTest::CopyInto(TStationNode *node, TStationNode *&last, TStationNode *&position, TStationNode *group)
{
    // Picks the copy's parent from the change of level since the last copied node. At the same
    // level it becomes a sibling of the last copy; one level deeper, a child of it (pre-order goes
    // at most one deeper per step). When shallower, the code climbs the copies to that level and
    // uses that node's parent. Example: the last copy is at level 2 and the next node is at level
    // 1: the climb stops at the level-1 copy, whose parent is the group.
    TStationNode *parent = group;
    if (last && position) {
        const int level = Level(node), lastLevel = Level(last);
        if (level == lastLevel) {
            parent = position->Parent();
        } else if (level > lastLevel) {
            parent = position;
        } else {
            TStationNode *n = position;
            while (n && Level(n) > level)
                n = n->Parent();
            parent = n ? n->Parent() : nullptr;
        }
    }
    // Nodes moved meanwhile cannot put a copy outside its group.
    if (!parent || !parent->IsIn(group))
        parent = group;
    TStationNode *copy = nullptr;
    // Reusing a copy with the same number and caption lets a resumed test pass over groups and
    // stations it copied before without doubling them.
    for (int i = 0; i < parent->ChildCount() && !copy; ++i) {
        TStationNode *child = parent->Child(i);
        if (child->Number() == node->Number() && child->Caption() == node->Caption())
            copy = child;
    }
    if (!copy)
        copy = commands_.Tree().Insert(parent, parent->ChildCount(), node->CopyNode());
    position = copy;
    last = node;
    changed_ = true;
}

// --- The walk ----------------------------------------------------------------------

void TfrmTest::Advance()
{
    // A node at or above the start node's level means the walk has left the start node's subtree.
    const int startLevel = Level(startNode_);
    // A loop rather than a call per station: a long run of stations without
    // an address must not deepen the stack.
    while (Testing() && !paused_) {
        curNode_ = NextInTreeOrder(curNode_);
        if (!curNode_ || Level(curNode_) <= startLevel) {
            EndOfTest();
            return;
        }
        // Groups go into both result groups so each keeps the tested subtree's nesting.
        if (!curNode_->IsStation()) {
            CopyInto(curNode_, preNodeGood_, nodeGood_, goodGroup_);
            CopyInto(curNode_, preNodeBad_, nodeBad_, badGroup_);
            continue;
        }
        const QString path = QString::fromStdString(DisplayPath(curNode_));
        NameLbl->SetCaption(path);
        NameLbl->setToolTip(path);
        stationId_ = curNode_->Number();
        // A station with an address returns from here. Its outcome arrives later through
        // StateChange or the timer, which lead back into Advance.
        if (LoadStation(stationId_)) {
            PlayCurrentAddress();
            return;
        }
        // A station with no usable address is judged bad at once and the loop goes on.
        StationBad();
        addressIndex_ = 0;
    }
}

bool TfrmTest::LoadStation(int id)
{
    // The station counts as testable only when at least one address was split out. CurKind is the
    // format's first character, or '0' when the format is empty. An exception leaves the list
    // empty, so the station is judged bad.
    addressIndex_ = 0;
    try {
        rblData.SelectById(id);
        rblData.ClearFields();
        if (rblData.Open()) {
            rblData.LoadById(id);
            rblData.Close();
        }
        addresses_ = TRadioTable::SplitAddresses(rblData.VStreamURL);
        CurKind = rblData.VFormat.empty() ? '0' : rblData.VFormat[0];
    } catch (const std::exception &e) {
        LogException("TfrmTest.LoadStation", e);
        addresses_.clear();
    }
    return !addresses_.empty();
}

std::string TfrmTest::CurrentAddress() const
{
    // Empty whenever addressIndex_ lies outside the address list.
    if (addressIndex_ < 0 || addressIndex_ >= static_cast<int>(addresses_.size()))
        return {};
    return addresses_[static_cast<size_t>(addressIndex_)];
}

void TfrmTest::PlayCurrentAddress() { PlayCurURL(); }

void TfrmTest::StopCheckTimer() { tmrCheck->stop(); }

void TfrmTest::EnableCheckTimer() { tmrCheck->start(); }

void TfrmTest::RealPlayerMissing() { ShowInfo(Msg(MsgInstallReal), this); }

void TfrmTest::StateChange(TPlayer *sender, int newState)
{
    // Ignores other players, stopped or paused tests, and the case with no station under test.
    // Only the playing and failed states decide; the timer stops first so it cannot also fail the
    // same address.
    if (stopped_ || paused_ || !Testing() || sender != Player() || !curNode_)
        return;
    if (newState == psPlaying) {
        tmrCheck->stop();
        StationGood();
    } else if (newState == psFailed) {
        tmrCheck->stop();
        AddressFailed();
    }
}

void TfrmTest::tmrCheckTimer()
{
    // Counts 0 to 6 and wraps, so GoLbl shows zero to six dots.
    dotCount_ = dotCount_ > 5 ? 0 : dotCount_ + 1;
    GoLbl->setText(QString(dotCount_, '.'));
    // A timeout counts the same as a failed address.
    if (ElapsedSeconds() > addressTimeout_ && curNode_) {
        tmrCheck->stop();
        AddressFailed();
    }
}

void TfrmTest::AddressFailed()
{
    // Tries the station's next address before judging it. Example: three addresses give indices 0,
    // 1 and 2, and only a failure at 2 makes the station bad. addressIndex_ is reset after
    // StationBad because WriteResult reports it.
    if (addressIndex_ < static_cast<int>(addresses_.size()) - 1) {
        ++addressIndex_;
        CurKind = rblData.VFormat.empty() ? '0' : rblData.VFormat[0];
        PlayCurrentAddress();
        return;
    }
    StopPlayer();
    StationBad();
    addressIndex_ = 0;
    Advance();
}

void TfrmTest::WriteResult(bool good)
{
    // A station without addresses never started one: no time of its own.
    const long long seconds = addresses_.empty() ? 0 : ElapsedSeconds();
    // One tab-separated line: ID, caption, verdict, seconds, and the address reached over the
    // count, for example 2/3.
    const std::string line = std::to_string(stationId_) + "\t" + curNode_->Caption() + "\t" +
                             Msg(good ? MsgGood : MsgBad) + "\t" + std::to_string(seconds) + "\t" +
                             std::to_string(addressIndex_ + 1) + "/" + std::to_string(addresses_.size());
    mmoOutput->appendPlainText(QString::fromStdString(line));
}

void TfrmTest::StationBad()
{
    WriteResult(false);
    {
        TWaitCursor wait;
        // System stations are never rated. The validity field is set to "1" only when it holds
        // something else, so repeated bad results cause no extra save.
        if (!IsSystemStationId(stationId_) && rblData.VValidity != "1") {
            rblData.VValidity = "1";
            SaveStationRating(stationId_, rblData);
        }
        CopyInto(curNode_, preNodeBad_, nodeBad_, badGroup_);
    }
    Q_EMIT StationTested(stationId_, false);
}

void TfrmTest::StationGood()
{
    // Read before StopPlayer, so the rating gets the time up to the verdict.
    const long long seconds = ElapsedSeconds();
    WriteResult(true);
    {
        TWaitCursor wait;
        // The rating is saved only when RecordGoodPlay returns true; without a player the bit rate
        // passed is 0.
        if (!IsSystemStationId(stationId_) &&
            RecordGoodPlay(rblData, addresses_, addressIndex_, seconds, Player() ? Player()->BitRate() : 0))
            SaveStationRating(stationId_, rblData);
        StopPlayer();
        CopyInto(curNode_, preNodeGood_, nodeGood_, goodGroup_);
    }
    Q_EMIT StationTested(stationId_, true);
    Advance();
}

void TfrmTest::EndOfTest()
{
    // A finished test is not taken up again by a later run.
    curNode_ = nullptr;
    // Forces Save to write, so the empty position replaces any stored one.
    changed_ = true;
    StopTest(true);
    InfoLbl->setText(QString::fromStdString(Msg(MsgDone)));
    Q_EMIT TestDone();
    ShowInfo(Msg(MsgDone), this);
    // StopTest has already cleared Testing(), so closeEvent asks no question.
    close();
}

// --- Nodes leaving the tree ----------------------------------------------------------

void TfrmTest::Forget(const TStationNode *removed)
{
    // Clears each held node inside the removed subtree, the result groups included; a removal that
    // touches none of them changes nothing.
    bool lost = false;
    for (TStationNode **held : {&startNode_, &curNode_, &preNodeGood_, &preNodeBad_, &goodGroup_, &badGroup_,
                                &nodeGood_, &nodeBad_})
        if (*held && (*held)->IsIn(removed)) {
            *held = nullptr;
            lost = true;
        }
    if (!lost)
        return;
    // What was saved last stays the test's position: the walk cannot go on.
    changed_ = false;
    // The walk stops without saving, and Start stays enabled only if the start node is still
    // there.
    if (Testing())
        StopTest(false);
    btnStart->setEnabled(startNode_ != nullptr);
}

void TfrmTest::NodeRemoving(TStationNode *node) { Forget(node); }

// A reset is treated as removing the whole tree from its root, so every held node inside the root
// is dropped.
void TfrmTest::TreeResetting() { Forget(commands_.Tree().Root()); }
