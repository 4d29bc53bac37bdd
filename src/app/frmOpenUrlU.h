#pragma once
// The open-location dialog: an address to play, typed or picked from the
// last ten typed, and the player kind to play it with.

#include <QDialog>

#include <string>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TPlayCommands;

class TfrmOpenUrl : public QDialog {
    Q_OBJECT
public:
    // The history comes from section [UserUrl] of the user settings file.
    explicit TfrmOpenUrl(QWidget *owner);
    // Writes the first ten entries of the history back.
    ~TfrmOpenUrl() override;

    // The address (cbbUrl's text) and the kind "0" to "3" of rgFormat.
    std::string Url() const;
    char Kind() const;
    void SetUrl(const std::string &address);

    QLabel *lblInput;
    QLabel *lblExample;
    QComboBox *cbbUrl;
    QGroupBox *rgFormat;
    QButtonGroup *rgFormatItems;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    void btnOkClick();

    static constexpr int HistorySize = 10;
    static constexpr const char *Section = "UserUrl";
};

// An address the dialog takes: an existing file, or an address with a
// scheme and a host ("http://host/...", "mms://...") before any "->", or a
// page address after a leading "->".
bool IsLocation(const std::string &text);

// The main window's "Open Location...", and a dropped link it cannot tell
// the player of: the dialog, modal, with the link in its address box; on OK
// its address plays with its format choice as kind. True when it played.
bool OpenLocation(QWidget *owner, TPlayCommands &play, const std::string &link = {});
