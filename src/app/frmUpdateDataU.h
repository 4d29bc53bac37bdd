#pragma once
// The manual update window: the user names a station data package, by
// address or as a local zip file, which a worker then installs into the
// station data folder. The last ten packages named are kept in "source.txt";
// the packages the update server offers join them.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QFileDialog;
class QLabel;
class QMimeData;
class QPushButton;

// What the window asks of the main window: the update server's offered
// packages ("||" between them) and its data search page, both as they are
// at the time of asking.
struct TUpdateDataSources {
    std::function<std::string()> Sources;
    std::function<std::string()> SearchPage;
};

class TfrmUpdateData : public QDialog {
    Q_OBJECT
public:
    TfrmUpdateData(TUpdateDataSources sources, QWidget *owner);

    // Shows the window modally, with `package` (may be empty) in the address
    // box. On Update the box's text is the package to install.
    int Open(const std::string &package);
    std::string Location() const;
    // The history, most recent first.
    std::vector<std::string> History() const;

    void btnOkClick();
    void btnLocateClick();
    void btnSearchClick();
    void lblDataPathClick();
    // The offered packages not yet in the list go to its top, in their order.
    void MergeSources();
    // A dropped address, else the last dropped file with ".zip" in its name,
    // becomes the address box's text.
    void DropItem(const QMimeData &data);

    QLabel *lblInput;
    QLabel *lblInput2;
    QLabel *lblInput3;
    QLabel *lblDataPath;
    QComboBox *cbbUrl;
    QPushButton *btnOk;
    QPushButton *btnLocate;
    QPushButton *btnSearch;
    QPushButton *btnCancel;
    QFileDialog *dlgOpen;

    static constexpr int HistorySize = 10;

    // Closing, with or without a result, saves the history.
    void done(int result) override;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadHistory();
    void SaveHistory();
    // Why the address box's text names no package to install; empty when
    // it may.
    std::string PackageProblem(const std::string &location) const;

    TUpdateDataSources sources_;
};

// "source.txt" where the program writes (the program folder when portable).
std::string SourceFileName();
