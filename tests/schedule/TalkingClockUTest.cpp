// The talking clock's words: the sequences for hours and minutes, the
// Chinese words standing in for missing ones, and the minutes read once the
// hour has been said.

#include "schedule/TalkingClockU.h"
#include "ProgramFolderTest.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

// Records the words it is asked to say (by file name without folder and ".wav").
class TRecordingSpeaker : public TWordSpeaker {
public:
    // Holds a reference to the caller's vector, so that vector must outlive the speaker.
    explicit TRecordingSpeaker(std::vector<std::string> &files) : files_(files) {}
    bool Say(const std::string &file) override
    {
        files_.push_back(file);
        // Returning true lets the clock go on to the next word.
        return true;
    }
    void Finish() override {}

private:
    std::vector<std::string> &files_;
};

// Only the file name without folder and extension, e.g. ".../eng/hour.wav" gives "hour".
std::string Word(const std::string &file) { return std::filesystem::path(file).stem().string(); }

class TalkingClock : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Writes a placeholder file for every word in both languages, so each word's file is
        // found. The contents do not matter because the recording speaker never plays them.
        for (const char *language : {"eng", "chs"})
            for (const char *word : {"now", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "hour", "minute", "just"})
                WriteFileBytes(dir_ / ("Sound/" + std::string(language) + "/" + word + ".wav"), "x");
    }
    // What the clock says when its clock reads the times in turn.
    std::vector<std::string> Spoken(std::vector<TDateTime> times)
    {
        std::vector<std::string> files;
        size_t next = 0;
        std::atomic<bool> ended{false};
        // The time function gives the times in turn and then keeps repeating the last one: for {a,
        // b} the clock reads a, b, b, and so on.
        auto *clock = new TTalkingClock(std::make_unique<TRecordingSpeaker>(files),
                                        [&] { return times[std::min(next++, times.size() - 1)]; },
                                        [&] { ended = true; });
        clock->Resume();
        // Processing Qt events is what lets the clock's callbacks run while the test waits.
        EXPECT_TRUE(WaitUntil([&] { QCoreApplication::processEvents(); return ended.load(); }, 5000));
        return files;
    }
    static TDateTime At(int hour, int minute, int second = 0) { return EncodeDateTime(2026, 12, 12, hour, minute, second); }
};

struct SpokenCase {
    int hour, minute;
    std::vector<std::string> words;
};

// Numbers are said as tens and units: hour 21 is "2 10 1" and hour 13 is "10 3". A minute below
// ten gets a leading "0", and minute 0 is "just" with no "minute" word.
const SpokenCase kSpoken[] = {
    {0, 0, {"now", "0", "hour", "just"}},
    {13, 5, {"now", "10", "3", "hour", "0", "5", "minute"}},
    {20, 10, {"now", "2", "10", "hour", "10", "minute"}},
    {21, 45, {"now", "2", "10", "1", "hour", "4", "10", "5", "minute"}},
    {9, 30, {"now", "9", "hour", "3", "10", "minute"}},
    {10, 19, {"now", "10", "hour", "10", "9", "minute"}},
    {23, 59, {"now", "2", "10", "3", "hour", "5", "10", "9", "minute"}},
    {0, 1, {"now", "0", "hour", "0", "1", "minute"}},
};

} // namespace

TEST_F(TalkingClock, SaysTheWordsOfEachTime)
{
    for (const SpokenCase &c : kSpoken) {
        std::vector<std::string> words;
        for (const std::string &file : Spoken({At(c.hour, c.minute)})) {
            EXPECT_EQ(std::filesystem::path(file).parent_path().filename(), "eng") << file;
            words.push_back(Word(file));
        }
        EXPECT_EQ(words, c.words) << c.hour << ":" << c.minute;
    }
}

TEST_F(TalkingClock, MinutesAreReadAfterTheHourWasSaid)
{
    std::vector<std::string> words;
    // The hour comes from the first reading (10) and the minutes from the second (0, so "just").
    // That is why this says 10 "just" and not 10:59.
    for (const std::string &file : Spoken({At(10, 59, 59), At(11, 0, 1)}))
        words.push_back(Word(file));
    EXPECT_EQ(words, (std::vector<std::string>{"now", "10", "hour", "just"}));
}

TEST_F(TalkingClock, MissingWordsComeFromTheChineseFolderOrAreLeftOut)
{
    std::filesystem::remove(dir_ / "Sound/eng/just.wav");
    std::filesystem::remove(dir_ / "Sound/eng/hour.wav");
    std::filesystem::remove(dir_ / "Sound/chs/hour.wav");
    EXPECT_EQ(TalkingClockWordFile("just"), dir_ / "Sound/chs/just.wav");
    // A word missing from both folders gives an empty name and is left out, so 8:00 is said in
    // three words.
    EXPECT_EQ(TalkingClockWordFile("hour"), "");
    const std::vector<std::string> files = Spoken({At(8, 0)});
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], dir_ / "Sound/eng/now.wav");
    EXPECT_EQ(files[1], dir_ / "Sound/eng/8.wav");
    EXPECT_EQ(files[2], dir_ / "Sound/chs/just.wav");

    EXPECT_TRUE(TalkingClockWordsPresent());
    std::filesystem::remove(dir_ / "Sound/eng/0.wav");
    // A Chinese 0.wav is still there, but a missing English word alone makes this false.
    EXPECT_FALSE(TalkingClockWordsPresent()) << "the language's own words are missing";
}
