#pragma once
// The station editor: one record of a station table at a time. The user's
// own stations (datauser.dat) are added, inserted, changed and deleted here,
// stepped through and searched by name or address; a maker's station is only
// shown, without its addresses. "Check" plays a station's addresses one after
// another, silently, until one plays: the station is rated by how fast it
// played, gets its bit rate, and the address that played moves to the front.
// Every change to the user table is mirrored at once in the station tree.

#include <QDialog>

#include <string>
#include <vector>

#include "playback/TrialHostU.h"
#include "stations/RadioTextDB.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TTreeCommands;

class TfrmEditor : public QDialog, public TTrialPlayerHost {
    Q_OBJECT
public:
    TfrmEditor(TTreeCommands &commands, QWidget *parent);
    ~TfrmEditor() override;

    // The three ways the list window opens the editor (it shows it after).
    // A new station in the user table; `id` (0: none) names the user station
    // whose line becomes the current one.
    void EditNewStation(int id);
    void EditUserStation(int id);
    // A maker's station, read-only and without its addresses.
    void ViewSystemStation(int id);

    // No trial runs: the list window may open or change the editor.
    bool Idle() const;
    bool Editable() const { return editable_; }
    bool TrialRunning() const { return trialRunning_; }
    int CurrentLine() const { return curLine_; }

    // Navigation and editing, as their buttons.
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void btnAppendClick();
    void btnInsertClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSendClick();
    void btnFindNameClick();
    void btnFindUrlClick();
    void btnMoreUrsClick();
    void btnVerifyClick();
    // The address box was left: its text goes into the address list.
    void cbbStreamUrlExit();
    // An address chosen from the drop-down moves to the top of the list.
    void cbbStreamUrlSelect(int index);
    // The multi-line address editor was left: the list takes its lines.
    void mmoUrlsExit();
    void cbbCountrySelect();
    void cbbStateEnter();
    void cbbStateSelect();
    void cbbCityEnter();

    // The addresses of the address list, in order.
    std::vector<std::string> AddressList() const;

    QLabel *lblID = nullptr;
    QLineEdit *IdEdit = nullptr;
    QLabel *lblStationName = nullptr;
    QLineEdit *edtStationName = nullptr;
    QPushButton *btnFindName = nullptr;
    QLabel *lblGenre = nullptr;
    QComboBox *cbbGenre = nullptr;
    QLabel *lblLanguage = nullptr;
    QComboBox *cbbLanguage = nullptr;
    QLabel *lblRegion = nullptr;
    QComboBox *cbbCountry = nullptr;
    QLabel *lblState = nullptr;
    QComboBox *cbbState = nullptr;
    QLabel *lblCity = nullptr;
    QComboBox *cbbCity = nullptr;
    QLabel *lblRecordNo = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QLabel *lblStreamURL = nullptr;
    QComboBox *cbbStreamUrl = nullptr;
    QPushButton *btnMoreUrs = nullptr;
    QWidget *pnlUrls = nullptr;
    QPlainTextEdit *mmoUrls = nullptr;
    QPushButton *btnFindUrl = nullptr;
    QPushButton *btnVerify = nullptr;
    QLabel *lblFormat = nullptr;
    QComboBox *cbbFormat = nullptr;
    QLabel *lblSpeed = nullptr;
    QComboBox *cbbSpeed = nullptr;
    QLabel *lblValidity = nullptr;
    QComboBox *cbbValidity = nullptr;
    QLabel *lblHomepage = nullptr;
    QLineEdit *edtHomepage = nullptr;
    QPushButton *btnGoHomepage = nullptr;
    QLabel *lblSchedule = nullptr;
    QLineEdit *edtSchedule = nullptr;
    QPushButton *btnViewSchedule = nullptr;
    QLabel *lblProxy = nullptr;
    QLineEdit *edtProxy = nullptr;
    QLabel *lblFrequency = nullptr;
    QLineEdit *edtFrequency = nullptr;
    QPushButton *btnAppend = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnModify = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnSend = nullptr;
    QPushButton *btnFirst = nullptr;
    QPushButton *btnPrev = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnLast = nullptr;
    QPushButton *btnClose = nullptr;
    QWidget *pnlStretch = nullptr;
    QTimer *tmrCheck = nullptr;
    TRadioTable rblData;

Q_SIGNALS:
    // A trial ended: an address played, every address failed, or Esc.
    void TrialEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Esc: a running trial ends at once; the address being tried plays on.
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // TTrialPlayerHost
    std::string CurrentAddress() const override;
    QWidget *PlayerPanel() override { return pnlStretch; }
    void StopCheckTimer() override;
    void RealPlayerMissing() override;
    void EnableCheckTimer() override;
    void StateChange(TPlayer *sender, int newState) override;

private:
    void CreateControls();
    void LoadReferenceLists();
    void ConnectChanges();
    void OpenTable(int id, bool editable);
    // Runs a group of table operations; an error is shown, the state kept.
    template <class Op> void TableWork(const char *where, Op op);

    void EmptyBoxes();
    void ShowCurrentRecord();
    void FieldsToBoxes();
    void BoxesToFields();
    void Navigate(int line);
    void AfterFind(int found, QWidget *kept);

    bool NameChecked();
    bool RecordFitsTheTable();
    bool DuplicateChecked();

    void SetAddressList(const std::vector<std::string> &addresses);
    std::vector<std::string> MemoLines() const;
    void FillPlaceList(QComboBox *box, const std::vector<std::string> &items);

    void BoxChanged();
    void ApplyMode();
    void SetInputsEditable(bool on);
    void EnterTrialState();

    void TryAddress();
    void AddressWorks();
    void AddressFailed();
    void EndTrial();
    void tmrCheckTimer();

    TTreeCommands &commands_;
    bool editable_ = false;
    bool shown_ = false;
    int curLine_ = -1;
    std::vector<std::string> countryLines_;
    std::vector<std::string> trialList_;
    int trialIndex_ = 0;
    bool stop_ = false;
    bool trialRunning_ = false;
    bool trying_ = false; // an address is being tried (it may outlive the trial after Esc)
};

// The language list when "language.txt" is missing: the system's language
// first, then the languages of a fixed list of locales, each name once
// (compared without case).
std::vector<std::string> SystemLanguageNames();
