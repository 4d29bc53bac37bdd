// The station editor opened from the station list window: user stations
// appended, modified and deleted with the tree kept in step, a maker's
// station shown read-only, the address list's editing rules, the place lists
// from "country.txt", and input the record format cannot hold or a table
// that cannot be written.

#include "PlayListFixture.h"
#include "StationTreeSupport.h"
#include "appearance/MessageBoxes.h"
#include "core/MessageTable.h"
#include "listwindow/RadioTreeViewU.h"
#include "listwindow/frmEditorU.h"
#include "stations/RadioTextDB.h"
#include "stations/StationData.h"
#include "stations/TreeCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>

namespace {

using Lines = std::vector<std::string>;

// A user record as the editor stores it: format "0", validity `validity`.
std::string UserLine(int id, const std::string &name, const std::string &urls, const std::string &validity = "-1")
{
    return std::to_string(id) + "\t" + name + "\t\t\t\t\t\t0\t" + validity + "\t\t\t\t\t\t" + urls + "\r\n";
}

// Builds on PlayListFixture's station list window (list_), its data files and its recorded boxes_.
// The helpers open the editor through the window's actions on a selected tree node.
class StationEditor : public PlayListFixture {
protected:
    TfrmEditor &AddRadio(const std::string &selected)
    {
        Select(selected);
        Trigger("nAddRadio");
        // The window keeps its editor after an action runs, so the returned reference stays usable
        // for the rest of the test.
        TfrmEditor *editor = list_->EditorWindow();
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        return *editor;
    }
    TfrmEditor &ModifyRadio(const std::string &selected)
    {
        Select(selected);
        Trigger("nEditRadio");
        return *list_->EditorWindow();
    }
    std::string UserTable() const
    {
        // A missing file reads as empty, so a test can compare with "" before the first append.
        return FileExists(UserDataFileName()) ? ReadFileBytes(UserDataFileName()) : std::string();
    }
    // The maker's J1 (3) and J2 (4) with their addresses, enciphered.
    void WriteMakerTable()
    {
        std::vector<std::string> lines;
        for (const auto &[id, name] : {std::pair{3, "J1"}, std::pair{4, "J2"}}) {
            TStationColumns c;
            c[0] = std::to_string(id);
            c[1] = name;
            c[2] = "Jazz";
            // Validity "3" in column 8 is what the editor later shows as "Better".
            c[8] = "3";
            c[14] = "http://maker.example/" + std::string(name) + "||http://maker.example/b";
            lines.push_back(ComposeStationLine(c, true));
        }
        std::string error;
        // The table is written to DataFileName, the maker's file, which is kept apart from the
        // user table.
        ASSERT_TRUE(WriteTableFiles(DataFileName(), lines, 0, error)) << error;
    }
    // The tree as a new run reads it from the files.
    Lines SavedTree()
    {
        TTreeCommands fresh;
        // A separate TTreeCommands reloads from the files, so it sees only what was saved and not
        // the window's tree in memory.
        fresh.ReloadTree(-1, -1);
        return DumpCaptions(fresh);
    }
    static void Fill(TfrmEditor &e, const std::string &name, const std::string &address)
    {
        e.edtStationName->setText(QString::fromStdString(name));
        e.cbbStreamUrl->setEditText(QString::fromStdString(address));
    }
};

TEST_F(StationEditor, FirstAppendedUserStationGets100001AndANodeInTheSelectedGroup)
{
    TfrmEditor &e = AddRadio("Sub");
    EXPECT_TRUE(e.Editable());
    EXPECT_EQ(e.IdEdit->text(), "");
    // A new station has no current record yet, hence -1.
    EXPECT_EQ(e.CurrentLine(), -1);
    Fill(e, "Radio A", "http://a.example/live");
    e.cbbGenre->setEditText("Jazz");
    e.btnAppend->click();

    EXPECT_EQ(boxes_, Lines{});
    EXPECT_EQ(UserTable(), "100001\tRadio A\tJazz\t\t\t\t\t0\t-1\t\t\t\t\t\thttp://a.example/live\r\n")
        << "no validity chosen is stored as -1";
    EXPECT_EQ(e.IdEdit->text(), "100001");
    EXPECT_EQ(e.edtRecNo->text(), "1/1");
    // With the group itself selected, the new node goes after the group's existing station 7.
    EXPECT_EQ(ChildNumbers(list_->Commands(), "Sub"), (std::vector<int>{7, 100001}));
    // The new node becomes the selection, which is why the next append puts Radio B before Radio
    // A.
    EXPECT_EQ(list_->Commands().Tree().Selected()->Caption(), "Radio A");

    Fill(e, "Radio B", "http://b.example/");
    e.btnAppend->click();
    // Ids count up from 100001 over the user table, and the record count follows.
    EXPECT_EQ(e.IdEdit->text(), "100002");
    EXPECT_EQ(e.edtRecNo->text(), "2/2");
    // The new node went in before the selected station, and the tree was saved.
    const Lines saved = SavedTree();
    // DumpCaptions indents by one blank per level and ends each line with the node's number, where
    // -1 marks a group.
    const auto sub = std::find(saved.begin(), saved.end(), " Sub -1");
    ASSERT_NE(sub, saved.end());
    EXPECT_EQ(Lines(sub, sub + 4), (Lines{" Sub -1", "  S1 7", "  Radio B 100002", "  Radio A 100001"}));

    e.btnClose->click();
    EXPECT_FALSE(e.isVisible());
    Trigger("nAddRadio");
    EXPECT_EQ(list_->EditorWindow(), &e) << "the editor is kept";
    EXPECT_TRUE(e.isVisible());
    // Reopened for a new station, the form starts with empty fields.
    EXPECT_EQ(e.edtStationName->text(), "");
}

TEST_F(StationEditor, ModifyRenamesEveryNodeOfTheStationAndDeleteRemovesThem)
{
    WriteFileBytes(UserDataFileName(), UserLine(100001, "Old Name", "http://o/") + UserLine(100002, "Other", ""));
    // Station 100001 appears twice in the tree, directly under Mine and again inside Mine's Sub
    // group.
    WriteFileBytes(DataPath() + "tree_user1.dat",
                   "5/-1/-101/Mine\r\n\t0/-1/100001/Old Name\r\n\t1/-1/-1/Sub\r\n\t\t0/-1/100001/Old Name\r\n");
    Reload();
    TfrmEditor &e = ModifyRadio("Old Name");
    EXPECT_EQ(e.IdEdit->text(), "100001");
    EXPECT_EQ(e.cbbStreamUrl->currentText(), "http://o/");
    EXPECT_FALSE(e.btnModify->isEnabled()) << "nothing changed yet";
    e.edtStationName->setText("New Name");
    ASSERT_TRUE(e.btnModify->isEnabled());
    e.btnModify->click();
    EXPECT_FALSE(e.btnModify->isEnabled());
    EXPECT_EQ(UserTable(), UserLine(100001, "New Name", "http://o/") + UserLine(100002, "Other", ""));
    // Both nodes of station 100001 carry the new name.
    EXPECT_EQ(SavedTree(), (Lines{"Channels", " One 1", " Two 2", "Genre", " Jazz -1", "  J1 3", "  J2 4",
                                  " Rock1 5", "Favorites", "Recent", "Mine", " New Name 100001", " Sub -1",
                                  "  New Name 100001"}));

    // Answering true accepts the delete question, so the record is removed.
    SetMessageBoxHandler([this](const std::string &caption, const std::string &text) {
        boxes_.push_back(caption + ": " + text);
        return true;
    });
    e.btnDeleteClick();
    EXPECT_EQ(boxes_, Lines{"Question: Really Delete \"New Name\" ?"});
    EXPECT_EQ(UserTable(), UserLine(100002, "Other", ""));
    // After the delete, the current line holds the record that followed.
    EXPECT_EQ(e.IdEdit->text(), "100002") << "the record now at the current line";
    const Lines saved = SavedTree();
    // Both nodes of the deleted station are gone, which leaves Sub as Mine's only child.
    EXPECT_EQ(Lines(saved.end() - 2, saved.end()), (Lines{"Mine", " Sub -1"}));
}

TEST_F(StationEditor, AMakersStationIsShownReadOnlyWithoutAddressesAndItsFileIsNeverWritten)
{
    WriteMakerTable();
    // The file is kept byte for byte so the test can prove the editor never rewrites the maker's
    // table.
    const std::string maker = ReadFileBytes(DataFileName());
    TfrmEditor &e = ModifyRadio("J1");
    EXPECT_FALSE(e.Editable());
    EXPECT_EQ(e.IdEdit->text(), "3");
    EXPECT_EQ(e.edtStationName->text(), "J1");
    EXPECT_EQ(e.cbbGenre->currentText(), "Jazz");
    EXPECT_EQ(e.cbbValidity->currentText(), "Better");
    // The maker's two addresses are not listed at all: the drop-down has no entries.
    EXPECT_EQ(e.cbbStreamUrl->count(), 0);
    EXPECT_EQ(e.cbbStreamUrl->currentText(), "");
    EXPECT_EQ(e.mmoUrls->toPlainText(), "");
    EXPECT_TRUE(e.edtStationName->isReadOnly());
    for (QPushButton *b : {e.btnAppend, e.btnInsert, e.btnModify, e.btnDelete, e.btnSend, e.btnFindName, e.btnFindUrl,
                           e.btnMoreUrs, e.btnVerify})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    e.edtStationName->setText("Changed");
    EXPECT_FALSE(e.btnModify->isEnabled()) << "no change makes a maker's station editable";

    // The navigation steps through the maker's records and stays in range.
    e.btnNext->click();
    EXPECT_EQ(e.IdEdit->text(), "4");
    // Next on the last record stays on it.
    e.btnNext->click();
    EXPECT_EQ(e.IdEdit->text(), "4");
    EXPECT_EQ(e.edtRecNo->text(), "2/2");
    e.btnFirst->click();
    EXPECT_EQ(e.IdEdit->text(), "3");

    // A tree click on a user station while the editor shows makes it editable again.
    WriteFileBytes(UserDataFileName(), UserLine(100001, "Mine One", "http://m/"));
    Select("Mine");
    ASSERT_TRUE(list_->Commands().AddStationNode(100001, "Mine One"));
    Select("Mine One");
    // A key release in the tree is what makes the open editor load the selected station.
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list_->Tree(), &released);
    EXPECT_TRUE(e.Editable());
    EXPECT_EQ(e.IdEdit->text(), "100001");
    EXPECT_EQ(ReadFileBytes(DataFileName()), maker);
    EXPECT_EQ(boxes_, Lines{});
}

