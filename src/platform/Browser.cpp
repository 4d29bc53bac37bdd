#include "platform/Browser.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace {

// A wait cursor while the desktop starts the handler; nothing without a GUI.
class TWaitCursor {
public:
    TWaitCursor() : active_(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (active_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~TWaitCursor()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    bool active_;
};

} // namespace

bool OpenInBrowser(const std::string &address)
{
    const TWaitCursor wait;
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address)));
}
