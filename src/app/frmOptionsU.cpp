/*
 * Runs the options dialog: six tabbed pages of controls, two of them (the detailed proxy pages of
 * the two players) hidden until More shows them. Each show that the program asks for loads the
 * controls through FormShow from the main window's settings and from the players' preference
 * files. While loading_ is set, changes do not enable Apply. Apply writes the proxy and buffer
 * settings to the player files, builds a copy of the main window's settings from the controls and
 * hands it to TfrmMain::ApplyOptions, then shows every message collected on the way at once. The
 * Windows Media proxy is kept per protocol in wmp_, and wmpShown_ names the protocol on screen.
 */
#include "app/frmOptionsU.h"

#include "app/frmMainU.h"
#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/CommonU.h"
#include "core/Funs.h"
#include "core/GlobalUnit.h"
#include "core/LogU.h"
#include "core/MessageTable.h"
#include "platform/AutoStart.h"
#include "platform/VirtualKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These are tab indexes, matching the order of addTab in the constructor: 0 General, 1 Tasks, 2
// Player, 3 and 4 the two proxy pages, 5 Hotkeys. The protocol names are in the order of the p[]
// arrays below: HTTP, MMS, RTSP.
constexpr int PageProxyRP = 3, PageProxyWMP = 4;
const char *const WmpProtocolNames[] = {"HTTP", "MMS", "RTSP"};

std::string AppTitle() { return QApplication::applicationDisplayName().toStdString(); }

// Returning the widget lets a control be made, named and stored in one expression.
template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(name);
    return widget;
}

QTime TimeOf(double dateTime)
{
    // A date-time counts days with the time of day as the fraction. The fraction becomes whole
    // seconds, and % 86400 wraps a value that rounds up to a full day back to 0:00:00. For
    // example, 1.75 gives 0.75, 64800 seconds, 18:00:00.
    double day = dateTime - std::floor(dateTime);
    const int seconds = static_cast<int>(std::lround(day * 86400)) % 86400;
    return QTime(0, 0).addSecs(seconds);
}

// Cut to its time of day in whole seconds.
double DateTimeOf(const QTime &time) { return time.msecsSinceStartOfDay() / 1000 / 86400.0; }

QHBoxLayout *Row(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4); // each control starts 4 pixels right of the one before
    for (QWidget *w : widgets)
        row->addWidget(w);
    // The trailing stretch keeps the row's controls packed at the left.
    row->addStretch();
    return row;
}

// Gray when it cannot be edited, as a disabled box of the system looks.
void EnableBox(QLineEdit *box, bool on)
{
    box->setEnabled(on);
    box->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
}

} // namespace

// ---- The hotkey box ---------------------------------------------------------

void THotkeyEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Backspace empties the box, so an action can be left without a hotkey.
    if (key == Qt::Key_Backspace) {
        clear();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter sets the combination on the selected row, as the Set button does.
        Q_EMIT SetRequested();
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Tab and Backtab take their normal path so the focus can leave the box.
        QLineEdit::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    std::string text;
    if (mods & Qt::ControlModifier)
        text += "Ctrl + ";
    if (mods & Qt::AltModifier)
        text += "Alt + ";
    if (mods & Qt::ShiftModifier)
        text += "Shift + ";
    // The keypad flag is passed on, so a keypad key maps to its own virtual key and not to the
    // main keyboard one.
    const int vk = QtKeyToVirtualKey(key, mods & Qt::KeypadModifier);
    const std::string name = KeyToText(vk);
    // A plain key becomes Ctrl + Alt + key, except the function keys.
    if (text.empty() && !name.empty() && !(vk >= 112 && vk <= 123))
        text = "Ctrl + Alt + ";
    setText(QString::fromStdString(text + name));
    // end(false) puts the cursor after the text without selecting it.
    end(false);
}

void THotkeyEdit::keyReleaseEvent(QKeyEvent *event)
{
    // Only modifiers, or a key without a name: nothing to keep.
    if (text().endsWith(' '))
        clear();
    // The release is accepted so it goes no further than the box.
    event->accept();
}

// ---- The dialog -------------------------------------------------------------

