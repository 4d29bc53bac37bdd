// The music list without widgets: which files it takes, how entries are
// named and numbered, folder scans, stepping with wrap-around, moving and
// removing entries, and the list file kept between runs.
#include "TestSupport.h"
#include "core/GlobalUnit.h"
#include "stations/MusicList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Takes the vector by value and sorts the copy, so scan results can be compared without depending
// on the order in which std::filesystem walks a folder.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// A list holding the entries "0" to "n-1" (plain texts: no files behind them).
TMusicList Numbered(int n)
{
    // The entries are written one per line with CR LF breaks, so for n = 3 the file reads
    // "0\r\n1\r\n2\r\n". Load's second argument is the saved current index, here the first entry.
    TempDir dir;
    std::string file;
    for (int i = 0; i < n; ++i)
        file += std::to_string(i) + "\r\n";
    WriteFileBytes(dir / "l.m3u", file);
    TMusicList list;
    list.Load(dir / "l.m3u", 0);
    return list;
}

// Builds the expected entries of a Numbered list; for example {2, 5} gives {"2", "5"}.
std::vector<std::string> Texts(std::initializer_list<int> numbers)
{
    std::vector<std::string> v;
    for (int n : numbers)
        v.push_back(std::to_string(n));
    return v;
}

} // namespace

// The cases cover mixed-case extensions, a name with no extension, an empty extension, extensions
// that only share a start or an end with an accepted one, an accepted name used as a folder, and
// the empty path. Only the last extension counts, so "a.txt.mp3" is taken and "a.mp3.txt" is not.
TEST(MusicFileType, ExtensionOfEitherPlayerListInAnyCase)
{
    const struct {
        const char *path;
        bool accepted;
    } cases[] = {
        {"/m/a.mp3", true},      {"/m/a.MP3", true},       {"/m/a.WmA", true},      {"/m/rec.dvr-ms", true},
        {"/m/a.m4a", true},      {"/m/a.rm33j", true},     {"/m/a.pls", true},      {"/m/a.txt", false},
        {"/m/noextension", false}, {"/m/dot.", false},     {"/m/a.mp", false},      {"/m/a.p3", false},
        {"/m/x.mp3/inside", false}, {"/m/a.mp3.txt", false}, {"/m/a.txt.mp3", true}, {"", false},
    };
    // The path is streamed into the failure message so the failing case is named.
    for (const auto &c : cases)
        EXPECT_EQ(IsAcceptedMusicFile(c.path), c.accepted) << c.path;
}

// The index is zero-based and shown plus one, padded on the left to the width of the count: index
// 6 of 120 shows "7" in three places, "  7. song". Only the last extension is cut ("a.b.mp3" shows
// "a.b"), the web address keeps its whole text, and a relative path keeps its last part.
TEST(MusicItemText, NumberPaddedToTheCountAndTheDisplayName)
{
    EXPECT_EQ(MusicItemText("/m/song.mp3", 6, 120), "  7. song");
    EXPECT_EQ(MusicItemText("/m/song.mp3", 119, 120), "120. song");
    EXPECT_EQ(MusicItemText("/m/a.b.mp3", 0, 9), "1. a.b");
    EXPECT_EQ(MusicItemText("http://host/live.mp3", 9, 10), "10. http://host/live.mp3");
    EXPECT_EQ(MusicItemText("relative/song.wav", 0, 1), "1. song");
    // A file name without any dot keeps its name rather than showing nothing.
    EXPECT_EQ(MusicItemText("/m/README", 0, 1), "1. README");
}

