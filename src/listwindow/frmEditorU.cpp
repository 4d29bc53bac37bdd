/*
 * Implements the station editor: a fixed-size window whose boxes show one line of the rblData
 * table at a time, with navigation, append, insert, modify, delete, search and a trial play of the
 * stream addresses. Each table action runs inside TableWork, which closes the table afterwards and
 * turns an exception into a log entry and a message. FieldsToBoxes and BoxesToFields copy values
 * between the record fields and the boxes, and curLine_ names the line shown. editable_ chooses
 * the user table or the system table, and together with trialRunning_ and shown_ it decides,
 * through ApplyMode and BoxChanged, which buttons and inputs work. The addresses live as the items
 * of cbbStreamUrl, or as the lines of mmoUrls while the More panel is shown. A trial walks
 * trialList_ one address at a time, advanced by player state changes and a one-second timer, and
 * ends in EndTrial, which emits TrialEnded.
 */
#include "listwindow/frmEditorU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "core/LogU.h"
#include "core/MessageTable.h"
#include "platform/Browser.h"
#include "playback/PlayerU.h"
#include "playback/StationRating.h"
#include "stations/TreeCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace {

enum : int { MsgDelete = 56, MsgNoName = 114, MsgExists = 115, MsgNothing = 119, MsgInstallReal = 140 };

// An address that neither plays nor fails is given up after this many whole
// seconds.
constexpr long long AddressTimeout = 180;
// The address memo keeps at most this many characters.
constexpr int MemoMaxLength = 1024;
// FormatCount is the number of cbbFormat entries; LastValidity is the index of the last
// cbbValidity entry.
constexpr int FormatCount = 4;
constexpr int LastValidity = 4;

std::string Text(const QLineEdit *edit) { return edit->text().toStdString(); }
std::string Text(const QComboBox *box) { return box->currentText().toStdString(); }
QString Q(const std::string &text) { return QString::fromStdString(text); }

// The whole text as a decimal number; `fallback` when it is none.
int NumberOr(const std::string &text, int fallback)
{
    // Empty or non-numeric text gives the fallback. For example, "3" gives 3, while "" or "x"
    // gives the fallback.
    bool ok = false;
    const int value = Q(text).toInt(&ok);
    return ok ? value : fallback;
}

void SetItems(QComboBox *box, const std::vector<std::string> &items)
{
    box->clear();
    for (const std::string &item : items)
        box->addItem(Q(item));
}

// A combo box with its current text kept while its list is replaced.
void ReplaceItemsKeepingText(QComboBox *box, const std::vector<std::string> &items)
{
    const QString text = box->currentText();
    // Signals are blocked, so refilling the list fires neither BoxChanged nor the activated
    // handlers.
    const QSignalBlocker quiet(box);
    SetItems(box, items);
    // With no item selected, the old text comes back as edit text even when it matches no item.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

QComboBox *NewCombo(QWidget *parent, const char *name, bool typing)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(typing);
    if (typing)
        box->setInsertPolicy(QComboBox::NoInsert); // the list changes only by the editor's rules
    return box;
}

QLabel *NewLabel(QWidget *parent, const char *name, const char *text, int x, int y)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->move(x, y);
    // The window places every widget by fixed coordinates, so each label is sized to its text at
    // its position.
    label->adjustSize();
    return label;
}

QPushButton *NewButton(QWidget *parent, const char *name, const char *text, const QRect &at, bool flat)
{
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(name);
    button->setGeometry(at);
    button->setFlat(flat);
    // With autoDefault off, Enter in a box does not press the nearest button.
    button->setAutoDefault(false);
    return button;
}

// Disabled text keeps its grey, so a disabled button does not look enabled.
void SetFontColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, color);
        p.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(p);
}

// A record column may hold no TAB, CR or LF: the line format has no escape.
bool FitsAColumn(const std::string &text) { return text.find_first_of("\t\r\n") == std::string::npos; }

} // namespace

// Returns each language name once, compared without case, starting with the system locale's
// language and followed by the table's. It fills cbbLanguage when no language.txt exists.
std::vector<std::string> SystemLanguageNames()
{
    // The languages of the locales a Windows installation names, in its order.
    static const QLocale::Language languages[] = {
        QLocale::Afrikaans, QLocale::Albanian,  QLocale::Arabic,     QLocale::Basque,     QLocale::Belarusian,
        QLocale::Bulgarian, QLocale::Catalan,   QLocale::Chinese,    QLocale::Croatian,   QLocale::Czech,
        QLocale::Danish,    QLocale::Dutch,     QLocale::English,    QLocale::Estonian,   QLocale::Faroese,
        QLocale::Persian,   QLocale::Finnish,   QLocale::French,     QLocale::German,     QLocale::Greek,
        QLocale::Hebrew,    QLocale::Hungarian, QLocale::Icelandic,  QLocale::Indonesian, QLocale::Italian,
        QLocale::Japanese,  QLocale::Korean,    QLocale::Latvian,    QLocale::NorwegianBokmal,
        QLocale::Polish,    QLocale::Portuguese, QLocale::Romanian,  QLocale::Russian,    QLocale::Serbian,
        QLocale::Slovak,    QLocale::Slovenian, QLocale::Spanish,    QLocale::Swedish,    QLocale::Thai,
        QLocale::Turkish,   QLocale::Ukrainian, QLocale::Vietnamese};
    QStringList names;
    auto add = [&names](QLocale::Language language) {
        // "Norwegian Bokmal" and the like: the language before any variant.
        const QString name = QLocale::languageToString(language).section(' ', 0, 0);
        // For example, when the system language is German, German comes first and is not added
        // again from the table.
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    };
    add(QLocale::system().language());
    for (QLocale::Language language : languages)
        add(language);
    std::vector<std::string> out;
    for (const QString &name : names)
        out.push_back(name.toStdString());
    return out;
}

