// What an unrecognised web address answers, asked of a server on loopback
// that sends exactly the answers below: streams whose first bytes are long
// in coming, pages, playlists, redirects, errors and a closed port.

#include "Peers.h"

#include "playback/MediaTypeProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each path sends its answer's head; "/stalled" and "/icy" then send
// nothing more for ten minutes, as a stream whose source is slow to start.
class TAnswerServer {
public:
    TAnswerServer() : port_(FreeLoopbackPort())
    {
        static const char *const script = R"(
import socketserver, sys, time
heads = {
    '/stalled': b'HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: x\r\n\r\n',
    '/icy': b'ICY 200 OK\r\ncontent-type: audio/aacp; charset=x\r\n\r\n',
    '/moved': b'HTTP/1.0 302 Found\r\nLocation: /stalled\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n',
    '/page': b'HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>a page</body></html>',
    '/list': b'HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n#EXTM3U\r\nhttp://s/live\r\n',
    '/missing': b'HTTP/1.0 404 Not Found\r\nContent-Type: audio/mpeg\r\n\r\n',
}
class Answer(socketserver.StreamRequestHandler):
    def handle(self):
        path = self.rfile.readline().split()[1].decode()
        while self.rfile.readline().strip():
            pass
        self.wfile.write(heads[path])
        self.wfile.flush()
        if path in ('/stalled', '/icy'):
            time.sleep(600)
socketserver.ThreadingTCPServer.daemon_threads = True
socketserver.ThreadingTCPServer(('127.0.0.1', int(sys.argv[1])), Answer).serve_forever()
)";
        server_ = std::make_unique<TChild>(std::vector<std::string>{"/usr/bin/python3", "-c", script, std::to_string(port_)});
        started_ = WaitForPort(port_, 10000);
    }
    bool Started() const { return started_; }
    std::string Url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int port_;
    bool started_ = false;
    std::unique_ptr<TChild> server_;
};

TEST(MediaTypeProbeE2E, StreamsAreToldByTheirHeadsAndEverythingElseOpensAsAPage)
{
    TAnswerServer server;
    ASSERT_TRUE(server.Started());
    struct TCase {
        std::string Path;
        bool Media;
        const char *Type;
        std::string Play;
    };
    const TCase cases[] = {
        // Known from the head alone: waiting for a stream's first bytes
        // would cost a part of a second, or the whole time limit.
        {"/stalled", true, "audio/mpeg", server.Url("/stalled")},
        {"/icy", true, "audio/aacp", server.Url("/icy")},
        {"/moved", true, "audio/mpeg", server.Url("/moved")},
        {"/list", true, "audio/x-mpegurl", "http://s/live"},
        {"/page", false, "text/html", ""},
        {"/missing", false, "audio/mpeg", ""},
    };
    for (const TCase &c : cases) {
        const TMediaProbeResult result = TMediaTypeProbe::Ask(server.Url(c.Path));
        EXPECT_EQ(result.Media, c.Media) << c.Path << ": " << result.Error;
        EXPECT_EQ(result.ContentType, c.Type) << c.Path;
        EXPECT_EQ(result.PlayAddress, c.Play) << c.Path;
        EXPECT_EQ(result.Error, "") << c.Path;
    }
    const TMediaProbeResult closed = TMediaTypeProbe::Ask("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/");
    EXPECT_FALSE(closed.Media);
    EXPECT_NE(closed.Error, "");
}

} // namespace
