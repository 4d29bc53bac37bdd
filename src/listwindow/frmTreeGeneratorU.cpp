/*
 * Builds a dialog that makes a new station group before the selected node and fills it through
 * GenerateTree, using the chosen level fields and data table. The constructor lays out the widgets
 * and registers the dialog as a tree listener and as a removal guard; the destructor undoes both.
 * StartClick inserts the group, keeps it in group_ and runs the generation with a progress pump
 * that is handed cancel_. closeEvent and reject set cancel_ once the user agrees to stop.
 * NodeRemoving and TreeResetting clear group_, so the guard never tests a node that has left the
 * tree.
 */
#include "listwindow/frmTreeGeneratorU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "listwindow/LongRunPump.h"
#include "platform/WaitCursor.h"
#include "stations/TreeCommands.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Message numbers handed to Msg for the success notice and the stop question.
enum : int { MsgSuccess = 62, MsgAbort = 87 };

} // namespace

TfrmTreeGenerator::TfrmTreeGenerator(TTreeCommands &commands, QWidget *parent) : QDialog(parent), commands_(commands)
{
    setObjectName("frmTreeGenerator");
    setWindowTitle("Tree Generator");
    setModal(false);
    // Row 0 holds the group name, rows 1 to GeneratorLevelCount the levels, then the table and the
    // Go button; the progress bar fills column 2 across all rows.
    auto *grid = new QGridLayout(this);
    auto *lblGroup = new QLabel("Goup Name", this);
    lblGroup->setObjectName("lblGroup");
    edtGroup = new QLineEdit("New Group", this);
    edtGroup->setObjectName("edtGroup");
    lblGroup->setBuddy(edtGroup);
    grid->addWidget(lblGroup, 0, 0);
    grid->addWidget(edtGroup, 0, 1);
    // The order of the items is the order of TLevelField.
    const QStringList fields{"None", "Genre", "Language", "Country/Region", "State/Province", "City",
                             "Format", "Speed", "Validity"};
    // Label and combo names count from 1, so i = 0 gives lblLevel1 and cbbLevel1. Every combo gets
    // the same list, so an item index equals its TLevelField value.
    for (int i = 0; i < GeneratorLevelCount; ++i) {
        const QString n = QString::number(i + 1);
        auto *label = new QLabel("Level " + n, this);
        label->setObjectName("lblLevel" + n);
        cbbLevel[static_cast<std::size_t>(i)] = new QComboBox(this);
        QComboBox *level = cbbLevel[static_cast<std::size_t>(i)];
        level->setObjectName("cbbLevel" + n);
        level->addItems(fields);
        label->setBuddy(level);
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(level, i + 1, 1);
    }
    auto *lblTable = new QLabel("Data Table", this);
    lblTable->setObjectName("lblTable");
    cbbTable = new QComboBox(this);
    cbbTable->setObjectName("cbbTable");
    cbbTable->addItems({"All", "System Data", "User Data"}); // the order of TGeneratorTables
    // gtSystem works as an index only because the items above follow TGeneratorTables' order.
    cbbTable->setCurrentIndex(gtSystem);
    lblTable->setBuddy(cbbTable);
    grid->addWidget(lblTable, GeneratorLevelCount + 1, 0);
    grid->addWidget(cbbTable, GeneratorLevelCount + 1, 1);
    btnStart = new QPushButton("Go", this);
    btnStart->setObjectName("btnStart");
    grid->addWidget(btnStart, GeneratorLevelCount + 2, 1);
    pbProBar = new QProgressBar(this);
    pbProBar->setObjectName("pbProBar");
    pbProBar->setOrientation(Qt::Vertical);
    pbProBar->setTextVisible(false);
    // The 0..1 range with value 0 shows an empty bar until a run changes it.
    pbProBar->setRange(0, 1);
    pbProBar->setValue(0);
    grid->addWidget(pbProBar, 0, 2, GeneratorLevelCount + 3, 1);
    // The TRunEnd that StartClick returns is discarded here.
    connect(btnStart, &QPushButton::clicked, this, [this] { StartClick(); });
    commands_.Tree().AddListener(this);
    // The id AddGuard returns is kept so the destructor can remove this guard.
    guard_ = commands_.AddGuard([this](const TStationNode *node) { return IsNodeInUse(node); });
    AddTranslatedWindow(this);
    // The language file names the first list's items; the others share them.
    CopyLevelItems();
    // After each language switch the other level lists take the first list's texts again.
    OnLanguageSwitched(this, [this] { CopyLevelItems(); });
}

