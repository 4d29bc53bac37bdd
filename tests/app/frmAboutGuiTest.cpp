// The about box: its captions take the program's title, version and the
// installed station data version of the current language.

#include "core/GlobalUnit.h"
#include "app/frmAboutU.h"
#include "ProgramFolderTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace {

class AboutBox : public ProgramFolderTest {
protected:
    // The window title and lblTitle come from the application display name, so it is set before
    // each box is built.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        QApplication::setApplicationDisplayName("Orvane");
    }
    // Reads a label's text by its object name; the label must exist.
    static std::string Text(const TfrmAbout &about, const char *name)
    {
        return about.findChild<QLabel *>(name)->text().toStdString();
    }
};

} // namespace

TEST_F(AboutBox, ShowsTitleVersionAndTheDataVersionOfTheCurrentLanguage)
{
    // Data_eng is found for the current language although its case differs, while data_chs belongs
    // to another language and is ignored.
    WriteFileBytes(dir_ / "User.ini", "[Update]\r\ndata_chs=2020-01-01\r\nData_eng=2024-05-06\r\n");
    TfrmAbout about(nullptr, "http://www.orvane.net/");
    EXPECT_EQ(about.windowTitle().toStdString(), "About Orvane");
    EXPECT_EQ(Text(about, "lblTitle"), "Orvane");
    EXPECT_EQ(Text(about, "lblVersion"), "Version: " ORVANE_VERSION);
    EXPECT_EQ(Text(about, "lblData"), "Data: 2024-05-06");
    EXPECT_EQ(Text(about, "lblWebsit"), "http://www.orvane.net/");
    EXPECT_FALSE(about.findChild<QLineEdit *>("edtAuthor")->text().isEmpty());
}

TEST_F(AboutBox, DataVersionDefaultsToTheShippedOne)
{
    TfrmAbout about(nullptr, "http://www.orvane.net/");
    // With no User.ini, the box shows the data version that ships with the program.
    EXPECT_EQ(Text(about, "lblData"), "Data: 2011-08-31");
}
