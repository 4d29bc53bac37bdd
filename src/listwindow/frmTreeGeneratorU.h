#pragma once
// The tree generator's dialog: a name for the new group, up to five levels
// of fields and the tables to read; Go builds the group before the selected
// node. It stays open while it runs; closing it then asks whether to stop.
// While it is shown, the new group and its ancestors cannot be cut or
// deleted.

#include <QDialog>

#include <array>

#include "stations/StationTree.h"
#include "stations/TreeGenerator.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TTreeCommands;

class TfrmTreeGenerator : public QDialog, private TStationTreeListener {
    Q_OBJECT
public:
    TfrmTreeGenerator(TTreeCommands &commands, QWidget *parent);
    ~TfrmTreeGenerator() override;

    // Go: the new group before the selected node, filled from the tables.
    TRunEnd StartClick();
    bool Running() const { return running_; }
    TGeneratorLevels Levels() const;
    TGeneratorTables Tables() const;
    // The new group or one of its ancestors, while the dialog is shown.
    bool IsNodeInUse(const TStationNode *node) const;

    QLineEdit *edtGroup = nullptr;
    std::array<QComboBox *, GeneratorLevelCount> cbbLevel{};
    QComboBox *cbbTable = nullptr;
    QPushButton *btnStart = nullptr;
    QProgressBar *pbProBar = nullptr;

    // Esc closes the dialog the same way, asking first while it runs.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void NodeRemoving(TStationNode *node) override;
    void TreeResetting() override { group_ = nullptr; }
    void EnableControls(bool on);
    void CopyLevelItems();

    TTreeCommands &commands_;
    TStationNode *group_ = nullptr;
    bool cancel_ = false;
    bool running_ = false;
    int guard_ = 0;
};
