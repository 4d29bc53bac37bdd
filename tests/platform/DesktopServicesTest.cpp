// The desktop's services the program asks for: switching off, choosing a
// folder and opening an address, each behind a replaceable service.

#include "platform/Browser.h"
#include "platform/FolderPicker.h"
#include "platform/SystemShutdown.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Stands in for the power-off service: counts each PowerOff call and returns whatever `answer`
// holds at that moment, so a test can see that ShutDownWindows forwards the service's result.
class FakeShutdown : public TSystemShutdown {
public:
    bool PowerOff() override
    {
        ++calls;
        return answer;
    }
    int calls = 0;
    bool answer = true;
};

// ShutDownWindows calls the installed service once per call and returns its answer: first true,
// then false once `answer` is flipped, so two calls are counted.
TEST(ShutDownWindowsTest, AsksTheSystemServiceAndReportsItsAnswer)
{
    FakeShutdown fake;
    SetSystemShutdown(&fake);
    EXPECT_TRUE(ShutDownWindows());
    fake.answer = false;
    EXPECT_FALSE(ShutDownWindows());
    // The fake lives on the stack, so it is uninstalled before the test ends; afterwards
    // SystemShutdown() must no longer hand back the fake.
    SetSystemShutdown(nullptr);
    EXPECT_EQ(fake.calls, 2);
    EXPECT_NE(&SystemShutdown(), &fake);
}

// Records the three arguments in the order title, root, preselected, and returns `answer`; left
// unset, `answer` means the user cancelled.
class FakePicker : public TFolderPicker {
public:
    std::optional<std::string> Pick(const std::string &title, const std::string &root,
                                    const std::string &preselected) override
    {
        seen = {title, root, preselected};
        return answer;
    }
    std::vector<std::string> seen;
    std::optional<std::string> answer;
};

// Each test gets a fresh picker, and TearDown uninstalls it so no later code reaches a destroyed
// fixture member.
class SelectFolderTest : public ::testing::Test {
protected:
    void SetUp() override { SetFolderPicker(&picker); }
    void TearDown() override { SetFolderPicker(nullptr); }
    FakePicker picker;
};

TEST_F(SelectFolderTest, AChosenFolderReplacesTheGivenOne)
{
    picker.answer = "/home/u/Music";
    std::string folder = "/home/u";
    // The folder passed in is what the picker is shown as preselected ("/home/u"); the empty root
    // goes through unchanged.
    EXPECT_TRUE(SelectFolder("Select Play Directory:", "", folder));
    EXPECT_EQ(folder, "/home/u/Music");
    EXPECT_EQ(picker.seen, (std::vector<std::string>{"Select Play Directory:", "", "/home/u"}));
}

// `answer` is never set here, so the picker reports a cancel: SelectFolder returns false and the
// caller's string keeps "/home/u".
TEST_F(SelectFolderTest, CancelLeavesTheFolderAlone)
{
    std::string folder = "/home/u";
    EXPECT_FALSE(SelectFolder("t", "/root", folder));
    EXPECT_EQ(folder, "/home/u");
    EXPECT_EQ(picker.seen, (std::vector<std::string>{"t", "/root", "/home/u"}));
}

// Stands in for the browser: notes the cursor shown while a page opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    bool waitCursorShown = false;
public Q_SLOTS:
    // QDesktopServices calls this slot for the test scheme; reading the override cursor inside it
    // shows which cursor was up while the address was being opened.
    void open(const QUrl &url)
    {
        urls.append(url);
        const QCursor *cursor = QGuiApplication::overrideCursor();
        waitCursorShown = cursor && cursor->shape() == Qt::WaitCursor;
    }
};

TEST(OpenInBrowserTest, OpensUnderAWaitCursorAndRestoresIt)
{
    UrlCatcher catcher;
    // Routes the made-up scheme to the catcher's `open` slot, so no real browser starts; the
    // handler is removed before any ASSERT can return early.
    QDesktopServices::setUrlHandler("orvanetest", &catcher, "open");
    EXPECT_TRUE(OpenInBrowser("orvanetest://station/page?id=5"));
    QDesktopServices::unsetUrlHandler("orvanetest");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(), "orvanetest://station/page?id=5");
    EXPECT_TRUE(catcher.waitCursorShown);
    // After the call the override cursor stack is empty again, so OpenInBrowser pops exactly what
    // it pushed.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(OpenInBrowserTest, RestoresTheCursorWhenTheAddressCannotBeOpened)
{
    // An empty address is refused, and the wait cursor is still taken down on that failing path.
    EXPECT_FALSE(OpenInBrowser(""));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

#include "DesktopServicesTest.moc"
