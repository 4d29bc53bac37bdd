// The time client against a time server of the test's own on loopback, whose
// clock runs a known offset from ours and which can answer wrongly in each
// of the ways a client must not believe.

#include "platform/SntpClient.h"
#include "TestSupport.h"
#include "TimeServer.h"

#include <gtest/gtest.h>



namespace {

using namespace std::chrono;
using Clock = system_clock;

// Records the shifts asked for instead of moving the clock.
class TFakeClock : public TSystemClock {
public:
    // Records each offset asked for; when `allow` is false it fails with the same message a
    // refusing system would give.
    bool Shift(microseconds offset, std::string &error) override
    {
        shifts.push_back(offset);
        if (!allow)
            error = "Interactive authentication required.";
        return allow;
    }
    std::vector<microseconds> shifts;
    bool allow = true;
};

class SntpClientE2E : public ::testing::Test {
protected:
    // The fake clock is installed for each test and removed after, so no offset ever reaches the
    // real clock.
    void SetUp() override { SetSystemClock(&clock_); }
    void TearDown() override { SetSystemClock(nullptr); }
    TFakeClock clock_;
};

struct BadAnswerCase {
    const char *name;
    TFault fault;
    const char *says;
};

// Each fault of the test server, paired with text the client's error must contain; an answer to
// another request is reported like silence.
const BadAnswerCase kBadAnswers[] = {
    {"NoAnswer", TFault::Silent, "no answer"},
    {"KissOfDeath", TFault::KissOfDeath, "kiss of death \"RATE\""},
    {"AnswerToAnotherRequest", TFault::WrongOrigin, "no answer"},
    {"LeapIndicatorAlarm", TFault::LeapAlarm, "not synchronised"},
    {"StratumAbove15", TFault::Stratum16, "stratum"},
    {"NoServerAnswer", TFault::ClientMode, "no server's answer"},
};

// Combines the fake-clock fixture with one bad-answer case per instance.
class SntpBadAnswer : public SntpClientE2E, public ::testing::WithParamInterface<BadAnswerCase> {};

} // namespace

TEST_F(SntpClientE2E, OffsetOfASkewedServerIsFoundAndTheClockMovedByIt)
{
    TTimeServer server(milliseconds(3500), TFault::None);
    TSntpClient client("127.0.0.1", server.Port());
    const TSntpAnswer answer = client.Query();
    ASSERT_TRUE(answer.Valid) << answer.Error;
    // With the server 3500 ms ahead, the offset must come out within 50 ms of that, the delay must
    // be between 0 and 50 ms on loopback, and the server time must read about now plus 3500 ms.
    EXPECT_NEAR(duration_cast<milliseconds>(answer.Offset).count(), 3500, 50);
    EXPECT_GE(answer.Delay.count(), 0);
    EXPECT_LT(answer.Delay, milliseconds(50));
    EXPECT_NEAR(duration_cast<milliseconds>(answer.ServerTime - Clock::now()).count(), 3500, 100);

    std::string error;
    ASSERT_TRUE(client.SyncTime(error)) << error;
    ASSERT_EQ(clock_.shifts.size(), 1u);
    EXPECT_NEAR(duration_cast<milliseconds>(clock_.shifts[0]).count(), 3500, 50);
    // SyncTime does not reuse the earlier answer: it sends a request of its own, making two in
    // all.
    EXPECT_EQ(server.Requests(), 2) << "the clock is set from a new request";
}

TEST_F(SntpClientE2E, ForgedAnswerBeforeTheRealOneIsPassedOver)
{
    // The server first sends a forged packet, then the real one; the client ignores the forgery
    // and reports the real offset of -1200 ms.
    TTimeServer server(milliseconds(-1200), TFault::SpoofThenAnswer);
    const TSntpAnswer answer = TSntpClient("127.0.0.1", server.Port()).Query();
    ASSERT_TRUE(answer.Valid) << answer.Error;
    EXPECT_NEAR(duration_cast<milliseconds>(answer.Offset).count(), -1200, 50);
}

TEST_F(SntpClientE2E, ClockThatMayNotBeChangedIsReported)
{
    TTimeServer server(milliseconds(800), TFault::None);
    clock_.allow = false;
    std::string error;
    EXPECT_FALSE(TSntpClient("127.0.0.1", server.Port()).SyncTime(error));
    // The clock's refusal is handed back word for word.
    EXPECT_EQ(error, "Interactive authentication required.");
}

TEST_F(SntpClientE2E, NoServerIsAnError)
{
    std::string error;
    // An empty server name fails before any request, and the clock is never asked to move.
    EXPECT_FALSE(TSntpClient("").SyncTime(error));
    EXPECT_EQ(error, "no time server given");
    EXPECT_TRUE(clock_.shifts.empty());
}

TEST_P(SntpBadAnswer, LeavesTheClockAlone)
{
    TTimeServer server(milliseconds(5000), GetParam().fault);
    TSntpClient client("127.0.0.1", server.Port());
    // A short timeout keeps the cases where the server stays silent or answers another request
    // quick.
    client.SetTimeout(milliseconds(600));
    std::string error;
    EXPECT_FALSE(client.SyncTime(error));
    // Every bad answer fails with its own reason, and no shift is asked for.
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    EXPECT_TRUE(clock_.shifts.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, SntpBadAnswer, ::testing::ValuesIn(kBadAnswers),
                         [](const auto &info) { return std::string(info.param.name); });