// --- Creation ----------------------------------------------------------------------

TfrmEditor::TfrmEditor(TTreeCommands &commands, QWidget *parent) : QDialog(parent), commands_(commands)
{
    setObjectName("frmEditor");
    setWindowTitle("Data Editor");
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(405, 425);
    // The lists are filled before the change signals are connected, so loading them never calls
    // BoxChanged.
    CreateControls();
    LoadReferenceLists();
    ConnectChanges();

    tmrCheck = new QTimer(this);
    tmrCheck->setObjectName("tmrCheck");
    // While an address is being tried, the timeout is checked once a second.
    tmrCheck->setInterval(1000);
    connect(tmrCheck, &QTimer::timeout, this, &TfrmEditor::tmrCheckTimer);

    AddTranslatedWindow(this);
    ApplyMode();
}

TfrmEditor::~TfrmEditor()
{
    // Stopping the timer first means no tick reaches tmrCheckTimer while the player is freed.
    tmrCheck->stop();
    FreePlayer();
    // The busy cursor set by EnterTrialState is restored here if a trial was still running,
    // because override cursors stack.
    if (trialRunning_)
        QApplication::restoreOverrideCursor();
}

void TfrmEditor::CreateControls()
{
    // Labels above their boxes; one row every 42 pixels below the ID.
    lblID = NewLabel(this, "lblID", "ID", 8, 9);
    IdEdit = new QLineEdit(this);
    IdEdit->setObjectName("IdEdit");
    IdEdit->setGeometry(30, 6, 90, 20);
    // The ID comes from the table and is never typed. Its background takes the button colour, so
    // it reads like a label.
    IdEdit->setReadOnly(true);
    IdEdit->setFrame(false);
    IdEdit->setFocusPolicy(Qt::NoFocus);
    QPalette face = IdEdit->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Button));
    IdEdit->setPalette(face);
    lblRecordNo = NewLabel(this, "lblRecordNo", "Record No.", 200, 9);
    edtRecNo = new QLineEdit(this);
    edtRecNo->setObjectName("edtRecNo");
    edtRecNo->setGeometry(280, 6, 117, 20);
    // The record number stays hidden, although ShowCurrentRecord still fills it as line/count.
    lblRecordNo->hide();
    edtRecNo->hide();

    lblStationName = NewLabel(this, "lblStationName", "Station Name", 8, 30);
    edtStationName = new QLineEdit(this);
    edtStationName->setObjectName("edtStationName");
    edtStationName->setGeometry(8, 46, 334, 22);
    btnFindName = NewButton(this, "btnFindName", "Find", QRect(346, 46, 51, 22), true);

    lblGenre = NewLabel(this, "lblGenre", "Genre", 8, 72);
    cbbGenre = NewCombo(this, "cbbGenre", true);
    cbbGenre->setGeometry(8, 88, 125, 22);
    lblLanguage = NewLabel(this, "lblLanguage", "Language", 140, 72);
    cbbLanguage = NewCombo(this, "cbbLanguage", true);
    cbbLanguage->setGeometry(140, 88, 125, 22);
    lblRegion = NewLabel(this, "lblRegion", "Country/Region", 272, 72);
    cbbCountry = NewCombo(this, "cbbCountry", true);
    cbbCountry->setGeometry(272, 88, 125, 22);

    lblState = NewLabel(this, "lblState", "State/Province", 8, 114);
    cbbState = NewCombo(this, "cbbState", true);
    cbbState->setGeometry(8, 130, 191, 22);
    lblCity = NewLabel(this, "lblCity", "City", 206, 114);
    cbbCity = NewCombo(this, "cbbCity", true);
    cbbCity->setGeometry(206, 130, 191, 22);

    lblStreamURL = NewLabel(this, "lblStreamURL", "Streaming URL", 8, 156);
    cbbStreamUrl = NewCombo(this, "cbbStreamUrl", true);
    cbbStreamUrl->setGeometry(8, 172, 236, 22);
    btnMoreUrs = NewButton(this, "btnMoreUrs", "More", QRect(248, 172, 48, 22), true);
    btnFindUrl = NewButton(this, "btnFindUrl", "Find", QRect(299, 172, 48, 22), true);
    btnVerify = NewButton(this, "btnVerify", "Check", QRect(350, 172, 47, 22), true);

    lblFormat = NewLabel(this, "lblFormat", "Stream Format", 8, 198);
    cbbFormat = NewCombo(this, "cbbFormat", false);
    cbbFormat->setGeometry(8, 214, 125, 22);
    // The item index is stored as the record's format number, so the order of these entries is the
    // stored meaning.
    cbbFormat->addItems({"Auto", "RP", "WMP", "FLV"});
    lblSpeed = NewLabel(this, "lblSpeed", "Speed", 140, 198);
    cbbSpeed = NewCombo(this, "cbbSpeed", true);
    cbbSpeed->setGeometry(140, 214, 125, 22);
    lblValidity = NewLabel(this, "lblValidity", "Validity", 272, 198);
    cbbValidity = NewCombo(this, "cbbValidity", false);
    cbbValidity->setGeometry(272, 214, 125, 22);
    // The validity index is likewise stored as the record's number.
    cbbValidity->addItems({"Unknown", "Bad", "Good", "Better", "Best"});

    lblHomepage = NewLabel(this, "lblHomepage", "Station Homepage", 8, 240);
    edtHomepage = new QLineEdit(this);
    edtHomepage->setObjectName("edtHomepage");
    edtHomepage->setGeometry(8, 256, 360, 22);
    btnGoHomepage = NewButton(this, "btnGoHomepage", "...", QRect(372, 256, 25, 22), true);
    lblSchedule = NewLabel(this, "lblSchedule", "Program Schedule URL", 8, 282);
    edtSchedule = new QLineEdit(this);
    edtSchedule->setObjectName("edtSchedule");
    edtSchedule->setGeometry(8, 298, 360, 22);
    btnViewSchedule = NewButton(this, "btnViewSchedule", "...", QRect(372, 298, 25, 22), true);

    lblProxy = NewLabel(this, "lblProxy", "Proxy", 8, 324);
    edtProxy = new QLineEdit(this);
    edtProxy->setObjectName("edtProxy");
    edtProxy->setGeometry(8, 340, 191, 22);
    lblFrequency = NewLabel(this, "lblFrequency", "Frequency", 206, 324);
    edtFrequency = new QLineEdit(this);
    edtFrequency->setObjectName("edtFrequency");
    edtFrequency->setGeometry(206, 340, 191, 22);

    btnAppend = NewButton(this, "btnAppend", "&Append", QRect(8, 368, 75, 24), false);
    btnInsert = NewButton(this, "btnInsert", "&Insert", QRect(86, 368, 75, 24), false);
    btnModify = NewButton(this, "btnModify", "&Modify", QRect(164, 368, 75, 24), false);
    btnDelete = NewButton(this, "btnDelete", "&Delete", QRect(242, 368, 75, 24), false);
    btnSend = NewButton(this, "btnSend", "&Send", QRect(320, 368, 77, 24), false);
    btnFirst = NewButton(this, "btnFirst", "|<", QRect(8, 396, 40, 24), false);
    btnPrev = NewButton(this, "btnPrev", "<", QRect(51, 396, 40, 24), false);
    btnNext = NewButton(this, "btnNext", ">", QRect(94, 396, 40, 24), false);
    btnLast = NewButton(this, "btnLast", ">|", QRect(137, 396, 40, 24), false);
    btnClose = NewButton(this, "btnClose", "&Close", QRect(320, 396, 77, 24), false);

    // Send needs both the name and an address, and those two labels are the ones shown in red.
    SetFontColor(btnSend, Qt::blue);
    SetFontColor(lblStationName, Qt::red);
    SetFontColor(lblStreamURL, Qt::red);

    // Over the address box, and as wide; shown by "More".
    pnlUrls = new QWidget(this);
    pnlUrls->setObjectName("pnlUrls");
    // The panel starts at the address box and reaches 110 pixels down, covering the rows below it.
    pnlUrls->setGeometry(cbbStreamUrl->x(), cbbStreamUrl->y(), cbbStreamUrl->width(), 110);
    mmoUrls = new QPlainTextEdit(pnlUrls);
    mmoUrls->setObjectName("mmoUrls");
    mmoUrls->setGeometry(0, 0, pnlUrls->width(), pnlUrls->height());
    mmoUrls->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoUrls->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoUrls->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoUrls->setTabChangesFocus(true);
    pnlUrls->hide();

    // Right of the client area: the trial player is never seen.
    pnlStretch = new QWidget(this);
    pnlStretch->setObjectName("pnlStretch");
    pnlStretch->setGeometry(width() + 10, 0, 320, 240);

    setTabOrder(edtStationName, btnFindName);
    edtStationName->setFocus();

    connect(btnFirst, &QPushButton::clicked, this, &TfrmEditor::btnFirstClick);
    connect(btnPrev, &QPushButton::clicked, this, &TfrmEditor::btnPrevClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmEditor::btnNextClick);
    connect(btnLast, &QPushButton::clicked, this, &TfrmEditor::btnLastClick);
    connect(btnAppend, &QPushButton::clicked, this, &TfrmEditor::btnAppendClick);
    connect(btnInsert, &QPushButton::clicked, this, &TfrmEditor::btnInsertClick);
    connect(btnModify, &QPushButton::clicked, this, &TfrmEditor::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmEditor::btnDeleteClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrmEditor::btnSendClick);
    connect(btnFindName, &QPushButton::clicked, this, &TfrmEditor::btnFindNameClick);
    connect(btnFindUrl, &QPushButton::clicked, this, &TfrmEditor::btnFindUrlClick);
    connect(btnMoreUrs, &QPushButton::clicked, this, &TfrmEditor::btnMoreUrsClick);
    connect(btnVerify, &QPushButton::clicked, this, &TfrmEditor::btnVerifyClick);
    // Close goes through close(), and so through closeEvent, which only hides the window when it
    // is idle.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnGoHomepage, &QPushButton::clicked, this, [this] {
        if (!edtHomepage->text().isEmpty())
            OpenInBrowser(Text(edtHomepage));
    });
    connect(btnViewSchedule, &QPushButton::clicked, this, [this] {
        if (!edtSchedule->text().isEmpty())
            OpenInBrowser(Text(edtSchedule));
    });
    // activated fires only on a pick by the user, not when the code changes the list.
    connect(cbbStreamUrl, &QComboBox::activated, this, &TfrmEditor::cbbStreamUrlSelect);
    connect(cbbCountry, &QComboBox::activated, this, &TfrmEditor::cbbCountrySelect);
    connect(cbbState, &QComboBox::activated, this, &TfrmEditor::cbbStateSelect);
    // The focus events of these four widgets reach eventFilter: leaving settles the addresses, and
    // entering fills the place lists.
    for (QWidget *watched : {static_cast<QWidget *>(cbbStreamUrl), static_cast<QWidget *>(mmoUrls),
                             static_cast<QWidget *>(cbbState), static_cast<QWidget *>(cbbCity)})
        watched->installEventFilter(this);
}

