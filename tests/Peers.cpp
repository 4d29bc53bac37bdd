/*
 * Starts real network and bus peers as child processes for tests and waits until each one is
 * reachable. Each peer class takes a free loopback port from FreeLoopbackPort, writes any config
 * into its own temporary folder and spawns its server through TChild. Stream peers also spawn an
 * ffmpeg that feeds the server. A peer sets its started flag only when a readiness check passes
 * within 10 seconds: a connect, the kernel's TCP table, a status page or a socket file appearing.
 * Sources are declared after servers, so on destruction the feeding ffmpeg stops before the server
 * it feeds.
 */
#include "Peers.h"

#include "network/DownloaderUnit.h"

#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

extern char **environ;

// A name containing a slash is treated as a path, and only its execute permission is checked. Any
// other name goes to the shell's command -v, whose output is empty when nothing is found. So
// "ffmpeg" is searched on PATH, while "/usr/sbin/nginx" is checked in place.
bool HaveProgram(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0;
    return !RunCommand("command -v " + name + " 2>/dev/null").empty();
}

int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    close(fd);
    // The port comes back in network byte order and is converted to host order for callers.
    return ntohs(addr.sin_port);
}

bool WaitForPort(int port, int timeoutMs)
{
    // Each poll opens a fresh socket, tries a full connect and closes the socket whatever the
    // result. A refused attempt is retried every 50 ms until the timeout; the first accepted
    // connection gives true.
    return WaitUntil(
        [port] {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
            close(fd);
            return ok;
        },
        timeoutMs);
}

// argv[0] is searched on PATH by posix_spawnp. The child reads from /dev/null and appends both
// stdout and stderr to logFile. If spawning fails, pid_ stays -1, so Running reports false and
// Stop does nothing.
TChild::TChild(const std::vector<std::string> &argv, const std::string &logFile)
{
    // The pointers borrow argv's strings for the spawn call, and the list ends with the null entry
    // that exec requires.
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // stderr is duplicated from the already opened descriptor 1, so both streams share the log
    // file; this is why this action comes after the open.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 makes the child the leader of a new group whose id equals its pid. That is
    // what lets Stop signal -pid_ and reach anything the child starts itself.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
}

TChild::~TChild() { Stop(); }

// waitpid with WNOHANG returns 0 only while the child is alive. Once the child has exited, the
// first call reaps it and later calls fail, so both cases give false.
bool TChild::Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

void TChild::Stop()
{
    if (pid_ <= 0)
        return;
    // SIGTERM goes to the whole group, then the child is polled up to 40 times at 50 ms, about 2
    // seconds in all.
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 40 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // kill with signal 0 only tests whether the process exists. If it is still there, the group
    // gets SIGKILL and the child is reaped with a blocking wait.
    if (kill(pid_, 0) == 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Resetting pid_ makes any further Stop, including the destructor's, return at once.
    pid_ = -1;
}

namespace {
const char *const SourcePassword = "orvane-src";
const char *const AdminPassword = "orvane-admin";
} // namespace

TIcecastStream::TIcecastStream()
    : port_(FreeLoopbackPort())
{
    // dir_ is declared before the children, so it is destroyed after them and the folder is
    // removed only once the processes have stopped.
    std::filesystem::create_directories(dir_ / "log");
    // As root icecast insists on dropping to another user; it then needs
    // to write its logs there.
    const bool root = geteuid() == 0;
    // Both folders get all permissions because, when running as root, the config below makes
    // icecast change owner to nobody, which must still write logs there.
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms::all);
    std::filesystem::permissions(dir_ / "log", std::filesystem::perms::all);
    std::ofstream(dir_ / "icecast.xml")
        << "<icecast><limits><sources>2</sources><source-timeout>5</source-timeout>"
           "<burst-on-connect>1</burst-on-connect><burst-size>65535</burst-size></limits>"
           "<authentication><source-password>" << SourcePassword << "</source-password>"
           "<admin-user>admin</admin-user><admin-password>" << AdminPassword << "</admin-password></authentication>"
           "<hostname>127.0.0.1</hostname>"
           "<listen-socket><port>" << port_ << "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
           "<fileserve>0</fileserve>"
           "<paths><basedir>" << dir_.Path() << "</basedir><logdir>" << dir_ / "log" << "</logdir>"
           "<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>"
           "<alias source=\"/stream\" destination=\"/live.mp3\"/></paths>"
           "<logging><errorlog>error.log</errorlog><loglevel>2</loglevel><accesslog>access.log</accesslog></logging>"
           "<security><chroot>0</chroot>"
        << (root ? "<changeowner><user>nobody</user><group>nogroup</group></changeowner>" : "")
        << "</security></icecast>\n";
    server_ = std::make_unique<TChild>(std::vector<std::string>{"icecast2", "-c", dir_ / "icecast.xml"},
                                       dir_ / "icecast.out");
    // If the server does not accept connections within 10 seconds, no source is started and
    // started_ stays false.
    if (!WaitForPort(port_, 10000))
        return;
    started_ = StartSource();
}

