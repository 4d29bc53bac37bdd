// The scrolling label: when it scrolls, how far, where it wraps, how it
// draws its text and background.

#include "appearance/MyScrollLabel.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Far wider than the 100-pixel label at the font set in SetUp, so it makes automatic scrolling
// start.
const QString LongText = QStringLiteral("A station name far too long for a label one hundred pixels wide");

class ScrollLabelTest : public ::testing::Test {
protected:
    // A fixed size and font make the pixel counts predictable. Black text on white lets
    // TextColumns find the text by its darkness. With a delay of 100 and a step of 3, a repeat
    // delay d becomes a gap of d / 100 * 3 pixels.
    void SetUp() override
    {
        label_.resize(100, 20);
        label_.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        label_.SetColor(Qt::white);
        label_.SetFontColor(Qt::black);
        label_.SetDrawType(dtNone);
        label_.SetScrollDelay(100);
        label_.SetScrollStep(3);
    }
    QImage Render() { return label_.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Measures in a rectangle large enough that nothing wraps, so the width is that of the whole
    // caption on one line.
    QSize TextSize(const QString &text) const
    {
        return QFontMetrics(label_.font())
            .boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs | Qt::TextShowMnemonic, text)
            .size();
    }
    // Leftmost and rightmost columns holding dark (text) pixels.
    static std::optional<std::pair<int, int>> TextColumns(const QImage &image)
    {
        // Starting values that mean nothing was found: right stays -1 unless some pixel is darker
        // than mid grey.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right < 0 ? std::nullopt : std::optional(std::pair(left, right));
    }
    // Ticks until the offset wraps; returns the number of ticks.
    int TicksToWrap(int limit)
    {
        // Gives up after 10000 ticks and returns -1, so a label that never wraps fails the test
        // instead of hanging. Before the wrap, the offset may pass limit by at most one step of 3.
        for (int ticks = 1; ticks < 10000; ++ticks) {
            const int before = label_.ScrollOffset();
            label_.Tick();
            // The offset only ever falls at a wrap, so a drop marks the tick that wrapped.
            if (label_.ScrollOffset() < before)
                return ticks;
            EXPECT_LE(label_.ScrollOffset(), limit + 3);
        }
        return -1;
    }

    TScrollLabel label_;
};

TEST_F(ScrollLabelTest, AutomaticScrollingStartsOnlyForTextWiderThanTheLabel)
{
    label_.SetScrollAuto(true);
    label_.SetCaption(QStringLiteral("Hi"));
    // Each caption is painted before Scroll and Active are read.
    Render();
    EXPECT_FALSE(label_.Scroll());
    EXPECT_FALSE(label_.Active());
    // A tick on a label that is not scrolling leaves the offset at 0.
    label_.Tick();
    EXPECT_EQ(label_.ScrollOffset(), 0);

    label_.SetCaption(LongText);
    Render();
    EXPECT_TRUE(label_.Scroll());
    EXPECT_TRUE(label_.Active());
}

TEST_F(ScrollLabelTest, RightToLeftEntersAtTheRightAndRestartsOnceTheTextHasLeftPlusTheGap)
{
    label_.SetRepeatDelay(500); // 500 / 100 * 3 = a gap of 15 pixels
    label_.SetCaption(LongText);
    label_.SetScroll(true);
    // At offset 0 the text starts at the right edge: nothing shows yet.
    EXPECT_FALSE(TextColumns(Render()));
    for (int i = 0; i < 10; ++i)
        label_.Tick();
    const auto columns = TextColumns(Render());
    ASSERT_TRUE(columns);
    // Ten ticks of 3 pixels bring the text 30 pixels in from the right edge, so its first dark
    // column is at 70 or beyond.
    EXPECT_GE(columns->first, 100 - 30);

    // Right to left, the text travels its own width, then the label's 100 pixels, then the
    // 15-pixel gap before the offset wraps.
    const int limit = TextSize(LongText).width() + 100 + 15;
    // Clearing the caption and setting it again resets the offset to 0 after the ticks above.
    label_.SetCaption(QString());
    label_.SetCaption(LongText); // a new caption starts again at 0
    EXPECT_EQ(label_.ScrollOffset(), 0);
    // The offset after tick n is 3n, and it wraps once it would pass limit. For example, a limit
    // of 515 reaches 513 on tick 171 and wraps on tick 172, which is 515 / 3 + 1.
    const int wrapAt = limit / 3 + 1;
    for (int i = 1; i < wrapAt; ++i)
        label_.Tick();
    EXPECT_FALSE(TextColumns(Render())); // the text has left the label
    label_.Tick();
    EXPECT_EQ(label_.ScrollOffset(), 0);
}

