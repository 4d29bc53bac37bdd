#pragma once
// The timed shut-down's last chance: a window on top of the others counting
// 30 seconds down, then the computer is switched off unless the user
// cancelled.

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class TfrmShutDown : public QDialog {
    Q_OBJECT
public:
    static constexpr int CountdownSeconds = 30;

    explicit TfrmShutDown(QWidget *parent = nullptr);

    // Switching off was chosen: by OK, or by the countdown running out.
    bool Confirmed() const { return confirmed_; }
    int SecondsLeft() const { return secondsLeft_; }
    // One second of the countdown; at 0 the computer is to be switched off.
    void tmrShutdownTimer();

    QLabel *lblCountdown = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *tmrShutdown = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int secondsLeft_ = CountdownSeconds;
    bool confirmed_ = false;
};