TEST_F(StationEditor, AddressListFollowsTheBoxTheDropDownAndTheMultiLineEditor)
{
    WriteFileBytes(UserDataFileName(), UserLine(100001, "Three", "http://1/||http://2/||http://3/"));
    Select("Mine");
    ASSERT_TRUE(list_->Commands().AddStationNode(100001, "Three"));
    TfrmEditor &e = ModifyRadio("Three");
    using Addresses = std::vector<std::string>;
    ASSERT_EQ(e.AddressList(), (Addresses{"http://1/", "http://2/", "http://3/"}));

    e.cbbStreamUrl->setEditText("http://new/");
    // The exit handler is called directly, as leaving the box would call it.
    e.cbbStreamUrlExit();
    EXPECT_EQ(e.AddressList(), (Addresses{"http://new/", "http://2/", "http://3/"})) << "typed text replaces the first";
    e.cbbStreamUrl->setCurrentIndex(2);
    e.cbbStreamUrlSelect(2);
    EXPECT_EQ(e.AddressList(), (Addresses{"http://3/", "http://new/", "http://2/"})) << "the chosen one goes first";
    EXPECT_EQ(e.cbbStreamUrl->currentText(), "http://3/");
    e.cbbStreamUrl->setEditText("HTTP://2/");
    e.cbbStreamUrlExit();
    EXPECT_EQ(e.AddressList(), (Addresses{"http://3/", "http://new/", "http://2/"})) << "a known one is selected";
    EXPECT_EQ(e.cbbStreamUrl->currentIndex(), 2);

    e.btnMoreUrs->click();
    ASSERT_TRUE(e.pnlUrls->isVisible());
    // The multi-line editor shows one address a line, with no trailing line break.
    EXPECT_EQ(e.mmoUrls->toPlainText(), "http://3/\nhttp://new/\nhttp://2/");
    // Line breaks of any kind part the addresses.
    e.mmoUrls->setPlainText("http://x/\r\nhttp://y/\r");
    e.btnMoreUrs->click();
    EXPECT_FALSE(e.pnlUrls->isVisible());
    EXPECT_EQ(e.AddressList(), (Addresses{"http://x/", "http://y/"}));
    EXPECT_EQ(e.cbbStreamUrl->currentText(), "http://x/");

    e.btnModify->click();
    // Modify stores the list from the multi-line editor, joined by "||".
    EXPECT_EQ(UserTable(), UserLine(100001, "Three", "http://x/||http://y/"));
    e.cbbStreamUrl->setEditText("");
    e.cbbStreamUrlExit();
    EXPECT_TRUE(e.AddressList().empty()) << "an empty box empties the list";
}

