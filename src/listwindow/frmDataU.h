#pragma once
// The data tool: export of a group or of every user station to an exchange
// file, and import of such a file under the selected node, with a progress
// bar; Esc stops a run. It is made for one command and freed after it; while
// it is shown, the node it works on, its ancestors and its descendants
// cannot be cut or deleted.

#include <QDialog>

#include <string>

#include "stations/LongRun.h"
#include "stations/StationTree.h"

class QFileDialog;
class QProgressBar;
class TTreeCommands;

class TfrmData : public QDialog, private TStationTreeListener {
    Q_OBJECT
public:
    TfrmData(TTreeCommands &commands, QWidget *parent);
    ~TfrmData() override;

    // The menu commands: the file from the open or save dialog, the run, and
    // the success message when it completed. False when nothing ran.
    bool ExportData(TStationNode *node);
    bool ExportAllData(TStationNode *node);
    bool ImportData(TStationNode *node);

    // The runs with a file already chosen, the window shown meanwhile; the
    // success message when completed.
    TRunEnd RunExport(const std::string &fileName, TStationNode *node);
    TRunEnd RunExportAll(const std::string &fileName, TStationNode *node);
    TRunEnd RunImport(const std::string &fileName, TStationNode *node);

    // The node worked on, one of its ancestors or one of its descendants,
    // from the file dialog to the end of the run.
    bool IsNodeInUse(const TStationNode *node) const;
    // Stops the run at its next step (Esc).
    void Cancel() { cancel_ = true; }

    QProgressBar *ProgressBar = nullptr;
    QFileDialog *dlgOpen = nullptr;
    QFileDialog *dlgSave = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The node worked on is forgotten when it leaves the tree.
    void NodeRemoving(TStationNode *node) override;
    void TreeResetting() override { node_ = nullptr; }
    std::string ChooseFile(QFileDialog *dialog, const std::string &preset);
    template <class TRunWith>
    bool Command(TStationNode *node, QFileDialog *dialog, const std::string &preset, TRunWith runWith);
    template <class TRun>
    TRunEnd Run(int captionMessage, const std::string &fileName, TStationNode *node, TRun run);

    TTreeCommands &commands_;
    TStationNode *node_ = nullptr;
    bool cancel_ = false;
    bool running_ = false;
    int guard_ = 0;
};
