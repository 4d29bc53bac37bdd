// The open-location dialog in front of real playback: an icecast address
// typed in it plays with each stream format in that format's player, and
// an address where nothing listens ends in a stop that says why.

#include "Peers.h"
#include "PlaybackFixture.h"

#include "app/frmOpenUrlU.h"
#include "core/MessageTable.h"
#include "playback/FlvPlayerU.h"
#include "playback/PlaybackController.h"
#include "playback/RPlayerU.h"
#include "playback/WMPlayerU.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class OpenLocationE2E : public SilentEngineTest {
protected:
    void SetUp() override
    {
        SilentEngineTest::SetUp();
        // The Flash player's movie, which the FLV choice needs.
        std::filesystem::create_directories(dir_ / "Script");
        std::filesystem::copy_file(std::string(ORVANE_SOURCE_DIR) + "/data/Script/ovsf8.dat", dir_ / "Script/ovsf8.dat");
    }
    // Types the address in the dialog, picks the format and presses OK.
    void OpenTyped(const std::string &address, int format)
    {
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<TfrmOpenUrl *>(QApplication::activeModalWidget())) {
                d->cbbUrl->setEditText(QString::fromStdString(address));
                d->rgFormatItems->button(format)->click();
                d->btnOk->click();
            }
        });
        ASSERT_TRUE(OpenLocation(nullptr, playback, std::string()));
    }
    bool Playing(int timeoutMs)
    {
        return WaitRunningEvents([&] { return display_.Count(Msg(34)) > 0; }, timeoutMs);
    }

    TRecordingPlayDisplay display_;
    TPlaybackController playback{display_};
};

template <class T> bool Is(TPlayer *player) { return dynamic_cast<T *>(player) != nullptr; }

TEST_F(OpenLocationE2E, TypedIcecastAddressPlaysInThePlayerOfEachFormat)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    struct TCase {
        int Format;
        const char *Name;
        char Kind; // the kind the player was made for
        bool (*Player)(TPlayer *);
    };
    // Auto: the extension-less address is asked what it is and answers a
    // stream, so the Windows Media player plays it, not a page.
    const TCase cases[] = {
        {0, "Auto", '2', Is<TWMPlayer>},
        {1, "RP", '1', Is<TRPlayer>},
        {2, "WMP", '2', Is<TWMPlayer>},
        {3, "FLV", '3', Is<TFlvPlayer>},
    };
    for (const TCase &c : cases) {
        display_.states.clear();
        OpenTyped(radio.PlainUrl(), c.Format);
        ASSERT_TRUE(Playing(20000)) << c.Name << ": " << display_.Last();
        EXPECT_EQ(playback.Addresses(), std::vector<std::string>{radio.PlainUrl()}) << c.Name;
        EXPECT_EQ(playback.PlayerKind(), c.Kind) << c.Name;
        EXPECT_TRUE(c.Player(playback.Player())) << c.Name;
        EXPECT_EQ(playback.PageUrl(), "") << c.Name;
        EXPECT_EQ(playback.CurPlayID(), 0) << c.Name;
        playback.StopPlaying();
    }
}

// In the Windows Media player, and as Auto, where the address would open
// as a page had anything answered.
TEST_F(OpenLocationE2E, AddressWhereNothingListensStopsSayingWhy)
{
    for (const int format : {2, 0}) {
        const std::string dead = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/live";
        const int before = display_.Count(Msg(35) + ": connection refused");
        OpenTyped(dead, format);
        EXPECT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(35) + ": connection refused") > before; }, 15000))
            << format << ": " << display_.Last();
        EXPECT_EQ(display_.Count(Msg(34)), 0);
        playback.StopPlaying();
    }
}

} // namespace
