/*
 * Keeps a combo box's entries unique, matching exactly and case-sensitively; additions go to the
 * end and promoted entries to the front.
 */
#include "appearance/ComboHistory.h"

#include <QComboBox>

namespace {

int FindEntry(const QComboBox &box, const QString &entry)
{
    return box.findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

void AddHistoryEntry(QComboBox &box, const QString &entry)
{
    const QString item = entry.trimmed();
    if (!item.isEmpty() && FindEntry(box, item) < 0)
        box.addItem(item);
}

void MoveHistoryEntryToFront(QComboBox &box, const QString &entry)
{
    if (const int found = FindEntry(box, entry); found >= 0)
        box.removeItem(found);
    // Removing the old copy first keeps each entry once; the entry is inserted as given,
    // untrimmed.
    box.insertItem(0, entry);
    box.setCurrentIndex(0);
}