std::string TIcecastStream::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/live.mp3"; }
std::string TIcecastStream::PlainUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream"; }

// Only spaces are percent-encoded: "Two Words" is sent as "Two%20Words", and every other character
// goes as is. The admin credentials travel in the URL, and success means the word "successful"
// appears in the server's reply.
bool TIcecastStream::SetTitle(const std::string &title)
{
    std::string encoded;
    for (char c : title)
        encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    const std::string answer = DownloadText("http://admin:" + std::string(AdminPassword) + "@127.0.0.1:" +
                                         std::to_string(port_) + "/admin/metadata?mount=/live.mp3&mode=updinfo&song=" +
                                         encoded);
    return answer.find("successful") != std::string::npos;
}

bool TIcecastStream::StartSource()
{
    // ffmpeg generates a 440 Hz stereo sine, paces it in real time with -re, encodes it as 128
    // kbit/s MP3 and pushes it to the mount with the source credentials. Assigning source_
    // destroys any previous TChild, which stops that child.
    source_ = std::make_unique<TChild>(
        std::vector<std::string>{"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=44100", "-ac", "2", "-c:a", "libmp3lame",
                                 "-b:a", "128k", "-content_type", "audio/mpeg", "-ice_name", "Orvane Test Radio",
                                 "-f", "mp3",
                                 "icecast://source:" + std::string(SourcePassword) + "@127.0.0.1:" +
                                     std::to_string(port_) + "/live.mp3"},
        dir_ / "ffmpeg.out");
    // The mount exists once the source is connected: its status page names it.
    return WaitUntil(
        [this] { return DownloadText("http://127.0.0.1:" + std::to_string(port_) + "/status-json.xsl")
                            .find("live.mp3") != std::string::npos; },
        10000);
}

// Only ffmpeg is stopped; the server keeps running, so StartSource can connect a new source to it.
void TIcecastStream::StopSource()
{
    if (source_)
        source_->Stop();
}

// The source is stopped before the server. Both TChild objects remain, with pid_ reset, so a later
// Stop or the destructor does nothing more.
void TIcecastStream::Stop()
{
    if (source_)
        source_->Stop();
    if (server_)
        server_->Stop();
}

THttpFolder::THttpFolder(const std::string &folder)
    : port_(FreeLoopbackPort())
{
    server_ = std::make_unique<TChild>(std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind",
                                                                "127.0.0.1", "--directory", folder,
                                                                std::to_string(port_)});
    started_ = WaitForPort(port_, 10000);
}

std::string THttpFolder::Url(const std::string &name) const
{
    // name is appended without encoding, so it must already be valid in a URL path.
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

namespace {

// Whether the kernel's table has a socket on the loopback port in the state
// ("0A" listening, "01" connected), read without making a connection.
bool PortInState(int port, const char *state)
{
    char hex[8];
    // The port is written the way the table ends a local address, as a colon and four upper-case
    // hex digits: port 8080 becomes ":1F90", which is compared with the last five characters of
    // the address field.
    std::snprintf(hex, sizeof hex, ":%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, st;
        // Each line begins with a slot, local address, remote address and state. The heading line
        // yields words that never match. Only the port is compared, so any IPv4 local address with
        // that port counts, and for "01" this is the server's side of an accepted connection.
        fields >> slot >> local >> remote >> st;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, hex) == 0 && st == state)
            return true;
    }
    return false;
}

// The Python script is run with the port as its only argument. It serves one shared media at
// /tone, so a single pipeline feeds all clients: a live 440 Hz sine encoded as 64 kbit/s Opus in
// RTP payload type 96. A GLib main loop keeps it running until it is killed.
const char *const kRtspServer = R"(import sys, gi
gi.require_version('Gst', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import Gst, GstRtspServer, GLib
Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address('127.0.0.1')
server.set_service(sys.argv[1])
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch('( audiotestsrc is-live=true wave=sine freq=440 ! audioconvert ! audioresample '
                   '! opusenc bitrate=64000 ! rtpopuspay name=pay0 pt=96 )')
factory.set_shared(True)
server.get_mount_points().add_factory('/tone', factory)
server.attach(None)
GLib.MainLoop().run()
)";

} // namespace

