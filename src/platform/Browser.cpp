/*
 * Opens an address with the desktop's handler while showing a wait cursor.
 */
#include "platform/Browser.h"

#include "platform/WaitCursor.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenInBrowser(const std::string &address)
{
    const TWaitCursor wait;
    // fromUserInput turns a local path into a file URL and a bare host name into a web address.
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address)));
}