void TfrmEditor::LoadReferenceLists()
{
    // A missing list stays empty; the languages then come from the system.
    auto load = [](QComboBox *box, const char *name) {
        SetItems(box, LoadChoiceList(ReferenceListFileName(name)));
        box->setCurrentIndex(-1);
    };
    load(cbbGenre, "genre.txt");
    load(cbbSpeed, "speed.txt");
    // The presence of the file decides the source; an empty language.txt still wins over the
    // system list.
    if (std::filesystem::exists(ReferenceListFileName("language.txt")))
        load(cbbLanguage, "language.txt");
    else
        SetItems(cbbLanguage, SystemLanguageNames());
    cbbLanguage->setCurrentIndex(-1);
    // The country lines are kept, because the state and city lists are derived from them later.
    countryLines_ = ReadTextLines(ReferenceListFileName("country.txt"));
    SetItems(cbbCountry, CountryList(countryLines_));
    cbbCountry->setCurrentIndex(-1);
    cbbFormat->setCurrentIndex(0);
    cbbValidity->setCurrentIndex(-1);
}

void TfrmEditor::ConnectChanges()
{
    // IdEdit is included because setText fires textChanged even on a read-only box.
    for (QLineEdit *edit : {edtStationName, edtHomepage, edtSchedule, edtProxy, edtFrequency, IdEdit})
        connect(edit, &QLineEdit::textChanged, this, &TfrmEditor::BoxChanged);
    for (QComboBox *box : {cbbGenre, cbbLanguage, cbbCountry, cbbState, cbbCity, cbbStreamUrl, cbbFormat, cbbSpeed,
                           cbbValidity}) {
        connect(box, &QComboBox::currentTextChanged, this, &TfrmEditor::BoxChanged);
        // activated is connected as well: picking the item that is already current changes no text
        // but still counts as an edit.
        connect(box, &QComboBox::activated, this, &TfrmEditor::BoxChanged);
    }
    connect(mmoUrls, &QPlainTextEdit::textChanged, this, [this] {
        // Text beyond the limit is cut off with signals blocked, so the trim does not re-enter
        // this handler. BoxChanged still runs after it.
        if (mmoUrls->toPlainText().size() > MemoMaxLength) {
            const QSignalBlocker quiet(mmoUrls);
            mmoUrls->setPlainText(mmoUrls->toPlainText().left(MemoMaxLength));
            mmoUrls->moveCursor(QTextCursor::End);
        }
        BoxChanged();
    });
}

