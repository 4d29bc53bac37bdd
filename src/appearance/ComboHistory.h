#pragma once
// An editable combo box that keeps a history of entries, newest first:
// address boxes remember what was opened, each entry once.

class QComboBox;
class QString;

// Appends the entry, trimmed, unless it is empty or the box has it already.
void AddHistoryEntry(QComboBox &box, const QString &entry);
// Puts the entry first (taking it out where it stood before) and shows it.
void MoveHistoryEntryToFront(QComboBox &box, const QString &entry);
