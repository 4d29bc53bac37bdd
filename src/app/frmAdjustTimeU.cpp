/*
 * Lets the user pick or type a time server and sets the computer's clock from it. Adjust queries
 * the server through TMySNTP and turns the answer's time point into a QDateTime via milliseconds
 * since the epoch. Only a valid answer goes on to SyncNow. On success the local and server times
 * are shown and the window closes; on failure the reason is logged and shown.
 */
#include "app/frmAdjustTimeU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/LogU.h"
#include "core/MessageTable.h"
#include "platform/WaitCursor.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Public servers: three names, two addresses for a machine without a name
// service.
const char *const kServers[] = {"pool.ntp.org", "time.cloudflare.com", "ntp.ubuntu.com", "162.159.200.1",
                                "129.6.15.28", ""};

std::string ShownDateTime(const QDateTime &when)
{
    return QLocale::system().toString(when, QLocale::ShortFormat).toStdString();
}

} // namespace

bool TMySNTP::SyncNow(TDateTime serverTime, std::string &error) const
{
    // A server time of 0 counts as no answer. The error names the host, so the message says which
    // server stayed silent.
    if (serverTime == 0) {
        error = Host() + ": no answer";
        return false;
    }
    return SyncTime(error);
}

TfrmAdjustTime::TfrmAdjustTime(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmAdjustTime");
    setWindowTitle("Adjust Time");
    auto *lblSelect = new QLabel("Select Daytime Server", this);
    lblSelect->setObjectName("lblSelect");
    ServerCmb = new QComboBox(this);
    ServerCmb->setObjectName("ServerCmb");
    ServerCmb->setEditable(true);
    // A typed server is used as typed but never added to the list.
    ServerCmb->setInsertPolicy(QComboBox::NoInsert);
    for (const char *server : kServers)
        ServerCmb->addItem(server);
    lblSelect->setBuddy(ServerCmb);
    btnAdjust = new QPushButton("Adjust Time", this);
    btnAdjust->setObjectName("btnAdjust");
    btnAdjust->setDefault(true);
    connect(btnAdjust, &QPushButton::clicked, this, &TfrmAdjustTime::Adjust);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSelect);
    auto *row = new QHBoxLayout;
    row->addWidget(ServerCmb, 1);
    row->addWidget(btnAdjust);
    layout->addLayout(row);
    ServerCmb->setCurrentIndex(0);
    AddTranslatedWindow(this);
}

void TfrmAdjustTime::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts again from the first server, whatever was typed before.
    ServerCmb->setCurrentIndex(0);
}

void TfrmAdjustTime::Adjust()
{
    // The button stays disabled from the query until the clock is set or the attempt has failed.
    TWaitCursor cursor;
    btnAdjust->setEnabled(false);
    const TMySNTP sntp(ServerCmb->currentText().trimmed().toStdString(), port_);
    const TSntpAnswer answer = sntp.Query();
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime server = answer.Valid
        ? QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             answer.ServerTime.time_since_epoch()).count())
        : QDateTime();
    std::string error = answer.Error;
    // When the answer is invalid, SyncNow is skipped and error keeps the query's own reason.
    const bool set = answer.Valid && sntp.SyncNow(DateTimeFromQt(server), error);
    btnAdjust->setEnabled(true);
    if (set) {
        ShowInfo(Msg(95) + " " + ShownDateTime(local) + "\n" + Msg(96) + " " + ShownDateTime(server) + "\n\n" +
                     Msg(97),
                 this);
        close();
        return;
    }
    // Every failure is said, with its reason: a window that does nothing
    // leaves the user guessing.
    WriteLog("TfrmAdjustTime: " + error, true);
    ShowInfo(Msg(98) + "\n" + error, this);
}
