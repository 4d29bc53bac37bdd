#pragma once
// Set Channel: puts stations on the numbered channels 1 to 90 of the main
// window, kept in section [Channel] of the user's settings file as
// number=ID-name, with "LastNum" the list index of the number set last.

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmSetChannel : public QDialog {
    Q_OBJECT
public:
    // `channelsChanged` runs after every change, so the main window's
    // channel buttons follow.
    TfrmSetChannel(std::function<void()> channelsChanged, QWidget *parent);

    // Shows the dialog with the new name preset ("ID-caption" of a station).
    void Open(const std::string &newName);
    // The chosen number's stored value into OldEdit.
    void ShowStored();
    // Stores the new name under the chosen number, then moves to the next
    // number (90 goes back to 1). Nothing without a chosen number.
    void SetClick();

    QComboBox *NumCmb = nullptr;
    QLineEdit *NewEdit = nullptr;
    QLineEdit *OldEdit = nullptr;
    QPushButton *btnSet = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> channelsChanged_;
};
