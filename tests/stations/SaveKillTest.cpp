// A process killed with SIGKILL while it saves a file the program rewrites
// leaves that file as it was before the save or as the save meant it, whole:
// the settings file, a tree group file, the music list and the user station
// table with its two index files (valid, or rebuilt on the next open).
#include "core/IniFile.h"
#include "core/TextLines.h"
#include "stations/MusicList.h"
#include "stations/TextDB.h"
#include "stations/TreeFileFormat.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Kill points: from before the first save to well into the saves, spread so
// that many land inside a write or between a write and its rename.
constexpr int KillCount = 60;
int KillDelayUs(int k) { return (k * 7919) % 20000; }

// Runs save(0), save(1), ... in a child process until it is killed with
// SIGKILL `delayUs` microseconds after it starts.
void SaveUntilKilled(const std::function<void(int)> &save, int delayUs)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0;; ++i)
            save(i);
    }
    usleep(static_cast<useconds_t>(delayUs));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving child ended on its own";
}

// Lines long enough that a save takes a while; `version` tells the two apart
// and gives them different lengths, so one cannot be read as the other.
std::vector<std::string> Lines(const std::string &version, int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(std::to_string(i + 1) + "\t" + version + " " + std::string(size_t(40 + i % 13), 'a' + char(i % 26)));
    return lines;
}

struct SaveCase {
    const char *name;
    const char *file;
    // Saves content 0 (old) or 1 (new) to the file.
    std::function<void(const std::string &file, int which)> save;
};

const std::vector<std::string> Old = Lines("old", 3000), New = Lines("new version", 2900);

void SaveSettings(const std::string &file, int which)
{
    IniFile ini(file);
    ini.WriteString("Player", "CurUserUrl", which ? "2,http://127.0.0.1/new" : "1,http://127.0.0.1/old");
}

void SaveGroupFile(const std::string &file, int which) { WriteTextLines(file, which ? New : Old); }

void SaveMusicList(const std::string &file, int which)
{
    TMusicList list;
    list.InsertEntry("first", 0); // marks the list changed
    list.Clear();
    for (const std::string &line : which ? New : Old)
        list.InsertEntry(line, -1);
    list.Save(file);
}

class SaveKill : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveKill, LeavesTheOldOrTheNewFileWhole)
{
    TempDir dir;
    const std::string file = dir / GetParam().file;
    if (std::string(GetParam().file) == "User.ini") // many other settings around the one saved
        WriteFileBytes(file, "[frmMain]\r\n" + ReadFileBytes(ORVANE_SOURCE_DIR "/data/Language/eng.ini"));
    GetParam().save(file, 1);
    const std::string newBytes = ReadFileBytes(file);
    GetParam().save(file, 0);
    const std::string oldBytes = ReadFileBytes(file);
    ASSERT_NE(oldBytes, newBytes);

    int torn = 0;
    for (int k = 0; k < KillCount; ++k) {
        SaveUntilKilled([&](int i) { GetParam().save(file, i % 2 == 0); }, KillDelayUs(k));
        const std::string bytes = ReadFileBytes(file);
        if (bytes != oldBytes && bytes != newBytes)
            ++torn;
        // The next run starts from the old content again.
        GetParam().save(file, 0);
    }
    EXPECT_EQ(torn, 0) << "kills that left neither the old nor the new file";
}

INSTANTIATE_TEST_SUITE_P(Files, SaveKill,
                         ::testing::Values(SaveCase{"Settings", "User.ini", SaveSettings},
                                           SaveCase{"GroupFile", "tree_user1.dat", SaveGroupFile},
                                           SaveCase{"MusicList", "Orvane.m3u", SaveMusicList}),
                         [](const auto &info) { return std::string(info.param.name); });

// The user station table is changed record by record in place, with its two
// index files beside it. After a kill every record reads as its old or its
// new text, found by its ID, and the index answers for every line.
TEST(SaveKillTable, EveryRecordReadsOldOrNewAndTheIndexServesItAfterReopening)
{
    TempDir dir;
    const std::string file = dir / "userradio.txt";
    const int records = 400;
    auto record = [](int id, int which) {
        return std::to_string(id) + "\tStation " + std::to_string(id) + (which ? " renamed to a longer name" : "") +
               "\thttp://127.0.0.1/" + std::to_string(id);
    };
    std::vector<std::string> lines;
    for (int id = 1; id <= records; ++id)
        lines.push_back(record(id, 0));
    ASSERT_TRUE(WriteTextLines(file, lines));

    for (int k = 0; k < KillCount; ++k) {
        SaveUntilKilled([&](int i) {
            static TTextTable table;
            if (!table.Active()) {
                table.SetTableName(file);
                table.Open();
            }
            const int id = 1 + (i * 37) % records;
            table.ModifyById(id, record(id, (i / records) % 2 == 0));
        }, KillDelayUs(k));

        TTextTable table;
        table.SetTableName(file);
        ASSERT_TRUE(table.Open());
        ASSERT_EQ(table.RecordCount(), records) << "after kill " << k;
        for (int id = 1; id <= records; ++id) {
            const std::string text = table.ReadById(id);
            ASSERT_TRUE(text == record(id, 0) || text == record(id, 1)) << "after kill " << k << ": " << text;
            ASSERT_EQ(table.ReadLine(id), text) << "after kill " << k;
        }
    }
}

} // namespace
