#pragma once
// The bulletin: a small top-most pop-up without a task-bar button showing
// the web page the update server announces. In mode 1 it slides in at the
// bottom right of the screen's work area, stays for its display time and
// slides out; in mode 2 it sits centred until the user closes it; other
// modes close it. The web engine is loaded only when a bulletin comes.

#include <QWidget>

#include <memory>
#include <string>

class QTimer;
class WebBrowser;

// The size text "width,height,seconds"; a part that is missing or no
// number keeps its default.
struct TBulletinSize {
    int Width = 280;
    int Height = 250;
    int Seconds = 30;
};
TBulletinSize ParseBulletinSize(const std::string &size);

// What one tick of the fade timer does, told by the timer's interval: 3000
// the first tick, 10 sliding in, the display time staying, 9 sliding out.
enum class TFadeAction { None, ShowAtRight, Centre, Close };
struct TFadeStep {
    TFadeAction Action = TFadeAction::None;
    int Interval = -1; // the timer's next interval; -1 stops it
    int Left = 0;     // the window's left edge after the tick
};
// left and width are the window's, workRight the work area's right edge
// (exclusive).
TFadeStep FadeStep(int interval, int mode, int displayMs, int left, int width, int workRight);

class TfrmBulletin : public QWidget {
    Q_OBJECT
public:
    // Without an owner; it frees itself when closed.
    TfrmBulletin();
    ~TfrmBulletin() override;

    // Sizes the window, opens the page and, once it has loaded, starts the
    // fade timer. A page that fails to load, or a web engine that cannot
    // start, closes the window.
    void ShowBulletin(int mode, const std::string &address, const std::string &size);

    int Mode() const { return mode_; }
    int DisplayTimeMs() const { return displayMs_; }
    QTimer *tmrFade;
    void tmrFadeTimer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void DocumentComplete(bool ok, const std::string &url);

    std::unique_ptr<WebBrowser> browser_;
    int mode_ = 1;
    int displayMs_ = 30000;
};
