/*
 * Runs the data tool's three commands: each picks a file through a reusable open or save dialog,
 * then runs an export or import while this window shows a progress bar, and reports success when
 * the run ends done. Command holds the chosen node in node_ from the moment the dialog opens. The
 * guard registered with the tree commands answers through IsNodeInUse, so that node, its ancestors
 * and its descendants are reported in use while it is held, and NodeRemoving drops it if it leaves
 * the tree anyway. running_ blocks a second run and turns a close into a cancel; cancel_ is set by
 * Esc or a close and handed to the run through PumpedRun.
 */
#include "listwindow/frmDataU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "listwindow/LongRunPump.h"
#include "platform/WaitCursor.h"
#include "stations/ExchangeFile.h"
#include "stations/TreeCommands.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include <utility>

namespace {

enum : int { MsgAllFiles = 50, MsgExportData = 58, MsgImportData = 59, MsgSuccess = 62, MsgTextFiles = 134 };

// Builds a dialog that is created once and reused. A save dialog accepts a new name and appends
// .txt when none is typed; an open dialog accepts only an existing file.
QFileDialog *FileDialog(QWidget *parent, const char *name, const char *title, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setObjectName(name);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix("txt");
    dialog->setNameFilters({QString::fromStdString(Msg(MsgTextFiles)) + " (*.txt)",
                            QString::fromStdString(Msg(MsgAllFiles)) + " (*.*)"});
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

} // namespace

// commands_ is held by reference and must outlive this window, because the destructor unregisters
// the listener and the guard from it.
TfrmData::TfrmData(TTreeCommands &commands, QWidget *parent) : QDialog(parent), commands_(commands)
{
    setObjectName("frmData");
    setWindowTitle("Data Tool");
    setModal(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar);
    setMinimumWidth(420);
    dlgOpen = FileDialog(this, "dlgOpen", "Open File", QFileDialog::AcceptOpen);
    dlgSave = FileDialog(this, "dlgSave", "Save File", QFileDialog::AcceptSave);
    commands_.Tree().AddListener(this);
    // The handle is kept so that the destructor can remove exactly this guard.
    guard_ = commands_.AddGuard([this](const TStationNode *node) { return IsNodeInUse(node); });
    AddTranslatedWindow(this);
}

TfrmData::~TfrmData()
{
    commands_.RemoveGuard(guard_);
    commands_.Tree().RemoveListener(this);
}

void TfrmData::NodeRemoving(TStationNode *node)
{
    // If the removed node is node_ or contains it, the pointer is dropped, so Command finds null
    // and runs nothing on a freed node.
    if (node_ && node_->IsIn(node))
        node_ = nullptr;
}

bool TfrmData::IsNodeInUse(const TStationNode *node) const
{
    // Returns false for a null node or when nothing is held, which leaves every node free between
    // commands.
    return node && node_ && (node->IsIn(node_) || node_->IsIn(node));
}

void TfrmData::keyPressEvent(QKeyEvent *event)
{
    // Esc only raises the cancel flag, because QDialog's own Esc handling would reject the dialog
    // and hide it in the middle of a run.
    if (event->key() == Qt::Key_Escape)
        cancel_ = true;
    else
        QDialog::keyPressEvent(event);
}

void TfrmData::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts uncancelled, so an Esc pressed during an earlier run cannot stop the
    // next one.
    cancel_ = false;
}

void TfrmData::closeEvent(QCloseEvent *event)
{
    // Closing the window while it works stops the run instead.
    if (running_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

std::string TfrmData::ChooseFile(QFileDialog *dialog, const std::string &preset)
{
    if (!preset.empty())
        dialog->selectFile(QString::fromStdString(preset));
    // A cancelled dialog, or one with no file selected, returns an empty name, which Command
    // treats as nothing to run.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().first().toStdString();
}

template <class TRun>
TRunEnd TfrmData::Run(int captionMessage, const std::string &fileName, TStationNode *node, TRun run)
{
    // Returns rsFailed without touching anything when a run is already going or no node is given.
    if (running_ || !node)
        return rsFailed;
    running_ = true;
    // The wait cursor lasts for the scope of the run.
    TWaitCursor wait;
    node_ = node;
    setWindowTitle(QString::fromStdString(Msg(captionMessage) + " - " + fileName));
    ProgressBar->setValue(0);
    show();
    // The run gets the progress bar and cancel_ through PumpedRun and returns only when it has
    // ended.
    const TRunEnd end = run(PumpedRun(ProgressBar, cancel_));
    running_ = false;
    hide();
    node_ = nullptr;
    if (end == rsDone)
        ShowInfo(Msg(MsgSuccess), parentWidget());
    return end;
}

TRunEnd TfrmData::RunExport(const std::string &fileName, TStationNode *node)
{
    return Run(MsgExportData, fileName, node, [&](const TLongRun &run) {
        return ExportGroup(fileName, commands_, node, run);
    });
}

TRunEnd TfrmData::RunExportAll(const std::string &fileName, TStationNode *node)
{
    return Run(MsgExportData, fileName, node, [&](const TLongRun &run) {
        // The node only has to pass Run's null check; exporting every user station does not use
        // it.
        return ExportAllUserStations(fileName, commands_, run);
    });
}

TRunEnd TfrmData::RunImport(const std::string &fileName, TStationNode *node)
{
    // What the tree holds is on disk before the import starts, and what it
    // imported is saved whatever way it ends: its records are in the table.
    commands_.SaveTree();
    const TRunEnd end = Run(MsgImportData, fileName, node, [&](const TLongRun &run) {
        return ImportStations(fileName, commands_, node, run).End;
    });
    commands_.SaveTree();
    return end;
}

// The node is held (and guarded) from the moment the file dialog opens, so
// that it cannot go while the user chooses.
template <class TRunWith>
bool TfrmData::Command(TStationNode *node, QFileDialog *dialog, const std::string &preset, TRunWith runWith)
{
    // A held node means a file dialog of this window is already open.
    if (!node || running_ || node_)
        return false;
    node_ = node;
    const std::string fileName = ChooseFile(dialog, preset);
    // Takes the node back out. It is null here if NodeRemoving dropped it while the user was
    // choosing.
    TStationNode *held = std::exchange(node_, nullptr);
    if (!held || fileName.empty())
        return false;
    runWith(fileName, held);
    return true;
}

bool TfrmData::ExportData(TStationNode *node)
{
    // Locked nodes are refused before any dialog opens; ExportAllData has no such check.
    if (!node || IsLockedNode(node))
        return false;
    return Command(node, dlgSave, ExportFileName(node->Caption()),
                   [this](const std::string &file, TStationNode *n) { RunExport(file, n); });
}

bool TfrmData::ExportAllData(TStationNode *node)
{
    return Command(node, dlgSave, "data.txt",
                   [this](const std::string &file, TStationNode *n) { RunExportAll(file, n); });
}

bool TfrmData::ImportData(TStationNode *node)
{
    if (!node || IsLockedNode(node))
        return false;
    return Command(node, dlgOpen, {}, [this](const std::string &file, TStationNode *n) { RunImport(file, n); });
}
