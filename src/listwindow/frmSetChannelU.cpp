/*
 * Stores a typed station name on one of 90 numbered channels in the [Channel] section of the
 * user's settings file, and reports each change through the callback given at construction. The
 * combo box lists the numbers 1 to 90. Its index is what LastNum records, while its text is the
 * key of the entry. showEvent reads LastNum to preselect the following number, ShowStored mirrors
 * the selected number's stored value into the read-only OldEdit, and SetClick writes, notifies and
 * steps on, so consecutive stations fill consecutive channels.
 */
#include "listwindow/frmSetChannelU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The combo box holds one entry per channel, and index i shows the text i+1, so the index and the
// key differ by one.
constexpr int ChannelNumbers = 90;
const char *const Section = "Channel";

} // namespace

TfrmSetChannel::TfrmSetChannel(std::function<void()> channelsChanged, QWidget *parent)
    : QDialog(parent), channelsChanged_(std::move(channelsChanged))
{
    setObjectName("frmSetChannel");
    setWindowTitle("Set Channel");
    setModal(false);
    auto *lblChannel = new QLabel("Channel:", this);
    lblChannel->setObjectName("lblChannel");
    NumCmb = new QComboBox(this);
    NumCmb->setObjectName("NumCmb");
    for (int n = 1; n <= ChannelNumbers; ++n)
        NumCmb->addItem(QString::number(n));
    auto *lblNewName = new QLabel("New Radio Name:", this);
    lblNewName->setObjectName("lblNewName");
    NewEdit = new QLineEdit(this);
    NewEdit->setObjectName("NewEdit");
    auto *lblOldName = new QLabel("Old Radio Name:", this);
    lblOldName->setObjectName("lblOldName");
    OldEdit = new QLineEdit(this);
    OldEdit->setObjectName("OldEdit");
    OldEdit->setReadOnly(true);
    btnSet = new QPushButton("Set", this);
    btnSet->setObjectName("btnSet");
    // Neither button is an auto default, so Enter in a field never becomes a click; the event
    // filter moves the focus instead.
    btnSet->setAutoDefault(false);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    btnClose->setAutoDefault(false);
    lblChannel->setBuddy(NumCmb);
    lblNewName->setBuddy(NewEdit);
    lblOldName->setBuddy(OldEdit);
    // activated fires only on a choice by the user and not on setCurrentIndex, so the code that
    // sets the index calls ShowStored itself.
    connect(NumCmb, &QComboBox::activated, this, [this] { ShowStored(); });
    connect(btnSet, &QPushButton::clicked, this, &TfrmSetChannel::SetClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // Enter in a field goes on to the next control instead of closing.
    for (QWidget *field : {static_cast<QWidget *>(NumCmb), static_cast<QWidget *>(NewEdit),
                           static_cast<QWidget *>(OldEdit)})
        field->installEventFilter(this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblChannel, 0, 0);
    grid->addWidget(NumCmb, 0, 1);
    grid->addWidget(lblNewName, 1, 0);
    grid->addWidget(NewEdit, 1, 1);
    grid->addWidget(lblOldName, 2, 0);
    grid->addWidget(OldEdit, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSet);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setMinimumWidth(360);
    AddTranslatedWindow(this);
}

void TfrmSetChannel::Open(const std::string &newName)
{
    NewEdit->setText(QString::fromStdString(newName));
    show();
    raise();
    activateWindow();
}

void TfrmSetChannel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A missing LastNum reads as -1, so the first show selects index 0, which is channel 1.
    const int last = IniFile(UserIniFileName()).ReadInteger(Section, "LastNum", -1);
    // The number after the last one set; none after the last number.
    const int next = last + 1;
    // Example: LastNum 89 (channel 90) gives next 90, which is out of range, so nothing is
    // selected and Set does nothing until the user picks a number.
    NumCmb->setCurrentIndex(next >= 0 && next < NumCmb->count() ? next : -1);
    ShowStored();
}

void TfrmSetChannel::ShowStored()
{
    const int index = NumCmb->currentIndex();
    // With no selection OldEdit is cleared instead of read. The key is the shown number, for
    // example "7" for index 6.
    const std::string value =
        index < 0 ? std::string() : IniFile(UserIniFileName()).ReadString(Section, NumCmb->currentText().toStdString(), "");
    OldEdit->setText(QString::fromStdString(value));
}

void TfrmSetChannel::SetClick()
{
    const int index = NumCmb->currentIndex();
    if (index < 0)
        return;
    IniFile user(UserIniFileName());
    // The name is trimmed before it is stored. Because of the && short circuit, LastNum is written
    // only when the name write succeeded.
    const bool written = user.WriteString(Section, NumCmb->currentText().toStdString(),
                                          NewEdit->text().trimmed().toStdString()) &&
                         user.WriteInteger(Section, "LastNum", index);
    // A failed write is reported, but the callback still runs and the selection still moves on.
    if (!written)
        ShowInfo("Cannot write " + user.FileName(), this);
    if (channelsChanged_)
        channelsChanged_();
    // Example: index 89 wraps to (89+1)%90 = 0, which is channel 1; ShowStored then shows what
    // that number already holds.
    NumCmb->setCurrentIndex((index + 1) % NumCmb->count());
    ShowStored();
}

bool TfrmSetChannel::eventFilter(QObject *watched, QEvent *event)
{
    // Installed only on the three fields. There, Return or Enter is consumed after moving the
    // focus, so it never reaches the dialog; other keys and events pass on to QDialog.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
