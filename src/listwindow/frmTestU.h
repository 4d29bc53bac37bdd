#pragma once
// The station test: every station below a node of the tree is played in
// turn, silently, until it plays or fails on each of its addresses. Good
// stations are rated, get their bit rate and have the address that played
// moved to the front (user stations only); every station is copied into a
// "-Good" or "-Bad" group beside the tested node that mirrors its
// sub-groups. A test can be paused, stopped and taken up again, also in a
// later run, from the position kept in section [frmTest] of the user
// settings. While the window is shown, the nodes it works with cannot be cut
// or deleted.

#include <QDialog>

#include <string>
#include <vector>

#include "playback/TrialHostU.h"
#include "stations/RadioTextDB.h"
#include "stations/StationTree.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TScrollLabel;
class TTreeCommands;

class TfrmTest : public QDialog, public TTrialPlayerHost, private TStationTreeListener {
    Q_OBJECT
public:
    TfrmTest(TTreeCommands &commands, QWidget *parent);
    ~TfrmTest() override;

    void btnStartClick();
    void btnPauseClick();
    void btnStopClick();

    // False for the nodes the test works with and their ancestors while the
    // window is shown.
    bool CanRemoveNode(const TStationNode *node) const;
    // A test runs or is paused.
    bool Testing() const;
    bool Paused() const { return paused_; }

    // What the test works with, for the list window and tests.
    TStationNode *StartNode() const { return startNode_; }
    TStationNode *CurrentNode() const { return curNode_; }
    TStationNode *GoodGroup() const { return goodGroup_; }
    TStationNode *BadGroup() const { return badGroup_; }
    // An address that neither plays nor fails is given up after this many
    // whole seconds.
    void SetAddressTimeout(int seconds) { addressTimeout_ = seconds; }

    QLabel *InfoLbl = nullptr;
    QLabel *GoLbl = nullptr;
    TScrollLabel *NameLbl = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnPause = nullptr;
    QPushButton *btnStop = nullptr;
    QPlainTextEdit *mmoOutput = nullptr;
    QWidget *pnlStretch = nullptr;
    QTimer *tmrCheck = nullptr;
    TRadioTable rblData;

Q_SIGNALS:
    // A station's result line was written.
    void StationTested(int id, bool good);
    // The test ran to its end (before the message box).
    void TestDone();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override { close(); }

    // TTrialPlayerHost
    std::string CurrentAddress() const override;
    QWidget *PlayerPanel() override { return pnlStretch; }
    void StopCheckTimer() override;
    void RealPlayerMissing() override;
    void EnableCheckTimer() override;
    void StateChange(TPlayer *sender, int newState) override;

private:
    // TStationTreeListener: nodes that leave the tree are forgotten, and a
    // test that loses one of them stops.
    void NodeRemoving(TStationNode *node) override;
    void TreeResetting() override;
    void Forget(const TStationNode *removed);

    void PlaceGoLbl();
    void MakeResultGroups();
    TStationNode *ResultGroup(const std::string &name);
    void RestorePosition();
    void Advance();
    bool LoadStation(int id);
    void PlayCurrentAddress();
    void AddressFailed();
    void StationGood();
    void StationBad();
    void WriteResult(bool good);
    void CopyInto(TStationNode *node, TStationNode *&last, TStationNode *&position, TStationNode *group);
    void EndOfTest();
    void StopTest(bool save);
    void StopPlayer();
    void Save();
    void tmrCheckTimer();

    TTreeCommands &commands_;
    int guard_ = 0;
    TStationNode *startNode_ = nullptr;
    TStationNode *curNode_ = nullptr;
    TStationNode *preNodeGood_ = nullptr, *preNodeBad_ = nullptr;
    TStationNode *goodGroup_ = nullptr, *badGroup_ = nullptr;
    TStationNode *nodeGood_ = nullptr, *nodeBad_ = nullptr; // the copies of the last good and bad node
    std::vector<std::string> addresses_;
    int addressIndex_ = 0;
    int stationId_ = 0;
    bool stopped_ = false, paused_ = false, changed_ = false;
    int dotCount_ = 0;
    int addressTimeout_ = 120;
};

// The captions from `reference` (included) down to `node`, joined by "->";
// from the top level when `reference` is not `node` or one of its ancestors;
// empty without a node.
std::string StoredNodePath(const TStationNode *node, const TStationNode *reference);
// The node a stored path names below `reference`: its first item is the
// reference's caption, each further one the caption of a child. Nullptr when
// a caption is not found.
TStationNode *ResolveNodePath(const std::string &path, TStationNode *reference);
// The node before and after `node` in tree order (pre-order over the whole
// tree).
TStationNode *PreviousInTreeOrder(TStationNode *node);
TStationNode *NextInTreeOrder(TStationNode *node);
