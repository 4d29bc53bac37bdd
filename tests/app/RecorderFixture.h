#pragma once
// What the recorder window's tests share: a program folder of their own,
// message boxes answered by the test and kept, the window's settings written
// before it is made, a look at its recording list, and a sound server that
// is not there.

#include "ProgramFolderTest.h"
#include "TestSupport.h"
#include "app/frmRecorderU.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"

#include <QComboBox>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class RecorderTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            messages_.push_back(text);
            return answer_;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        ProgramFolderTest::TearDown();
    }

    static void Setting(const std::string &key, const std::string &value)
    {
        IniFile(UserIniFileName()).WriteString("Record", key, value);
    }
    static std::unique_ptr<TfrmRecorder> Window(const std::string &encoderLibrary = "libmp3lame.so.0")
    {
        return std::make_unique<TfrmRecorder>(nullptr, encoderLibrary);
    }
    static std::vector<std::string> ListItems(const TfrmRecorder &window)
    {
        std::vector<std::string> items;
        for (int i = 0; i < window.cbbRecFiles->count(); ++i)
            items.push_back(window.cbbRecFiles->itemText(i).toStdString());
        return items;
    }
    // The message boxes shown, all in one text.
    std::string Said() const
    {
        std::string all;
        for (const std::string &m : messages_)
            all += m + "\n";
        return all;
    }

    std::vector<std::string> messages_;
    bool answer_ = true;
};

// No sound server answers while it lives.
class NoSoundServer {
public:
    NoSoundServer()
    {
        if (const char *old = getenv("PULSE_SERVER")) {
            previous_ = old;
            hadPrevious_ = true;
        }
        setenv("PULSE_SERVER", ("unix:" + dir_.Path() + "none").c_str(), 1);
    }
    ~NoSoundServer()
    {
        if (hadPrevious_)
            setenv("PULSE_SERVER", previous_.c_str(), 1);
        else
            unsetenv("PULSE_SERVER");
    }

private:
    TempDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};
