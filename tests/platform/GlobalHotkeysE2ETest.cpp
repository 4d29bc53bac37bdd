// Global hotkeys against a real X server: xdotool presses the keys.
#include "platform/GlobalHotkeys.h"

#include "Peers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Runs xdotool against the test's own Xvfb display, with keys in xdotool's syntax such as
// "ctrl+alt+p"; stderr is folded into the command's output.
void Press(const XvfbServer &x, const std::string &keys)
{
    RunCommand("DISPLAY=" + x.Display() + " xdotool key " + keys + " 2>&1");
}

// Collects every (modifiers, key) pair the hotkeys object reports, in arrival order.
struct THeard {
    std::vector<std::pair<int, int>> Keys;
    void Listen(GlobalHotkeys &h)
    {
        h.OnHotkey = [this](int modifiers, int key) { Keys.emplace_back(modifiers, key); };
    }
    // Keeps running events until the given pair has been heard, giving up after the 5000 limit
    // passed to WaitRunningEvents; any earlier entry that matches also counts.
    bool WaitFor(int modifiers, int key)
    {
        return WaitRunningEvents([&] {
            for (const auto &k : Keys)
                if (k == std::make_pair(modifiers, key))
                    return true;
            return false;
        }, 5000);
    }
};

class GlobalHotkeysE2E : public ::testing::Test {
protected:
    // Without both tools the test is skipped rather than failed; with them, the fixture's Xvfb
    // server must already be up.
    void SetUp() override
    {
        if (!HaveProgram("Xvfb") || !HaveProgram("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed";
        ASSERT_TRUE(x_.Running());
    }
    XvfbServer x_;
};

} // namespace

TEST_F(GlobalHotkeysE2E, EachCombinationFiresAlsoWithTheLocksOn)
{
    GlobalHotkeys hotkeys(x_.Display());
    ASSERT_TRUE(hotkeys.Available());
    THeard heard;
    heard.Listen(hotkeys);
    struct TCase {
        int Modifiers, Key;
        const char *Keys;
    };
    // Each row pairs the codes Register takes with the xdotool key names expected to produce them.
    const std::vector<TCase> cases = {
        {3, 80, "ctrl+alt+p"},      {3, 37, "ctrl+alt+Left"},  {3, 97, "ctrl+alt+KP_1"},
        {3, 33, "ctrl+alt+Prior"},  {6, 84, "ctrl+shift+t"},   {0, 116, "F5"},
        {1, 191, "alt+slash"},
    };
    for (const TCase &c : cases) {
        std::string why;
        // Register returns a positive id on success; on 0, `why` holds the reason, which is
        // printed with the key names.
        EXPECT_GT(hotkeys.Register(c.Modifiers, c.Key, why), 0) << c.Keys << ": " << why;
    }
    // Lock keys toggle and stay on, so the Num_Lock round runs with Caps Lock still on from the
    // round before: the last round has both locks.
    for (const char *locks : {"", "Caps_Lock", "Num_Lock"}) {
        if (*locks)
            Press(x_, locks);
        for (const TCase &c : cases) {
            // Cleared before each press so that a report left over from an earlier round or key
            // cannot satisfy WaitFor.
            heard.Keys.clear();
            Press(x_, c.Keys);
            EXPECT_TRUE(heard.WaitFor(c.Modifiers, c.Key)) << c.Keys << " with [" << locks << "]";
        }
    }
}

TEST_F(GlobalHotkeysE2E, CombinationHeldByAnotherClientIsRefusedByNameAndTheRestWork)
{
    GlobalHotkeys other(x_.Display()); // a connection of its own: another X client
    std::string why;
    ASSERT_GT(other.Register(3, 83, why), 0) << why;

    GlobalHotkeys hotkeys(x_.Display());
    THeard heard;
    heard.Listen(hotkeys);
    // The second connection is refused the combination the first holds, and says so in words,
    // while other combinations still register and fire.
    EXPECT_EQ(hotkeys.Register(3, 83, why), 0);
    EXPECT_EQ(why, "another program holds it");
    ASSERT_GT(hotkeys.Register(3, 80, why), 0) << why;
    Press(x_, "ctrl+alt+p");
    EXPECT_TRUE(heard.WaitFor(3, 80));

    // Once the other client lets go, the combination is ours to take.
    other.UnregisterAll();
    // After the other client's UnregisterAll, the same combination can be taken and fires for us.
    const int id = hotkeys.Register(3, 83, why);
    ASSERT_GT(id, 0) << why;
    Press(x_, "ctrl+alt+s");
    EXPECT_TRUE(heard.WaitFor(3, 83));

    // Unregistered, it reaches nothing of ours.
    hotkeys.Unregister(id);
    // ctrl+alt+s is pressed before ctrl+alt+p; once p has been heard, a single entry shows the
    // unregistered s delivered nothing.
    heard.Keys.clear();
    Press(x_, "ctrl+alt+s");
    Press(x_, "ctrl+alt+p");
    ASSERT_TRUE(heard.WaitFor(3, 80));
    EXPECT_EQ(heard.Keys.size(), 1u);
}

TEST_F(GlobalHotkeysE2E, KeysWithoutAnXKeyAndDisplaysThatAreNotThereAreRefusedWithAReason)
{
    GlobalHotkeys hotkeys(x_.Display());
    std::string why;
    // Key codes out of range at both ends (negative, 0, huge) and codes with no key all get the
    // same reason.
    for (int key : {0, 8, 255, -4, 100000}) {
        EXPECT_EQ(hotkeys.Register(3, key, why), 0) << key;
        EXPECT_EQ(why, "the key is not on this keyboard");
    }
    // Picks a display number that no server answers, e.g. a free port of 45123 gives 15123 + 2000
    // = ":17123"; Register on such an object fails with the unavailable reason itself.
    GlobalHotkeys nowhere(":" + std::to_string(FreeLoopbackPort() % 30000 + 2000));
    EXPECT_FALSE(nowhere.Available());
    EXPECT_NE(nowhere.UnavailableReason().find("no connection to the X11 display"), std::string::npos);
    EXPECT_EQ(nowhere.Register(3, 80, why), 0);
    EXPECT_EQ(why, nowhere.UnavailableReason());
}