TRtspStream::TRtspStream() : port_(FreeLoopbackPort())
{
    // The script is written into the temporary folder and run with the system Python. started_
    // turns true once a socket on port_ is listening, checked through the kernel table rather than
    // by connecting.
    WriteFileBytes(dir_ / "rtsp_server.py", kRtspServer);
    server_ = std::make_unique<TChild>(
        std::vector<std::string>{"/usr/bin/python3", dir_ / "rtsp_server.py", std::to_string(port_)});
    started_ = WaitUntil([this] { return PortInState(port_, "0A"); }, 10000);
}

std::string TRtspStream::Url() const { return "rtsp://127.0.0.1:" + std::to_string(port_) + "/tone"; }

TRtmpStream::TRtmpStream() : port_(FreeLoopbackPort())
{
    // nginx runs in the foreground without a master process, so the spawned pid is the server
    // itself and Stop reaches it. Its pid file and error log stay in the temporary folder, and -p
    // makes that folder its prefix.
    WriteFileBytes(dir_ / "nginx.conf",
                   "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
                   "daemon off;\nmaster_process off;\npid " + (dir_ / "nginx.pid") + ";\n"
                   "error_log " + (dir_ / "error.log") + ";\n"
                   "events { worker_connections 64; }\n"
                   "rtmp { server { listen 127.0.0.1:" + std::to_string(port_) + ";\n"
                   "  application live { live on; } } }\n");
    server_ = std::make_unique<TChild>(std::vector<std::string>{
        "/usr/sbin/nginx", "-p", dir_.Path(), "-e", dir_ / "error.log", "-c", dir_ / "nginx.conf"});
    // ffmpeg is started only after nginx listens; if nginx never does, started_ stays false.
    if (!WaitUntil([this] { return PortInState(port_, "0A"); }, 10000))
        return;
    // ffmpeg publishes a real-time 440 Hz sine as 96 kbit/s AAC in FLV to Url().
    source_ = std::make_unique<TChild>(std::vector<std::string>{
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "sine=frequency=440",
        "-c:a", "aac", "-b:a", "96k", "-f", "flv", Url()});
    // Started means the kernel table shows an established connection whose local port is port_.
    // That is nginx's side of ffmpeg's publishing connection.
    started_ = WaitUntil([this] { return PortInState(port_, "01"); }, 10000);
}

std::string TRtmpStream::Url() const { return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/tone"; }

// ffmpeg writes a stereo 440 Hz sine of the given length and overwrites any file at path (-y).
// seconds passes through std::to_string, so 2.5 becomes "2.500000". The container follows from the
// path's extension. Errors are merged into output that is ignored, and the result is only whether
// a file exists at path afterwards.
bool MakeToneFile(const std::string &path, double seconds, const std::string &title)
{
    std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=" +
                          std::to_string(seconds) + " -ac 2 ";
    if (!title.empty())
        command += "-metadata title='" + title + "' ";
    RunCommand(command + "'" + path + "' 2>&1");
    return FileExists(path);
}

bool TrayHostShown(const std::string &display)
{
    // Lists the window tree of the display's root with xwininfo and looks for "trayer" anywhere in
    // the output; an unreachable display gives empty output and false.
    return RunCommand("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null").find("trayer") != std::string::npos;
}

TSessionBus::TSessionBus()
{
    // The daemon stays in the foreground and listens on a unix socket named bus in the temporary
    // folder. Running turns true once that socket file exists, within 10 seconds.
    daemon_ = std::make_unique<TChild>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + Address()},
        dir_ / "daemon.out");
    started_ = WaitUntil([this] { return std::filesystem::exists(dir_ / "bus"); }, 10000);
}

std::string TSessionBus::Call(const std::vector<std::string> &arguments) const
{
    QStringList list{"call", "--address", QString::fromStdString(Address())};
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    QProcess gdbus;
    gdbus.start("gdbus", list);
    // Each poll processes this process's Qt events, then blocks up to 10 ms in waitForFinished,
    // for up to 15 seconds in all.
    WaitRunningEvents([&gdbus] { return gdbus.state() == QProcess::NotRunning || gdbus.waitForFinished(10); }, 15000);
    // A gdbus still running after the wait is killed and reaped before the QProcess goes out of
    // scope.
    if (gdbus.state() != QProcess::NotRunning) {
        gdbus.kill();
        gdbus.waitForFinished();
        return "failed: no answer";
    }
    if (gdbus.exitCode() != 0)
        return "failed: " + gdbus.readAllStandardError().toStdString();
    return gdbus.readAllStandardOutput().toStdString();
}
