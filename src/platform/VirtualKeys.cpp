/*
 * Maps Windows virtual key codes to X keysyms, and Qt key codes back to virtual keys. Both use
 * ranges for digits, letters, keypad digits and function keys, and a lookup table for the rest; a
 * code found in neither gives 0. Every nonzero result of QtKeyToVirtualKey falls in a range or
 * table entry of VirtualKeyToKeysym, so a key Qt reports and the program knows always has a
 * keysym.
 */
#include "platform/VirtualKeys.h"

#include <Qt>

#include <map>

uint32_t VirtualKeyToKeysym(int vk)
{
    if (vk >= '0' && vk <= '9')
        return static_cast<uint32_t>(vk);
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<uint32_t>(vk - 'A' + 'a'); // keysyms of letters are lower case
    if (vk >= 96 && vk <= 105)
        return 0xffb0 + static_cast<uint32_t>(vk - 96); // KP_0 ... KP_9
    // F1 is 112 and F12 is 123, so the keysyms run from 0xffbe to 0xffbe + 11.
    if (vk >= 112 && vk <= 123)
        return 0xffbe + static_cast<uint32_t>(vk - 112); // F1 ... F12
    static const std::map<int, uint32_t> others = {
        {33, 0xff55}, {34, 0xff56}, {35, 0xff57}, {36, 0xff50}, {37, 0xff51}, {38, 0xff52}, {39, 0xff53},
        {40, 0xff54}, {106, 0xffaa}, {107, 0xffab}, {109, 0xffad}, {110, 0xffae}, {111, 0xffaf},
        {186, ';'},   {187, '='},    {188, ','},    {189, '-'},    {190, '.'},    {191, '/'},    {192, '`'},
        {219, '['},   {220, '\\'},   {221, ']'},    {222, '\''},
    };
    const auto it = others.find(vk);
    return it == others.end() ? 0 : it->second;
}

int QtKeyToVirtualKey(int key, bool keypad)
{
    if (keypad) {
        // Keypad keys are checked first. With the flag, Qt::Key_5 gives 101; without it, it gives
        // '5' (53).
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 96 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        // The keypad's comma and period both give 110.
        case Qt::Key_Period: case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        default: break; // the keypad's arrows and paging keys are the plain ones
        }
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    // Shifted characters are the key that makes them (US layout), as a
    // virtual key names the key, not the character.
    static const std::map<int, int> others = {
        {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35}, {Qt::Key_Home, 36},
        {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40},
        {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186}, {Qt::Key_Equal, 187}, {Qt::Key_Plus, 187},
        {Qt::Key_Comma, 188}, {Qt::Key_Less, 188}, {Qt::Key_Minus, 189}, {Qt::Key_Underscore, 189},
        {Qt::Key_Period, 190}, {Qt::Key_Greater, 190}, {Qt::Key_Slash, 191}, {Qt::Key_Question, 191},
        {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219},
        {Qt::Key_Backslash, 220}, {Qt::Key_Bar, 220}, {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
        {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
        {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
        {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_ParenLeft, '9'},
        {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenRight, '0'},
    };
    // Example: Qt::Key_Colon gives 186, the same as Key_Semicolon, and VirtualKeyToKeysym(186) is
    // ';'. A Qt key that is in no range and not in the table gives 0.
    const auto it = others.find(key);
    return it == others.end() ? 0 : it->second;
}