TfrmOptions::TfrmOptions(TfrmMain &main) : QDialog(&main), main_(main)
{
    setObjectName("frmOptions");
    setWindowTitle("Options");
    pgcOptions = Named(new QTabWidget(this), "pgcOptions");
    pgcOptions->addTab(tsGeneral = MakeGeneral(), "General");
    pgcOptions->addTab(tsTasks = MakeTasks(), "Tasks");
    pgcOptions->addTab(tsPlayer = MakePlayer(), "Player");
    pgcOptions->addTab(tsProxy_RP = MakeRealProxy(), "Real Proxy");
    pgcOptions->addTab(tsProxy_WMP = MakeWmpProxy(), "Windows Media Proxy");
    pgcOptions->addTab(tsHotkeys = MakeHotkeys(), "Hotkeys");
    // The detailed proxy pages stay hidden until More is pressed; ShowDetailedPages turns them on
    // and off.
    pgcOptions->setTabVisible(PageProxyRP, false);
    pgcOptions->setTabVisible(PageProxyWMP, false);
    // Without scroll buttons the tab bar asks for its full width, so all six tabs show.
    pgcOptions->setUsesScrollButtons(false); // the dialog is as wide as all six tabs

    btnOK = Named(new QPushButton("&OK", this), "btnOK");
    btnCancel = Named(new QPushButton("&Cancel", this), "btnCancel");
    btnApply = Named(new QPushButton("&Apply", this), "btnApply");
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(btnApply, &QPushButton::clicked, this, &TfrmOptions::btnApplyClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnApply);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcOptions);
    layout->addLayout(buttons);

    // One row is added per DefHotkeys entry after MakeHotkeys has made the list. Row i pairs with
    // Hotkeys[i] in FormShow and btnApplyClick.
    for (int i = 0; i < HotkeyCount; ++i)
        lvHotkeys->addTopLevelItem(new QTreeWidgetItem(QStringList{DefHotkeys[i].Caption, QString()}));

    // Every change enables Apply.
    for (QCheckBox *c : findChildren<QCheckBox *>())
        connect(c, &QCheckBox::toggled, this, &TfrmOptions::Changed);
    for (QRadioButton *r : findChildren<QRadioButton *>())
        connect(r, &QRadioButton::toggled, this, &TfrmOptions::Changed);
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (e != edtHotkey)
            connect(e, &QLineEdit::textEdited, this, &TfrmOptions::Changed);
    for (QSpinBox *s : findChildren<QSpinBox *>())
        connect(s, &QSpinBox::valueChanged, this, &TfrmOptions::Changed);
    for (QTimeEdit *t : findChildren<QTimeEdit *>())
        connect(t, &QTimeEdit::timeChanged, this, &TfrmOptions::Changed);
    connect(cbbTalkClock, &QComboBox::currentIndexChanged, this, &TfrmOptions::Changed);

    AddTranslatedWindow(this);
    // The captions of these three boxes carry %s for the program's display name.
    auto title = [this] {
        for (QCheckBox *c : {chkAutoRun, chkAutoPlay, chkAutoHide})
            c->setText(c->text().replace("%s", QString::fromStdString(AppTitle())));
    };
    title();
    // The name is put in again after each language switch, so the new captions get it too.
    OnLanguageSwitched(this, title);
}

QWidget *TfrmOptions::MakeGeneral()
{
    auto *page = Named(new QWidget, "tsGeneral");
    auto *l = new QVBoxLayout(page);
    // Each box goes under the one before on the page, in the order of the calls.
    auto check = [&](QCheckBox *&box, const char *name, const char *caption) {
        box = Named(new QCheckBox(caption, page), name);
        l->addWidget(box);
    };
    check(chkTrayClickTree, "chkTrayClickTree", "Pop-up radio tree on tray icon click");
    check(chkShowHint, "chkShowHint", "Show hint");
    check(chkShowVideoForm, "chkShowVideoForm", "Show video window");
    check(chkEnableSound, "chkEnableSound", "Enable sound");
    check(chkAutoRun, "chkAutoRun", "Automatically run %s when I log onto Windows.");
    check(chkAutoPlay, "chkAutoPlay", "Automatically play when %s starts.");
    check(chkAutoHide, "chkAutoHide", "Hide to tray icon when %s starts.");
    check(chkAutoUpdate, "chkAutoUpdate", "Automatically upgrade");
    check(chkEnabledAnimate, "chkEnabledAnimate", "Enable cycle icons.");
    check(chkTrayIconVisible, "chkTrayIconVisible", "Show tray icon");
    lblClose = Named(new QLabel("When you close main pannel:", page), "lblClose");
    // Both radio buttons have the page as parent, so Qt makes them exclusive of each other.
    rbMinimize = Named(new QRadioButton("Minimize to system tray without exiting", page), "rbMinimize");
    rbExit = Named(new QRadioButton("Exit program", page), "rbExit");
    l->addWidget(lblClose);
    l->addWidget(rbMinimize);
    l->addWidget(rbExit);
    l->addStretch();
    return page;
}