TEST_F(StationEditor, ANameOrAddressInUseIsAskedAboutAndNoWritesNothing)
{
    WriteFileBytes(UserDataFileName(), UserLine(100001, "Jazz FM", "http://jazz.example/live"));
    const std::string before = UserTable();
    // A snapshot of the window's tree, used to check that no refused append added a node.
    const Lines tree = Dump();
    struct Case {
        std::string name, address, question;
    };
    // The checks ignore case. The question gives the existing id, then the clashing name
    // lower-cased and the address as typed, and lists both when both clash.
    const Case cases[] = {
        {"JAZZ fm", "http://else/", "ID=100001\r\n[jazz fm]"},
        {"Other", "HTTP://JAZZ.example/live", "ID=100001\r\n[HTTP://JAZZ.example/live]"},
        {"jazz FM", "http://jazz.example/live", "ID=100001\r\n[jazz fm]\r\n[http://jazz.example/live]"},
    };
    for (const Case &c : cases) {
        TfrmEditor &e = AddRadio("Mine");
        // Cleared after AddRadio so that only the boxes of this case are counted.
        boxes_.clear();
        Fill(e, c.name, c.address);
        e.btnAppend->click();
        // Each box is recorded as caption, ": " and text. The question ends with a blank line and
        // message 115.
        EXPECT_EQ(boxes_, Lines{"Question: " + c.question + "\r\n\r\n" + Msg(115)}) << c.name;
        EXPECT_EQ(UserTable(), before) << c.name;
    }
    // None of the refused appends changed the window's tree.
    EXPECT_EQ(Dump(), tree);
}

