#pragma once
// Global hotkeys on the X server: each combination is grabbed on the root
// window through a connection of our own, so it fires whichever program has
// the focus, under any Qt platform. A combination another X client already
// holds is refused by the server (BadAccess) and reported; the others work.
// Without an X server there are no global hotkeys; that is said once.

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

class GlobalHotkeys : public QObject {
    Q_OBJECT
public:
    // display: an X display name; empty for $DISPLAY.
    explicit GlobalHotkeys(const std::string &display = {}, QObject *parent = nullptr);
    ~GlobalHotkeys() override;

    bool Available() const;
    // Why there are no hotkeys, when Available() is false.
    const std::string &UnavailableReason() const { return unavailable_; }

    // Grabs a combination (modifiers 1 Alt, 2 Ctrl, 4 Shift; a virtual key).
    // Returns its id (> 0), or 0 with the reason in `why`.
    int Register(int modifiers, int virtualKey, std::string &why);
    void Unregister(int id);
    void UnregisterAll();

    // A registered combination was pressed.
    std::function<void(int modifiers, int virtualKey)> OnHotkey;

private:
    struct TState;
    void ReadEvents();
    // Waits until the server has handled what was sent, then reads what came meanwhile.
    void Settle();
    std::unique_ptr<TState> s_;
    QSocketNotifier *notifier_ = nullptr;
    std::string unavailable_;
};
