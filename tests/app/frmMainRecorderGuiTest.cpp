// The main window's ways to the recorder: its menu entry and its record
// button, with the recorder made once and kept, and its settings saved when
// the program closes. No sound server answers, so nothing records.

#include "RecorderFixture.h"
#include "app/frmMainU.h"
#include "appearance/Skin.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

class MainWindowRecorder : public RecorderTest {
protected:
    NoSoundServer noServer_;
};

TEST_F(MainWindowRecorder, MenuAndRecordButtonReachTheRecorderMadeOnce)
{
    TfrmMain main;
    auto *entry = main.MainMenu()->findChild<QAction *>("nRecorder");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    EXPECT_FALSE(main.IsRecording());
    entry->trigger();
    TfrmRecorder &recorder = main.RecorderWindow();
    EXPECT_TRUE(recorder.isVisible());
    EXPECT_EQ(&main.RecorderWindow(), &recorder) << "made once and kept";
    recorder.hide();
    // The first start finds no folder: it gets the default one and the
    // window shows, recording nothing yet.
    main.SlotClick(msRecord);
    EXPECT_EQ(recorder.edtPath->text().toStdString(), AppPath() + "Record");
    EXPECT_TRUE(recorder.isVisible());
    EXPECT_TRUE(messages_.empty()) << Said();
    // The next one starts; without a sound server it is refused and said.
    main.SlotClick(msRecord);
    EXPECT_FALSE(main.IsRecording());
    EXPECT_EQ(messages_.size(), 1u) << Said();
    main.close();
    EXPECT_EQ(IniFile(UserIniFileName()).ReadString("Record", "SavePath", ""), AppPath() + "Record");
}

} // namespace
