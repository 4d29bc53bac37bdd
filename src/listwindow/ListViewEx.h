#pragma once
// TListViewEx: a list view with columns that sorts itself when a column
// header is clicked: the same column again flips the direction, another
// column is sorted in the direction that holds. The task window only sets
// its sort type.

#include <QTreeWidget>

class TListViewEx : public QTreeWidget {
    Q_OBJECT
public:
    // "None" never sorts; "Data" compares the column's texts as integers
    // (text that is no number counts as 0); the others compare the texts in
    // the user's locale, with letter case.
    enum TSortType { stNone, stData, stText, stBoth };

    explicit TListViewEx(QWidget *parent = nullptr);

    TSortType SortType() const { return sortType_; }
    void SetSortType(TSortType type) { sortType_ = type; }
    // The column sorted last (-1 before the first sort) and its direction.
    int SortColumn() const { return sortColumn_; }
    bool Descending() const { return descending_; }

    // What a click on the column's header does.
    void ColumnClick(int column);

private:
    void SortItems();

    TSortType sortType_ = stNone;
    int sortColumn_ = -1;
    bool descending_ = false;
};
