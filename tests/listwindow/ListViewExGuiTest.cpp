// TListViewEx: sorting by a clicked column header, by number or by text.

#include "listwindow/ListViewEx.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct TSortCase {
    const char *Name;
    TListViewEx::TSortType Type;
    std::vector<int> Clicks;
    QStringList Expected; // column 0 of the items, top to bottom
    bool Descending;
};

void PrintTo(const TSortCase &c, std::ostream *os) { *os << c.Name; }

class ListViewExSort : public ::testing::TestWithParam<TSortCase> {};

TEST_P(ListViewExSort, SortsByTheClickedColumn)
{
    const TSortCase &c = GetParam();
    TListViewEx view;
    view.setColumnCount(3);
    view.SetSortType(c.Type);
    // Column 1 holds numbers (one of them no number), column 2 text.
    const QList<QStringList> rows{{"a", "10", "beta"}, {"b", "9", "alpha"}, {"c", "x", "gamma"}, {"d", "-1"}};
    for (const QStringList &row : rows)
        view.addTopLevelItem(new QTreeWidgetItem(row));
    for (int column : c.Clicks)
        view.ColumnClick(column);
    QStringList order;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        order << view.topLevelItem(i)->text(0);
    EXPECT_EQ(order, c.Expected);
    EXPECT_EQ(view.Descending(), c.Descending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListViewExSort,
    ::testing::Values(TSortCase{"NoneNeverSorts", TListViewEx::stNone, {1}, {"a", "b", "c", "d"}, false},
                      TSortCase{"DataByNumberTextCountsZero", TListViewEx::stData, {1}, {"d", "c", "b", "a"}, false},
                      TSortCase{"SecondClickDescends", TListViewEx::stData, {1, 1}, {"a", "b", "c", "d"}, true},
                      TSortCase{"ThirdClickAscendsAgain", TListViewEx::stData, {1, 1, 1}, {"d", "c", "b", "a"},
                                false},
                      // An item without the column compares equal to every other.
                      TSortCase{"Text", TListViewEx::stText, {2}, {"b", "a", "c", "d"}, false},
                      TSortCase{"OtherColumnKeepsTheDirection", TListViewEx::stText, {2, 2, 0}, {"d", "c", "b", "a"},
                                true}));

TEST(ListViewEx, StartsUnsortedAndAscending)
{
    TListViewEx view;
    EXPECT_EQ(view.SortColumn(), -1);
    EXPECT_FALSE(view.Descending());
}

} // namespace