QWidget *TfrmOptions::MakeTasks()
{
    auto *page = Named(new QWidget, "tsTasks");
    auto *l = new QVBoxLayout(page);
    auto time = [page](const char *name) {
        auto *t = Named(new QTimeEdit(page), name);
        t->setDisplayFormat("H:mm:ss");
        return t;
    };
    chkTimingShutDown = Named(new QCheckBox(page), "chkTimingShutDown");
    lblShutDown = Named(new QLabel("Automatically shut down computer at:", page), "lblShutDown");
    dtpShutDown = time("dtpShutDown");
    l->addLayout(Row({chkTimingShutDown, lblShutDown, dtpShutDown}));
    chkTalkClock = Named(new QCheckBox(page), "chkTalkClock");
    lblTalkClock1 = Named(new QLabel("Automatically talking clock at:", page), "lblTalkClock1");
    cbbTalkClock = Named(new QComboBox(page), "cbbTalkClock");
    // FormShow finds the saved interval among these texts. A value not in the list leaves no item
    // selected, and Apply then reads empty text, fails to parse it and stores 60.
    cbbTalkClock->addItems({"60", "30", "15"});
    lblTalkClock2 = Named(new QLabel("minutes.", page), "lblTalkClock2");
    l->addLayout(Row({chkTalkClock, lblTalkClock1, cbbTalkClock, lblTalkClock2}));
    chkMuteTalkClock = Named(new QCheckBox("Player mute when talking clock.", page), "chkMuteTalkClock");
    l->addWidget(chkMuteTalkClock);
    chkTimingPlay = Named(new QCheckBox("Automatically play at:", page), "chkTimingPlay");
    dtpTimingPlay = time("dtpTimingPlay");
    l->addLayout(Row({chkTimingPlay, dtpTimingPlay}));
    chkTimingRecord = Named(new QCheckBox("Automatically record between", page), "chkTimingRecord");
    dtpTimingRecordStart = time("dtpTimingRecordStart");
    lblAnd = Named(new QLabel("and", page), "lblAnd");
    dtpTimingRecordEnd = time("dtpTimingRecordEnd");
    l->addLayout(Row({chkTimingRecord, dtpTimingRecordStart, lblAnd, dtpTimingRecordEnd}));
    l->addStretch();
    // A click on the label is a click on its box.
    for (auto [label, box] : {std::pair{lblShutDown, chkTimingShutDown}, std::pair{lblTalkClock1, chkTalkClock}}) {
        label->installEventFilter(this);
        label->setProperty("toggles", QVariant::fromValue(static_cast<QObject *>(box)));
    }
    // Each timed task's box grays out its time or interval control through UpdateEnabled.
    for (QCheckBox *c : {chkTimingShutDown, chkTalkClock, chkTimingPlay, chkTimingRecord})
        connect(c, &QCheckBox::toggled, this, &TfrmOptions::UpdateEnabled);
    return page;
}

QWidget *TfrmOptions::MakePlayer()
{
    auto *page = Named(new QWidget, "tsPlayer");
    auto *l = new QVBoxLayout(page);
    chkReconnect = Named(new QCheckBox("Number of retries:", page), "chkReconnect");
    seRetryNum = Named(new QSpinBox(page), "seRetryNum");
    // The spin box ranges bound what the settings can get: up to 9999 retries and a delay of at
    // most 3600.
    seRetryNum->setRange(0, 9999);
    lblRetryDelay = Named(new QLabel("Retry delay:", page), "lblRetryDelay");
    seRetrydelay = Named(new QSpinBox(page), "seRetrydelay");
    seRetrydelay->setRange(0, 3600);
    l->addLayout(Row({chkReconnect, seRetryNum, lblRetryDelay, seRetrydelay}));
    chkBuffer = Named(new QCheckBox("Buffer", page), "chkBuffer");
    seBuffer = Named(new QSpinBox(page), "seBuffer");
    seBuffer->setRange(0, 300);
    lblBuffer = Named(new QLabel("seconds of content", page), "lblBuffer");
    l->addLayout(Row({chkBuffer, seBuffer, lblBuffer}));
    chkProxy = Named(new QCheckBox("Proxy:", page), "chkProxy");
    lblAddress = Named(new QLabel("Address", page), "lblAddress");
    edtHost = Named(new QLineEdit(page), "edtHost");
    lblPort = Named(new QLabel("Port", page), "lblPort");
    edtPort = Named(new QLineEdit(page), "edtPort");
    // Five characters hold any port up to 65535.
    edtPort->setMaxLength(5);
    edtPort->setFixedWidth(60);
    btnMore = Named(new QPushButton("&More", page), "btnMore");
    l->addLayout(Row({chkProxy, lblAddress, edtHost, lblPort, edtPort, btnMore}));
    l->addStretch();
    // Buffer grays out its seconds, and Proxy grays out the simple address and port boxes.
    connect(chkBuffer, &QCheckBox::toggled, this, &TfrmOptions::UpdateEnabled);
    connect(chkProxy, &QCheckBox::toggled, this, &TfrmOptions::UpdateEnabled);
    connect(btnMore, &QPushButton::clicked, this, &TfrmOptions::btnMoreClick);
    return page;
}

