#include "listwindow/ListViewEx.h"

#include <QHeaderView>


namespace {

int NumberOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TListViewEx::TListViewEx(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSortingEnabled(false); // the view sorts itself, its own way
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &TListViewEx::ColumnClick);
}

void TListViewEx::ColumnClick(int column)
{
    if (sortType_ == stNone || column < 0)
        return;
    if (column == sortColumn_)
        descending_ = !descending_;
    else
        sortColumn_ = column;
    SortItems();
    header()->viewport()->update();
}

void TListViewEx::SortItems()
{
    const int column = sortColumn_;
    const bool byData = sortType_ == stData;
    // An item without this column compares equal to any other.
    auto compare = [column, byData](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        if (column >= a->columnCount() || column >= b->columnCount())
            return 0;
        const QString ta = a->text(column), tb = b->text(column);
        if (byData) {
            const int na = NumberOf(ta), nb = NumberOf(tb);
            return na < nb ? -1 : na > nb ? 1 : 0;
        }
        return QString::localeAwareCompare(ta, tb);
    };
    QTreeWidgetItem *current = currentItem();
    QList<QTreeWidgetItem *> items;
    while (topLevelItemCount() > 0)
        items.append(takeTopLevelItem(0));
    // Equal to everything, an item without the column breaks the ordering
    // the library sorts need: a plain insertion sort stays safe and stable
    // with it (a task list holds a few dozen items).
    const bool descending = descending_;
    for (qsizetype i = 1; i < items.size(); ++i) {
        QTreeWidgetItem *item = items[i];
        qsizetype j = i;
        for (; j > 0; --j) {
            const int c = compare(item, items[j - 1]);
            if (!(descending ? c > 0 : c < 0))
                break;
        }
        items.move(i, j);
    }
    addTopLevelItems(items);
    if (current)
        setCurrentItem(current);
}