TEST_F(ScrollLabelTest, EachModeWrapsWhereItsTextHasRunThrough)
{
    label_.SetRepeatDelay(1000); // a gap of 30 pixels
    label_.SetCaption(LongText);
    const QSize text = TextSize(LongText);
    // Left to right and top to bottom restart at minus the text's size, so the text enters from
    // the left or top edge. The other two modes restart at 0 and must also cross the text's own
    // size. Every limit adds the label's 100 or 20 pixels along the axis and the 30-pixel gap.
    const struct {
        TScrollMode mode;
        int limit, restart;
    } cases[] = {
        {smLeftToRight, 100 + 30, -text.width()},
        {smRightToLeft, text.width() + 100 + 30, 0},
        {smTopToBottom, 20 + 30, -text.height()},
        {smBottomToTop, text.height() + 20 + 30, 0},
    };
    label_.SetScroll(true);
    for (const auto &c : cases) {
        // Setting a different mode first makes the next call a real change, so the offset is reset
        // at the start of every case.
        label_.SetScrollMode(c.mode == smRightToLeft ? smLeftToRight : smRightToLeft);
        label_.SetScrollMode(c.mode); // a change of mode starts again at 0
        EXPECT_EQ(label_.ScrollOffset(), 0);
        EXPECT_EQ(TicksToWrap(c.limit), c.limit / 3 + 1) << c.mode;
        EXPECT_EQ(label_.ScrollOffset(), c.restart) << c.mode;
    }
}

TEST_F(ScrollLabelTest, WithoutADelayBetweenStepsThereIsNoGap)
{
    // With no delay between steps, the gap formula gives 0 whatever the repeat delay, so the limit
    // has no gap term.
    label_.SetScrollDelay(0);
    label_.SetRepeatDelay(1000);
    label_.SetCaption(LongText);
    label_.SetScroll(true);
    const int limit = TextSize(LongText).width() + 100;
    EXPECT_EQ(TicksToWrap(limit), limit / 3 + 1);
}

TEST_F(ScrollLabelTest, ACentredLabelIsLeftAlignedWhileScrollingAndCentredAgainAfter)
{
    label_.SetAlignment(Qt::AlignHCenter);
    label_.SetScrollMode(smLeftToRight);
    label_.SetCaption(QStringLiteral("Mid"));
    auto centred = [&] {
        const auto c = TextColumns(Render());
        // Centred means the margins left and right of the text differ by at most 2 pixels and the
        // text does not start near the left edge.
        return c && std::abs(c->first - (99 - c->second)) <= 2 && c->first > 20;
    };
    EXPECT_TRUE(centred());
    label_.SetScroll(true); // offset 0, left to right: the text starts at the left edge
    const auto scrolling = TextColumns(Render());
    ASSERT_TRUE(scrolling);
    EXPECT_LE(scrolling->first, 3);
    label_.SetScroll(false);
    EXPECT_TRUE(centred());
}

TEST_F(ScrollLabelTest, LoweredAndShadowLookTheSameRaisedDoesNot)
{
    label_.SetCaption(QStringLiteral("Shadow"));
    label_.SetShadowColor(Qt::red);
    label_.SetShadowOffset(2);
    auto look = [&](TDrawType type) {
        label_.SetDrawType(type);
        return Render();
    };
    // Every look uses the same caption, colours and shadow offset, so any difference comes from
    // the draw type alone.
    const QImage lowered = look(dtLowered), shadow = look(dtShadow), raised = look(dtRaised), none = look(dtNone);
    EXPECT_EQ(lowered, shadow);
    EXPECT_NE(lowered, raised);
    // Finds the columns of strongly red pixels, which only the red shadow colour can produce on
    // this white and black label.
    auto redColumns = [](const QImage &image) {
        std::optional<std::pair<int, int>> c;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) < 80)
                    c = c ? std::pair(std::min(c->first, x), std::max(c->second, x)) : std::pair(x, x);
            }
        return c;
    };
    EXPECT_FALSE(redColumns(none));
    const auto text = TextColumns(none);
    ASSERT_TRUE(text && redColumns(lowered) && redColumns(raised));
    EXPECT_GT(redColumns(lowered)->second, text->second); // shadow to the right
    EXPECT_LT(redColumns(raised)->first, text->first);    // to the left
}

TEST_F(ScrollLabelTest, ATransparentLabelShowsItsPieceOfTheBackgroundBitmap)
{
    // Each pixel's red and green equal its x and y, so a colour read back tells which part of the
    // bitmap was drawn there.
    QImage back(200, 60, QImage::Format_RGB32);
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            back.setPixel(x, y, qRgb(x, y, 77));
    label_.SetBackBmp(back);
    label_.SetBackRect(QRect(30, 10, 100, 20));
    EXPECT_EQ(Render().pixel(5, 5), qRgb(255, 255, 255)); // opaque: its colour
    label_.SetTransparent(true);
    const QImage image = Render();
    // Label pixel (5,5) shows bitmap pixel (30+5, 10+5) = (35,15), and the far corner (99,19)
    // shows (129,29).
    EXPECT_EQ(image.pixel(5, 5), qRgb(35, 15, 77));
    EXPECT_EQ(image.pixel(99, 19), qRgb(129, 29, 77));
}

TEST_F(ScrollLabelTest, TheTimerScrollsOnlyWhileActive)
{
    label_.SetScrollDelay(10);
    label_.SetCaption(LongText);
    label_.SetScroll(true);
    // With a 10 ms delay, two ticks of 3 reach offset 6. Events run until that happens or 5
    // seconds pass.
    EXPECT_TRUE(WaitRunningEvents([&] { return label_.ScrollOffset() >= 6; }, 5000));
    label_.SetActive(false);
    QCoreApplication::processEvents();
    const int stopped = label_.ScrollOffset();
    // Events keep running for 200 ms, so any timer still running would have fired and moved the
    // offset.
    WaitRunningEvents([] { return false; }, 200); // events run; the text must stay
    EXPECT_EQ(label_.ScrollOffset(), stopped);
}

} // namespace