QWidget *TfrmOptions::MakeRealProxy()
{
    auto *page = Named(new QWidget, "tsProxy_RP");
    // Row 0 holds the column headings, rows 1 to 3 one protocol each, and rows 4 to 6 the boxes
    // that span all three columns. Row 7 stretches to keep them at the top.
    auto *g = new QGridLayout(page);
    auto row = [&](int r, const char *protocol, QLineEdit *&host, QLineEdit *&port, QCheckBox *&on,
                   const char *hostName, const char *portName, const char *onName) {
        on = Named(new QCheckBox(protocol, page), onName);
        host = Named(new QLineEdit(page), hostName);
        port = Named(new QLineEdit(page), portName);
        port->setMaxLength(5);
        port->setFixedWidth(60);
        g->addWidget(on, r, 0);
        g->addWidget(host, r, 1);
        g->addWidget(port, r, 2);
    };
    g->addWidget(Named(new QLabel("Address", page), "lblRPAddress"), 0, 1);
    g->addWidget(Named(new QLabel("Port", page), "lblRPPort"), 0, 2);
    row(1, "HTTP", edtRPHTTPHost, edtRPHTTPPort, chkRPHTTPSupport, "edtRPHTTPHost", "edtRPHTTPPort", "chkRPHTTPSupport");
    row(2, "PNA", edtRPPNAHost, edtRPPNAPort, chkRPPNASupport, "edtRPPNAHost", "edtRPPNAPort", "chkRPPNASupport");
    row(3, "RTSP", edtRPRTSPHost, edtRPRTSPPort, chkRPRTSPSupport, "edtRPRTSPHost", "edtRPRTSPPort", "chkRPRTSPSupport");
    chkRPHTTPAutoConfig = Named(new QCheckBox("Detect the HTTP proxy automatically", page), "chkRPHTTPAutoConfig");
    chkRPUseSystem = Named(new QCheckBox("Use the web browser's proxy for HTTP", page), "chkRPUseSystem");
    chkRPRTSPPNMAutoConfig =
        Named(new QCheckBox("Detect the PNA and RTSP proxy automatically", page), "chkRPRTSPPNMAutoConfig");
    g->addWidget(chkRPHTTPAutoConfig, 4, 0, 1, 3);
    g->addWidget(chkRPUseSystem, 5, 0, 1, 3);
    g->addWidget(chkRPRTSPPNMAutoConfig, 6, 0, 1, 3);
    g->setRowStretch(7, 1);
    // The browser-proxy box is connected too, because it grays out the HTTP host and port.
    for (QCheckBox *c : {chkRPHTTPSupport, chkRPPNASupport, chkRPRTSPSupport, chkRPUseSystem})
        connect(c, &QCheckBox::toggled, this, &TfrmOptions::UpdateEnabled);
    return page;
}

QWidget *TfrmOptions::MakeWmpProxy()
{
    auto *page = Named(new QWidget, "tsProxy_WMP");
    auto *l = new QVBoxLayout(page);
    cbbWMPProtocol = Named(new QComboBox(page), "cbbWMPProtocol");
    for (const char *p : WmpProtocolNames)
        cbbWMPProtocol->addItem(p);
    l->addWidget(cbbWMPProtocol);
    const char *styles[] = {"Do not use a proxy server", "Use the web browser's proxy settings",
                            "Use the following proxy server", "Detect the proxy settings automatically"};
    // A button's index is the ProxyStyle value it stands for, which KeepWmpProtocol and
    // ShowWmpProtocol rely on. Only index 2 enables the address and port boxes.
    for (int i = 0; i < 4; ++i) {
        rbWMPStyle[i] = new QRadioButton(styles[i], page);
        rbWMPStyle[i]->setObjectName(QString("rbWMPStyle%1").arg(i));
        l->addWidget(rbWMPStyle[i]);
        connect(rbWMPStyle[i], &QRadioButton::toggled, this, &TfrmOptions::UpdateEnabled);
    }
    edtWMPName = Named(new QLineEdit(page), "edtWMPName");
    edtWMPPort = Named(new QLineEdit(page), "edtWMPPort");
    edtWMPPort->setMaxLength(5);
    edtWMPPort->setFixedWidth(60);
    l->addLayout(Row({Named(new QLabel("Address", page), "lblWMPAddress"), edtWMPName,
                      Named(new QLabel("Port", page), "lblWMPPort"), edtWMPPort}));
    l->addStretch();
    // Changing the protocol keeps the protocol that was shown in wmp_ and loads the newly chosen
    // one into the controls.
    connect(cbbWMPProtocol, &QComboBox::currentIndexChanged, this, &TfrmOptions::ShowWmpProtocol);
    return page;
}

