#pragma once
// The talking clock: says the time of day word by word from recorded WAV
// files, in the manner of Chinese time-telling (13:25 is "now, ten, three,
// hour, two, ten, five, minute"), on a thread of its own so the windows go
// on. The words follow each other without gaps; the hour is read first and
// the minutes once the hour has been said.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CommonU.h"
#include "platform/BaseThreadUnit.h"

// The word files ("now" is "now.wav") said for an hour (0 to 23) and for a
// minute (0 to 59).
std::vector<std::string> HourWords(int hour);
std::vector<std::string> MinuteWords(int minute);

// The file of a word in the current language's sound folder, else in the
// Chinese one; empty when neither has it.
std::string TalkingClockWordFile(const std::string &word);
// Whether the current language has its words (its "0.wav").
bool TalkingClockWordsPresent();

// Says words one after another, each to its end.
class TWordSpeaker {
public:
    virtual ~TWordSpeaker() = default;
    // Queues a WAV file; false when it could not be played.
    virtual bool Say(const std::string &file) = 0;
    // Returns when everything said has been heard.
    virtual void Finish() = 0;
};

// Through the sound server, on one stream, so words join without gaps.
std::unique_ptr<TWordSpeaker> MakeSoundSpeaker();

class TTalkingClock : public TBaseThread {
public:
    using TClock = std::function<TDateTime()>;
    // Frees itself when it has spoken; `onEnd` runs on the GUI thread then.
    TTalkingClock(std::unique_ptr<TWordSpeaker> speaker, TClock clock, std::function<void()> onEnd);

protected:
    void Execute() override;

private:
    void Say(const std::vector<std::string> &words);

    std::unique_ptr<TWordSpeaker> speaker_;
    TClock clock_;
};
