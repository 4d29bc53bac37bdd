/*
 * Builds the non-modal find dialog and passes every search to a TFindTarget. The dialog keeps no
 * search state of its own: FindNow reads the text, direction, case flag and mode from its controls
 * at the moment of the call and hands them to the target's Find. Showing the dialog puts the caret
 * in the input with the old text selected. Hiding it by any means, Cancel included, asks the
 * target to forget its found marks.
 */
#include "listwindow/frmFindU.h"

#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "appearance/LanguageU.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Returns the two buttons through the reference parameters so the caller can keep them and choose
// the default, since none is checked here. Both buttons have the same parent box, so Qt makes them
// exclusive within it.
QGroupBox *RadioGroup(QWidget *parent, const char *name, const char *caption, const char *first, const char *second,
                      QRadioButton *&firstButton, QRadioButton *&secondButton)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    auto *layout = new QVBoxLayout(group);
    firstButton = new QRadioButton(first, group);
    secondButton = new QRadioButton(second, group);
    layout->addWidget(firstButton);
    layout->addWidget(secondButton);
    return group;
}

} // namespace

TfrmFind::TfrmFind(TFindTarget &target, QWidget *parent) : QDialog(parent), target_(target)
{
    setObjectName("frmFind");
    setWindowTitle("Find");
    setModal(false);

    auto *lblInput = new QLabel("Fi&nd what:", this);
    lblInput->setObjectName("lblInput");
    edtInput = new QLineEdit(this);
    edtInput->setObjectName("edtInput");
    lblInput->setBuddy(edtInput);
    chkMatchCase = new QCheckBox("Match &Case", this);
    chkMatchCase->setObjectName("chkMatchCase");
    // Only up_ and exact_ are kept as members: Direction and Exact read them, and the other button
    // of each pair simply means the opposite. down and vague are needed here only to set the
    // defaults.
    QRadioButton *down = nullptr, *vague = nullptr;
    QGroupBox *rgTurn = RadioGroup(this, "rgTurn", "Direction", "&Up", "&Down", up_, down);
    QGroupBox *rgMode = RadioGroup(this, "rgMode", "Mode", "&Vague", "&Exact", vague, exact_);
    // The dialog opens searching downward with vague matching until the user changes it.
    down->setChecked(true);
    vague->setChecked(true);
    auto *btnFind = new QPushButton("&Find", this);
    btnFind->setObjectName("btnFind");
    btnFind->setDefault(true); // Enter in the input finds
    auto *btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnFind, &QPushButton::clicked, this, &TfrmFind::FindNow);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);

    // Row 0 holds the label and the input over two columns, row 1 the case box, row 2 the two
    // groups, and row 3 the buttons pushed to the right.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblInput, 0, 0);
    grid->addWidget(edtInput, 0, 1, 1, 2);
    grid->addWidget(chkMatchCase, 1, 0, 1, 3);
    grid->addWidget(rgTurn, 2, 0, 1, 2);
    grid->addWidget(rgMode, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    AddTranslatedWindow(this);
}

std::string TfrmFind::Text() const { return edtInput->text().toStdString(); }
// Down is the answer whenever the up button is not checked.
TFindDirection TfrmFind::Direction() const { return up_->isChecked() ? fdUp : fdDown; }
bool TfrmFind::MatchCase() const { return chkMatchCase->isChecked(); }
bool TfrmFind::Exact() const { return exact_->isChecked(); }
void TfrmFind::SetText(const std::string &text) { edtInput->setText(QString::fromStdString(text)); }

void TfrmFind::Open()
{
    show();
    raise();
    activateWindow();
}

bool TfrmFind::FindNow()
{
    // Activation is read before the search because the target may select the match in another
    // window. FindNow also runs from Find Next in the list window, and then the dialog must not
    // take activation back.
    const bool typingHere = isActiveWindow();
    const std::string text = Text();
    const bool found = target_.Find(text, Direction(), MatchCase(), Exact());
    // The message is followed by the searched text in quotes, for example a miss on jazz ends with
    // "jazz".
    if (!found)
        ShowInfo(Msg(57) + " \"" + text + "\"", this);
    // Selecting the match behind must not take the keys from the dialog.
    if (typingHere)
        activateWindow();
    return found;
}

void TfrmFind::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing puts the caret in the input with its previous text selected, so typing replaces
    // it.
    edtInput->setFocus();
    edtInput->selectAll();
}

void TfrmFind::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // The marks are cleared on every hide, whether the user pressed Cancel or the window closed
    // some other way.
    target_.ClearFindMarks();
}