TEST_F(StationEditor, MissingNameOrAddressIsSaidAndChangesNothing)
{
    TfrmEditor &e = AddRadio("Mine");
    // An empty name gives message 114 on both Append and Send.
    Fill(e, "", "http://a/");
    e.btnAppend->click();
    e.btnSendClick();
    // An address made only of blanks counts as missing and gives message 119 on Send.
    Fill(e, "Name", "  ");
    e.btnSendClick();
    EXPECT_EQ(boxes_, (Lines{"Information: " + Msg(114), "Information: " + Msg(114), "Information: " + Msg(119)}));
    EXPECT_EQ(UserTable(), "");
    // Insert with no current record does nothing.
    e.btnInsertClick();
    EXPECT_EQ(UserTable(), "");
}

// Every way a TAB or line break can reach a box: typed into a combo box's
// edit, pasted, dropped (set as text), or pasted into the address editor.
TEST_F(StationEditor, TabsAndLineBreaksAreRefusedByNameAndNothingIsWritten)
{
    WriteFileBytes(UserDataFileName(), UserLine(100001, "Kept", "http://k/"));
    const std::string before = UserTable();
    struct Case {
        const char *what;
        std::function<void(TfrmEditor &)> enter;
        std::string label;
    };
    const Case cases[] = {
        {"name dropped with a TAB", [](TfrmEditor &e) { e.edtStationName->setText("A\tB"); }, "Station Name"},
        {"name pasted with CR LF",
         [](TfrmEditor &e) {
             // The name is cleared first so that the pasted clipboard text makes up its whole
             // content.
             QApplication::clipboard()->setText("Line1\r\nLine2");
             e.edtStationName->clear();
             e.edtStationName->paste();
         },
         "Station Name"},
        {"genre with a TAB", [](TfrmEditor &e) { e.cbbGenre->setEditText("Jazz\tBlues"); }, "Genre"},
        {"homepage with LF", [](TfrmEditor &e) { e.edtHomepage->setText("http://h/\nx"); }, "Station Homepage"},
        {"address with a TAB", [](TfrmEditor &e) { e.cbbStreamUrl->setEditText("http://a/\thttp://b/"); },
         "Streaming URL"},
        {"address editor pasted with a TAB",
         [](TfrmEditor &e) {
             // The multi-line editor is opened, and it is still open when Append is clicked.
             e.btnMoreUrs->click();
             e.mmoUrls->setPlainText("http://a/\thttp://b/");
         },
         "Streaming URL"},
    };
    for (const Case &c : cases) {
        TfrmEditor &e = AddRadio("Mine");
        const Lines tree = Dump();
        boxes_.clear();
        // A valid name and address are set first, so that the only fault is the one the case
        // enters.
        e.edtStationName->setText("Name");
        e.cbbStreamUrl->setEditText("http://ok/");
        c.enter(e);
        e.btnAppend->click();
        // Each case gives exactly one box, which names the refused field by its label.
        ASSERT_EQ(boxes_.size(), 1u) << c.what;
        EXPECT_NE(boxes_[0].find("\"" + c.label + "\" holds a TAB or a line break"), std::string::npos)
            << c.what << ": " << boxes_[0];
        EXPECT_EQ(UserTable(), before) << c.what;
        EXPECT_EQ(Dump(), tree) << c.what;
        // Shuts the multi-line editor that a case left open, so the next case starts with it
        // closed.
        if (e.pnlUrls->isVisible())
            e.btnMoreUrs->click();
    }
    // Modify refuses the same way.
    Select("Mine");
    // The node is added so that ModifyRadio can select "Kept" in the tree.
    list_->Commands().AddStationNode(100001, "Kept");
    TfrmEditor &e = ModifyRadio("Kept");
    ASSERT_EQ(e.IdEdit->text(), "100001");
    boxes_.clear();
    // The frequency field gets the TAB this time, which Modify must refuse.
    e.edtFrequency->setText("98.1\tMHz");
    e.btnModifyClick();
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(UserTable(), before);
}

