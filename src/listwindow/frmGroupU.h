#pragma once
// The group editor of the station list window: a name for a new group, or
// the new name of the selected group.

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class TTreeCommands;

class TfrmGroup : public QDialog {
    Q_OBJECT
public:
    TfrmGroup(TTreeCommands &commands, QWidget *parent);

    // "A" adds a group by the selected node; "M" renames the selected group.
    std::string Mode = "A";

    // Shows the dialog in front. Adding keeps the previous text, all
    // selected; modifying starts from the selected node's caption.
    void Open(const std::string &mode, const std::string *caption = nullptr);
    // OK: a name that is not blank adds or renames; the dialog closes.
    void OkClick();

    QLineEdit *edtInput = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TTreeCommands &commands_;
};