TEST(MusicFileFilters, PatternsBuiltFromTheExtensionLists)
{
    // The leading and trailing dots of ".a.b." add no empty patterns, and an empty list gives an
    // empty pattern.
    EXPECT_EQ(ExtensionListPattern(".a.b."), "*.a;*.b");
    EXPECT_EQ(ExtensionListPattern(""), "");
    const auto filters = MusicFileFilters();
    // Only the first and last filters are checked whole; the long lists at 2 and 3 are checked by
    // their ends, and the last filter takes any file name.
    ASSERT_EQ(filters.size(), 5u);
    EXPECT_EQ(filters[0].second, "*.mp3;*.mp2;*.mpa;*.mp1;*.mpga");
    EXPECT_TRUE(filters[2].second.starts_with("*.ra;*.rax;*.rm;")) << filters[2].second;
    EXPECT_TRUE(filters[2].second.ends_with(";*.rjs")) << filters[2].second;
    EXPECT_TRUE(filters[3].second.starts_with("*.asf;*.wm;")) << filters[3].second;
    EXPECT_TRUE(filters[3].second.ends_with(";*.mp2v")) << filters[3].second;
    EXPECT_EQ(filters[4].second, "*.*");
}

// The tree holds accepted files at three depths, a rejected extension, a file without an
// extension, a hidden file, a hidden folder with an accepted file in it, and a link from a
// subfolder back to the root.
TEST(MusicFolderScan, AcceptedFilesOfEveryFolderLevelButNothingHidden)
{
    TempDir dir;
    fs::create_directories(dir / "sub/deeper");
    fs::create_directories(dir / ".hidden");
    for (const char *name : {"a.MP3", "b.txt", ".dot.mp3", "sub/c.wav", "sub/deeper/d.wma", ".hidden/e.mp3", "sub/f"})
        WriteFileBytes(dir / name, "x");
    // A link back up would make a naive walk run forever.
    fs::create_directory_symlink(dir.Path(), dir / "sub/loop");

    const std::string root = dir.Path(); // ends in "/": one trailing separator is dropped
    // The expected paths have no doubled separator, and nothing is reached through the loop link,
    // nor from the hidden file or folder.
    EXPECT_EQ(Sorted(CollectMusicFiles(root)),
              Sorted({dir / "a.MP3", dir / "sub/c.wav", dir / "sub/deeper/d.wma"}));
    // A file stands for itself, when accepted.
    EXPECT_EQ(CollectMusicFiles(dir / "a.MP3"), std::vector<std::string>{dir / "a.MP3"});
    // A rejected file, a missing path and the empty path each give an empty result rather than an
    // error.
    EXPECT_TRUE(CollectMusicFiles(dir / "b.txt").empty());
    EXPECT_TRUE(CollectMusicFiles(dir / "missing").empty());
    EXPECT_TRUE(CollectMusicFiles("").empty());
}

TEST(MusicListEntries, AddInsertsInOrderAtThePositionAndAlwaysMarksChanged)
{
    TempDir dir;
    // x.mp3 and y.mp3 are real files; z.txt exists but has a rejected extension, so the filter,
    // not the file's existence, leaves it out.
    WriteFileBytes(dir / "x.mp3", "x");
    WriteFileBytes(dir / "y.mp3", "y");
    WriteFileBytes(dir / "z.txt", "z");

    TMusicList list = Numbered(3);
    EXPECT_FALSE(list.Changed());
    // AddEntries returns how many paths it took, and position -1 appends.
    EXPECT_EQ(list.AddEntries({dir / "z.txt"}, -1), 0);
    EXPECT_TRUE(list.Changed()) << "a scan that added nothing still counts as a change";

    // Position 1 puts the accepted paths before entry "1" in the order given, with z.txt left out:
    // "0", x, y, "1", "2", and 2 is returned.
    EXPECT_EQ(list.AddEntries({dir / "x.mp3", dir / "z.txt", dir / "y.mp3"}, 1), 2);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"0", dir / "x.mp3", dir / "y.mp3", "1", "2"}));
    // A position past the end appends, so the second x.mp3 lands at index 5; a path already in the
    // list is added again.
    EXPECT_EQ(list.AddEntries({dir / "x.mp3"}, 99), 1);
    EXPECT_EQ(list.Entry(5), dir / "x.mp3");

    // InsertEntry takes any text, as the stream address shows, and 0 puts it first.
    list.InsertEntry("http://radio/stream", 0);
    EXPECT_EQ(list.Entry(0), "http://radio/stream");
}