QWidget *TfrmOptions::MakeHotkeys()
{
    auto *page = Named(new QWidget, "tsHotkeys");
    auto *l = new QVBoxLayout(page);
    lvHotkeys = Named(new QTreeWidget(page), "lvHotkeys");
    lvHotkeys->setHeaderLabels({"Action", "Hotkey"});
    lvHotkeys->setRootIsDecorated(false);
    lvHotkeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHotkeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHotkeys->setAllColumnsShowFocus(true);
    // Grid lines; an item style of its own must also say how a selected row looks.
    lvHotkeys->setStyleSheet("QTreeView::item { border-bottom: 1px solid palette(mid); border-right: 1px solid palette(mid); }"
                             "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    lvHotkeys->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    l->addWidget(lvHotkeys);
    lblHotkey = Named(new QLabel("Hotkey:", page), "lblHotkey");
    edtHotkey = Named(new THotkeyEdit(page), "edtHotkey");
    btnHotkey = Named(new QPushButton("Set", page), "btnHotkey");
    auto *row = new QHBoxLayout;
    row->addWidget(lblHotkey);
    row->addWidget(edtHotkey, 1);
    row->addWidget(btnHotkey);
    l->addLayout(row);
    chkEnabledHotkeys = Named(new QCheckBox("Enabled Hotkeys", page), "chkEnabledHotkeys");
    l->addWidget(chkEnabledHotkeys);
    lblHotkeysState = Named(new QLabel(page), "lblHotkeysState");
    lblHotkeysState->setWordWrap(true);
    l->addWidget(lblHotkeysState);

    // Selecting a row puts its combination in the box, ready to be changed and set.
    connect(lvHotkeys, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            edtHotkey->setText(item->text(1));
    });
    // A double-click or Enter on a row moves straight to the box with the cursor at the end.
    auto toBox = [this] {
        edtHotkey->setFocus();
        edtHotkey->end(false);
    };
    connect(lvHotkeys, &QTreeWidget::itemDoubleClicked, this, toBox);
    connect(lvHotkeys, &QTreeWidget::itemActivated, this, toBox); // Enter in the list
    connect(edtHotkey, &THotkeyEdit::SetRequested, this, &TfrmOptions::btnHotkeyClick);
    connect(btnHotkey, &QPushButton::clicked, this, &TfrmOptions::btnHotkeyClick);
    connect(chkEnabledHotkeys, &QCheckBox::toggled, this, &TfrmOptions::UpdateEnabled);
    return page;
}

bool TfrmOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse releases are acted on; other events take the dialog's normal path.
    if (event->type() != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    // A watched object without the "toggles" property gives a null box here.
    auto *box = qobject_cast<QCheckBox *>(watched->property("toggles").value<QObject *>());
    // A disabled box lets the label handle the release as usual.
    if (!box || !box->isEnabled())
        return false;
    // The release is consumed once the box has toggled.
    box->toggle();
    return true;
}

void TfrmOptions::SelectPage(int index)
{
    // An index outside the tabs is ignored.
    if (index >= 0 && index < pgcOptions->count())
        pgcOptions->setCurrentIndex(index);
}

void TfrmOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when the dialog is restored, so
    // edits that are not yet applied survive it. Only a show that the program asks for reloads the
    // controls.
    if (!event->spontaneous())
        FormShow();
}