// --- Opening -------------------------------------------------------------------------

template <class Op> void TfrmEditor::TableWork(const char *where, Op op)
{
    // Runs op and closes the table whatever happens. An exception from op is logged under
    // "TfrmEditor." plus where, shown to the user, and the close still runs.
    try {
        op();
    } catch (const std::exception &e) {
        LogException(std::string("TfrmEditor.") + where, e);
        ShowInfo(e.what(), this);
    }
    rblData.Close();
}

void TfrmEditor::OpenTable(int id, bool editable)
{
    editable_ = editable;
    // The user file is opened as writable and without SetEncry; the system file is opened with it
    // set.
    rblData.SetTableName(editable ? UserDataFileName() : DataFileName());
    rblData.SetEncry(!editable);
    rblData.SetNeedCheckIndex(true);
    rblData.ClearFields();
    rblData.Open();
    // A value below 1 means the ID is not in the table; the callers rely on this.
    curLine_ = rblData.LineOfId(id);
}

void TfrmEditor::EditNewStation(int id)
{
    TableWork("EditNewStation", [&] {
        OpenTable(id, true);
        // An ID below 1 forces -1, so Insert, Modify and Delete refuse until a record is shown.
        // With a real ID, that station's line stays current while the boxes start empty.
        if (id < 1)
            curLine_ = -1;
    });
    EmptyBoxes();
    ApplyMode();
}

void TfrmEditor::EditUserStation(int id)
{
    TableWork("EditUserStation", [&] {
        OpenTable(id, true);
        if (curLine_ < 1)
            EmptyBoxes();
        else
            ShowCurrentRecord();
    });
    ApplyMode();
}

void TfrmEditor::ViewSystemStation(int id)
{
    TableWork("ViewSystemStation", [&] {
        OpenTable(id, false);
        if (curLine_ < 1)
            EmptyBoxes();
        else
            ShowCurrentRecord();
    });
    ApplyMode();
}

// --- Records and boxes -----------------------------------------------------------------

void TfrmEditor::EmptyBoxes()
{
    for (QLineEdit *edit : {IdEdit, edtStationName, edtHomepage, edtSchedule, edtProxy, edtFrequency, edtRecNo})
        edit->clear();
    for (QComboBox *box : {cbbGenre, cbbLanguage, cbbCountry, cbbSpeed}) {
        box->setCurrentIndex(-1);
        box->setEditText({});
    }
    for (QComboBox *box : {cbbState, cbbCity, cbbStreamUrl})
        box->clear();
    mmoUrls->clear();
    cbbFormat->setCurrentIndex(0);
    cbbValidity->setCurrentIndex(-1);
}

void TfrmEditor::ShowCurrentRecord()
{
    // The line is kept in range; what cannot be read leaves the boxes empty.
    try {
        const int count = rblData.RecordCount();
        // For example, with 10 records a line of 11 becomes 10, and a line of 0 (Prev on the first
        // line) becomes 1.
        curLine_ = std::max(1, std::min(curLine_, count));
        rblData.LoadLine(curLine_);
        FieldsToBoxes();
        // For example, it reads "3/10".
        edtRecNo->setText(QString("%1/%2").arg(curLine_).arg(count));
    } catch (const std::exception &e) {
        LogException("TfrmEditor.ShowCurrentRecord", e);
    }
}

