/*
 * Says the time of day aloud by playing one WAV file per word, from the current language's sound
 * folder or else from "chs". HourWords and MinuteWords turn the numbers into word names.
 * TTalkingClock runs on its own thread and hands each word's file to a TWordSpeaker. TSoundSpeaker
 * reads each whole WAV and writes it to one blocking output stream, which Finish drains and
 * closes. Execute reads the clock twice, so the minutes are those current once the hour has been
 * spoken.
 */
#include "schedule/TalkingClockU.h"

#include "core/GlobalUnit.h"
#include "core/LogU.h"
#include "platform/BlockingWaveOut.h"
#include "recording/WaveComp.h"

#include <cmath>
#include <filesystem>

namespace {

std::string Digit(int digit) { return std::to_string(digit); }

bool Exists(const std::string &file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// The hour and minute of a date-time's time of day.
void TimeOfDay(TDateTime when, int &hour, int &minute)
{
    // The fractional part of a date-time is the fraction of a day: 0.5 gives 43200 s, so 12:00.
    // The % 86400 wraps a value that rounds up to 86400 back to 0.
    const double day = when - std::floor(when);
    const long seconds = std::lround(day * 86400) % 86400;
    hour = static_cast<int>(seconds / 3600);
    minute = static_cast<int>(seconds / 60 % 60);
}

class TSoundSpeaker final : public TWordSpeaker {
public:
    bool Say(const std::string &file) override
    {
        try {
            TWaveFileStream wave(file, {}, false);
            // The buffer is sized from the header's data length, with a negative length clamped to
            // zero, then cut to the number of bytes Read returned.
            std::string samples(static_cast<size_t>(std::max(0L, wave.DataLength())), '\0');
            samples.resize(static_cast<size_t>(std::max(0L, wave.Read(samples.data(), static_cast<long>(samples.size())))));
            std::string error;
            // The stream is opened with each word's own format; if opening or writing fails, the
            // error text is logged and Say returns false.
            if (out_.Open(wave.Format(), "Talking clock", error) && out_.Write(samples, error))
                return true;
            WriteLog("TTalkingClock: " + file + ": " + error, true);
        } catch (const std::exception &e) {
            LogException("TTalkingClock.Say", e);
        }
        return false;
    }
    void Finish() override
    {
        std::string error;
        // Drain runs only on an open stream, but Close always runs.
        if (out_.IsOpen() && !out_.Drain(error))
            WriteLog("TTalkingClock: " + error, true);
        out_.Close();
    }

private:
    TBlockingWaveOut out_;
};

} // namespace

// For 13 the tens are 1 and the ones 3, giving "10", "3", "hour". 20 gives "2", "10", "hour", and
// 0 gives "0", "hour".
std::vector<std::string> HourWords(int hour)
{
    if (hour == 0)
        return {"0", "hour"};
    std::vector<std::string> words;
    const int tens = hour / 10, ones = hour % 10;
    if (tens == 2)
        words.push_back("2");
    if (tens >= 1)
        words.push_back("10");
    if (ones != 0)
        words.push_back(Digit(ones));
    words.push_back("hour");
    return words;
}

// 5 gives "0", "5", "minute"; 10 gives "10", "minute"; 25 gives "2", "10", "5", "minute"; 0 gives
// only "just".
std::vector<std::string> MinuteWords(int minute)
{
    if (minute == 0)
        return {"just"};
    std::vector<std::string> words;
    const int tens = minute / 10, ones = minute % 10;
    // 01 to 09 begin with "zero"; 10 to 19 with "ten" alone.
    if (tens != 1)
        words.push_back(Digit(tens));
    if (tens != 0)
        words.push_back("10");
    if (ones != 0)
        words.push_back(Digit(ones));
    words.push_back("minute");
    return words;
}

std::string TalkingClockWordFile(const std::string &word)
{
    // The current language is tried first, then the "chs" folder.
    for (const std::string &language : {CurLng(), std::string("chs")}) {
        const std::string file = SoundPath() + language + "/" + word + ".wav";
        if (Exists(file))
            return file;
    }
    return {};
}

bool TalkingClockWordsPresent() { return Exists(SoundPath() + CurLng() + "/0.wav"); }

std::unique_ptr<TWordSpeaker> MakeSoundSpeaker() { return std::make_unique<TSoundSpeaker>(); }

TTalkingClock::TTalkingClock(std::unique_ptr<TWordSpeaker> speaker, TClock clock, std::function<void()> onEnd)
    : speaker_(std::move(speaker)), clock_(std::move(clock))
{
    SetFreeOnTerminate(true);
    // A null onEnd is skipped, so the thread ends quietly.
    SetOnTerminate([onEnd = std::move(onEnd)](TBaseThread *) {
        if (onEnd)
            onEnd();
    });
}

void TTalkingClock::Say(const std::vector<std::string> &words)
{
    for (const std::string &word : words) {
        // Checked before each word, so a terminate request stops the clock after the word being
        // played.
        if (Terminated())
            return;
        // A word missing from both folders is passed over.
        if (const std::string file = TalkingClockWordFile(word); !file.empty())
            speaker_->Say(file);
    }
}

void TTalkingClock::Execute()
{
    int hour = 0, minute = 0;
    Say({"now"});
    TimeOfDay(clock_(), hour, minute);
    Say(HourWords(hour));
    // The minutes as they are once the hour has been said.
    TimeOfDay(clock_(), hour, minute);
    Say(MinuteWords(minute));
    speaker_->Finish();
}
