/*
 * Runs the manual data-update dialog. Open reloads the address history from source.txt, puts the
 * requested package in the editable box, merges in the server's offers and shows the data folder,
 * then runs modally. Update checks the text with PackageProblem, moves it to the top of the
 * history and accepts. Locate, drops and the Search page also feed the box. Every close passes
 * through done, which writes back at most HistorySize entries, so the history is saved on Cancel
 * too.
 */
#include "app/frmUpdateDataU.h"

#include "appearance/ComboHistory.h"
#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/CommonU.h"
#include "core/GlobalUnit.h"
#include "core/MessageTable.h"
#include "core/TextLines.h"
#include "platform/Browser.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

namespace {

const char *const PathStyle = "color: blue;";
const char *const PathHotStyle = "color: red;";

// A text of this window's section in the language file, else its default.
std::string OwnText(const char *key, const char *fallback)
{
    // The lookup runs on each call, so it follows the language current at that moment; a missing
    // key gives the English fallback.
    return TLanguageSection(LanguageFileName(CurLng()), "frmUpdateData").Text(key).value_or(fallback);
}

// A zip archive begins with a local file header, or, when empty, with the
// end of its central directory.
bool LooksLikeZip(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    // A file shorter than four bytes fails the read and counts as not a zip.
    if (!in.read(head, sizeof head))
        return false;
    const std::string magic(head, sizeof head);
    return magic == std::string("PK\x03\x04", 4) || magic == std::string("PK\x05\x06", 4);
}

QString Q(const std::string &text) { return QString::fromStdString(text); }

} // namespace

std::string SourceFileName() { return UserPath() + "source.txt"; }

TfrmUpdateData::TfrmUpdateData(TUpdateDataSources sources, QWidget *owner)
    : QDialog(owner), sources_(std::move(sources))
{
    setObjectName("frmUpdateData");
    setWindowTitle("Manually update data");
    setModal(true);
    setAcceptDrops(true);
    lblInput = new QLabel("Input an Orvane Data URL or local Orvane Data file in here:", this);
    lblInput->setObjectName("lblInput");
    lblInput2 = new QLabel("For example: http://www.example.com/orvane/data_chs.zip", this);
    lblInput2->setObjectName("lblInput2");
    lblInput3 = new QLabel("Data URL or local path: ", this);
    lblInput3->setObjectName("lblInput3");
    lblDataPath = new QLabel(this);
    lblDataPath->setObjectName("lblDataPath");
    lblDataPath->setStyleSheet(PathStyle);
    lblDataPath->setCursor(Qt::PointingHandCursor);
    // The dialog filters the label's events: hovering swaps PathHotStyle and PathStyle, and a
    // button release opens the shown path (see eventFilter).
    lblDataPath->installEventFilter(this);
    cbbUrl = new QComboBox(this);
    cbbUrl->setObjectName("cbbUrl");
    cbbUrl->setEditable(true);
    cbbUrl->setInsertPolicy(QComboBox::NoInsert); // the history is kept by Update alone
    cbbUrl->setMinimumWidth(420);
    btnOk = new QPushButton("&Update", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnLocate = new QPushButton("&Locate...", this);
    btnLocate->setObjectName("btnLocate");
    btnSearch = new QPushButton("&Search...", this);
    btnSearch->setObjectName("btnSearch");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    dlgOpen = new QFileDialog(this, "Open File(s)");
    dlgOpen->setObjectName("dlgOpen");
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgOpen->setNameFilters({"(*.zip)"});
    dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    connect(btnOk, &QPushButton::clicked, this, &TfrmUpdateData::btnOkClick);
    connect(btnLocate, &QPushButton::clicked, this, &TfrmUpdateData::btnLocateClick);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmUpdateData::btnSearchClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the address box is Update (the box would otherwise keep it).
    connect(cbbUrl->lineEdit(), &QLineEdit::returnPressed, this, &TfrmUpdateData::btnOkClick);

    auto *path = new QHBoxLayout;
    path->addWidget(lblInput3);
    path->addWidget(lblDataPath, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnLocate);
    buttons->addWidget(btnSearch);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblInput);
    layout->addWidget(lblInput2);
    layout->addWidget(cbbUrl);
    layout->addLayout(path);
    layout->addLayout(buttons);
    AddTranslatedWindow(this);
}

int TfrmUpdateData::Open(const std::string &package)
{
    TranslateWindow(this);
    LoadHistory();
    // The package is set after LoadHistory has cleared and refilled the box, and before
    // MergeSources, which keeps whatever text it finds.
    cbbUrl->setEditText(Q(package));
    MergeSources();
    lblDataPath->setText(Q(DataPath()));
    return exec();
}

std::string TfrmUpdateData::Location() const { return cbbUrl->currentText().trimmed().toStdString(); }

std::vector<std::string> TfrmUpdateData::History() const
{
    std::vector<std::string> items;
    for (int i = 0; i < cbbUrl->count(); ++i)
        items.push_back(cbbUrl->itemText(i).toStdString());
    return items;
}

