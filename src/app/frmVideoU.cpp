/*
 * Shows video in a frameless, always-on-top tool window whose lower panel the playback controller
 * uses as its surface from construction until destruction. The controller drives ShowVideo,
 * HideVideo and SetVideoTitle. The window adds full screen, two zoom sizes and play commands
 * through its context menu, and passes drops and activation requests to its owner. Full screen is
 * kept as a wish in fullScreenWanted_ and handed to whichever player exists. Having no frame, the
 * window is resized from its edges and moved by its title label.
 */
#include "app/frmVideoU.h"

#include "appearance/LanguageU.h"
#include "listwindow/PlayListGeometry.h"
#include "playback/PlaybackController.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Fixed height of the title label; ZoomToClip adds it so that the area below keeps the zoomed
// size.
constexpr int TitleHeight = 23;

} // namespace

TfrmOrvaneVideo::TfrmOrvaneVideo(TPlaybackController &playback, TVideoWindowOwner &owner)
    : QWidget(nullptr), playback_(playback), owner_(owner)
{
    setObjectName("frmOrvaneVideo");
    setWindowTitle("Video");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet("background: black; color: white;");
    resize(320, 263);
    CreateTitlePanel();
    CreateMenu();
    // Tracking delivers mouse moves with no button pressed, which mouseMoveEvent needs to set the
    // sizing cursor over the edges.
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus); // keys leave full screen
    AddTranslatedWindow(this);
    // Set here and cleared in the destructor, so the controller's surface refers to this window
    // only while it exists.
    playback_.SetVideoSurface(this);
}

TfrmOrvaneVideo::~TfrmOrvaneVideo() { playback_.SetVideoSurface(nullptr); }

void TfrmOrvaneVideo::CreateTitlePanel()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto *titlePanel = new QHBoxLayout;
    titlePanel->setSpacing(2);
    slblTitle = new QLabel(this);
    slblTitle->setObjectName("slblTitle");
    slblTitle->setFixedHeight(TitleHeight);
    // The window filters the title's events: a double click toggles full screen and a left press
    // moves the window.
    slblTitle->installEventFilter(this);
    auto *btnMax = new QToolButton(this);
    btnMax->setObjectName("btnMax");
    btnMax->setText("□");
    connect(btnMax, &QToolButton::clicked, this, [this] { SetFullScreen(true); });
    auto *btnClose = new QToolButton(this);
    btnClose->setObjectName("btnClose");
    btnClose->setText("×");
    // Close only hides the window; it stays the controller's surface.
    connect(btnClose, &QToolButton::clicked, this, &QWidget::hide);
    titlePanel->addWidget(slblTitle, 1);
    titlePanel->addWidget(btnMax);
    titlePanel->addWidget(btnClose);
    pnlStretch = new QWidget(this);
    pnlStretch->setObjectName("pnlStretch");
    layout->addLayout(titlePanel);
    layout->addWidget(pnlStretch, 1);
}

void TfrmOrvaneVideo::CreateMenu()
{
    pmMenu = new QMenu(this);
    pmMenu->setObjectName("pmMenu");
    nFullScreen = pmMenu->addAction("Full Screen");
    nFullScreen->setObjectName("nFullScreen");
    connect(nFullScreen, &QAction::triggered, this, [this] { SetFullScreen(true); });
    nExitFullScreen = pmMenu->addAction("Exit Full Screen");
    nExitFullScreen->setObjectName("nExitFullScreen");
    connect(nExitFullScreen, &QAction::triggered, this, [this] { SetFullScreen(false); });
    QAction *originalSize = pmMenu->addAction("Original Size");
    originalSize->setObjectName("nOriginalSize");
    connect(originalSize, &QAction::triggered, this, [this] { ZoomToClip(1); });
    QAction *doubleSize = pmMenu->addAction("Double Size");
    doubleSize->setObjectName("nDoubleSize");
    connect(doubleSize, &QAction::triggered, this, [this] { ZoomToClip(2); });
    pmMenu->addSeparator();
    // Refreshed each time the menu opens, so only one of Full Screen and Exit Full Screen shows,
    // matching the player's state.
    connect(pmMenu, &QMenu::aboutToShow, this, [this] {
        nFullScreen->setVisible(!InFullScreen());
        nExitFullScreen->setVisible(InFullScreen());
    });
    QAction *playPause = pmMenu->addAction("Play/Pause");
    playPause->setObjectName("nPlayPause");
    connect(playPause, &QAction::triggered, this, [this] { playback_.PlayPause(); });
    QAction *stop = pmMenu->addAction("Stop");
    stop->setObjectName("nStop");
    connect(stop, &QAction::triggered, this, [this] { playback_.StopPlaying(); });
}