void TfrmEditor::FieldsToBoxes()
{
    IdEdit->setText(Q(rblData.VID));
    edtStationName->setText(Q(rblData.VRadioName));
    auto show = [](QComboBox *box, const std::string &text) {
        // Clearing the selection first lets text appear even when it matches no list item.
        box->setCurrentIndex(-1);
        box->setEditText(Q(text));
    };
    show(cbbGenre, rblData.VGenre);
    show(cbbLanguage, rblData.VLanguage);
    show(cbbCountry, rblData.VCountry);
    show(cbbSpeed, rblData.VSpeed);
    // The place lists follow the country and state shown when entered again.
    cbbState->clear();
    cbbCity->clear();
    cbbState->setEditText(Q(rblData.VState));
    cbbCity->setEditText(Q(rblData.VCity));
    edtHomepage->setText(Q(rblData.VHomepage));
    edtSchedule->setText(Q(rblData.VSchedule));
    edtProxy->setText(Q(rblData.VProxy));
    edtFrequency->setText(Q(rblData.VFrequency));
    // A maker's station never shows its addresses.
    SetAddressList(editable_ ? TRadioTable::SplitAddresses(rblData.VStreamURL) : std::vector<std::string>{});
    QStringList lines;
    for (const std::string &address : AddressList())
        lines.append(Q(address));
    mmoUrls->setPlainText(lines.join('\n'));
    const int format = NumberOr(rblData.VFormat, 0);
    // For example, "7" gives 0, "" gives 0, "2" gives 2 and "-3" gives -1, which means no
    // selection.
    cbbFormat->setCurrentIndex(format >= FormatCount ? 0 : std::max(format, -1));
    const int validity = NumberOr(rblData.VValidity, 0);
    // For example, "9" is clamped to 4, "-2" to -1, and "" gives 0.
    cbbValidity->setCurrentIndex(std::max(std::min(validity, LastValidity), -1));
}

void TfrmEditor::BoxesToFields()
{
    // A button pressed by its key leaves the address box without a focus
    // change: its text counts all the same.
    if (!pnlUrls->isVisible())
        cbbStreamUrlExit();
    rblData.VRadioName = Text(edtStationName);
    rblData.VGenre = Text(cbbGenre);
    rblData.VLanguage = Text(cbbLanguage);
    rblData.VCountry = Text(cbbCountry);
    rblData.VState = Text(cbbState);
    rblData.VCity = Text(cbbCity);
    rblData.VSpeed = Text(cbbSpeed);
    rblData.VHomepage = Text(edtHomepage);
    rblData.VSchedule = Text(edtSchedule);
    rblData.VProxy = Text(edtProxy);
    rblData.VFrequency = Text(edtFrequency);
    // While the panel is shown, the memo lines are the addresses; otherwise the list items are.
    rblData.VStreamURL = TRadioTable::JoinAddresses(pnlUrls->isVisible() ? MemoLines() : AddressList());
    // No selection is stored as "-1".
    rblData.VFormat = std::to_string(cbbFormat->currentIndex());
    rblData.VValidity = std::to_string(cbbValidity->currentIndex());
}

// --- Navigation ---------------------------------------------------------------------------

void TfrmEditor::Navigate(int line)
{
    TableWork("Navigate", [&] {
        rblData.Open();
        // INT32_MAX stands for the last line; any other value is clamped by ShowCurrentRecord.
        curLine_ = line == INT32_MAX ? rblData.RecordCount() : line;
        ShowCurrentRecord();
    });
}

void TfrmEditor::btnFirstClick() { Navigate(1); }
void TfrmEditor::btnPrevClick() { Navigate(curLine_ - 1); }
void TfrmEditor::btnNextClick() { Navigate(curLine_ + 1); }
void TfrmEditor::btnLastClick() { Navigate(INT32_MAX); }

// --- Checks ---------------------------------------------------------------------------------

bool TfrmEditor::NameChecked()
{
    if (!edtStationName->text().isEmpty())
        return true;
    ShowInfo(Msg(MsgNoName), this);
    return false;
}

bool TfrmEditor::RecordFitsTheTable()
{
    // Typed, pasted or dropped: a TAB or line break would split the record.
    BoxesToFields();
    const std::pair<const std::string *, QLabel *> columns[] = {
        {&rblData.VRadioName, lblStationName}, {&rblData.VGenre, lblGenre},       {&rblData.VLanguage, lblLanguage},
        {&rblData.VCountry, lblRegion},        {&rblData.VState, lblState},       {&rblData.VCity, lblCity},
        {&rblData.VStreamURL, lblStreamURL},   {&rblData.VSpeed, lblSpeed},       {&rblData.VHomepage, lblHomepage},
        {&rblData.VSchedule, lblSchedule},     {&rblData.VProxy, lblProxy},       {&rblData.VFrequency, lblFrequency}};
    for (const auto &[text, label] : columns)
        if (!FitsAColumn(*text)) {
            // Any & shortcut marker is dropped from the label text quoted in the message.
            ShowInfo("\"" + label->text().remove('&').toStdString() +
                         "\" holds a TAB or a line break, which a station record cannot store. Remove it and try again.",
                     this);
            return false;
        }
    return true;
}

bool TfrmEditor::DuplicateChecked()
{
    const std::string name = Text(edtStationName), address = Text(cbbStreamUrl);
    int found = 0;
    TableWork("DuplicateCheck", [&] { found = rblData.FindByNameOrUrl(name, address); });
    // Zero means nothing matched, so the action goes on without asking.
    if (found == 0)
        return true;
    std::string question = "ID=" + rblData.VID + "\r\n";
    // The question names what matched: the found record's name for 1, the typed address for 2, and
    // both for any other non-zero result.
    if (found == 1)
        question += "[" + rblData.VRadioName + "]";
    else if (found == 2)
        question += "[" + address + "]";
    else
        question += "[" + rblData.VRadioName + "]\r\n[" + address + "]";
    // A yes lets the add go ahead despite the match.
    return AskYesNo(question + "\r\n\r\n" + Msg(MsgExists), this);
}

