// TRadioTreeView over the station-tree model: captions, icons and the playing
// colour as shown, groups read when the user first opens them, the view
// following the tree's opened and selected nodes through moves and sorts,
// and the scroll and resize events.
#include "TestSupport.h"
#include "TreeViewShots.h"
#include "listwindow/RadioTreeViewU.h"
#include "stations/TreeFiles.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

namespace {

using Lines = std::vector<std::string>;

// A tree whose groups are read from the given group file lines when opened.
class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadGroupList(tree_, {"6/-1/1/A=a.dat", "6/-1/1/B=b.dat", "6/-1/1/Empty=e.dat"});
    }

    TStationNode *Top(int index) const { return tree_.Top(index); }

    std::map<std::string, Lines> files_{
        {"A", {"6/-1/1/A", "\t1/-1/-1/Sub", "\t\t0/-1/1/One", "\t0/-1/2/Two", "\t0/-1/3/Three"}},
        {"B", {"6/-1/1/B", "\t3/-1/4/\xe9\x9f\xb3\xe4\xb9\x90 FM"}},
    };
    int loads_ = 0;
    TStationTree tree_;
    TRadioTreeView view_{tree_, [this](TStationNode *group) {
                             ++loads_;
                             if (!group->IsLoaded()) {
                                 LoadSubtree(tree_, files_[group->Caption()], group);
                                 tree_.SetLoaded(group);
                             }
                         }};
};

// Paints the viewport once the offscreen window can be painted.
bool PaintNow(TRadioTreeView &tree, const int &count)
{
    const int before = count;
    for (int i = 0; i < 100 && count == before; ++i) {
        tree.viewport()->update();
        QApplication::processEvents();
        if (count == before)
            QThread::msleep(10);
    }
    return count > before;
}

} // namespace

TEST_F(TreeViewTest, ExpandButtonsShowWhatAGroupMayHold)
{
    view_.resize(200, 300);
    view_.show();
    TStationNode *empty = Top(2);
    EXPECT_TRUE(ShowsExpandButton(view_, empty)); // not read yet
    tree_.SetLoaded(empty);                        // read, as a command does, without opening it
    EXPECT_FALSE(ShowsExpandButton(view_, empty)); // nothing in it
    tree_.Insert(empty, 0, std::make_unique<TStationNode>("New", 0, -1, 9));
    EXPECT_TRUE(ShowsExpandButton(view_, empty));
    // Another group opens and takes a node: the view lays out all rows again.
    view_.expand(view_.IndexOf(Top(1)));
    tree_.Insert(Top(1), 0, std::make_unique<TStationNode>("More", 0, -1, 11));
    EXPECT_TRUE(ShowsExpandButton(view_, empty));
    tree_.Insert(empty, 0, std::make_unique<TStationNode>("Newer", 0, -1, 10));
    EXPECT_TRUE(ShowsExpandButton(view_, empty));
    tree_.SetExpanded(empty, false);
    EXPECT_TRUE(ShowsExpandButton(view_, empty));
    tree_.Remove(empty->Child(0));
    tree_.Remove(empty->Child(0));
    EXPECT_FALSE(ShowsExpandButton(view_, empty));
}

TEST_F(TreeViewTest, CaptionsIconsAndThePlayingColourAsShown)
{
    view_.expand(view_.IndexOf(Top(1)));
    TStationNode *station = Top(1)->Child(0);
    const QModelIndex index = view_.IndexOf(station);
    EXPECT_EQ(index.data().toString(), QString::fromUtf8("\xe9\x9f\xb3\xe4\xb9\x90 FM"));

    QPixmap red(16, 16);
    red.fill(Qt::red);
    std::vector<QIcon> icons(4);
    icons[3] = QIcon(red);
    view_.SetImages(icons);
    EXPECT_EQ(qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).cacheKey(), icons[3].cacheKey());
    view_.SetImages(std::vector<QIcon>(2)); // beyond the list: no icon
    EXPECT_TRUE(qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).isNull());

    view_.Model().SetPlayingColor(Qt::green);
    EXPECT_FALSE(index.data(Qt::ForegroundRole).isValid());
    tree_.SetPlaying(station);
    EXPECT_EQ(qvariant_cast<QColor>(index.data(Qt::ForegroundRole)), QColor(Qt::green));
    tree_.SetPlaying(nullptr);
    EXPECT_FALSE(index.data(Qt::ForegroundRole).isValid());
}

