#pragma once
// The options dialog: behaviour at start and close, the tray icon, hints and
// sounds, the timed actions, reconnection, buffering and proxy, and the 22
// global hotkeys. It edits copies in its controls and hands them to the main
// window on Apply or OK; every showing reloads them from the running settings.

#include <QDialog>
#include <QLineEdit>

#include "app/UserSettings.h"
#include "playback/ProxyU.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class QWidget;
class TfrmMain;

// The hotkey box: a pressed combination shows as its text, typed characters
// never do.
class THotkeyEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
Q_SIGNALS:
    void SetRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(TfrmMain &main);

    void SelectPage(int index);
    // Apply: what the controls hold goes into effect.
    void btnApplyClick();
    void btnOKClick();

    // The hotkey texts of the list, row by row.
    std::string HotkeyRowText(int row) const;

    // Named as the dialog's controls, for the language files and tests.
    QTabWidget *pgcOptions;
    QWidget *tsGeneral, *tsTasks, *tsPlayer, *tsProxy_RP, *tsProxy_WMP, *tsHotkeys;
    QCheckBox *chkTrayClickTree, *chkShowHint, *chkShowVideoForm, *chkEnableSound, *chkAutoRun, *chkAutoPlay,
        *chkAutoHide, *chkAutoUpdate, *chkEnabledAnimate, *chkTrayIconVisible;
    QLabel *lblClose;
    QRadioButton *rbMinimize, *rbExit;
    QCheckBox *chkTimingShutDown, *chkTalkClock, *chkMuteTalkClock, *chkTimingPlay, *chkTimingRecord;
    QLabel *lblShutDown, *lblTalkClock1, *lblTalkClock2, *lblAnd;
    QTimeEdit *dtpShutDown, *dtpTimingPlay, *dtpTimingRecordStart, *dtpTimingRecordEnd;
    QComboBox *cbbTalkClock;
    QCheckBox *chkReconnect, *chkBuffer, *chkProxy;
    QSpinBox *seRetryNum, *seRetrydelay, *seBuffer;
    QLabel *lblRetryDelay, *lblBuffer, *lblAddress, *lblPort;
    QLineEdit *edtHost, *edtPort;
    QPushButton *btnMore;
    // The Real proxy page.
    QLineEdit *edtRPHTTPHost, *edtRPHTTPPort, *edtRPPNAHost, *edtRPPNAPort, *edtRPRTSPHost, *edtRPRTSPPort;
    QCheckBox *chkRPHTTPSupport, *chkRPPNASupport, *chkRPRTSPSupport, *chkRPHTTPAutoConfig, *chkRPUseSystem,
        *chkRPRTSPPNMAutoConfig;
    // The Windows Media proxy page: one protocol at a time.
    QComboBox *cbbWMPProtocol;
    QRadioButton *rbWMPStyle[4];
    QLineEdit *edtWMPName, *edtWMPPort;
    QTreeWidget *lvHotkeys;
    QLabel *lblHotkey, *lblHotkeysState;
    THotkeyEdit *edtHotkey;
    QPushButton *btnHotkey;
    QCheckBox *chkEnabledHotkeys;
    QPushButton *btnOK, *btnCancel, *btnApply;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *MakeGeneral();
    QWidget *MakeTasks();
    QWidget *MakePlayer();
    QWidget *MakeRealProxy();
    QWidget *MakeWmpProxy();
    QWidget *MakeHotkeys();
    void FormShow();
    void Changed();
    void UpdateEnabled();
    void btnMoreClick();
    void ShowDetailedPages(bool on);
    void ShowWmpProtocol(int index);
    void KeepWmpProtocol();
    void btnHotkeyClick();
    // Below the hotkey list: no X11, refused combinations, clashes.
    void ShowHotkeysState();
    void ApplyProxyAndBuffer(std::string &said);

    TfrmMain &main_;
    bool loading_ = false;
    bool detailed_ = false;
    TWmpProxySettings wmp_;
    int wmpShown_ = 0;
};