// --- Editing ----------------------------------------------------------------------------------

void TfrmEditor::btnAppendClick()
{
    if (!NameChecked() || !RecordFitsTheTable() || !DuplicateChecked())
        return;
    TableWork("Append", [&] {
        rblData.Open();
        // Only an ID above MaxSystemStationId belongs to a user station, so a result at or below
        // it writes nothing.
        const int id = rblData.NextFreeId(MaxSystemStationId);
        // The duplicate search has loaded a found record into the fields, so the boxes are copied
        // over them again.
        BoxesToFields();
        rblData.VID = std::to_string(id);
        // Without a sound index no ID can be told: nothing is written.
        if (id > MaxSystemStationId && rblData.AppendRecord())
            commands_.AddStationNode(id, rblData.VRadioName);
        // The appended record is the last line, so it becomes the one shown.
        curLine_ = rblData.RecordCount();
        ShowCurrentRecord();
    });
    edtStationName->setFocus();
}

void TfrmEditor::btnInsertClick()
{
    // A current line is required, because the new record is inserted before it.
    if (curLine_ <= 0 || !NameChecked() || !RecordFitsTheTable() || !DuplicateChecked())
        return;
    TableWork("Insert", [&] {
        rblData.Open();
        BoxesToFields();
        const int id = rblData.NextFreeId(MaxSystemStationId);
        rblData.VID = std::to_string(id);
        if (id > MaxSystemStationId &&
            (rblData.RecordCount() < curLine_ ? rblData.AppendRecord() : rblData.InsertRecord(curLine_)))
            commands_.AddStationNode(id, rblData.VRadioName);
        ShowCurrentRecord();
    });
}

void TfrmEditor::btnModifyClick()
{
    // The name of the record last read, before the boxes are copied over it.
    const std::string oldName = rblData.VRadioName;
    if (curLine_ <= 0 || !NameChecked() || IdEdit->text().isEmpty() || !RecordFitsTheTable()) {
        // Modify stays disabled after a refused save until the boxes change again.
        btnModify->setEnabled(false);
        return;
    }
    TableWork("Modify", [&] {
        rblData.Open();
        BoxesToFields();
        rblData.VID = Text(IdEdit);
        // The tree nodes are renamed only when the line was saved and the name actually changed.
        if (rblData.SaveLine(curLine_) && oldName != rblData.VRadioName)
            commands_.RenameStationNodes(NumberOr(Text(IdEdit), 0), rblData.VRadioName);
        ShowCurrentRecord();
    });
    btnModify->setEnabled(false);
}

void TfrmEditor::btnDeleteClick()
{
    if (curLine_ <= 0 || IdEdit->text().isEmpty())
        return;
    QString question = Q(Msg(MsgDelete));
    // The %s in the message is replaced by the station name shown.
    question.replace("%s", edtStationName->text());
    if (!AskYesNo(question.toStdString(), this))
        return;
    TableWork("Delete", [&] {
        rblData.Open();
        // The ID is read before the delete, and the nodes are removed only if the line was
        // deleted.
        const int id = NumberOr(Text(IdEdit), 0);
        if (rblData.DeleteLine(curLine_))
            commands_.DeleteStationNodes(id);
        ShowCurrentRecord();
    });
}

void TfrmEditor::btnSendClick()
{
    if (!NameChecked())
        return;
    if (cbbStreamUrl->currentText().trimmed().isEmpty()) {
        ShowInfo(Msg(MsgNothing), this);
        return;
    }
    // There is nowhere to send a station to: the button only says it was pressed.
    btnSend->setEnabled(false);
}

// --- Finding ------------------------------------------------------------------------------------

void TfrmEditor::AfterFind(int found, QWidget *kept)
{
    if (found > 0) {
        // The search has loaded the found record into the fields.
        FieldsToBoxes();
        return;
    }
    // Not found: the next search begins at the first line.
    const QString keptText = kept == edtStationName ? edtStationName->text() : cbbStreamUrl->currentText();
    // Emptying the boxes also clears the name and address list, so the searched text is put back
    // afterwards.
    EmptyBoxes();
    if (kept == edtStationName) {
        edtStationName->setText(keptText);
    } else {
        cbbStreamUrl->setEditText(keptText);
    }
}

void TfrmEditor::btnFindNameClick()
{
    // The selected part of the name is searched when there is one; otherwise the whole name. The
    // search starts from the current line, or from 0 when there is none.
    const QString text = edtStationName->hasSelectedText() ? edtStationName->selectedText() : edtStationName->text();
    int found = 0;
    TableWork("FindName", [&] {
        rblData.Open();
        found = curLine_ = rblData.FindName(text.toStdString(), std::max(curLine_, 0));
    });
    AfterFind(found, edtStationName);
}

void TfrmEditor::btnFindUrlClick()
{
    QString text;
    if (pnlUrls->isVisible()) {
        // With the panel shown, the memo's selection is searched, or else its first line; an empty
        // memo searches nothing.
        text = mmoUrls->textCursor().selectedText();
        if (text.isEmpty())
            text = mmoUrls->toPlainText().section('\n', 0, 0);
        if (text.isEmpty())
            return;
    } else {
        text = cbbStreamUrl->currentText();
    }
    int found = 0;
    TableWork("FindUrl", [&] {
        rblData.Open();
        // The search result becomes the current line, so a miss leaves 0.
        found = curLine_ = rblData.FindUrl(text.toStdString(), std::max(curLine_, 0));
    });
    AfterFind(found, cbbStreamUrl);
}

// --- The address list ---------------------------------------------------------------------------

