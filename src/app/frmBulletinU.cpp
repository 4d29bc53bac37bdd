/*
 * Shows the bulletin page in a pop-up and animates it with one timer whose interval marks the
 * phase. ShowBulletin parses the size text, creates the web view once and navigates to the
 * address. The load callback starts the timer at 3000 ms, but only while the window is still
 * hidden. On each tick, FadeStep works out what to do from the current interval, mode, display
 * time and positions alone. The tick then applies the move, show or close and either sets the next
 * interval or stops the timer.
 */
#include "app/frmBulletinU.h"

#include "core/CommonU.h"
#include "core/LogU.h"
#include "core/MessageTable.h"
#include "platform/WebBrowser.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

namespace {

// FadeStep tells a tick's phase only from the timer's interval, so the three intervals must all
// differ. StepPx is the distance the window moves per slide tick.
enum : int { FirstTickMs = 3000, SlideInMs = 10, SlideOutMs = 9, StepPx = 10 };
constexpr int MsgBulletin = 51;

// A part taken only when it is a number the window can use: a size above 0,
// a time of 0 or more (a negative one would stop the timer for good).
void TakePart(const std::string &text, int &value, int least)
{
    int parsed = 0;
    if (ParseInt(text, parsed) && parsed >= least)
        value = parsed;
}

QRect WorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

TBulletinSize ParseBulletinSize(const std::string &size)
{
    TBulletinSize result;
    std::string rest = size;
    // Parts are split off in order. For example, "300,0,20" gives width 300, keeps height 250 (0
    // is below the least of 1) and takes 20 seconds.
    TakePart(SplitFirst(rest, ","), result.Width, 1);
    TakePart(SplitFirst(rest, ","), result.Height, 1);
    TakePart(SplitFirst(rest, ","), result.Seconds, 0);
    return result;
}

TFadeStep FadeStep(int interval, int mode, int displayMs, int left, int width, int workRight)
{
    // The display time is told first: a display time of 3000 makes the
    // first tick its end.
    if (interval == displayMs)
        return {TFadeAction::None, SlideOutMs, left};
    switch (interval) {
    case FirstTickMs:
        if (mode == 1)
            return {TFadeAction::ShowAtRight, SlideInMs, workRight};
        if (mode == 2)
            return {TFadeAction::Centre, -1, left};
        return {TFadeAction::Close, -1, left};
    // Example: workRight 1024 and width 280 give final 744. The window starts at 1024, moves 10 px
    // per tick down to 754, then snaps to 744 and the timer switches to the display time.
    case SlideInMs: {
        const int final = workRight - width;
        if (left - final <= StepPx)
            return {TFadeAction::None, displayMs, final};
        return {TFadeAction::None, SlideInMs, left - StepPx};
    }
    case SlideOutMs:
        // Example: with workRight 1024 the window moves right 10 px per tick; once left has
        // reached 1004, the tick closes it.
        if (left + StepPx >= workRight - StepPx)
            return {TFadeAction::Close, -1, left + StepPx};
        return {TFadeAction::None, SlideOutMs, left + StepPx};
    default:
        return {TFadeAction::None, interval, left};
    }
}

TfrmBulletin::TfrmBulletin() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("frmBulletin");
    setWindowTitle(QString::fromStdString(Msg(MsgBulletin)));
    setAttribute(Qt::WA_DeleteOnClose);
    // A pop-up the user did not ask for takes no keyboard focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    tmrFade = new QTimer(this);
    tmrFade->setObjectName("tmrFade");
    connect(tmrFade, &QTimer::timeout, this, &TfrmBulletin::tmrFadeTimer);
}

TfrmBulletin::~TfrmBulletin() = default;

void TfrmBulletin::ShowBulletin(int mode, const std::string &address, const std::string &size)
{
    const TBulletinSize s = ParseBulletinSize(size);
    mode_ = mode;
    // Seconds may be 0: the display interval of 0 makes the next tick match displayMs, so the
    // slide-out starts right after the slide-in.
    displayMs_ = s.Seconds * 1000;
    resize(s.Width, s.Height);
    try {
        // The web view is created on the first bulletin only and reused by later ones.
        if (!browser_) {
            browser_ = CreateWebView(this);
            browser_->OnTitleChange = [this](const std::string &title) {
                setWindowTitle(QString::fromStdString(title));
            };
            browser_->OnDocumentComplete = [this](const std::string &url, bool ok, const std::vector<TPageObject> &) {
                DocumentComplete(ok, url);
            };
        }
        browser_->View()->setGeometry(rect());
        browser_->Navigate(address);
    } catch (const std::runtime_error &e) {
        LogException("TfrmBulletin.ShowBulletin", e);
        // Closed from the event loop: the caller still holds this window.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TfrmBulletin::DocumentComplete(bool ok, const std::string &url)
{
    if (!ok) {
        // An error page is no bulletin.
        WriteLog("Bulletin: " + url + " did not load", true);
        close();
        return;
    }
    // A load while the window is already visible, such as a link followed inside the page, does
    // not restart the animation.
    if (!isVisible())
        tmrFade->start(FirstTickMs);
}

void TfrmBulletin::tmrFadeTimer()
{
    const QRect area = WorkArea();
    const int workRight = area.x() + area.width();
    const TFadeStep step = FadeStep(tmrFade->interval(), mode_, displayMs_, x(), frameGeometry().width(), workRight);
    switch (step.Action) {
    case TFadeAction::ShowAtRight:
        move(step.Left, area.y() + area.height() - frameGeometry().height());
        show();
        raise();
        break;
    case TFadeAction::Centre:
        move(area.center() - rect().center());
        show();
        raise();
        break;
    case TFadeAction::Close:
        tmrFade->stop();
        close();
        return;
    case TFadeAction::None:
        move(step.Left, y());
        break;
    }
    // Centre and the other closing steps return -1, so a centred bulletin stays until the user
    // closes it.
    if (step.Interval < 0)
        tmrFade->stop();
    else
        tmrFade->setInterval(step.Interval);
}

void TfrmBulletin::resizeEvent(QResizeEvent *event)
{
    if (browser_)
        browser_->View()->setGeometry(rect());
    QWidget::resizeEvent(event);
}