void TfrmOptions::FormShow()
{
    // loading_ stops Changed from enabling Apply and stops ShowWmpProtocol from keeping the
    // controls into wmp_ while values are put in.
    loading_ = true;
    const TUserSettings &s = main_.Settings();
    // The players' preferences; a file that cannot be read leaves the defaults.
    TRealProxySettings real;
    ReadRealProxy(real);
    ReadWmpProxy(wmp_);
    bool buffered = false;
    int bufferSeconds = 0;
    ReadBufferTime(buffered, bufferSeconds);

    edtRPHTTPHost->setText(QString::fromStdString(real.HTTPProxyHost));
    edtRPHTTPPort->setText(QString::fromStdString(real.HTTPProxyPort));
    edtRPPNAHost->setText(QString::fromStdString(real.PNAProxyHost));
    edtRPPNAPort->setText(QString::fromStdString(real.PNAProxyPort));
    edtRPRTSPHost->setText(QString::fromStdString(real.RTSPProxyHost));
    edtRPRTSPPort->setText(QString::fromStdString(real.RTSPProxyPort));
    chkRPHTTPSupport->setChecked(real.HTTPProxySupport == "1");
    chkRPPNASupport->setChecked(real.PNAProxySupport == "1");
    chkRPRTSPSupport->setChecked(real.RTSPProxySupport == "1");
    chkRPHTTPAutoConfig->setChecked(real.HTTPProxyAutoConfig == "1");
    chkRPUseSystem->setChecked(real.UseSystemProxySettings == "1");
    chkRPRTSPPNMAutoConfig->setChecked(real.RTSPPNMProxyAutoConfig == "1");
    // wmpShown_ is reset before the combo moves to HTTP, so nothing from the last showing is kept.
    // The explicit call covers a combo already at 0, which emits no signal.
    wmpShown_ = 0;
    cbbWMPProtocol->setCurrentIndex(0);
    ShowWmpProtocol(0);

    chkTrayClickTree->setChecked(s.TrayClickTree);
    chkShowHint->setChecked(s.ShowHint);
    chkShowVideoForm->setChecked(s.VideoFormVisible);
    chkEnableSound->setChecked(s.EnableSound);
    // The autorun box is read from the system's start-up entry, not from the settings.
    chkAutoRun->setChecked(AutoStartEnabled(AppTitle()));
    chkAutoPlay->setChecked(s.AutoPlay);
    chkAutoHide->setChecked(s.AutoHide);
    chkAutoUpdate->setChecked(s.AutoUpdate);
    chkEnabledAnimate->setChecked(s.EnabledAnimate);
    chkTrayIconVisible->setChecked(s.TrayIconVisible);
    rbMinimize->setChecked(s.CloseToTray);
    rbExit->setChecked(!s.CloseToTray);

    chkTimingShutDown->setChecked(s.TimingShutDown);
    dtpShutDown->setTime(TimeOf(s.ShutDownTime));
    chkTalkClock->setChecked(s.AutoTalkClock);
    // findText returns -1 for an interval other than 60, 30 or 15, which clears the selection.
    cbbTalkClock->setCurrentIndex(cbbTalkClock->findText(QString::number(s.TalkClockInterval)));
    chkMuteTalkClock->setChecked(s.MuteTalkClock);
    chkTimingPlay->setChecked(s.TimingPlay);
    dtpTimingPlay->setTime(TimeOf(s.TimingPlayTime));
    chkTimingRecord->setChecked(s.TimingRecord);
    dtpTimingRecordStart->setTime(TimeOf(s.TimingRecordStartTime));
    dtpTimingRecordEnd->setTime(TimeOf(s.TimingRecordEndTime));

    chkReconnect->setChecked(s.Reconnect);
    seRetryNum->setValue(s.RetryNum);
    seRetrydelay->setValue(s.RetryDelay);
    chkBuffer->setChecked(buffered);
    seBuffer->setValue(bufferSeconds);

    for (int i = 0; i < HotkeyCount; ++i) {
        lvHotkeys->topLevelItem(i)->setText(1, QString::fromStdString(HotkeyText(s.Hotkeys[i])));
    }
    chkEnabledHotkeys->setChecked(s.EnabledHotkeys);
    ShowHotkeysState();

    // The simple proxy: Real's when it has a fixed or the browser's proxy,
    // else Windows Media's, else none.
    const bool realFixed = real.HTTPProxySupport == "1" || real.PNAProxySupport == "1" || real.RTSPProxySupport == "1";
    const TEffectiveProxy rp = EffectiveRealProxy();
    const TEffectiveProxy wp = EffectiveWmpProxy();
    // Real's proxy wins when any of its protocols has a fixed proxy or it uses the browser's.
    // Otherwise Windows Media's proxy is used if it is on. Otherwise simple stays null and the
    // boxes are emptied.
    const TEffectiveProxy *simple = realFixed || real.UseSystemProxySettings == "1" ? &rp : wp.On ? &wp : nullptr;
    chkProxy->setChecked(simple != nullptr);
    if (simple) {
        // rfind splits at the last colon, so "proxy.local:8080" gives host "proxy.local" and port
        // "8080". Text with no colon becomes the host alone with an empty port.
        const size_t colon = simple->Text.rfind(':');
        edtHost->setText(QString::fromStdString(simple->Text.substr(0, colon)));
        edtPort->setText(colon == std::string::npos ? QString() : QString::fromStdString(simple->Text.substr(colon + 1)));
    } else {
        edtHost->clear();
        edtPort->clear();
    }
    // Enabling follows the boxes just loaded, since their toggled signals may not have fired when
    // a value did not change.
    UpdateEnabled();
    loading_ = false;
    // Apply is disabled last, after everything loaded, so the dialog opens with nothing to apply.
    btnApply->setEnabled(false);
}

void TfrmOptions::ShowHotkeysState()
{
    // The two reports are joined by a newline and trimmed, so an empty one leaves no blank line
    // and both empty give an empty label.
    const std::string state = main_.HotkeysUnavailable() + "\n" + main_.HotkeyReport();
    lblHotkeysState->setText(QString::fromStdString(state).trimmed());
}

void TfrmOptions::Changed()
{
    if (!loading_)
        btnApply->setEnabled(true);
}

