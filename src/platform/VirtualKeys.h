#pragma once
// The program keeps keys as Windows virtual key codes (the settings file and
// the key names use them). These translate them to and from what the X
// server and Qt speak.

#include <cstdint>

// The X keysym of a virtual key; 0 for a key without one.
uint32_t VirtualKeyToKeysym(int virtualKey);
// The virtual key of a key Qt reports (Qt::Key, with the keypad flag of its
// modifiers); 0 for keys the program has no code for.
int QtKeyToVirtualKey(int qtKey, bool keypad);