TEST_F(TreeViewTest, AGroupIsReadWhenTheUserFirstOpensItAndAnEmptyOneLosesItsButton)
{
    QAbstractItemModel &model = view_.Model();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(model.hasChildren(view_.IndexOf(Top(i)))) << i;
    view_.expand(view_.IndexOf(Top(0)));
    EXPECT_EQ(model.rowCount(view_.IndexOf(Top(0))), 3);
    EXPECT_TRUE(Top(0)->Expanded());
    view_.collapse(view_.IndexOf(Top(0)));
    EXPECT_FALSE(Top(0)->Expanded());
    view_.expand(view_.IndexOf(Top(0)));
    EXPECT_EQ(Top(0)->ChildCount(), 3); // read once

    view_.expand(view_.IndexOf(Top(2)));
    EXPECT_TRUE(Top(2)->IsLoaded());
    EXPECT_FALSE(model.hasChildren(view_.IndexOf(Top(2))));
    EXPECT_FALSE(Top(1)->IsLoaded()); // never opened, never read
}

TEST_F(TreeViewTest, TheViewFollowsTheTreeThroughMovesAndSorts)
{
    view_.resize(200, 300);
    view_.show();
    view_.expand(view_.IndexOf(Top(0)));
    TStationNode *sub = Top(0)->Child(0);
    tree_.SetExpanded(sub, true);
    EXPECT_TRUE(view_.IsShownExpanded(sub));
    TStationNode *one = sub->Child(0);
    tree_.Select(one);
    EXPECT_EQ(view_.NodeOf(view_.currentIndex()), one);
    view_.setCurrentIndex(view_.IndexOf(Top(1)));
    EXPECT_EQ(tree_.Selected(), Top(1));

    // A view forgets the open nodes of rows that move; the tree does not.
    tree_.Select(one);
    tree_.Move(sub, Top(1), 0);
    EXPECT_TRUE(view_.IsShownExpanded(sub));
    EXPECT_EQ(view_.NodeOf(view_.currentIndex()), one);
    // A sort moves the selected row with its node: Two, Three become Three, Two.
    tree_.Select(Top(0)->Child(1));
    tree_.SortChildren(Top(0), [](const TStationNode &a, const TStationNode &b) { return a.Caption() < b.Caption(); });
    EXPECT_EQ(view_.Model().index(0, 0, view_.IndexOf(Top(0))).data().toString(), "Three");
    EXPECT_EQ(view_.currentIndex(), view_.IndexOf(Top(0)->Child(0)));

    tree_.Remove(sub); // elsewhere: the selection stays
    EXPECT_EQ(view_.NodeOf(view_.currentIndex())->Caption(), "Three");
    tree_.Select(nullptr);
    EXPECT_FALSE(view_.currentIndex().isValid());
}

TEST_F(TreeViewTest, VertScrollReportsRowsAfterEachPaint)
{
    struct {
        TRadioTreeView *sender = nullptr;
        int minPos = -1, maxPos = -1, curPos = -1;
        int count = 0;
    } last;
    QObject::connect(&view_, &TRadioTreeView::OnVertScroll,
                     [&](TRadioTreeView *sender, int minPos, int maxPos, int curPos) {
                         last = {sender, minPos, maxPos, curPos, last.count + 1};
                     });
    LoadGroupList(tree_, {});
    view_.resize(200, 200);
    view_.show();
    ASSERT_TRUE(PaintNow(view_, last.count));
    EXPECT_EQ(last.maxPos, 0); // no node: nothing to scroll

    Lines lines{"6/-1/1/G"};
    for (int i = 0; i < 100; ++i)
        lines.push_back("\t0/-1/" + std::to_string(i) + "/Station " + std::to_string(i));
    files_["G"] = lines;
    LoadGroupList(tree_, {"6/-1/1/G=g.dat"});
    view_.expand(view_.IndexOf(Top(0)));
    view_.scrollToBottom();
    ASSERT_TRUE(PaintNow(view_, last.count));
    const int rowHeight = view_.visualRect(view_.IndexOf(Top(0))).height();
    ASSERT_GT(rowHeight, 0);
    const int visibleRows = view_.viewport()->height() / rowHeight;
    EXPECT_EQ(last.sender, &view_);
    EXPECT_EQ(last.minPos, 0);
    EXPECT_EQ(last.maxPos, 101 - visibleRows); // the top row of the last page
    EXPECT_EQ(last.curPos, last.maxPos);       // scrolled to the bottom

    view_.scrollToTop();
    ASSERT_TRUE(PaintNow(view_, last.count));
    EXPECT_EQ(last.curPos, 0);
    EXPECT_EQ(last.maxPos, 101 - visibleRows);
}

TEST_F(TreeViewTest, ResizeIsReported)
{
    int count = 0;
    TRadioTreeView *sender = nullptr;
    QObject::connect(&view_, &TRadioTreeView::OnResize, [&](TRadioTreeView *s) {
        sender = s;
        ++count;
    });
    view_.resize(120, 80);
    view_.show();
    QApplication::processEvents();
    const int before = count;
    view_.resize(150, 90);
    QApplication::processEvents();
    EXPECT_GT(count, before);
    EXPECT_EQ(sender, &view_);
}
