/*
 * Shows the shared modal message boxes, or hands them to a test handler instead. Every public
 * function goes through the one MessageBox helper. That helper asks the installed handler when
 * there is one. Otherwise it runs an application-modal QMessageBox and returns true only when Yes
 * was pressed.
 */
#include "appearance/MessageBoxes.h"

#include "appearance/LanguageU.h"

#include <QMessageBox>

namespace {

// One handler for the whole program, created on first use, so installing it does not depend on any
// initialisation order.
TMessageBoxHandler &BoxHandler()
{
    static TMessageBoxHandler handler;
    return handler;
}

bool MessageBox(QMessageBox::Icon icon, const std::string &caption, const std::string &text,
                QMessageBox::StandardButtons buttons, QWidget *owner)
{
    // An installed handler answers instead of any box. For Ok-only boxes its answer is dropped by
    // ShowInfoAs.
    if (BoxHandler())
        return BoxHandler()(caption, text);
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons, owner);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void SetMessageBoxHandler(TMessageBoxHandler handler) { BoxHandler() = std::move(handler); }

bool AskYesNo(const std::string &text, QWidget *owner)
{
    return MessageBox(QMessageBox::Question, Msg(1), text, QMessageBox::Yes | QMessageBox::No, owner);
}

bool AskYesNoInfo(const std::string &text, QWidget *owner)
{
    return MessageBox(QMessageBox::Information, Msg(2), text, QMessageBox::Yes | QMessageBox::No, owner);
}

void ShowInfo(const std::string &text, QWidget *owner) { ShowInfoAs(Msg(2), text, owner); }

void ShowInfoAs(const std::string &caption, const std::string &text, QWidget *owner)
{
    MessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
}
