/*
 * Renames a music file on disk from a small non-modal dialog and, when the move succeeds, updates
 * the focused entry of the music list it was given. Open fills both edits with the path. OkClick
 * compares the edits and calls RenameMusicFile; only on success does it tell the list to replace
 * the entry, and it closes the dialog whatever the outcome. RenameMusicFile first tries a
 * no-replace rename, and falls back to a check followed by a plain rename only when that flag is
 * reported as unsupported.
 */
#include "listwindow/frmRenameU.h"

#include "appearance/LanguageU.h"
#include "listwindow/MyListBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

bool RenameMusicFile(const std::string &oldPath, const std::string &newPath)
{
    // Empty paths fail at once, before any system call.
    if (oldPath.empty() || newPath.empty())
        return false;
    // Never over an existing file, even one that appears meanwhile.
    if (renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Any other error, such as an existing target, a missing source or a permission error, ends
    // the attempt. Only EINVAL and ENOSYS, which mean the no-replace flag itself is not supported,
    // reach the fallback.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace move.
    struct stat st {};
    // lstat on the new path must fail with ENOENT before std::rename runs; if lstat fails for any
    // other reason, the move is refused as well.
    return lstat(newPath.c_str(), &st) != 0 && errno == ENOENT && std::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

// Non-modal, so the music list stays usable while the dialog is open; Cancel closes it without
// touching the file.
TfrmRename::TfrmRename(TMyListBox &list, QWidget *parent) : QDialog(parent), list_(list)
{
    setObjectName("frmRename");
    setWindowTitle("Rename");
    setModal(false);
    auto *lblOld = new QLabel("Old:", this);
    lblOld->setObjectName("lblOld");
    OldEdit = new QLineEdit(this);
    OldEdit->setObjectName("OldEdit");
    OldEdit->setReadOnly(true);
    auto *lblNew = new QLabel("New:", this);
    lblNew->setObjectName("lblNew");
    NewEdit = new QLineEdit(this);
    NewEdit->setObjectName("NewEdit");
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true); // Enter in either edit acts as OK
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, &TfrmRename::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblOld, 0, 0);
    grid->addWidget(OldEdit, 0, 1);
    grid->addWidget(lblNew, 1, 0);
    grid->addWidget(NewEdit, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setMinimumWidth(420);
    AddTranslatedWindow(this);
}

// NewEdit gets the focus so the user edits the prefilled path directly; raise and activateWindow
// bring an already shown dialog forward.
void TfrmRename::Open(const std::string &path)
{
    OldEdit->setText(QString::fromStdString(path));
    NewEdit->setText(QString::fromStdString(path));
    show();
    raise();
    activateWindow();
    NewEdit->setFocus();
}

// Equal paths skip the rename, so OK without edits only closes the dialog. ReplaceFocusedEntry
// gets both paths and runs only after the file has actually moved.
void TfrmRename::OkClick()
{
    const std::string oldPath = OldEdit->text().toStdString(), newPath = NewEdit->text().toStdString();
    if (oldPath != newPath && RenameMusicFile(oldPath, newPath))
        list_.ReplaceFocusedEntry(oldPath, newPath);
    close();
}
