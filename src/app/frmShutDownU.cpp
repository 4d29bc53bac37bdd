/*
 * Shows a modal, always-on-top countdown with OK and Cancel. Each time the dialog is shown, it
 * resets to CountdownSeconds and starts a one-second timer. Each tick lowers the count, and when
 * it reaches 0 the dialog accepts itself as confirmed. OK also confirms and accepts, while Cancel
 * rejects and leaves Confirmed() false, so Confirmed() tells which way the dialog ended.
 */
#include "app/frmShutDownU.h"

#include "appearance/LanguageU.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *Hint(const char *name, const char *text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TfrmShutDown::TfrmShutDown(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmShutDown");
    setWindowTitle("Auto shut down");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);

    lblCountdown = new QLabel(this);
    lblCountdown->setObjectName("lblCountdown");
    QFont bold = lblCountdown->font();
    bold.setBold(true);
    // Doubles the default point size so the countdown number stands out from the hint lines.
    bold.setPointSize(bold.pointSize() * 2);
    lblCountdown->setFont(bold);
    lblCountdown->setStyleSheet("color: blue");
    lblCountdown->setAlignment(Qt::AlignCenter);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    btnOk->setObjectName("btnOk");
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, [this] {
        confirmed_ = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    tmrShutdown = new QTimer(this);
    tmrShutdown->setObjectName("tmrShutdown");
    // One timeout is one second of the countdown, so the shown number matches the seconds left.
    tmrShutdown->setInterval(1000);
    connect(tmrShutdown, &QTimer::timeout, this, &TfrmShutDown::tmrShutdownTimer);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Hint("lblHint1", "Countdowning for closing the computer now,", this));
    layout->addWidget(Hint("lblHint2", "if you want to quit, please quickly press the \"Cancel\"", this));
    layout->addWidget(Hint("lblHint3", "button to stop the Auto Close Program.", this));
    layout->addWidget(lblCountdown);
    layout->addWidget(buttons);
    AddTranslatedWindow(this);
}

void TfrmShutDown::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Resetting here rather than in the constructor means a dialog shown again starts over at 30
    // seconds, with no confirmation left over from before.
    confirmed_ = false;
    secondsLeft_ = CountdownSeconds;
    lblCountdown->setText(QString::number(secondsLeft_));
    btnCancel->setFocus(); // a key pressed in passing must not switch the computer off
    tmrShutdown->start();
}

void TfrmShutDown::tmrShutdownTimer()
{
    --secondsLeft_;
    lblCountdown->setText(QString::number(secondsLeft_));
    // Starting at 30, the thirtieth tick brings the count to 0 and ends the dialog. The timer is
    // stopped first so that no later tick takes the count below zero.
    if (secondsLeft_ < 1) {
        tmrShutdown->stop();
        confirmed_ = true;
        accept();
    }
}
