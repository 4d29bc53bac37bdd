#pragma once
// What tests that drive playback, with or without the video window, share:
// a display that records what playback shows, and a fixture that gives each
// test a program folder of its own and a silent, quickly failing engine.

#include "TestSupport.h"
#include "core/GlobalUnit.h"
#include "platform/WMPControl.h"
#include "playback/PlayDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>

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

    int Count(const std::string &state) const { return static_cast<int>(std::count(states.begin(), states.end(), state)); }
    std::string Last() const { return states.empty() ? std::string() : states.back(); }
    std::vector<std::string> states;
    std::string speed, elapsed, title;
    int face = 3;
};

class SilentEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = AppPath();
        SetAppPath(dir_.Path());
        SetCurLng("eng");
        std::filesystem::create_directories(DataPath());
        TWMPEngineOptions options = WMPControl::DefaultOptions();
        options.AudioOutput = "null";
        options.NetworkTimeout = 3;
        WMPControl::SetDefaultOptions(options);
    }
    void TearDown() override { SetAppPath(saved_); }

    TempDir dir_;
    std::string saved_;
};
