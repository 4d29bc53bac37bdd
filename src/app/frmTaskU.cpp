/*
 * Edits a TPlanList of play and record tasks. The controls are turned into a TPlanItem by
 * TaskFromControls, and ShowTask does the reverse. Each list row keeps its task's address in the
 * Order column, and ShowRow fills the row's texts from that task. Times are TDateTime day counts:
 * a full date and time for Once, a fraction of a day for Daily, and a weekday index from 0 to 6
 * plus the fraction for Weekly. Append, Modify and Delete each save the list at once.
 */
#include "app/frmTaskU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/QtConvert.h"
#include "listwindow/ListViewEx.h"

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <cmath>

namespace {

// Day 0 of a TDateTime. Whole days of a value are counted from this date.
const QDate DayZero(1899, 12, 30);

// Whole seconds of a date-time: its days and its second of the day.
struct TSeconds {
    long long Days;
    int Second;
};

// The value is rounded to whole seconds and then split by floor division, so the second is always
// 0 to 86399. For example, 1.5 gives 129600 s, which is day 1 at second 43200 (12:00). -0.25 gives
// -21600 s, which is day -1 at second 64800.
TSeconds SplitSeconds(TDateTime value)
{
    const long long all = std::llround(value * 86400);
    const long long days = all >= 0 ? all / 86400 : -((-all + 86399) / 86400);
    return {days, static_cast<int>(all - days * 86400)};
}

QDate DateOf(TDateTime value) { return DayZero.addDays(SplitSeconds(value).Days); }
QTime TimeOf(TDateTime value) { return QTime(0, 0).addSecs(SplitSeconds(value).Second); }
int DayIndexOf(TDateTime value) { return static_cast<int>(SplitSeconds(value).Days); }

// For example, 12:00:00 gives 43200 / 86400 = 0.5.
TDateTime TimeOfDayValue(const QTime &time) { return (time.hour() * 3600 + time.minute() * 60 + time.second()) / 86400.0; }

TDateTime DateTimeValue(const QDate &date, const QTime &time)
{
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

QString ClockText(TDateTime value) { return TimeOf(value).toString("HH:mm:ss"); }

// The parent is passed after the other arguments, as in QLabel(text, parent).
template <typename W, typename... A> W *Named(QWidget *parent, const char *name, A &&...args)
{
    auto *w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(name);
    return w;
}

// The row's link to its task.
constexpr int TaskRole = Qt::UserRole;

// The column order matches the header labels set in CreateList.
enum TColumn { colOrder, colAction, colName, colFrequency, colStart, colEnd, colVolume };

} // namespace

TfrmTask::TfrmTask(TPlanList &list, QWidget *parent) : QDialog(parent), list_(list)
{
    setObjectName("frmTask");
    setWindowTitle("Play & Record Task Scheduler");
    CreateControls();
    PlaceControls();
    AddTranslatedWindow(this);
    // Filling the end weekday list here, and again on each language switch, keeps it a copy of the
    // start list's current texts. Rows are redrawn because their action, frequency and weekday
    // texts are taken from the combo boxes.
    CopyWeekdays();
    OnLanguageSwitched(this, [this] {
        CopyWeekdays();
        for (int i = 0; i < lvPlan->topLevelItemCount(); ++i)
            ShowRow(lvPlan->topLevelItem(i));
    });
    SetDefaults();
    FillRows();
}

void TfrmTask::CreateControls()
{
    cbbAction = Named<QComboBox>(this, "cbbAction");
    cbbAction->addItems({"Play", "Record"});
    edtName = Named<QLineEdit>(this, "edtName");
    edtName->setReadOnly(true);
    btnSelect = Button("btnSelect", "...", &TfrmTask::btnSelectClick);
    // Hidden. It holds the chosen station's ID, which, like the read-only name, is only set by
    // StationChosen.
    edtID = Named<QLineEdit>(this, "edtID");
    edtID->setReadOnly(true);
    edtID->hide();
    seVolume = Named<QSpinBox>(this, "seVolume");
    seVolume->setRange(0, 100);
    seVolume->setValue(100);
    cbbFrequency = Named<QComboBox>(this, "cbbFrequency");
    cbbFrequency->addItems({"Once", "Daily", "Weekly"});
    connect(cbbFrequency, &QComboBox::currentIndexChanged, this, &TfrmTask::ApplyFrequency);
    cbbStartWeek = Named<QComboBox>(this, "cbbStartWeek");
    cbbStartWeek->addItems({"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});
    cbbEndWeek = Named<QComboBox>(this, "cbbEndWeek");
    dtpStartDate = Named<QDateEdit>(this, "dtpStartDate");
    dtpEndDate = Named<QDateEdit>(this, "dtpEndDate");
    for (QDateEdit *date : {dtpStartDate, dtpEndDate})
        date->setDisplayFormat("yyyy-MM-dd");
    dtpStartTime = Named<QTimeEdit>(this, "dtpStartTime");
    dtpEndTime = Named<QTimeEdit>(this, "dtpEndTime");
    for (QTimeEdit *time : {dtpStartTime, dtpEndTime})
        time->setDisplayFormat("HH:mm:ss");
    btnAppend = Button("btnAppend", "&Append", &TfrmTask::btnAppendClick);
    btnModify = Button("btnModify", "&Modify", &TfrmTask::btnModifyClick);
    btnDelete = Button("btnDelete", "&Delete", &TfrmTask::btnDeleteClick);
    CreateList();
    pmMenu = Named<QMenu>(this, "pmMenu");
    connect(pmMenu, &QMenu::triggered, this, [this](QAction *entry) {
        // Only entries carrying data are stations. A menu caption shows a literal "&" as "&&", so
        // it is turned back into one "&".
        if (entry->data().isValid())
            StationChosen(entry->text().replace("&&", "&"), entry->data().toInt());
    });
}

QPushButton *TfrmTask::Button(const char *name, const char *text, void (TfrmTask::*handler)())
{
    auto *b = Named<QPushButton>(this, name, text);
    // Keeps a focused button from becoming the dialog's default, so Enter in a field does not
    // press it.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
}

void TfrmTask::CreateList()
{
    lvPlan = Named<TListViewEx>(this, "lvPlan");
    lvPlan->SetSortType(TListViewEx::stText);
    lvPlan->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPlan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Grid lines; an item style of its own must also say how a selected row looks.
    lvPlan->setStyleSheet("QTreeView::item { border-right: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }"
                          "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    lvPlan->setHeaderLabels({"Order", "Action", "Name", "Time Type", "Start Time", "End Time", "Volume"});
    // The other columns as wide as what they show; the name takes the rest.
    lvPlan->header()->setStretchLastSection(false);
    lvPlan->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvPlan->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    connect(lvPlan, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *row) {
        // TaskOf returns null for no row, so losing the current row leaves the controls as they
        // are.
        if (const TPlanItem *task = TaskOf(row))
            ShowTask(*task);
    });
    lvPlan->installEventFilter(this); // the Delete key
}

void TfrmTask::PlaceControls()
{
    auto *grid = new QGridLayout;
    grid->addWidget(Named<QLabel>(this, "lblAction", "Action"), 0, 0);
    grid->addWidget(cbbAction, 0, 1);
    grid->addWidget(Named<QLabel>(this, "lblRadioName", "Radio Name"), 0, 2);
    auto *name = new QHBoxLayout;
    name->addWidget(edtName, 1);
    name->addWidget(btnSelect);
    grid->addLayout(name, 0, 3);
    grid->addWidget(Named<QLabel>(this, "lblVolume", "Volume"), 1, 0);
    grid->addWidget(seVolume, 1, 1);
    grid->addWidget(Named<QLabel>(this, "lblFrequency", "Time Type"), 1, 2);
    grid->addWidget(cbbFrequency, 1, 3);
    // Each weekday list lies over the date picker it stands for.
    grid->addWidget(Named<QLabel>(this, "lblStartTime", "Start Time"), 2, 0);
    grid->addWidget(dtpStartDate, 2, 1);
    // Added after the date picker in the same cell, so when ApplyFrequency shows the weekday list
    // it is drawn over the date.
    grid->addWidget(cbbStartWeek, 2, 1);
    grid->addWidget(dtpStartTime, 2, 2, 1, 2);
    grid->addWidget(Named<QLabel>(this, "lblEndTime", "End Time"), 3, 0);
    grid->addWidget(dtpEndDate, 3, 1);
    grid->addWidget(cbbEndWeek, 3, 1);
    grid->addWidget(dtpEndTime, 3, 2, 1, 2);
    grid->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {btnAppend, btnModify, btnDelete})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(lvPlan, 1);
    resize(780, 420);
}

void TfrmTask::CopyWeekdays()
{
    // Clearing resets the index, so the end weekday is restored after the copy. If none was
    // chosen, the index stays -1.
    const int chosen = cbbEndWeek->currentIndex();
    cbbEndWeek->clear();
    for (int i = 0; i < cbbStartWeek->count(); ++i)
        cbbEndWeek->addItem(cbbStartWeek->itemText(i));
    cbbEndWeek->setCurrentIndex(chosen);
}

void TfrmTask::SetDefaults()
{
    const QDateTime now = QDateTime::currentDateTime();
    cbbAction->setCurrentIndex(paPlay);
    cbbFrequency->setCurrentIndex(pfOnce);
    dtpStartDate->setDate(now.date());
    // The start time is cut to whole seconds, so the saved value has no milliseconds.
    dtpStartTime->setTime(QTime(0, 0).addSecs(now.time().msecsSinceStartOfDay() / 1000));
    dtpEndDate->setDate(dtpStartDate->date());
    dtpEndTime->setTime(dtpStartTime->time());
    cbbStartWeek->setCurrentIndex(0);
    // Defaults the weekly range to Monday through Friday.
    cbbEndWeek->setCurrentIndex(4);
    // addItems has already made index 0 current, so setting it again may emit no change. The
    // controls are therefore set directly.
    ApplyFrequency(pfOnce);
}

void TfrmTask::FillRows()
{
    for (int i = 0; i < list_.Count(); ++i)
        AddRow(list_.Item(i));
}

QTreeWidgetItem *TfrmTask::AddRow(TPlanItem &task)
{
    auto *row = new QTreeWidgetItem;
    // The order number is the row's position when it is added, counted from 1.
    row->setText(colOrder, QString::number(lvPlan->topLevelItemCount() + 1));
    // The row keeps the task's address, so the task must stay at that address for as long as the
    // row exists. DeleteRow removes both together.
    row->setData(colOrder, TaskRole, QVariant::fromValue(reinterpret_cast<quintptr>(&task)));
    lvPlan->addTopLevelItem(row);
    ShowRow(row);
    return row;
}

TPlanItem *TfrmTask::TaskOf(const QTreeWidgetItem *row) const
{
    return row ? reinterpret_cast<TPlanItem *>(row->data(colOrder, TaskRole).value<quintptr>()) : nullptr;
}

void TfrmTask::ShowRow(QTreeWidgetItem *row) const
{
    // Every row made by AddRow holds a task, and this line relies on that.
    const TPlanItem &task = *TaskOf(row);
    row->setText(colAction, cbbAction->itemText(task.Action));
    row->setText(colName, ToQ(task.StationName));
    row->setText(colFrequency, cbbFrequency->itemText(task.Frequency));
    row->setText(colStart, TimeText(task.StartTime, task.Frequency));
    row->setText(colEnd, TimeText(task.EndTime, task.Frequency));
    row->setText(colVolume, QString::number(task.Volume));
}

QString TfrmTask::TimeText(TDateTime value, int frequency) const
{
    switch (frequency) {
    case pfOnce: return ToQ(DateTimeToText(value));
    case pfDaily: return ClockText(value);
    // The weekday is the whole-day part. For example, 2.75 gives day 2 (the third weekday entry)
    // and 18:00:00.
    case pfWeekly: return cbbStartWeek->itemText(DayIndexOf(value)) + " " + ClockText(value);
    default: return {};
    }
}

void TfrmTask::ApplyFrequency(int frequency)
{
    const bool once = frequency == pfOnce, weekly = frequency == pfWeekly;
    // Any other frequency, such as the -1 index ShowTask sets for an unknown value, also disables
    // the time pickers.
    const bool timed = once || frequency == pfDaily || weekly;
    for (QDateEdit *date : {dtpStartDate, dtpEndDate})
        date->setEnabled(once);
    for (QTimeEdit *time : {dtpStartTime, dtpEndTime})
        time->setEnabled(timed);
    for (QComboBox *week : {cbbStartWeek, cbbEndWeek})
        week->setVisible(weekly);
}

TPlanItem TfrmTask::TaskFromControls() const
{
    TPlanItem task;
    int id = 0;
    // A missing or non-numeric ID gives station 0.
    task.StationId = ParseInt(edtID->text().toStdString(), id) ? id : 0;
    task.StationName = edtName->text().toStdString();
    // A combo box with nothing chosen reports -1, which is stored as 0.
    task.Frequency = static_cast<std::uint8_t>(std::max(cbbFrequency->currentIndex(), 0));
    task.Action = static_cast<std::uint8_t>(std::max(cbbAction->currentIndex(), 0));
    task.Volume = seVolume->value();
    switch (task.Frequency) {
    case pfOnce:
        task.StartTime = DateTimeValue(dtpStartDate->date(), dtpStartTime->time());
        task.EndTime = DateTimeValue(dtpEndDate->date(), dtpEndTime->time());
        break;
    case pfDaily:
        task.StartTime = TimeOfDayValue(dtpStartTime->time());
        task.EndTime = TimeOfDayValue(dtpEndTime->time());
        break;
    default:
        // Weekly and any other frequency: the weekday index as whole days plus the time of day.
        // For example, index 1 at 08:30:00 gives 1 + 30600 / 86400 ≈ 1.354.
        task.StartTime = std::max(cbbStartWeek->currentIndex(), 0) + TimeOfDayValue(dtpStartTime->time());
        task.EndTime = std::max(cbbEndWeek->currentIndex(), 0) + TimeOfDayValue(dtpEndTime->time());
        break;
    }
    return task;
}

void TfrmTask::ShowTask(const TPlanItem &task)
{
    // An action or frequency beyond the list shows as nothing chosen rather than an entry.
    cbbAction->setCurrentIndex(task.Action < cbbAction->count() ? task.Action : -1);
    edtName->setText(ToQ(task.StationName));
    edtID->setText(QString::number(task.StationId));
    seVolume->setValue(task.Volume);
    cbbFrequency->setCurrentIndex(task.Frequency < cbbFrequency->count() ? task.Frequency : -1);
    // Only Once uses dates and only Weekly uses weekdays. The other pickers keep their earlier
    // values, hidden or disabled.
    if (task.Frequency == pfOnce) {
        dtpStartDate->setDate(DateOf(task.StartTime));
        dtpEndDate->setDate(DateOf(task.EndTime));
    } else if (task.Frequency == pfWeekly) {
        cbbStartWeek->setCurrentIndex(DayIndexOf(task.StartTime));
        cbbEndWeek->setCurrentIndex(DayIndexOf(task.EndTime));
    }
    dtpStartTime->setTime(TimeOf(task.StartTime));
    dtpEndTime->setTime(TimeOf(task.EndTime));
    // Called directly because setCurrentIndex emits nothing when the frequency index is unchanged.
    ApplyFrequency(task.Frequency);
}

void TfrmTask::btnAppendClick()
{
    // A task needs a station, so with no name a notice is shown and nothing is added.
    if (edtName->text().isEmpty()) {
        ShowInfoAs("提示", "请输入电台名", this);
        return;
    }
    auto task = std::make_unique<TPlanItem>(TaskFromControls());
    // The reference is taken before the pointer moves into the list. The task itself stays at the
    // same address, which the new row records.
    TPlanItem &added = *task;
    list_.Add(std::move(task));
    AddRow(added);
    list_.Save();
}

QTreeWidgetItem *TfrmTask::SelectedRow() const
{
    // The current row counts only while it is selected; otherwise the first of the selected rows
    // is used.
    QTreeWidgetItem *row = lvPlan->currentItem();
    if (row && row->isSelected())
        return row;
    const QList<QTreeWidgetItem *> selected = lvPlan->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TfrmTask::btnModifyClick()
{
    QTreeWidgetItem *row = SelectedRow();
    TPlanItem *task = TaskOf(row);
    if (!task)
        return;
    const TPlanItem edited = TaskFromControls();
    // An unchanged task is neither saved nor redrawn.
    if (edited.SameAs(*task))
        return;
    // Assign changes the task in place, so the row's stored address still points to it.
    task->Assign(edited);
    list_.Save();
    ShowRow(row);
}

void TfrmTask::DeleteRow(QTreeWidgetItem *row)
{
    // The task is looked up through the row before the row is deleted.
    list_.Remove(TaskOf(row));
    delete row;
}

void TfrmTask::btnDeleteClick()
{
    const QList<QTreeWidgetItem *> selected = lvPlan->selectedItems();
    bool deleted = false;
    if (selected.size() == 1) {
        QTreeWidgetItem *row = selected.first();
        // A running task is not deleted, and nothing is saved.
        if (TaskOf(row)->Running)
            return;
        const int at = lvPlan->indexOfTopLevelItem(row);
        DeleteRow(row);
        deleted = true;
        const int count = lvPlan->topLevelItemCount();
        if (count > 0) {
            // The row now at the same position, or the last row if the deleted one was last,
            // becomes current and selected, so pressing Delete again moves down the list. For
            // example, deleting row 3 of 3 selects the new last row at position 2.
            QTreeWidgetItem *next = lvPlan->topLevelItem(std::min(at, count - 1));
            lvPlan->setCurrentItem(next);
            next->setSelected(true);
        }
    } else {
        // From the last row to the first, so positions stay valid.
        for (int i = lvPlan->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *row = lvPlan->topLevelItem(i);
            // Running tasks among the selection are kept.
            if (row->isSelected() && !TaskOf(row)->Running) {
                DeleteRow(row);
                deleted = true;
            }
        }
    }
    // The list is saved only if at least one row was removed.
    if (deleted)
        list_.Save();
}

bool TfrmTask::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvPlan && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        btnDeleteClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTask::btnSelectClick()
{
    // Without a filler, the menu opens with whatever entries it already has.
    if (FillStationMenu)
        FillStationMenu(pmMenu);
    pmMenu->popup(QCursor::pos());
}

void TfrmTask::StationChosen(const QString &caption, int id)
{
    edtName->setText(caption);
    edtID->setText(QString::number(id));
}
