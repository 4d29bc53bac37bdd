/*
 * Shows the pictures of a TAB-separated list in the bar, one at a time and in a shuffled order.
 * TInfoDeck keeps the entry numbers 1 to count, draws from them without repeating within a round,
 * and deals again when the round runs out. TInfoBar asks the deck for the next entry and loads the
 * cached file named after the entry number. A click opens the entry's link or, for an entry that
 * is not a picture, the second site. Showing a picture and clicking each set a countdown on the
 * main window through the targets.
 */
#include "app/InfoBarU.h"

#include "core/CommonU.h"
#include "platform/Browser.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

TInfoDeck::TInfoDeck(TRandom random) : random_(std::move(random)) {}

void TInfoDeck::SetList(int count, const std::string &list)
{
    list_ = list;
    count_ = count;
    if (count_ > 1) {
        // Reseeded from the device for every new list, so the default order differs between runs;
        // a TRandom given to the constructor is used instead whenever it is set.
        generator_.seed(std::random_device{}());
        Deal();
    }
}

std::string TInfoDeck::Entry(int k) const { return GetField(list_, k, '\t'); }

void TInfoDeck::Deal()
{
    // Slots hold the entry numbers 1 to count; a 0 marks a number already drawn this round.
    left_ = count_;
    deck_.resize(static_cast<std::size_t>(count_));
    for (int i = 0; i < count_; ++i)
        deck_[static_cast<std::size_t>(i)] = i + 1;
}

bool TInfoDeck::Next()
{
    // One entry (or none) uses no deck: the first call makes entry 1 current and later calls
    // report no change.
    if (count_ < 2) {
        if (current_ == 1)
            return false;
        current_ = 1;
        return true;
    }
    // With left undrawn numbers and start below left, at least one undrawn slot lies at or after
    // start, so the scan finds one. Example: deck [1,2,3,4], start 1 gives current 2 and deck
    // [1,0,3,4], with left then 3.
    const int start = random_ ? random_(left_) : std::uniform_int_distribution<int>(0, left_ - 1)(generator_);
    // Drawn slots stay as zeros: a scan past every remaining entry keeps the
    // current one.
    for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < deck_.size(); ++i) {
        if (deck_[i] != 0) {
            current_ = deck_[i];
            deck_[i] = 0;
            break;
        }
    }
    // The last undrawn number was just taken, so a fresh deck is dealt for the next round.
    if (left_ < 2)
        Deal();
    else
        --left_;
    return true;
}

TInfoBar::TInfoBar(QWidget *parent, std::string cacheFolder, TInfoBarTargets targets)
    : QWidget(parent), cacheFolder_(std::move(cacheFolder)), t_(std::move(targets))
{
    setObjectName("pbInfoBar");
    setCursor(Qt::PointingHandCursor);
    hide();
}

void TInfoBar::NextInfoEntry()
{
    if (!deck_.Next())
        return;
    const int k = deck_.Current();
    const std::string entry = deck_.Entry(k);
    if (!entry.empty() && entry[0] == 'F')
        ShowPicture(k);
}

void TInfoBar::ShowPicture(int k)
{
    // Entry 3, for example, is read from the file named 3 in the cache folder.
    const QString file = QString::fromStdString(cacheFolder_ + std::to_string(k));
    if (!QFileInfo::exists(file))
        return;
    // A single entry is loaded once; a rotation loads each in turn.
    if (picture_.isNull() || deck_.Count() > 1) {
        QImage loaded(file);
        if (loaded.isNull())
            return; // not a picture: the bar keeps what it showed
        picture_ = std::move(loaded);
    }
    update();
    show();
    // Showing a picture sets the memory trim countdown to two ticks.
    if (t_.SetMemoryTrimCountdown)
        t_.SetMemoryTrimCountdown(2);
}

void TInfoBar::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), picture_);
}

void TInfoBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The clicked entry is the one drawn last; the text after its leading 'F' is the link opened.
    const std::string entry = deck_.Entry(deck_.Current());
    if (!entry.empty() && entry[0] == 'F')
        OpenInBrowser(entry.substr(1));
    else if (t_.OpenSecondSite)
        t_.OpenSecondSite();
    if (t_.SetRotationCountdown)
        t_.SetRotationCountdown(2);
}
