/*
 * Grabs key combinations on the X root window through its own XCB connection and reports presses
 * to OnHotkey. The constructor connects, finds the root window and the NumLock modifier bit.
 * Register turns a virtual key into a keycode, grabs it under four lock variants and keeps a TGrab
 * under a new id. ReadEvents runs from the socket notifier, and as a queued call after each round
 * trip, and matches key presses against those grabs. Unregister releases grabs and then Settles,
 * so other clients can take the keys at once.
 */
#include "platform/GlobalHotkeys.h"

#include "platform/VirtualKeys.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr uint32_t NumLockKeysym = 0xff7f;

// Maps the flags 1, 2 and 4 to Mod1 (Alt), Control and Shift, ignoring other bits; flags 3 give
// Mod1|Control.
uint16_t XcbModifiers(int flags)
{
    uint16_t mask = 0;
    if (flags & 1)
        mask |= XCB_MOD_MASK_1; // Alt
    if (flags & 2)
        mask |= XCB_MOD_MASK_CONTROL;
    if (flags & 4)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

} // namespace

struct GlobalHotkeys::TState {
    xcb_connection_t *Connection = nullptr;
    xcb_key_symbols_t *Symbols = nullptr;
    xcb_window_t Root = 0;
    // Stays Mod2 unless FindNumLock finds a NumLock keycode in the server's modifier map.
    uint16_t NumLock = XCB_MOD_MASK_2;
    struct TGrab {
        xcb_keycode_t Code;
        uint16_t Mask;
        int Modifiers, Key;
    };
    // Ids count up from 1, so 0 stays free to mean a refused registration.
    std::map<int, TGrab> Grabs;
    int NextId = 1;

    ~TState()
    {
        if (Symbols)
            xcb_key_symbols_free(Symbols);
        if (Connection)
            xcb_disconnect(Connection);
    }

    // The modifier bit NumLock sits on; Mod2 where it cannot be told.
    void FindNumLock()
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(Symbols, NumLockKeysym);
        if (!codes)
            return;
        xcb_get_modifier_mapping_reply_t *map =
            xcb_get_modifier_mapping_reply(Connection, xcb_get_modifier_mapping(Connection), nullptr);
        if (map) {
            const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(map);
            const int per = map->keycodes_per_modifier;
            // Compares every keycode slot of all eight modifiers with each NumLock keycode, where
            // the list ends at a zero code; the last match wins.
            for (int mod = 0; mod < 8; ++mod)
                for (int i = 0; i < per; ++i)
                    for (xcb_keycode_t *c = codes; *c; ++c)
                        if (keys[mod * per + i] == *c)
                            NumLock = static_cast<uint16_t>(1u << mod);
            free(map);
        }
        free(codes);
    }

    // Locks must not stop a hotkey: grabbed also with CapsLock, NumLock and both.
    std::vector<uint16_t> Variants(uint16_t mask) const
    {
        // With mask Control and NumLock on Mod2, this gives Control, Control|Lock, Control|Mod2
        // and Control|Lock|Mod2.
        return {mask, static_cast<uint16_t>(mask | XCB_MOD_MASK_LOCK), static_cast<uint16_t>(mask | NumLock),
                static_cast<uint16_t>(mask | XCB_MOD_MASK_LOCK | NumLock)};
    }

    void Ungrab(const TGrab &g)
    {
        for (uint16_t m : Variants(g.Mask))
            xcb_ungrab_key(Connection, g.Code, Root, m);
    }
};

GlobalHotkeys::GlobalHotkeys(const std::string &display, QObject *parent)
    : QObject(parent), s_(std::make_unique<TState>())
{
    const char *name = display.empty() ? nullptr : display.c_str();
    // With no name, xcb_connect would use DISPLAY; checking first gives a clearer reason when it
    // is unset.
    if (!name && !std::getenv("DISPLAY")) {
        unavailable_ = "no X11 display (DISPLAY is not set)";
        return;
    }
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        unavailable_ = std::string("no connection to the X11 display ") + (name ? name : std::getenv("DISPLAY"));
        return;
    }
    s_->Connection = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the roots iterator to the screen that the display name selected; screen 0 is the
    // first.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    s_->Root = it.data->root;
    s_->Symbols = xcb_key_symbols_alloc(c);
    s_->FindNumLock();
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &GlobalHotkeys::ReadEvents);
}