std::vector<std::string> TfrmEditor::AddressList() const
{
    // Only the list items are returned, not the edit text; cbbStreamUrlExit settles that text into
    // the items first.
    std::vector<std::string> list;
    for (int i = 0; i < cbbStreamUrl->count(); ++i)
        list.push_back(cbbStreamUrl->itemText(i).toStdString());
    return list;
}

void TfrmEditor::SetAddressList(const std::vector<std::string> &addresses)
{
    cbbStreamUrl->clear();
    for (const std::string &address : addresses)
        cbbStreamUrl->addItem(Q(address));
    // No addresses leaves nothing selected.
    cbbStreamUrl->setCurrentIndex(addresses.empty() ? -1 : 0);
}

std::vector<std::string> TfrmEditor::MemoLines() const
{
    // For example, "a\nb\n" gives a and b, and an empty memo gives an empty list. Empty lines in
    // the middle are kept.
    QStringList lines = mmoUrls->toPlainText().split('\n');
    // A final line break starts no address.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    std::vector<std::string> out;
    for (const QString &line : lines)
        out.push_back(line.toStdString());
    return out;
}

void TfrmEditor::cbbStreamUrlExit()
{
    // Empty text clears the whole list. Text equal to an item, ignoring case, selects that item.
    // Any other text replaces the first item, or becomes the only item. For example, with items a
    // and b, typing c gives c and b, with c current.
    const QString text = cbbStreamUrl->currentText();
    if (text.isEmpty()) {
        cbbStreamUrl->clear();
        return;
    }
    for (int i = 0; i < cbbStreamUrl->count(); ++i)
        if (cbbStreamUrl->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            cbbStreamUrl->setCurrentIndex(i);
            return;
        }
    if (cbbStreamUrl->count() == 0)
        cbbStreamUrl->addItem(text);
    else
        cbbStreamUrl->setItemText(0, text);
    cbbStreamUrl->setCurrentIndex(0);
}

void TfrmEditor::cbbStreamUrlSelect(int index)
{
    // Picking an item moves it to the top, so the first item is always the address in use. Index 0
    // or empty text changes nothing.
    if (cbbStreamUrl->currentText().isEmpty() || index <= 0)
        return;
    const QString chosen = cbbStreamUrl->itemText(index);
    cbbStreamUrl->removeItem(index);
    cbbStreamUrl->insertItem(0, chosen);
    cbbStreamUrl->setCurrentIndex(0);
}

void TfrmEditor::mmoUrlsExit()
{
    // The memo lines become the list items; with no lines, the edit text is emptied too.
    SetAddressList(MemoLines());
    if (cbbStreamUrl->count() == 0)
        cbbStreamUrl->setEditText({});
}

void TfrmEditor::btnMoreUrsClick()
{
    if (pnlUrls->isVisible()) {
        // Closing the panel writes the memo back into the list; opening it first settles the typed
        // text, then lists every address one per line.
        mmoUrlsExit();
        pnlUrls->hide();
        cbbStreamUrl->setFocus();
        return;
    }
    cbbStreamUrlExit();
    QStringList lines;
    for (const std::string &address : AddressList())
        lines.append(Q(address));
    mmoUrls->setPlainText(lines.isEmpty() ? cbbStreamUrl->currentText() : lines.join('\n'));
    pnlUrls->show();
    // Raised so that it covers the boxes below the address box.
    pnlUrls->raise();
    mmoUrls->setFocus();
}

// --- Place lists ------------------------------------------------------------------------------------

void TfrmEditor::FillPlaceList(QComboBox *box, const std::vector<std::string> &items)
{
    ReplaceItemsKeepingText(box, items);
}

void TfrmEditor::cbbCountrySelect() { FillPlaceList(cbbState, StateList(countryLines_, Text(cbbCountry))); }

void TfrmEditor::cbbStateEnter()
{
    // A place list is filled only when it is entered while empty, so typed entries stay;
    // FieldsToBoxes empties it for each record shown.
    if (cbbState->count() == 0)
        cbbCountrySelect();
}

void TfrmEditor::cbbStateSelect()
{
    FillPlaceList(cbbCity, CityList(countryLines_, Text(cbbCountry), Text(cbbState)));
}

void TfrmEditor::cbbCityEnter()
{
    if (cbbCity->count() == 0)
        cbbStateSelect();
}

bool TfrmEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // While the panel is shown, the memo holds the addresses, so the box text is not settled.
        if (watched == cbbStreamUrl && !pnlUrls->isVisible())
            cbbStreamUrlExit();
        else if (watched == mmoUrls)
            mmoUrlsExit();
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == cbbState)
            cbbStateEnter();
        else if (watched == cbbCity)
            cbbCityEnter();
    }
    // Events are only observed and always passed on.
    return QDialog::eventFilter(watched, event);
}

// --- Modes ------------------------------------------------------------------------------------------

void TfrmEditor::BoxChanged()
{
    // shown_ is false until the first showing and during a trial, so filling the boxes then does
    // not enable Modify or Send.
    const bool on = shown_ && editable_ && !trialRunning_;
    btnModify->setEnabled(on);
    btnSend->setEnabled(on);
}

void TfrmEditor::SetInputsEditable(bool on)
{
    for (QLineEdit *edit : {edtStationName, edtHomepage, edtSchedule, edtProxy, edtFrequency})
        edit->setReadOnly(!on);
    mmoUrls->setReadOnly(!on);
    for (QComboBox *box : {cbbGenre, cbbLanguage, cbbCountry, cbbState, cbbCity, cbbStreamUrl, cbbFormat, cbbSpeed,
                           cbbValidity})
        box->setEnabled(on);
    // Boxes that take no input wear the button face.
    const QColor base = on ? QApplication::palette().color(QPalette::Base) : palette().color(QPalette::Button);
    for (QWidget *w : std::initializer_list<QWidget *>{edtStationName, edtHomepage, edtSchedule, edtProxy, edtFrequency,
                                                         mmoUrls}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, base);
        w->setPalette(p);
    }
}