TEST_F(StationEditor, PlaceListsFollowCountryTxtEvenWhenItsIndentationIsBroken)
{
    // country.txt is read from Language/eng under the fixture's folder.
    std::filesystem::create_directories(dir_ / "Language/eng");
    // "  Spaced" is indented with blanks (a country by the outline rules) and
    // "Deep" with three TABs (a city that keeps one TAB).
    WriteFileBytes(dir_ / "Language/eng/country.txt",
                   "China\r\n\tBeijing\r\n\t\tHaidian\r\n\t\t\tDeep\r\n  Spaced\r\n\t\r\nGermany\r\n\tBerlin\r\n");
    TfrmEditor &e = AddRadio("Mine");
    auto items = [](const QComboBox *box) {
        Lines out;
        for (int i = 0; i < box->count(); ++i)
            out.push_back(box->itemText(i).toStdString());
        return out;
    };
    EXPECT_EQ(items(e.cbbCountry), (Lines{"China", "  Spaced", "Germany"}));
    e.cbbCountry->setCurrentIndex(0);
    // Each select handler is called directly after its index is set, and it fills the next list
    // from the chosen entry.
    e.cbbCountrySelect();
    EXPECT_EQ(items(e.cbbState), Lines{"Beijing"});
    e.cbbState->setCurrentIndex(0);
    e.cbbStateSelect();
    // "Deep" had three TABs, so it keeps one TAB in front of its name as a city.
    EXPECT_EQ(items(e.cbbCity), (Lines{"Haidian", "\tDeep"}));
    e.cbbCountry->setCurrentIndex(2);
    e.cbbCountrySelect();
    EXPECT_EQ(items(e.cbbState), Lines{"Berlin"});

    // The broken city cannot reach the table.
    e.cbbCountry->setCurrentIndex(0);
    e.cbbState->setEditText("Beijing");
    // The city list is cleared and then refilled by the Enter handler from the chosen country and
    // state, so index 1 is "\tDeep" again.
    e.cbbCity->clear();
    e.cbbCityEnter();
    e.cbbCity->setCurrentIndex(1);
    Fill(e, "Deep Radio", "http://deep/");
    e.btnAppend->click();
    ASSERT_EQ(boxes_.size(), 1u);
    // Only the City field is blamed for the TAB in "\tDeep".
    EXPECT_NE(boxes_[0].find("\"City\""), std::string::npos) << boxes_[0];
    EXPECT_EQ(UserTable(), "");
    e.cbbCity->setCurrentIndex(0);
    e.btnAppend->click();
    // Country, state and city are stored in columns 3 to 5.
    EXPECT_EQ(UserTable(), "100001\tDeep Radio\t\tChina\tBeijing\tHaidian\t\t0\t-1\t\t\t\t\t\thttp://deep/\r\n");
}