void TfrmOptions::UpdateEnabled()
{
    dtpShutDown->setEnabled(chkTimingShutDown->isChecked());
    cbbTalkClock->setEnabled(chkTalkClock->isChecked());
    dtpTimingPlay->setEnabled(chkTimingPlay->isChecked());
    dtpTimingRecordStart->setEnabled(chkTimingRecord->isChecked());
    dtpTimingRecordEnd->setEnabled(chkTimingRecord->isChecked());
    seBuffer->setEnabled(chkBuffer->isChecked());
    // chkProxy is disabled while the detailed pages show, so the simple address and port gray out
    // even when Proxy is checked.
    const bool proxy = chkProxy->isEnabled() && chkProxy->isChecked();
    for (QLabel *label : {lblAddress, lblPort})
        label->setEnabled(proxy);
    EnableBox(edtHost, proxy);
    EnableBox(edtPort, proxy);
    // The HTTP host and port are editable only when HTTP has its own proxy and does not use the
    // browser's.
    EnableBox(edtRPHTTPHost, chkRPHTTPSupport->isChecked() && !chkRPUseSystem->isChecked());
    EnableBox(edtRPHTTPPort, chkRPHTTPSupport->isChecked() && !chkRPUseSystem->isChecked());
    EnableBox(edtRPPNAHost, chkRPPNASupport->isChecked());
    EnableBox(edtRPPNAPort, chkRPPNASupport->isChecked());
    EnableBox(edtRPRTSPHost, chkRPRTSPSupport->isChecked());
    EnableBox(edtRPRTSPPort, chkRPRTSPSupport->isChecked());
    EnableBox(edtWMPName, rbWMPStyle[2]->isChecked());
    EnableBox(edtWMPPort, rbWMPStyle[2]->isChecked());
    const bool hotkeys = chkEnabledHotkeys->isChecked();
    lvHotkeys->setEnabled(hotkeys);
    EnableBox(edtHotkey, hotkeys);
    btnHotkey->setEnabled(hotkeys);
}

void TfrmOptions::btnMoreClick()
{
    ShowDetailedPages(!detailed_);
}

void TfrmOptions::ShowDetailedPages(bool on)
{
    detailed_ = on;
    pgcOptions->setTabVisible(PageProxyRP, on);
    pgcOptions->setTabVisible(PageProxyWMP, on);
    chkProxy->setEnabled(!on);
    // The button's caption comes from the message table, one text for each state of the pages.
    btnMore->setText(QString::fromStdString(Msg(on ? 93 : 94)));
    UpdateEnabled();
}

// The on-screen controls are stored into the shown protocol's entry in wmp_. With no radio
// checked, ProxyStyle keeps its old value.
void TfrmOptions::KeepWmpProtocol()
{
    TWmpProtocolProxy *p[] = {&wmp_.HTTP, &wmp_.MMS, &wmp_.RTSP};
    TWmpProtocolProxy &shown = *p[wmpShown_];
    for (int i = 0; i < 4; ++i)
        if (rbWMPStyle[i]->isChecked())
            shown.ProxyStyle = i;
    shown.ProxyName = edtWMPName->text().trimmed().toStdString();
    int port = 0;
    // A port that does not parse, empty text for example, is stored as 80.
    shown.ProxyPort = ParseInt(edtWMPPort->text().toStdString(), port) ? port : 80;
}

void TfrmOptions::ShowWmpProtocol(int index)
{
    // An index of -1, from a cleared combo, is ignored.
    if (index < 0 || index > 2)
        return;
    // The protocol that was shown is kept first, unless values are being loaded or the same
    // protocol is chosen again.
    if (!loading_ && index != wmpShown_)
        KeepWmpProtocol();
    const bool wasLoading = loading_;
    // loading_ is raised so the setChecked and setText calls below do not enable Apply. The
    // earlier value is restored afterwards, so a call from FormShow stays in loading mode.
    loading_ = true;
    wmpShown_ = index;
    const TWmpProtocolProxy *p[] = {&wmp_.HTTP, &wmp_.MMS, &wmp_.RTSP};
    // A stored style outside 0 to 3 is clamped onto the nearest button.
    rbWMPStyle[std::clamp(p[index]->ProxyStyle, 0, 3)]->setChecked(true);
    edtWMPName->setText(QString::fromStdString(p[index]->ProxyName));
    edtWMPPort->setText(QString::number(p[index]->ProxyPort));
    loading_ = wasLoading;
    UpdateEnabled();
}

void TfrmOptions::btnHotkeyClick()
{
    QTreeWidgetItem *row = lvHotkeys->currentItem();
    // With no row selected the combination is not placed anywhere.
    if (!row)
        return;
    row->setText(1, edtHotkey->text());
    lvHotkeys->setFocus();
    // Apply is enabled here because the hotkey box is not connected to Changed.
    btnApply->setEnabled(true);
}

std::string TfrmOptions::HotkeyRowText(int row) const { return lvHotkeys->topLevelItem(row)->text(1).toStdString(); }

