#pragma once
// Setting the computer's clock from a time server.

#include <QDialog>

#include <string>

#include "core/CommonU.h"
#include "platform/SntpClient.h"

class QComboBox;
class QPushButton;

// The time client with the one step the window takes: given the server time
// read before (0 when none came), set the clock from the server.
class TMySNTP : public TSntpClient {
public:
    using TSntpClient::TSntpClient;
    bool SyncNow(TDateTime serverTime, std::string &error) const;
};

class TfrmAdjustTime : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdjustTime(QWidget *parent = nullptr);

    // "Adjust Time": asks the chosen server, sets the clock and says what was
    // done; the window closes once the clock is set.
    void Adjust();
    // The servers' port: 123 unless a test serves time elsewhere.
    void SetPort(int port) { port_ = port; }

    QComboBox *ServerCmb = nullptr;
    QPushButton *btnAdjust = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int port_ = 123;
};