void TfrmOrvaneVideo::ShowVideo(TPlayer &player)
{
    // A full screen asked for earlier, even with no player at the time, is applied before the
    // player is shown.
    if (fullScreenWanted_)
        player.SetFullScreen(true);
    player.show();
    player.AfterShow();
    show();
}

void TfrmOrvaneVideo::SetVideoTitle(const std::string &title)
{
    slblTitle->setText(QString::fromStdString(title));
    setWindowTitle(QString::fromStdString(title));
}

void TfrmOrvaneVideo::contextMenuEvent(QContextMenuEvent *event) { pmMenu->popup(event->globalPos()); }

void TfrmOrvaneVideo::SetFullScreen(bool on)
{
    // The wish is stored even when there is no player, so ShowVideo can apply it to the next one.
    fullScreenWanted_ = on;
    if (TPlayer *player = playback_.Player())
        player->SetFullScreen(on);
    if (on && isVisible()) {
        // The keys that leave full screen must reach this window.
        activateWindow();
        setFocus();
    }
}

// Without a player this is false, so a double click then asks for full screen.
bool TfrmOrvaneVideo::InFullScreen() const { return playback_.Player() && playback_.Player()->FullScreen(); }

// Any key leaves full screen, as a double click does.
void TfrmOrvaneVideo::keyPressEvent(QKeyEvent *event)
{
    if (InFullScreen()) {
        SetFullScreen(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmOrvaneVideo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    SetFullScreen(!InFullScreen());
}

void TfrmOrvaneVideo::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TfrmOrvaneVideo::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    // The drop is accepted whatever it holds, and the owner decides what it means.
    owner_.DropItem(*event->mimeData());
}

void TfrmOrvaneVideo::ZoomToClip(int n)
{
    TPlayer *player = playback_.Player();
    // With no player, or a clip size that is not positive, nothing changes.
    if (!player || player->ClipWidth() <= 0 || player->ClipHeight() <= 0)
        return;
    // Leaving full screen and clearing the wish first makes the resize apply to the normal window,
    // and keeps ShowVideo from entering full screen again.
    if (player->FullScreen())
        player->SetFullScreen(false);
    fullScreenWanted_ = false;
    const QMargins m = layout()->contentsMargins();
    // A 320×240 clip at n = 2 with margins of 1 gives 640 + 2 = 642 wide and 480 + 23 + 2 = 505
    // high.
    resize(n * player->ClipWidth() + m.left() + m.right(),
           n * player->ClipHeight() + TitleHeight + m.top() + m.bottom());
}

// The window has no frame: its edges and corners size it, its title moves it.
void TfrmOrvaneVideo::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int edges = SizingEdgesAt(at.x(), at.y(), width(), height());
    // Only a left press on an edge starts a system resize, and only when the widget has a native
    // window; other presses go to the base class.
    if (event->button() == Qt::LeftButton && edges && windowHandle()) {
        Qt::Edges qtEdges;
        if (edges & seLeft) qtEdges |= Qt::LeftEdge;
        if (edges & seTop) qtEdges |= Qt::TopEdge;
        if (edges & seRight) qtEdges |= Qt::RightEdge;
        if (edges & seBottom) qtEdges |= Qt::BottomEdge;
        windowHandle()->startSystemResize(qtEdges);
        return;
    }
    QWidget::mousePressEvent(event);
}

void TfrmOrvaneVideo::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int edges = SizingEdgesAt(at.x(), at.y(), width(), height());
    const bool horizontal = edges & (seLeft | seRight), vertical = edges & (seTop | seBottom);
    if (horizontal && vertical)
        setCursor(((edges & seLeft) != 0) == ((edges & seTop) != 0) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    else if (horizontal)
        setCursor(Qt::SizeHorCursor);
    else if (vertical)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

bool TfrmOrvaneVideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == slblTitle) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            SetFullScreen(!InFullScreen());
            // Returning true consumes the event, so the label itself never handles it.
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && windowHandle()) {
            windowHandle()->startSystemMove();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmOrvaneVideo::WMActivateInstance() { owner_.BringToFront(); }
