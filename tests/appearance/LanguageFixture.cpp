/*
 * Points the program at a temporary folder with an empty Language subfolder for each test and puts
 * the previous program path and language back afterwards. ResetMessages makes the message table
 * hold the built-in default texts: it writes them all to a throwaway language file, loads it,
 * checks every key, then deletes the file. AllStrings builds a Strings section whose values are
 * easy to recognise.
 */
#include "LanguageFixture.h"

#include "core/GlobalUnit.h"
#include "appearance/LanguageU.h"

#include <filesystem>

void LanguageTest::SetUp()
{
    savedAppPath_ = AppPath();
    savedLng_ = CurLng();
    SetAppPath(dir_.Path());
    std::filesystem::create_directory(dir_ / "Language");
    // Each test starts from the default texts, so a language loaded by an earlier test cannot leak
    // into its messages.
    ResetMessages();
}

void LanguageTest::TearDown()
{
    // This runs before the path is restored, because ResetMessages writes its throwaway file into
    // the test folder.
    ResetMessages();
    SetAppPath(savedAppPath_);
    SetCurLng(savedLng_);
}

void LanguageTest::WriteLanguage(const std::string &code, const std::string &bytes)
{
    WriteFileBytes(LanguageFileName(code), bytes);
}

void LanguageTest::ResetMessages()
{
    std::string file = "[Strings]\r\n";
    for (int key = 1; key <= MessageCount; ++key)
        file += std::to_string(key) + "=" + DefaultMsg(key) + "\r\n";
    WriteLanguage("defaults-for-test", file);
    SetCurLng("defaults-for-test");
    ASSERT_TRUE(LoadMessageTable());
    for (int key = 1; key <= MessageCount; ++key)
        ASSERT_EQ(Msg(key), DefaultMsg(key)) << key;
    std::filesystem::remove(LanguageFileName("defaults-for-test"));
    // "eng" is only selected here. The loaded table stays the defaults, because no eng file exists
    // in the test folder.
    SetCurLng("eng");
}

// Key N gets the text prefix followed by N. For example, prefix "x" gives "1=x1", "2=x2", up to
// MessageCount.
std::string AllStrings(const std::string &prefix)
{
    std::string s = "[Strings]\r\n";
    for (int key = 1; key <= MessageCount; ++key)
        s += std::to_string(key) + "=" + prefix + std::to_string(key) + "\r\n";
    return s;
}
