/*
 * A Qt folder dialog is the default chooser, and a pointer kept in a function-local static can
 * replace it. FolderPicker returns the replacement when one is set, and SelectFolder asks the
 * chooser and writes back only a chosen folder.
 */
#include "platform/FolderPicker.h"

#include <QApplication>
#include <QFileDialog>

namespace {

class TDialogFolderPicker final : public TFolderPicker {
public:
    std::optional<std::string> Pick(const std::string &title, const std::string &root,
                                     const std::string &preselected) override
    {
        // An empty preselected folder counts as none, so the dialog then starts at root.
        const std::string &start = preselected.empty() ? root : preselected;
        // Modal to the active window, so the other windows stay disabled.
        const QString chosen = QFileDialog::getExistingDirectory(
            QApplication::activeWindow(), QString::fromStdString(title), QString::fromStdString(start),
            QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    }
};

// Returns a reference so that SetFolderPicker can assign through it and FolderPicker reads the
// same pointer.
TFolderPicker *&Replacement()
{
    static TFolderPicker *picker = nullptr;
    return picker;
}

} // namespace

TFolderPicker &FolderPicker()
{
    static TDialogFolderPicker dialog;
    TFolderPicker *replacement = Replacement();
    return replacement ? *replacement : dialog;
}

void SetFolderPicker(TFolderPicker *picker) { Replacement() = picker; }

bool SelectFolder(const std::string &title, const std::string &root, std::string &folder)
{
    const std::optional<std::string> chosen = FolderPicker().Pick(title, root, folder);
    if (!chosen)
        return false;
    folder = *chosen;
    return true;
}
