// The time adjustment window against a time server of the test's own, with
// the system clock replaced by a recorder.

#include "app/frmAdjustTimeU.h"
#include "appearance/MessageBoxes.h"
#include "core/MessageTable.h"
#include "platform/SntpClient.h"
#include "TestSupport.h"
#include "TimeServer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

namespace {

class TFakeClock : public TSystemClock {
public:
    // Records each requested offset and reports success without touching the real clock.
    bool Shift(std::chrono::microseconds offset, std::string &) override
    {
        shifts.push_back(offset);
        return true;
    }
    std::vector<std::chrono::microseconds> shifts;
};

class AdjustTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sends clock changes to the recorder and message boxes to a list. The handler returns
        // true, as if the user confirmed.
        SetSystemClock(&clock_);
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            messages_.push_back(text);
            return true;
        });
    }
    void TearDown() override
    {
        // Both hooks are reset so that later tests do not use this fixture's recorder or list.
        SetMessageBoxHandler({});
        SetSystemClock(nullptr);
    }
    TFakeClock clock_;
    std::vector<std::string> messages_;
};

} // namespace

TEST_F(AdjustTime, ServerTimeSetsTheClockAndSaysBothTimes)
{
    // The server answers 90 seconds ahead, so the one recorded shift should be about 90000 ms,
    // within 50 ms.
    TTimeServer server(std::chrono::milliseconds(90000), TFault::None);
    TfrmAdjustTime window;
    window.show();
    EXPECT_EQ(window.ServerCmb->currentIndex(), 0);
    // Six servers are offered, and the first is selected.
    EXPECT_EQ(window.ServerCmb->count(), 6);
    window.ServerCmb->setCurrentText("127.0.0.1");
    window.SetPort(server.Port());
    window.btnAdjust->click();
    ASSERT_EQ(clock_.shifts.size(), 1u);
    EXPECT_NEAR(std::chrono::duration_cast<std::chrono::milliseconds>(clock_.shifts[0]).count(), 90000, 50);
    ASSERT_EQ(messages_.size(), 1u);
    const std::string &text = messages_[0];
    EXPECT_EQ(text.find(Msg(95)), 0u) << text;
    EXPECT_NE(text.find("\n" + Msg(96) + " "), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n" + Msg(97)), std::string::npos) << text;
    EXPECT_FALSE(window.isVisible()) << "the window closes once the clock is set";
    EXPECT_TRUE(window.btnAdjust->isEnabled());
}

TEST_F(AdjustTime, NoServerOrNoAnswerSaysSoAndLeavesTheClock)
{
    // Covers an empty server name and a server that answers with a kiss of death. Both must end in
    // Msg(98) with the window still open and the button enabled again.
    TTimeServer silent(std::chrono::milliseconds(0), TFault::KissOfDeath);
    for (const std::string server : {"", "127.0.0.1"}) {
        messages_.clear();
        TfrmAdjustTime window;
        window.show();
        window.ServerCmb->setCurrentText(QString::fromStdString(server));
        window.SetPort(silent.Port());
        window.btnAdjust->click();
        ASSERT_EQ(messages_.size(), 1u) << server;
        EXPECT_EQ(messages_[0].find(Msg(98)), 0u) << messages_[0];
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.btnAdjust->isEnabled());
    }
    // Neither attempt may have shifted the clock.
    EXPECT_TRUE(clock_.shifts.empty());
}