GlobalHotkeys::~GlobalHotkeys()
{
    // Grabs are released only while the connection works; TState's destructor then frees the key
    // symbols and disconnects.
    if (Available())
        UnregisterAll();
}

// Also false after the connection broke, since XCB connection errors persist.
bool GlobalHotkeys::Available() const { return s_->Connection && !xcb_connection_has_error(s_->Connection); }

int GlobalHotkeys::Register(int modifiers, int virtualKey, std::string &why)
{
    if (!Available()) {
        why = unavailable_;
        return 0;
    }
    const uint32_t keysym = VirtualKeyToKeysym(virtualKey);
    xcb_keycode_t *codes = keysym ? xcb_key_symbols_get_keycode(s_->Symbols, keysym) : nullptr;
    // A key without a keysym, or a keysym that no keycode produces, cannot be grabbed.
    if (!codes || !codes[0]) {
        free(codes);
        why = "the key is not on this keyboard";
        return 0;
    }
    const xcb_keycode_t code = codes[0];
    free(codes);
    const uint16_t mask = XcbModifiers(modifiers);
    bool refused = false;
    for (uint16_t m : s_->Variants(mask)) {
        // Each grab is checked synchronously, so a BadAccess shows up here rather than as a later
        // event.
        xcb_generic_error_t *error = xcb_request_check(
            s_->Connection, xcb_grab_key_checked(s_->Connection, 1, s_->Root, m, code, XCB_GRAB_MODE_ASYNC,
                                                 XCB_GRAB_MODE_ASYNC));
        if (error) {
            refused = refused || error->error_code == XCB_ACCESS;
            free(error);
        }
    }
    // Only the three flag bits of modifiers are kept, and those are what OnHotkey receives.
    const TState::TGrab grab{code, mask, modifiers & 7, virtualKey};
    if (refused) {
        s_->Ungrab(grab); // the variants we did get would fire half the time
        Settle();
        why = "another program holds it";
        return 0;
    }
    // The checks may have taken events off the socket, which then signals nothing.
    QMetaObject::invokeMethod(this, &GlobalHotkeys::ReadEvents, Qt::QueuedConnection);
    const int id = s_->NextId++;
    s_->Grabs[id] = grab;
    return id;
}

void GlobalHotkeys::Unregister(int id)
{
    const auto it = s_->Grabs.find(id);
    if (it == s_->Grabs.end())
        return;
    s_->Ungrab(it->second);
    s_->Grabs.erase(it);
    Settle();
}

void GlobalHotkeys::Settle()
{
    // A round trip: once it returns the server has let the keys go, so
    // another program (or another connection of ours) can take them at once.
    free(xcb_get_input_focus_reply(s_->Connection, xcb_get_input_focus(s_->Connection), nullptr));
    // The reply may have taken events off the socket, which then signals nothing.
    QMetaObject::invokeMethod(this, &GlobalHotkeys::ReadEvents, Qt::QueuedConnection);
}

void GlobalHotkeys::UnregisterAll()
{
    // Unregister erases the first entry each time, so the loop ends once the map is empty; each
    // release waits for a round trip.
    while (!s_->Grabs.empty())
        Unregister(s_->Grabs.begin()->first);
}

void GlobalHotkeys::ReadEvents()
{
    if (!s_->Connection)
        return;
    const uint16_t relevant = XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    std::vector<std::pair<int, int>> pressed;
    while (xcb_generic_event_t *event = xcb_poll_for_event(s_->Connection)) {
        // The top bit of response_type marks events sent by another client; masking it lets those
        // key presses match as well.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
            for (const auto &[id, g] : s_->Grabs)
                if (g.Code == key->detail && g.Mask == (key->state & relevant)) {
                    pressed.emplace_back(g.Modifiers, g.Key);
                    break;
                }
        }
        free(event);
    }
    if (xcb_connection_has_error(s_->Connection)) {
        // The X server went away: no more hotkeys, and no busy loop on its socket.
        notifier_->setEnabled(false);
        unavailable_ = "the X11 connection was lost";
        s_->Grabs.clear();
        return;
    }
    // Handlers last: one may register the hotkeys again.
    for (const auto &[modifiers, key] : pressed)
        if (OnHotkey)
            OnHotkey(modifiers, key);
}
