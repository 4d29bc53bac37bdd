#pragma once
// What tests that drive playback, with or without the video window, share:
// a display that records what playback shows, and a fixture that gives each
// test a program folder of its own and a silent, quickly failing engine.

#include "RecordingPlayDisplay.h"
#include "TestSupport.h"
#include "core/GlobalUnit.h"
#include "platform/WMPControl.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <string>
#include <vector>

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
