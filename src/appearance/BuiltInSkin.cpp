/*
 * Copies the built-in skin's files out of the Qt resources into a temporary folder once per run
 * and returns its path with a trailing "/", or an empty string when that failed.
 */
#include "appearance/BuiltInSkin.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr const char *ResourceFolder = ":/skins/builtin";

bool WriteOut(const QString &target)
{
    QDirIterator files(ResourceFolder, QDir::Files);
    bool any = false;
    while (files.hasNext()) {
        const QString file = files.next();
        if (!QFile::copy(file, target + "/" + QFileInfo(file).fileName()))
            return false;
        any = true;
    }
    return any;
}

} // namespace

std::string BuiltInSkinFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + "/orvane-skin-XXXXXX");
    // False when the folder is invalid, a copy fails or the resource folder holds no files.
    static const bool written = folder.isValid() && WriteOut(folder.path());
    return written ? folder.path().toStdString() + "/" : std::string();
}
