#pragma once
// The info bar: a small area of the main window that shows, one at a time
// and in a shuffled order, the pictures of the list the update check brings,
// each opening its link when clicked. TInfoDeck is the list and its
// rotation; TInfoBar the area on the window.

#include <QImage>
#include <QWidget>

#include <functional>
#include <random>
#include <string>
#include <vector>

class TInfoDeck {
public:
    // A random start position in 0 ... n - 1.
    using TRandom = std::function<int(int n)>;
    explicit TInfoDeck(TRandom random = {});

    // A new list (entries each ended by a TAB) replaces the old one; with
    // more than one entry the deck is dealt afresh.
    void SetList(int count, const std::string &list);
    int Count() const { return count_; }
    // The current entry number (from 1; 0 before the first).
    int Current() const { return current_; }
    // Entry k of the list; empty when there is none.
    std::string Entry(int k) const;
    // Moves to the next entry of the deck. False when nothing changes: a
    // single entry already shown.
    bool Next();

private:
    void Deal();

    TRandom random_;
    std::mt19937 generator_;
    std::string list_;
    int count_ = 0;
    int current_ = 0;
    std::vector<int> deck_;
    int left_ = 0;
};

// What the bar asks of the main window.
struct TInfoBarTargets {
    std::function<void(int ticks)> SetRotationCountdown;
    std::function<void(int ticks)> SetMemoryTrimCountdown;
    // A click on an entry that is no picture opens our second site.
    std::function<void()> OpenSecondSite;
};

class TInfoBar : public QWidget {
public:
    TInfoBar(QWidget *parent, std::string cacheFolder, TInfoBarTargets targets);

    TInfoDeck &Deck() { return deck_; }
    // The next entry of the deck: a picture entry whose cached file exists
    // is drawn and the bar shown; anything else leaves the bar as it was.
    void NextInfoEntry();
    // The picture shown; null before the first.
    const QImage &Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ShowPicture(int k);

    std::string cacheFolder_;
    TInfoBarTargets t_;
    TInfoDeck deck_;
    QImage picture_;
};
