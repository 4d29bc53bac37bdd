/*
 * Implements the playback display by recording instead of drawing. State texts pile up in order,
 * while the latest speed, elapsed time, name, hint and face are kept; the other calls do nothing.
 */
#pragma once
// A display for tests that drive playback: it keeps what playback shows.

#include "playback/PlayDisplay.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

class TRecordingPlayDisplay : public TPlayDisplay {
public:
    void SetStateText(const std::string &text) override
    {
        // The text is stored before OnStateText runs, so the callback already finds it in states
        // and in Last().
        states.push_back(text);
        if (OnStateText)
            OnStateText(text);
    }
    void SetSpeedText(const std::string &text) override { speed = text; }
    void SetElapsedText(const std::string &text) override { elapsed = text; }
    void SetElapsedDigits(const std::string &) override {}
    void ShowName(const std::string &t, const std::string &h) override
    {
        title = t;
        hint = h;
        // title and hint hold only the latest name, while titles keeps every one.
        titles.push_back(t);
    }
    void ShowPlayState(int f) override { face = f; }
    void SetTrayActive(bool, int) override {}
    void PlaceProgressThumb(double) override {}
    bool MainWindowShown() const override { return true; }
    void SetMemoryTrimCountdown(int) override {}
    int InfoBarCountdown() const override { return 0; }
    void SetInfoBarCountdown(int) override {}

    // Count gives how often a state text was shown; Last gives the newest one, or an empty string
    // before any was shown.
    int Count(const std::string &state) const { return static_cast<int>(std::count(states.begin(), states.end(), state)); }
    std::string Last() const { return states.empty() ? std::string() : states.back(); }

    // Called with every state text as it is shown.
    std::function<void(const std::string &)> OnStateText;
    std::vector<std::string> states;
    std::vector<std::string> titles; // every name shown, in order
    std::string speed, elapsed, title, hint;
    int face = 3;
};
