#pragma once
// Renames the file of the music list's focused entry on disk, and the entry
// with it.

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class TMyListBox;

// Moves a file within its file system; false when the new name exists
// already or the move fails (the file stays as it was).
bool RenameMusicFile(const std::string &oldPath, const std::string &newPath);

class TfrmRename : public QDialog {
    Q_OBJECT
public:
    TfrmRename(TMyListBox &list, QWidget *parent);

    // Shows the dialog with both edits set to the path.
    void Open(const std::string &path);
    // OK: the file is renamed and, when that worked, the focused entry takes
    // the new path; the dialog closes either way.
    void OkClick();

    QLineEdit *OldEdit = nullptr;
    QLineEdit *NewEdit = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TMyListBox &list_;
};
