// The proxy set for the players is the way streams are fetched: a proxy of
// the test's own sees the stream request while it is set and none after it
// is cleared, when the request goes to the station itself.
#include "playback/ProxyU.h"

#include "Peers.h"
#include "ProgramFolderTest.h"
#include "platform/WMPControl.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Writes the first line of every request to a file and answers 503. A
// connection that closes without a request is no request.
const char *const RequestLogger = R"(
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', int(sys.argv[1])))
s.listen(8)
while True:
    c, _ = s.accept()
    data = c.recv(65536).decode('latin-1')
    if data:
        with open(sys.argv[2], 'a') as log:
            log.write(data.split('\r\n')[0] + '\n')
    c.sendall(b'HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n')
    c.close()
)";

struct TLoggingServer {
    TLoggingServer(const TempDir &dir, const std::string &name)
        : Port(FreeLoopbackPort()), Log(dir / (name + ".log")),
          Child({"/usr/bin/python3", "-c", RequestLogger, std::to_string(Port), Log})
    {
        Started = WaitForPort(Port, 10000);
    }
    std::string Requests() const { return FileExists(Log) ? ReadFileBytes(Log) : std::string(); }
    int Port;
    std::string Log;
    TChild Child;
    bool Started = false;
};

class ProxyE2E : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        TWMPEngineOptions options = WMPControl::DefaultOptions();
        options.AudioOutput = "null";
        options.NetworkTimeout = 3;
        WMPControl::SetDefaultOptions(options);
    }
    void TearDown() override
    {
        WMPControl::SetNetwork(TPlayerFamily::WindowsMedia, {});
        WMPControl::SetNetwork(TPlayerFamily::Real, {});
        ProgramFolderTest::TearDown();
    }
};

} // namespace

TEST_F(ProxyE2E, StreamRequestGoesThroughTheProxyOnlyWhileItIsSet)
{
    TLoggingServer proxy(dir_, "proxy"), station(dir_, "station");
    ASSERT_TRUE(proxy.Started && station.Started);
    const std::string stream = "http://127.0.0.1:" + std::to_string(station.Port) + "/live.mp3";
    WMPControl control(nullptr);

    SetSimpleProxy("127.0.0.1", std::to_string(proxy.Port));
    ASSERT_EQ(ApplyPlayerPreferences(), "");
    control.SetURL(stream);
    ASSERT_TRUE(WaitRunningEvents([&] { return !proxy.Requests().empty(); }, 15000));
    EXPECT_EQ(proxy.Requests().substr(0, proxy.Requests().find('\n')), "GET " + stream + " HTTP/1.1");
    EXPECT_EQ(station.Requests(), "");

    // The same control takes the cleared proxy at its next address.
    SetSimpleProxy("", "");
    ASSERT_EQ(ApplyPlayerPreferences(), "");
    const std::string seenByProxy = proxy.Requests();
    control.SetURL(stream + "?again");
    ASSERT_TRUE(WaitRunningEvents([&] { return !station.Requests().empty(); }, 15000));
    EXPECT_EQ(station.Requests().substr(0, station.Requests().find('\n')), "GET /live.mp3?again HTTP/1.1");
    EXPECT_EQ(proxy.Requests(), seenByProxy);
}