TEST(MusicListEntries, StepWrapsAroundBothEnds)
{
    // Step's mode 1 moves to the next entry, mode 2 to the previous one, and mode 0 takes the
    // focused index; it returns the new current index.
    TMusicList list = Numbered(4);
    const struct {
        int current, mode, focused, expected;
    } cases[] = {
        {3, 1, 0, 0}, // next on the last entry
        {0, 2, 0, 3}, // previous on the first entry
        {1, 1, 0, 2}, {2, 2, 0, 1},
        {1, 0, 3, 3}, // the focused entry becomes current
    };
    for (const auto &c : cases) {
        // SetCurrent returns the index it set, or -1 for an index outside the list.
        ASSERT_EQ(list.SetCurrent(c.current), c.current);
        EXPECT_EQ(list.Step(c.mode, c.focused), c.expected) << c.current << " mode " << c.mode;
        EXPECT_EQ(list.CurrentFile(), std::to_string(c.expected));
    }
    EXPECT_EQ(list.SetCurrent(4), -1);
    EXPECT_EQ(list.CurrentIndex(), 3) << "an invalid index leaves the current entry";

    TMusicList empty;
    // On an empty list Step still returns 0 although no entry exists, and CurrentFile gives an
    // empty text.
    EXPECT_EQ(empty.Step(1, 0), 0);
    EXPECT_EQ(empty.CurrentFile(), "");
}

TEST(MusicListEntries, StepToPassesOverEntriesThatCannotPlayOnceRound)
{
    // StepTo moves in the mode's direction and passes over entries the test function rejects,
    // going at most once round the list.
    TMusicList list = Numbered(5);
    // Entries "1" and "3" are the ones that can play.
    const auto odd = [](const std::string &entry) { return std::stoi(entry) % 2 == 1; };
    // From 3 with mode 1 it tries "4" (even), wraps to "0" (even), then takes "1"; from 0 with
    // mode 1 the next entry, "1", is taken at once.
    const struct {
        int current, mode, expected;
    } cases[] = {
        {1, 1, 3}, {3, 1, 1}, // over "4" and "0", wrapping
        {1, 2, 3}, {0, 1, 1},
        {3, 2, 1},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(list.SetCurrent(c.current), c.current);
        EXPECT_EQ(list.StepTo(c.mode, odd), c.expected) << c.current << " mode " << c.mode;
        EXPECT_EQ(list.CurrentIndex(), c.expected);
    }
    list.SetCurrent(2);
    // When no entry passes, StepTo returns -1 and leaves the current index where it was; an empty
    // list also gives -1.
    EXPECT_EQ(list.StepTo(1, [](const std::string &) { return false; }), -1);
    EXPECT_EQ(list.CurrentIndex(), 2) << "nothing can play: the current entry stays";
    EXPECT_EQ(TMusicList().StepTo(1, odd), -1);
}