void TfrmEditor::ApplyMode()
{
    const bool editing = editable_ && !trialRunning_;
    for (QPushButton *button : {btnAppend, btnInsert, btnDelete, btnFindName, btnFindUrl, btnMoreUrs, btnVerify})
        button->setEnabled(editing);
    // Navigation and Close are disabled only during a trial, so a read-only table can still be
    // browsed.
    for (QPushButton *button : {btnFirst, btnPrev, btnNext, btnLast, btnClose})
        button->setEnabled(!trialRunning_);
    SetInputsEditable(editing);
    BoxChanged();
}

// Close is enabled exactly when no trial runs, as set by ApplyMode.
bool TfrmEditor::Idle() const { return btnClose->isEnabled(); }

void TfrmEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    shown_ = true;
}

void TfrmEditor::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window, and not while a trial runs. QDialog's
    // own handling would go through reject(), which is Esc's.
    event->ignore();
    if (Idle())
        hide();
}

void TfrmEditor::reject()
{
    // Esc ends a running trial once and otherwise does nothing, so it never hides the window.
    // stop_ also keeps AddressFailed from moving on to the next address.
    if (trialRunning_ && !stop_) {
        stop_ = true;
        EndTrial();
    }
}

// --- Trial play ---------------------------------------------------------------------------------------

void TfrmEditor::btnVerifyClick()
{
    // A new trial clears any stop left from the last one, and the typed address is settled first
    // when the panel is hidden.
    stop_ = false;
    if (!pnlUrls->isVisible())
        cbbStreamUrlExit();
    trialList_ = pnlUrls->isVisible() ? MemoLines() : AddressList();
    // With no non-blank address there is nothing to try, and no state changes.
    if (Q(TRadioTable::JoinAddresses(trialList_)).trimmed().isEmpty())
        return;
    trialIndex_ = 0;
    EnterTrialState();
    tmrCheck->start();
    // Validity shows its first entry while the addresses are being tested.
    cbbValidity->setCurrentIndex(0);
    TryAddress();
}

void TfrmEditor::EnterTrialState()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    trialRunning_ = true;
    shown_ = false;
    ApplyMode();
}

void TfrmEditor::TryAddress()
{
    // CurKind takes the format index as a digit character; for example, index 2 gives '2', and no
    // selection counts as 0.
    CurKind = static_cast<char>('0' + std::max(cbbFormat->currentIndex(), 0));
    trying_ = true;
    PlayCurURL();
}

std::string TfrmEditor::CurrentAddress() const
{
    // An index outside the list gives an empty address.
    if (trialIndex_ < 0 || trialIndex_ >= static_cast<int>(trialList_.size()))
        return {};
    return trialList_[static_cast<size_t>(trialIndex_)];
}

void TfrmEditor::StopCheckTimer() { tmrCheck->stop(); }

void TfrmEditor::EnableCheckTimer() { tmrCheck->start(); }

void TfrmEditor::RealPlayerMissing() { ShowInfo(Msg(MsgInstallReal), this); }

void TfrmEditor::StateChange(TPlayer *sender, int newState)
{
    // Only states from this editor's player while an address is being tried count; anything
    // arriving after the trial is ignored.
    if (!trying_ || sender != Player())
        return;
    if (newState == psPlaying)
        AddressWorks();
    else if (newState == psFailed)
        AddressFailed();
}

void TfrmEditor::tmrCheckTimer()
{
    // An address that takes longer than AddressTimeout seconds is treated as failed and the next
    // one is tried.
    if (ElapsedSeconds() > AddressTimeout)
        AddressFailed();
}

void TfrmEditor::AddressWorks()
{
    tmrCheck->stop();
    trying_ = false;
    // Rated as the station test rates a good play: by the seconds to playing,
    // with the bit rate, the address that played first in the list.
    TRadioTable rating;
    rating.VSpeed = Text(cbbSpeed);
    const int bitRate = Player() ? Player()->BitRate() : 0;
    RecordGoodPlay(rating, trialList_, trialIndex_, ElapsedSeconds(), bitRate);
    // The validity comes from the rating that RecordGoodPlay filled in.
    cbbValidity->setCurrentIndex(NumberOr(rating.VValidity, 0));
    // The speed is replaced only when the bit rate is at least 1000; for example, 800 leaves the
    // typed speed alone.
    if (bitRate / 1000 > 0)
        cbbSpeed->setEditText(Q(rating.VSpeed));
    if (Player())
        Player()->Stop();
    if (trialList_.size() > 1)
        SetAddressList(trialList_);
    trialIndex_ = 0;
    EndTrial();
}

void TfrmEditor::AddressFailed()
{
    tmrCheck->stop();
    if (trialIndex_ + 1 < static_cast<int>(trialList_.size())) {
        // After an Esc, reject has already ended the trial, so only trying_ is dropped here.
        if (stop_) {
            trying_ = false;
            return;
        }
        ++trialIndex_;
        // The memo list can be longer than the box list, so the box follows the tried address only
        // while it has that many items.
        if (trialIndex_ < cbbStreamUrl->count())
            cbbStreamUrl->setCurrentIndex(trialIndex_);
        TryAddress();
        return;
    }
    // The last address failed as well, so the trial ends.
    trying_ = false;
    trialIndex_ = 0;
    EndTrial();
}

void TfrmEditor::EndTrial()
{
    // The cursor is restored only once, even when EndTrial runs twice.
    if (trialRunning_) {
        QApplication::restoreOverrideCursor();
        trialRunning_ = false;
    }
    // shown_ is set back to true, so validity and speed changed by the trial now enable Modify.
    shown_ = true;
    ApplyMode();
    Q_EMIT TrialEnded();
}
