#pragma once
// The hourglass while something slow runs on the GUI thread, restored however
// it ends; nothing without a GUI (tests, tools).

#include <QCursor>
#include <QGuiApplication>

class TWaitCursor {
public:
    explicit TWaitCursor(bool show = true)
        : active_(show && qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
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
