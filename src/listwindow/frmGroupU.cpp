/*
 * A small non-modal dialog that asks for a group name and passes it to the tree commands. Open
 * sets Mode and, optionally, the starting text, then brings the dialog forward. OkClick adds or
 * renames according to Mode and closes the dialog.
 */
#include "listwindow/frmGroupU.h"

#include "appearance/LanguageU.h"
#include "stations/TreeCommands.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmGroup::TfrmGroup(TTreeCommands &commands, QWidget *parent) : QDialog(parent), commands_(commands)
{
    setObjectName("frmGroup");
    setWindowTitle("Group Editor");
    setModal(false);
    auto *lblInput = new QLabel("Imput Group Name:", this);
    lblInput->setObjectName("lblInput");
    edtInput = new QLineEdit(this);
    edtInput->setObjectName("edtInput");
    lblInput->setBuddy(edtInput);
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true); // Enter in the input acts as OK
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, &TfrmGroup::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblInput, 0, 0);
    grid->addWidget(edtInput, 1, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0);
    setMinimumWidth(300);
    AddTranslatedWindow(this);
}

void TfrmGroup::Open(const std::string &mode, const std::string *caption)
{
    Mode = mode;
    // With no caption the previous text stays in the input; the selectAll below makes typing
    // replace it.
    if (caption)
        edtInput->setText(QString::fromStdString(*caption));
    show();
    raise();
    activateWindow();
    edtInput->selectAll();
}

void TfrmGroup::OkClick()
{
    const QString name = edtInput->text();
    // A blank or whitespace-only name does nothing, although the dialog still closes. A name that
    // is not blank is passed on untrimmed.
    if (!name.trimmed().isEmpty()) {
        // Any Mode other than "M" adds a group.
        if (Mode == "M")
            commands_.RenameGroup(name.toStdString());
        else
            commands_.AddGroup(name.toStdString());
    }
    close();
}

void TfrmGroup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edtInput->setFocus();
}