void TfrmUpdateData::LoadHistory()
{
    cbbUrl->clear();
    std::vector<std::string> lines;
    ReadTextLines(SourceFileName(), lines);
    for (const std::string &line : lines)
        AddHistoryEntry(*cbbUrl, Q(line));
}

void TfrmUpdateData::SaveHistory()
{
    std::vector<std::string> lines = History();
    // Entries beyond HistorySize are cut from the end, so of 13 entries only the first, newest 10
    // are written.
    if (lines.size() > HistorySize)
        lines.resize(HistorySize);
    WriteTextLines(SourceFileName(), lines);
}

void TfrmUpdateData::MergeSources()
{
    std::string offered = sources_.Sources ? sources_.Sources() : std::string();
    const QString text = cbbUrl->currentText();
    std::vector<std::string> entries;
    // Each pass takes one "||"-separated entry out of offered, trimmed, until nothing is left.
    while (!offered.empty())
        entries.push_back(Trim(SplitFirst(offered, "||")));
    // Walking backwards and inserting at index 0 keeps the server's order on top: offers A, B, C
    // insert C, then B, then A, giving A, B, C before the older history. Empty entries and ones
    // already present (exact, case-sensitive match) are skipped.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const QString entry = Q(*it);
        if (!entry.isEmpty() && cbbUrl->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            cbbUrl->insertItem(0, entry);
    }
    // Inserting may have changed what the box shows.
    cbbUrl->setEditText(text);
    // With nothing typed, the first item (the first new offer or the newest history entry) becomes
    // the shown text.
    if (text.isEmpty() && cbbUrl->count() > 0)
        cbbUrl->setCurrentIndex(0);
}

std::string TfrmUpdateData::PackageProblem(const std::string &location) const
{
    // Anything containing "://" counts as an address and is not checked here; anything else must
    // be an existing regular file that starts like a zip.
    if (location.find("://") != std::string::npos)
        return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(location, ec))
        return FormatMessage(OwnText("NoPackage", "Neither an address nor a file: %s"), {location});
    if (!LooksLikeZip(location))
        return FormatMessage(OwnText("NotZip", "Not a zip package: %s"), {location});
    return {};
}

void TfrmUpdateData::btnOkClick()
{
    const QString text = cbbUrl->currentText().trimmed();
    // A blank box leaves the dialog open without a message.
    if (text.isEmpty())
        return;
    // Said now rather than as a failed install later, so the user can
    // correct it here.
    if (const std::string problem = PackageProblem(text.toStdString()); !problem.empty()) {
        ShowInfo(problem, this);
        return;
    }
    MoveHistoryEntryToFront(*cbbUrl, text);
    accept();
}

void TfrmUpdateData::btnLocateClick()
{
    // The dialog allows only one existing file, so the first selected file is the choice; Cancel
    // leaves the box unchanged.
    if (dlgOpen->exec() == QDialog::Accepted && !dlgOpen->selectedFiles().isEmpty())
        cbbUrl->setEditText(dlgOpen->selectedFiles().constFirst());
}

void TfrmUpdateData::btnSearchClick()
{
    btnSearch->setEnabled(false);
    OpenInBrowser(sources_.SearchPage ? sources_.SearchPage() : std::string());
    btnSearch->setEnabled(true);
    // The offers are read afresh and may have changed while the page was open; the typed text is
    // kept.
    MergeSources();
}

void TfrmUpdateData::lblDataPathClick() { OpenInBrowser(lblDataPath->text().toStdString()); }

void TfrmUpdateData::DropItem(const QMimeData &data)
{
    QString file;
    // A non-local URL wins at once and ends the scan. Among local files only names containing
    // ".zip" count, and a later one replaces an earlier one: dropping a.zip then b.zip leaves
    // b.zip. With no match the box keeps its text.
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile()) {
            cbbUrl->setEditText(url.toString());
            return;
        }
        if (url.fileName().contains(".zip", Qt::CaseInsensitive))
            file = url.toLocalFile();
    }
    if (!file.isEmpty())
        cbbUrl->setEditText(file);
}

void TfrmUpdateData::done(int result)
{
    // Overriding done catches accept, reject and closing the window alike, so the history is
    // written in every case.
    SaveHistory();
    QDialog::done(result);
}

void TfrmUpdateData::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags carrying URLs are accepted; DropItem then picks which URL counts.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmUpdateData::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    DropItem(*event->mimeData());
}

bool TfrmUpdateData::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblDataPath) {
        if (event->type() == QEvent::Enter)
            lblDataPath->setStyleSheet(PathHotStyle);
        else if (event->type() == QEvent::Leave)
            lblDataPath->setStyleSheet(PathStyle);
        else if (event->type() == QEvent::MouseButtonRelease)
            lblDataPathClick();
    }
    // The base result is returned, so the label still gets every event after the dialog reacts to
    // it.
    return QDialog::eventFilter(watched, event);
}
