#pragma once
// The video window: the frame that shows video. It lends its panel to the
// playback controller, which shows and hides it with the video; it offers
// full screen, the two sizes, its menu's play commands, drops and a title
// that moves it. Playback itself lives in TPlaybackController.

#include <QWidget>

#include "playback/VideoSurface.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class TPlaybackController;

// What the video window hands to the main window.
class TVideoWindowOwner {
public:
    virtual ~TVideoWindowOwner() = default;
    virtual void BringToFront() = 0;
    // Something was dropped on the video window: it means what a drop on the
    // main window means, so the main window takes it.
    virtual void DropItem(const QMimeData &data) = 0;
};

class TfrmOrvaneVideo : public QWidget, public TVideoSurface {
    Q_OBJECT
public:
    // Becomes the controller's video surface until destroyed.
    TfrmOrvaneVideo(TPlaybackController &playback, TVideoWindowOwner &owner);
    ~TfrmOrvaneVideo() override;

    // Another start of the program asked this instance to show itself.
    void WMActivateInstance();

    // TVideoSurface
    QWidget *VideoPanel() override { return pnlStretch; }
    void ShowVideo(TPlayer &player) override;
    void HideVideo() override { hide(); }
    void SetVideoTitle(const std::string &title) override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateTitlePanel();
    void CreateMenu();
    void SetFullScreen(bool on);
    bool InFullScreen() const;
    // Client area of n times the clip's size, below the title panel.
    void ZoomToClip(int n);

    TPlaybackController &playback_;
    TVideoWindowOwner &owner_;
    QWidget *pnlStretch = nullptr;
    QLabel *slblTitle = nullptr;
    QMenu *pmMenu = nullptr;
    QAction *nFullScreen = nullptr;
    QAction *nExitFullScreen = nullptr;
    bool fullScreenWanted_ = false; // re-applied when video is shown
};
