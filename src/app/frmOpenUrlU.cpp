/*
 * Runs the open-location dialog: an editable address box, four stream-format buttons, and an OK
 * that takes only text IsLocation accepts. The box's history is read from the user settings file
 * when the dialog is made and written back when it is destroyed. OpenLocation makes the dialog on
 * the stack, so the history is saved on every return, accepted or not, and then plays the address
 * with the chosen format's digit as its kind.
 */
#include "app/frmOpenUrlU.h"

#include "appearance/ComboHistory.h"
#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/CommonU.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "playback/PlayCommands.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>
#include <algorithm>
#include <cctype>

TfrmOpenUrl::TfrmOpenUrl(QWidget *owner) : QDialog(owner)
{
    setObjectName("frmOpenUrl");
    setWindowTitle("Open location");
    lblInput = new QLabel("Enter an Internet location to open here:", this);
    lblInput->setObjectName("lblInput");
    lblExample = new QLabel("For example: http://radio.example.com:8000/stream", this);
    lblExample->setObjectName("lblExample");
    cbbUrl = new QComboBox(this);
    cbbUrl->setObjectName("cbbUrl");
    cbbUrl->setEditable(true);
    cbbUrl->setInsertPolicy(QComboBox::NoInsert); // the history is kept by OK alone
    cbbUrl->setMinimumWidth(380);
    rgFormat = new QGroupBox("Stream Format", this);
    rgFormat->setObjectName("rgFormat");
    rgFormatItems = new QButtonGroup(this);
    auto *formats = new QHBoxLayout(rgFormat);
    int index = 0;
    for (const char *item : {"Auto", "RP", "WMP", "FLV"}) {
        auto *button = new QRadioButton(item, rgFormat);
        rgFormatItems->addButton(button, index++);
        formats->addWidget(button);
    }
    rgFormatItems->button(0)->setChecked(true);
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, &TfrmOpenUrl::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the address box is OK (the box would otherwise keep it).
    connect(cbbUrl->lineEdit(), &QLineEdit::returnPressed, this, &TfrmOpenUrl::btnOkClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblInput);
    layout->addWidget(lblExample);
    layout->addWidget(cbbUrl);
    layout->addWidget(rgFormat);
    layout->addLayout(buttons);
    AddTranslatedWindow(this);

    std::error_code ec;
    // Without a user settings file the box starts empty. Keys 0 to 9 are read in order, and key 0
    // is the address accepted last, which becomes the shown text.
    if (std::filesystem::exists(UserIniFileName(), ec)) {
        const IniFile user(UserIniFileName());
        cbbUrl->clear();
        // A key past the last save can repeat an entry: it shows once.
        for (int key = 0; key < HistorySize; ++key)
            AddHistoryEntry(*cbbUrl, QString::fromStdString(user.ReadString(Section, std::to_string(key), "")));
        if (cbbUrl->count() > 0)
            cbbUrl->setCurrentIndex(0);
    }
}

TfrmOpenUrl::~TfrmOpenUrl()
{
    // Keys past the box's count are not written, so the later keys of an earlier, longer save stay
    // in the file.
    IniFile user(UserIniFileName());
    for (int key = 0; key < HistorySize && key < cbbUrl->count(); ++key)
        user.WriteString(Section, std::to_string(key), cbbUrl->itemText(key).toStdString());
}

std::string TfrmOpenUrl::Url() const { return cbbUrl->currentText().toStdString(); }

char TfrmOpenUrl::Kind() const
{
    // checkedId is -1 when no button is checked, and that counts as Auto. The result is always '0'
    // to '3'; for example, WMP at id 2 gives '2'.
    const int index = rgFormatItems->checkedId();
    return static_cast<char>('0' + (index < 0 ? 0 : index));
}

void TfrmOpenUrl::SetUrl(const std::string &address) { cbbUrl->setEditText(QString::fromStdString(address)); }

namespace {

// The text of the message, from this window's section of the language file.
std::string BadLocationText(const std::string &text)
{
    // The built-in pattern is used when the language file has no BadLocation text. FormatMessage
    // puts the rejected text where %s stands.
    const std::string pattern = TLanguageSection(LanguageFileName(CurLng()), "frmOpenUrl")
                                    .Text("BadLocation")
                                    .value_or("Neither an Internet address (such as "
                                              "http://host:8000/stream) nor a file: %s");
    return FormatMessage(pattern, {text});
}

// "scheme://" and something more, as in "http://h" or "mms://h".
bool BeginsWithScheme(const std::string &text)
{
    const auto colon = text.find("://");
    if (colon == std::string::npos || colon == 0 || colon + 3 >= text.size() ||
        std::isspace(static_cast<unsigned char>(text[colon + 3])) || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.begin() + colon, [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

bool IsLocation(const std::string &text)
{
    std::error_code ec;
    // An existing file path is taken as it stands, before any scheme check.
    if (std::filesystem::exists(text, ec))
        return true;
    // A stream before "->" or, with none there, the page after it.
    const auto arrow = text.find("->");
    const std::string first = arrow == 0 ? text.substr(2) : text.substr(0, arrow);
    return BeginsWithScheme(first);
}

void TfrmOpenUrl::btnOkClick()
{
    // Blanks around a pasted address are no part of it.
    const QString text = cbbUrl->currentText().trimmed();
    if (text.isEmpty())
        return;
    // Anything else would open as a web page that never plays; the user
    // can still correct it here.
    if (!IsLocation(text.toStdString())) {
        ShowInfo(BadLocationText(text.toStdString()), this);
        return;
    }
    // The accepted address moves to the front of the history, so the destructor saves it as key 0.
    MoveHistoryEntryToFront(*cbbUrl, text);
    // The box then shows the front entry instead of the typed text, so Url() returns the address
    // without the blanks that were trimmed.
    cbbUrl->setEditText(cbbUrl->itemText(0));
    accept();
}

bool OpenLocation(QWidget *owner, TPlayCommands &play, const std::string &link)
{
    TfrmOpenUrl dialog(owner);
    if (!link.empty())
        dialog.SetUrl(link);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The second argument is left empty; the kind is the digit of the checked format button.
    play.PlayAddress(dialog.Url(), std::string(), dialog.Kind());
    return true;
}
