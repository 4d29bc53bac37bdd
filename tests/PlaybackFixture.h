#pragma once
// What tests that drive playback, with or without the video window, share:
// a display that records what playback shows, and a fixture that gives each
// test a program folder of its own and a silent, quickly failing engine.

#include "ProgramFolderTest.h"
#include "RecordingPlayDisplay.h"
#include "TestSupport.h"
#include "core/GlobalUnit.h"
#include "platform/WMPControl.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <string>
#include <vector>

class SilentEngineTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        TWMPEngineOptions options = WMPControl::DefaultOptions();
        options.AudioOutput = "null";
        options.NetworkTimeout = 3;
        WMPControl::SetDefaultOptions(options);
    }
};