void TfrmOptions::ApplyProxyAndBuffer(std::string &said)
{
    // With the detailed pages shown, every field of both players is written, after the shown
    // Windows Media protocol is kept into wmp_.
    if (detailed_) {
        KeepWmpProtocol();
        TRealProxySettings r;
        r.HTTPProxyHost = edtRPHTTPHost->text().trimmed().toStdString();
        r.HTTPProxyPort = edtRPHTTPPort->text().trimmed().toStdString();
        r.PNAProxyHost = edtRPPNAHost->text().trimmed().toStdString();
        r.PNAProxyPort = edtRPPNAPort->text().trimmed().toStdString();
        r.RTSPProxyHost = edtRPRTSPHost->text().trimmed().toStdString();
        r.RTSPProxyPort = edtRPRTSPPort->text().trimmed().toStdString();
        r.HTTPProxySupport = chkRPHTTPSupport->isChecked() ? "1" : "0";
        r.PNAProxySupport = chkRPPNASupport->isChecked() ? "1" : "0";
        r.RTSPProxySupport = chkRPRTSPSupport->isChecked() ? "1" : "0";
        r.HTTPProxyAutoConfig = chkRPHTTPAutoConfig->isChecked() ? "1" : "0";
        r.UseSystemProxySettings = chkRPUseSystem->isChecked() ? "1" : "0";
        r.RTSPPNMProxyAutoConfig = chkRPRTSPPNMAutoConfig->isChecked() ? "1" : "0";
        WriteRealProxy(r);
        WriteWmpProxy(wmp_);
    } else {
        const std::string host = edtHost->text().trimmed().toStdString();
        const std::string port = edtPort->text().trimmed().toStdString();
        // An unchecked Proxy sets an empty host with the typed port. A checked Proxy with an
        // invalid host and port writes nothing and adds a message instead.
        if (!chkProxy->isChecked())
            SetSimpleProxy("", port);
        else if (ValidProxyAddress(host + ":" + port))
            SetSimpleProxy(host, port);
        else
            said += "The proxy \"" + host + ":" + port +
                    "\" is no host name and port (1 to 65535); the proxy is left as it was.\n";
    }
    // Start with the system and the buffer time are written in both modes. Every message added
    // here ends with a newline.
    if (!SetAutoStart(AppTitle(), ExecutableFileName(), chkAutoRun->isChecked()))
        said += "The start with the system could not be changed: " + AutoStartFileName(AppTitle()) + "\n";
    WriteBufferTime(chkBuffer->isChecked(), std::to_string(seBuffer->value()));
    said += ApplyPlayerPreferences();
}

void TfrmOptions::btnApplyClick()
{
    // Apply is disabled before anything is written, so it stays off unless something is changed
    // again.
    btnApply->setEnabled(false);
    std::string said;
    // An exception from writing the player files becomes a message, and the settings below are
    // still applied.
    try {
        ApplyProxyAndBuffer(said);
    } catch (const std::exception &e) {
        said += std::string("The proxy and buffer settings could not be written: ") + e.what() + "\n";
    }
    // The dialog starts from a copy of the current settings, so fields it does not edit keep their
    // values.
    TUserSettings o = main_.Settings();
    for (int i = 0; i < HotkeyCount; ++i)
        o.Hotkeys[i] = HotkeyFromText(HotkeyRowText(i));
    o.EnabledHotkeys = chkEnabledHotkeys->isChecked();
    o.ShowHint = chkShowHint->isChecked();
    o.EnableSound = chkEnableSound->isChecked();
    o.VideoFormVisible = chkShowVideoForm->isChecked();
    o.TrayIconVisible = chkTrayIconVisible->isChecked();
    o.EnabledAnimate = chkEnabledAnimate->isChecked();
    o.TrayClickTree = chkTrayClickTree->isChecked();
    o.AutoUpdate = chkAutoUpdate->isChecked();
    o.Reconnect = chkReconnect->isChecked();
    o.RetryNum = seRetryNum->value();
    o.RetryDelay = seRetrydelay->value();
    o.AutoPlay = chkAutoPlay->isChecked();
    o.AutoHide = chkAutoHide->isChecked();
    o.TimingShutDown = chkTimingShutDown->isChecked();
    o.ShutDownTime = DateTimeOf(dtpShutDown->time());
    o.TimingPlay = chkTimingPlay->isChecked();
    o.TimingPlayTime = DateTimeOf(dtpTimingPlay->time());
    o.TimingRecord = chkTimingRecord->isChecked();
    o.TimingRecordStartTime = DateTimeOf(dtpTimingRecordStart->time());
    o.TimingRecordEndTime = DateTimeOf(dtpTimingRecordEnd->time());
    o.AutoTalkClock = chkTalkClock->isChecked();
    int interval = 0;
    // The interval falls back to 60 when the combo's text does not parse, which happens when no
    // item is selected.
    o.TalkClockInterval = ParseInt(cbbTalkClock->currentText().toStdString(), interval) ? interval : 60;
    o.MuteTalkClock = chkMuteTalkClock->isChecked();
    o.CloseToTray = rbMinimize->isChecked();
    // ApplyOptions re-registers the hotkeys, so HotkeyReport read below describes this
    // application.
    main_.ApplyOptions(o);

    ShowHotkeysState();
    // No X11 stays on the hotkey page; refusals and clashes are said each time.
    said += main_.HotkeyReport();
    if (!said.empty())
        ShowInfo(said.substr(0, said.size() - 1), this);
}

void TfrmOptions::btnOKClick()
{
    // OK applies first and then closes, even when Apply reported problems.
    btnApplyClick();
    close();
}
