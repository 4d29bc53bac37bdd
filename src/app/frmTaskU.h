#pragma once
// The task window: lists the play and record tasks and lets the user append,
// modify and delete them; every change is written to "plan.dat" at once. It
// shows the list as loaded when the window was made plus its own changes.

#include <QDialog>

#include <functional>

#include "schedule/PlanListU.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTreeWidgetItem;
class TListViewEx;

class TfrmTask : public QDialog {
    Q_OBJECT
public:
    TfrmTask(TPlanList &list, QWidget *parent = nullptr);

    // Fills the station menu with the station tree, entries whose data() is
    // a station ID; set by the owner.
    std::function<void(QMenu *)> FillStationMenu;

    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    // Opens the station menu at the mouse position.
    void btnSelectClick();
    // A station entry of the menu was chosen: its caption and ID.
    void StationChosen(const QString &caption, int id);

    // The task shown by a row of the list.
    TPlanItem *TaskOf(const QTreeWidgetItem *row) const;
    // The task the controls describe.
    TPlanItem TaskFromControls() const;

    QComboBox *cbbAction = nullptr, *cbbFrequency = nullptr, *cbbStartWeek = nullptr, *cbbEndWeek = nullptr;
    QLineEdit *edtName = nullptr, *edtID = nullptr;
    QPushButton *btnSelect = nullptr, *btnAppend = nullptr, *btnModify = nullptr, *btnDelete = nullptr;
    QSpinBox *seVolume = nullptr;
    QDateEdit *dtpStartDate = nullptr, *dtpEndDate = nullptr;
    QTimeEdit *dtpStartTime = nullptr, *dtpEndTime = nullptr;
    TListViewEx *lvPlan = nullptr;
    QMenu *pmMenu = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    QPushButton *Button(const char *name, const char *text, void (TfrmTask::*handler)());
    void CreateList();
    void PlaceControls();
    void SetDefaults();
    void FillRows();
    void CopyWeekdays();
    QTreeWidgetItem *AddRow(TPlanItem &task);
    void ShowRow(QTreeWidgetItem *row) const;
    QString TimeText(TDateTime value, int frequency) const;
    // Enables and shows the date, time and weekday controls for a frequency.
    void ApplyFrequency(int frequency);
    void ShowTask(const TPlanItem &task);
    QTreeWidgetItem *SelectedRow() const;
    void DeleteRow(QTreeWidgetItem *row);

    TPlanList &list_;
};
