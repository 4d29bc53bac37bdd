/*
 * Implements the playback display by keeping what it is told: every state text in arrival order,
 * the latest speed, elapsed and title texts, and the last play-state face. The rest of the
 * interface is stubbed with fixed answers: the main window always counts as shown and the info-bar
 * countdown is always zero. Tests read the public fields directly, or use Count and Last to check
 * the state texts.
 */
#pragma once
// A display that records what playback shows, for tests that drive playback
// with or without the video window.

#include "playback/PlayDisplay.h"

#include <algorithm>
#include <string>
#include <vector>

class TRecordingPlayDisplay : public TPlayDisplay {
public:
    void SetStateText(const std::string &text) override { states.push_back(text); }
    void SetSpeedText(const std::string &text) override { speed = text; }
    void SetElapsedText(const std::string &text) override { elapsed = text; }
    void SetElapsedDigits(const std::string &) override {}
    void ShowName(const std::string &t, const std::string &) override { title = t; }
    void ShowPlayState(int f) override { face = f; }
    void SetTrayActive(bool, int) override {}
    void PlaceProgressThumb(double) override {}
    bool MainWindowShown() const override { return true; }
    void SetMemoryTrimCountdown(int) override {}
    int InfoBarCountdown() const override { return 0; }
    void SetInfoBarCountdown(int) override {}

    // Counts exact matches only, so two state texts that differ in any character are counted
    // apart.
    int Count(const std::string &state) const { return static_cast<int>(std::count(states.begin(), states.end(), state)); }
    std::string Last() const { return states.empty() ? std::string() : states.back(); }
    std::vector<std::string> states;
    std::string speed, elapsed, title;
    // Stays 3 until ShowPlayState is first called, so a test can tell whether a face was ever set.
    int face = 3;
};