TEST_F(StationEditor, WithoutLanguageTxtTheLanguagesComeFromTheSystemEachOnce)
{
    TfrmEditor &e = AddRadio("Mine");
    QStringList names;
    for (int i = 0; i < e.cbbLanguage->count(); ++i)
        names.append(e.cbbLanguage->itemText(i));
    EXPECT_TRUE(names.contains("English"));
    EXPECT_TRUE(names.contains("Chinese"));
    EXPECT_TRUE(names.contains("Norwegian"));
    // removeDuplicates returns how many names it dropped, so 0 means each name appears once.
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_GE(names.size(), 40);
}

// A user table that cannot be written: the record is not stored, the tree
// gets no node, and nothing of the record is left in the file.
TEST_F(StationEditor, AnUnwritableUserTableGetsNoRecordAndTheTreeNoNode)
{
    WriteFileBytes(UserDataFileName(), UserLine(100001, "Kept", "http://k/"));
    const struct {
        const char *what;
        std::function<bool()> block;
        std::function<void()> unblock;
    } cases[] = {
        {"read-only",
         [] { return RunCommand("chattr +i '" + UserDataFileName() + "' 2>&1").empty(); },
         [] { RunCommand("chattr -i '" + UserDataFileName() + "'"); }},
        {"full disk",
         [] {
             // A file size limit just past the table: the append breaks off
             // halfway, as on a full disk.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{};
             getrlimit(RLIMIT_FSIZE, &limit);
             // The limit is eight bytes past the current size, so the new record starts but cannot
             // be completed.
             limit.rlim_cur = std::filesystem::file_size(UserDataFileName()) + 8;
             return setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         [] {
             rlimit limit{};
             getrlimit(RLIMIT_FSIZE, &limit);
             // The soft limit is raised back to the hard limit.
             limit.rlim_cur = limit.rlim_max;
             setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const auto &c : cases) {
        TfrmEditor &e = AddRadio("Mine");
        const std::string before = UserTable();
        const Lines tree = Dump();
        ASSERT_TRUE(c.block()) << c.what;
        Fill(e, "Lost Station", "http://lost.example/stream");
        e.btnAppend->click();
        // The block is lifted before any check, so the reading below and the next case are not
        // hindered by it.
        c.unblock();
        EXPECT_EQ(Dump(), tree) << c.what;
        // The tree saved on disk still matches the one from before, so no node was saved either.
        EXPECT_EQ(SavedTree(), tree) << c.what;
        // Read back through the table, which repairs what a broken write left.
        TRadioTable t;
        // 100002 is the id the append would have given, the next after 100001.
        t.SelectById(100002);
        ASSERT_TRUE(t.Open());
        EXPECT_EQ(t.RecordCount(), 1) << c.what;
        EXPECT_FALSE(t.LoadById(100002)) << c.what;
        t.Close();
        // The file bytes equal those from before, so nothing of the broken write is left.
        EXPECT_EQ(UserTable(), before) << c.what;
    }
}

} // namespace
