#include "platform/SingleInstance.h"

#include "core/LogU.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray ActivateMessage = "activate\n";
constexpr int ConnectTimeoutMs = 1000;

// A folder only this user can enter: made if missing, and taken only when
// it is a real folder of this user's (a link or another user's folder in a
// shared place could hand the socket to someone else).
bool PrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(native.constData(), 0700) == 0;
}

QString CacheHome()
{
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    return QDir::cleanPath(cache.startsWith('/') ? QString::fromLocal8Bit(cache) : QDir::homePath() + "/.cache");
}

} // namespace

QString SingleInstance::RuntimeFolder(const QString &name)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime);
    // Without a runtime folder: one of our own in the temporary folder, or,
    // when another user holds that name, one under the user's cache.
    const QString uid = QString::number(::getuid());
    const QString temporary = QDir::tempPath() + "/" + name + "-" + uid;
    if (PrivateFolder(temporary))
        return temporary;
    const QString cache = CacheHome();
    QDir().mkpath(cache);
    const QString cached = cache + "/" + name + "-run";
    return PrivateFolder(cached) ? cached : QString();
}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent)
{
    const QString folder = RuntimeFolder(name);
    if (!folder.isEmpty())
        socketPath_ = folder + "/" + name + "-" + QString::number(getuid()) + ".sock";
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::AskRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(ActivateMessage);
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::Acquire()
{
    if (socketPath_.isEmpty()) {
        WriteLog("No private folder for the instance socket: a second start will not find this one", true);
        return true;
    }
    if (AskRunningInstance())
        return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        // Either a crashed instance left its socket behind, or another start
        // won the race a moment ago: ask once more before taking the name.
        if (AskRunningInstance())
            return false;
        QLocalServer::removeServer(socketPath_);
        if (!server_->listen(socketPath_))
            return true; // no hand-over possible, but this start still runs
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket *client = server_->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            while (client->canReadLine())
                if (client->readLine() == ActivateMessage)
                    Q_EMIT ActivateRequested();
        });
    }
}
