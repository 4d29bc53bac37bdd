// Without $XDG_RUNTIME_DIR the instance socket goes in a folder only its
// user can enter, never at a name in the shared temporary folder that
// another user could have taken first; two starts still find each other.

#include "TestSupport.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable (nullptr: unsets it) for one test.
class TEnvironment {
public:
    // Saves the current value (whether set at all, and what it was), then sets or unsets the
    // variable; the destructor puts back exactly that. `name_` keeps the caller's pointer, so the
    // name must outlive the object; string literals are passed here.
    TEnvironment(const char *name, const char *value) : name_(name)
    {
        if (const char *old = getenv(name))
            old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~TEnvironment() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char *name_;
    std::string old_;
    bool had_ = false;
};

class SingleInstanceFolder : public ::testing::Test {
protected:
    // The folder name expected under TMPDIR, e.g. "orvane-test-1000" for uid 1000; Cached is the
    // fallback expected under XDG_CACHE_HOME.
    std::string Temporary() const { return tmp_ / ("orvane-test-" + std::to_string(getuid())); }
    std::string Cached() const { return cache_ / "orvane-test-run"; }
    static std::string FolderOf(const SingleInstance &instance)
    {
        // The socket's parent folder, normalised so that it compares equal to the paths built
        // here.
        return fs::path(instance.SocketPath().toStdString()).parent_path().lexically_normal().string();
    }
    static mode_t Mode(const std::string &path)
    {
        struct stat st {};
        // lstat does not follow links, so a link reports its own bits rather than its target's; a
        // missing path gives 0.
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }

    // Members are built in declaration order: the temporary folders exist before the environment
    // objects read their paths, and XDG_RUNTIME_DIR is unset for every test. Destruction runs in
    // reverse, restoring the environment before the folders go.
    TempDir tmp_, cache_, elsewhere_;
    TEnvironment runtime_{"XDG_RUNTIME_DIR", nullptr};
    TEnvironment tmpdir_{"TMPDIR", tmp_.Path().c_str()};
    TEnvironment cacheHome_{"XDG_CACHE_HOME", cache_.Path().c_str()};
};

TEST_F(SingleInstanceFolder, RuntimeFolderIsUsedWhenThereIsOne)
{
    TEnvironment runtime("XDG_RUNTIME_DIR", elsewhere_.Path().c_str());
    const SingleInstance instance("orvane-test");
    EXPECT_EQ(FolderOf(instance), fs::path(elsewhere_.Path()).lexically_normal().parent_path().string());
    // With a runtime folder set, the socket is named from the prefix and the uid, e.g.
    // "orvane-test-1000.sock".
    EXPECT_EQ(fs::path(instance.SocketPath().toStdString()).filename(),
              "orvane-test-" + std::to_string(getuid()) + ".sock");
}

TEST_F(SingleInstanceFolder, WithoutOneTheSocketGoesInAPrivateFolder)
{
    // Each prepares what lies at the folder's name in the temporary folder.
    struct Case {
        const char *what;
        std::function<void(const std::string &at, const std::string &elsewhere)> prepare;
        // The expected outcome: a folder of our own at the name, fresh or left open to all, is
        // used and tightened to 0700; a link or a file at the name sends the socket to the cache
        // folder instead.
        bool inTemporary; // else under the cache folder
    } cases[] = {
        {"nothing there yet", [](const std::string &, const std::string &) {}, true},
        {"our folder left open to all",
         [](const std::string &at, const std::string &) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0777);
         },
         true},
        {"a link someone put at the name",
         [](const std::string &at, const std::string &elsewhere) { fs::create_directory_symlink(elsewhere, at); },
         false},
        {"a file at the name", [](const std::string &at, const std::string &) { WriteFileBytes(at, "x"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both candidate folders are removed before each case, so one case's leftovers cannot
        // decide the next.
        fs::remove_all(Temporary());
        fs::remove_all(Cached());
        c.prepare(Temporary(), elsewhere_.Path());
        const std::string folder = c.inTemporary ? Temporary() : Cached();
        SingleInstance instance("orvane-test");
        EXPECT_EQ(FolderOf(instance), folder);
        EXPECT_EQ(Mode(folder), 0700u);
        // Nothing may have been created through the link, so the link's target stays empty.
        EXPECT_TRUE(fs::is_empty(elsewhere_.Path())) << "the socket went where the link points";
    }
}

TEST_F(SingleInstanceFolder, AnotherUsersFolderAtTheNameIsPassedOver)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only root can make a folder another user owns";
    fs::create_directory(Temporary());
    // Hands the folder to a user id that is not the test's, which only root may do.
    ASSERT_EQ(::chown(Temporary().c_str(), 65534, 65534), 0);
    SingleInstance instance("orvane-test");
    EXPECT_EQ(FolderOf(instance), Cached());
}

TEST_F(SingleInstanceFolder, ASecondStartFindsTheFirstInThePrivateFolder)
{
    SingleInstance first("orvane-test");
    ASSERT_TRUE(first.Acquire());
    int activations = 0;
    // Connected before the second start, so the activation it sends cannot be missed.
    QObject::connect(&first, &SingleInstance::ActivateRequested, [&] { ++activations; });
    SingleInstance second("orvane-test");
    EXPECT_FALSE(second.Acquire());
    // The second start fails to acquire, and the first is asked to activate exactly once.
    EXPECT_TRUE(WaitRunningEvents([&] { return activations == 1; }, 5000));
}

} // namespace