TEST(MusicListEntries, FindComparesNumberDotAndNameFromTheGivenEntry)
{
    TempDir dir;
    WriteFileBytes(dir / "l.m3u", "/m/Alpha.mp3\r\n/m/beta song.mp3\r\nhttp://radio/ALPHA\r\n/m/gamma.wma\r\n");
    TMusicList list;
    // The list has four entries, so numbers take one place and read "1." to "4.", with no space
    // after the dot.
    list.Load(dir / "l.m3u", 3);
    // Find compares with each entry's number, dot and shown name, starting one entry past from in
    // the chosen direction and never wrapping. Without exact, a case-insensitive part of that text
    // is enough, unless matchCase is set; with exact, the whole text must match, number included.
    // An empty text finds nothing.
    const struct {
        const char *text;
        int from;
        bool down, matchCase, exact;
        int expected;
    } cases[] = {
        {"alpha", -1, true, false, false, 0},         // from before the first entry
        {"alpha", 0, true, false, false, 2},          // the next one, not the one at `from`
        {"alpha", 0, true, true, false, -1},          // "ALPHA" differs in case
        {"1.alpha", 1, false, false, true, 0},        // up, exact, with its number
        {"1. alpha", 1, false, false, true, -1},      // the number is followed by "." only
        {"2.BETA", -1, true, false, false, 1},
        {"beta song", 1, true, false, true, -1},      // exact needs the number too
        {"a", 3, true, false, false, -1},             // nothing after the last entry
        {"", -1, true, false, false, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.Find(c.text, c.from, c.down, c.matchCase, c.exact), c.expected)
            << c.text << " from " << c.from;
}

TEST(MusicListEntries, MovedEntriesKeepTheirOrder)
{
    // Selected entries are moved in index order whatever order they are given in. For example {0,
    // 1} onto 4 gives 2,3,4,0,1,5,6 with the block after "4", and {2, 5} onto 0 puts the block
    // before "0". Indexes outside the list are skipped, and moving the last entry past the end
    // changes nothing.
    const struct {
        std::vector<int> selected;
        int target;
        std::vector<std::string> expected;
    } cases[] = {
        {{2, 5}, 0, Texts({2, 5, 0, 1, 3, 4, 6})},
        {{5, 2}, 0, Texts({2, 5, 0, 1, 3, 4, 6})},
        {{0, 1}, 4, Texts({2, 3, 4, 0, 1, 5, 6})},
        // From both sides of the target: still together and in order.
        {{1, 5}, 3, Texts({0, 2, 3, 1, 5, 4, 6})},
        {{5, 1}, 3, Texts({0, 2, 3, 1, 5, 4, 6})},
        {{2, 5}, 2, Texts({0, 1, 2, 5, 3, 4, 6})},
        {{6}, 99, Texts({0, 1, 2, 3, 4, 5, 6})},
        {{-1, 7}, 0, Texts({0, 1, 2, 3, 4, 5, 6})},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh list because MoveEntries changes the list in place.
        TMusicList list = Numbered(7);
        list.MoveEntries(c.selected, c.target);
        EXPECT_EQ(list.Entries(), c.expected) << "onto " << c.target;
    }
}

TEST(MusicListEntries, RemoveTakesIndexesInAnyOrderAndKeepsTheCurrentIndex)
{
    // The current index is set before removing, to show it is not shifted.
    TMusicList list = Numbered(6);
    list.SetCurrent(4);
    // Indexes may come in any order; the repeated 3 and the out-of-range 9 are ignored, so
    // removing 0 and 3 from six entries leaves 1, 2, 4, 5.
    list.Remove({3, 0, 3, 9});
    EXPECT_EQ(list.Entries(), Texts({1, 2, 4, 5}));
    // The current index stays 4 while the last index is now 3, so CurrentFile finds nothing.
    EXPECT_EQ(list.CurrentIndex(), 4);
    EXPECT_EQ(list.CurrentFile(), "") << "the index now points past the end";
    EXPECT_TRUE(list.Changed());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Each test gets a fresh temporary folder; File() names the list file in it, which does not exist
// until a test writes it.
class MusicListFile : public ::testing::Test {
protected:
    std::string File() const { return dir_ / "Orvane.m3u"; }
    TempDir dir_;
};

TEST_F(MusicListFile, LoadedAsWrittenAndSavedWithCrLf)
{
    const std::string longLine = "/music/" + std::string(200000, 'x') + ".mp3";
    const std::string legacy = "/music/\xB8\xE8\xC7\xFA.mp3"; // GBK bytes, not UTF-8
    // The file mixes LF, CR LF, a lone CR and a doubled break, and holds bytes that are not UTF-8
    // and a 200000-character line.
    WriteFileBytes(File(), "/missing/one.mp3\n" + legacy + "\r\nrelative/two.wav\r\rhttp://radio/live\r\n" +
                               longLine + "\n\n");
    TMusicList list;
    list.Load(File(), 2);
    const std::vector<std::string> expected = {"/missing/one.mp3", legacy, "relative/two.wav", "http://radio/live",
                                               longLine};
    // Empty lines are dropped; missing files, relative paths, the foreign bytes and the long line
    // all come through exactly as written.
    EXPECT_EQ(list.Entries(), expected);
    EXPECT_EQ(list.CurrentIndex(), 2);
    EXPECT_FALSE(list.Changed());

    // Appending marks the list changed, so Save writes it: each entry followed by CR LF, after
    // which Changed is cleared.
    list.InsertEntry("/new.mp3", -1);
    ASSERT_TRUE(list.Save(File()));
    std::string written;
    for (const auto &e : expected)
        written += e + "\r\n";
    EXPECT_EQ(ReadFileBytes(File()), written + "/new.mp3\r\n");
    EXPECT_FALSE(list.Changed());
}

TEST_F(MusicListFile, DirectivesOfOtherPlayersAreNoEntries)
{
    // The header, the info lines and the remark all start with "#".
    WriteFileBytes(File(), "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n/m/a.mp3\r\n# a remark\r\n"
                           "#EXTINF:-1,Live\r\nhttp://radio/live\r\n");
    TMusicList list;
    // The saved index 1 counts entries only, skipping the "#" lines, so it picks the stream
    // address.
    list.Load(File(), 1);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/m/a.mp3", "http://radio/live"}));
    EXPECT_EQ(list.CurrentFile(), "http://radio/live");
}

TEST_F(MusicListFile, CurrentIndexOutsideTheListStartsAtTheFirst)
{
    WriteFileBytes(File(), "a.mp3\r\nb.mp3\r\n");
    // Past the end, negative or far out, a saved index falls back to the first entry.
    for (int saved : {2, -1, 1000}) {
        TMusicList list;
        list.Load(File(), saved);
        EXPECT_EQ(list.CurrentIndex(), 0) << saved;
    }
    TMusicList missing;
    // A missing list file loads as an empty list.
    missing.Load(dir_ / "none.m3u", 3);
    EXPECT_EQ(missing.Count(), 0);
}

TEST_F(MusicListFile, WrittenOnlyWhenChangedAndAnEmptyListOnlyOverAFile)
{
    TMusicList list;
    // Loading a missing file leaves an empty list that counts as unchanged, so Save reports
    // success without writing.
    list.Load(File(), 0);
    ASSERT_TRUE(list.Save(File()));
    EXPECT_FALSE(FileExists(File())) << "nothing changed";

    // Clear marks a change, but with no file on disk an empty list writes nothing and Save still
    // returns true.
    list.Clear();
    ASSERT_TRUE(list.Save(File()));
    EXPECT_FALSE(FileExists(File())) << "an empty list writes no new file";

    WriteFileBytes(File(), "a.mp3\r\n");
    list.Load(File(), 0);
    // The file is edited after Load; since the list did not change, Save must leave the edit
    // alone.
    WriteFileBytes(File(), "edited by hand\r\n");
    ASSERT_TRUE(list.Save(File()));
    EXPECT_EQ(ReadFileBytes(File()), "edited by hand\r\n") << "unchanged list must not be written";

    // Once a file exists, saving a cleared list overwrites it with zero bytes instead of skipping
    // it.
    list.Clear();
    ASSERT_TRUE(list.Save(File()));
    EXPECT_EQ(ReadFileBytes(File()), "") << "a cleared list stays cleared";
}

TEST_F(MusicListFile, FailedWriteKeepsTheOldFileAndTheChange)
{
    // A folder in the file's place: the renaming over it fails.
    fs::create_directories(dir_ / "Orvane.m3u/keep");
    TMusicList list;
    list.InsertEntry("/a.mp3", -1);
    // Save returns false and Changed stays true, while the folder and its content are untouched.
    EXPECT_FALSE(list.Save(File()));
    EXPECT_TRUE(list.Changed()) << "the next save must try again";
    EXPECT_TRUE(fs::is_directory(dir_ / "Orvane.m3u/keep"));
    // Counting the folder's entries shows only the blocking folder itself, so the temporary file
    // was removed after the failed rename.
    size_t files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_.Path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

TEST(MusicListFileName, OrvaneM3uInTheProgramFolder)
{
    // The program path is global state; it is restored afterwards, which still runs when the
    // EXPECT fails because EXPECT does not abort.
    const std::string saved = AppPath();
    SetAppPath("/opt/orvane/");
    // The program path's own trailing separator joins it to the file name, with no extra one
    // added.
    EXPECT_EQ(MusicListFileName(), "/opt/orvane/Orvane.m3u");
    SetAppPath(saved);
}
