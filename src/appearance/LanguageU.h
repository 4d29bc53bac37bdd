#pragma once
// Languages in the windows: each window's own texts from its section of the
// language file, and the switch from one language to another. The message
// table itself is core/MessageTable.h.

#include "core/MessageTable.h"

#include <functional>
#include <string>

class QMenu;
class QObject;
class QWidget;

// ---- Windows ------------------------------------------------------------
// A window sets its English texts and the objectNames of itself and of its
// components in its constructor, then calls AddTranslatedWindow(this): it is
// translated now and after every language switch for as long as it lives.

// Applies the current language file to one window: [Font], the caption and
// its named components. False when the window has no name or the file has
// no section for it (the font is set all the same).
bool TranslateWindow(QWidget *window);
// Translates `window` now and again on each language switch while it lives.
void AddTranslatedWindow(QWidget *window);

// Makes `code` current: CurLng, the message table and every translated window
// follow, then the switch handlers run. Does nothing and returns false when
// `code` is already current (compared with case).
bool SwitchLanguage(const std::string &code);
// Runs `handler` after each language switch for as long as `context` lives.
void OnLanguageSwitched(QObject *context, std::function<void()> handler);

// Rebuilds `menu` with one checkable entry per language of LanguagePath();
// picking an entry switches to that language.
void FillLanguageMenu(QMenu *menu);