void TfrmTreeGenerator::CopyLevelItems()
{
    // Texts are copied by index. Every list has the same count, since each was filled from the
    // same `fields`.
    for (std::size_t i = 1; i < cbbLevel.size(); ++i)
        for (int item = 0; item < cbbLevel[0]->count(); ++item)
            cbbLevel[i]->setItemText(item, cbbLevel[0]->itemText(item));
}

TfrmTreeGenerator::~TfrmTreeGenerator()
{
    cancel_ = true;
    commands_.RemoveGuard(guard_);
    commands_.Tree().RemoveListener(this);
}

TGeneratorLevels TfrmTreeGenerator::Levels() const
{
    // Value-initialised, so any slot the loop leaves unset holds the first field.
    TGeneratorLevels levels{};
    for (int i = 0; i < GeneratorLevelCount; ++i)
        levels[static_cast<std::size_t>(i)] =
            static_cast<TLevelField>(std::max(0, cbbLevel[static_cast<std::size_t>(i)]->currentIndex()));
    return levels;
}

TGeneratorTables TfrmTreeGenerator::Tables() const
{
    return static_cast<TGeneratorTables>(std::max(0, cbbTable->currentIndex()));
}

bool TfrmTreeGenerator::IsNodeInUse(const TStationNode *node) const
{
    // A hidden dialog guards nothing, and neither does a dialog without a group.
    return isVisible() && node && group_ && group_->IsIn(node);
}

void TfrmTreeGenerator::NodeRemoving(TStationNode *node)
{
    // Dropping group_ here keeps IsNodeInUse from reading a node that is leaving the tree.
    if (group_ && group_->IsIn(node))
        group_ = nullptr;
}

void TfrmTreeGenerator::EnableControls(bool on)
{
    btnStart->setEnabled(on);
    cbbTable->setEnabled(on);
    for (QComboBox *level : cbbLevel)
        level->setEnabled(on);
}

TRunEnd TfrmTreeGenerator::StartClick()
{
    // Locking is not checked for a top-level selection or for no selection.
    TStationNode *selected = commands_.Tree().Selected();
    // Nothing goes into a locked group.
    if (running_ || (selected && !selected->IsTopLevel() && IsLockedNode(selected)))
        return rsFailed;
    TWaitCursor wait;
    running_ = true;
    cancel_ = false;
    EnableControls(false);
    group_ = commands_.InsertGroupBefore(selected, edtGroup->text().toStdString());
    commands_.Tree().Select(group_);
    // The call returns only when the generation ends; its result decides whether the dialog
    // closes.
    const TRunEnd end = GenerateTree(commands_, group_, Levels(), Tables(), PumpedRun(pbProBar, cancel_));
    running_ = false;
    btnStart->setEnabled(true);
    // Only rsDone closes the dialog. Any other end leaves it open with its controls enabled for
    // another try.
    if (end == rsDone) {
        ShowInfo(Msg(MsgSuccess), this);
        pbProBar->setValue(0);
        // running_ is already false, so closeEvent does not ask before closing.
        close();
    }
    EnableControls(true);
    return end;
}

void TfrmTreeGenerator::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A finished run's bar is cleared when the dialog is shown again; a run still going keeps its
    // progress.
    if (!running_)
        pbProBar->setValue(0);
}

void TfrmTreeGenerator::reject()
{
    // Once the user said Yes the run is stopping and the dialog just goes.
    if (running_ && !cancel_)
        close();
    else
        QDialog::reject();
}

void TfrmTreeGenerator::closeEvent(QCloseEvent *event)
{
    if (running_) {
        // No keeps both the window and the run going.
        if (!AskYesNo(Msg(MsgAbort), this)) {
            event->ignore();
            return;
        }
        cancel_ = true;
    }
    QDialog::closeEvent(event);
}
