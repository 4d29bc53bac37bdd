#pragma once
// A test with a program folder of its own: the program's paths point into a
// temporary folder with an (empty) English data folder, and are put back
// after the test.

#include "TestSupport.h"
#include "core/GlobalUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedAppPath_ = AppPath();
        savedLng_ = CurLng();
        SetAppPath(dir_.Path());
        SetCurLng("eng");
        std::filesystem::create_directories(DataPath());
    }
    void TearDown() override
    {
        SetAppPath(savedAppPath_);
        SetCurLng(savedLng_);
    }

    TempDir dir_;

private:
    std::string savedAppPath_, savedLng_;
};
