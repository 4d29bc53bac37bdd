/*
 * Shows a TMusicList as a list view: TMusicListModel turns each entry into a row through
 * MusicItemText, and TMusicItemDelegate paints each row in the skin's list colours. The model and
 * the delegate both read the same list_ object, so adds, removals, moves and loads end in
 * EntriesChanged, which resets the model and reports the scroll range again. found_ is shared with
 * the delegate by reference, so a find or its clearing only needs a repaint to show. Keys, drops,
 * dialogs and playback calls edit list_ first, then refresh the view and move the focus with
 * SelectOnly.
 */
#include "listwindow/MyListBox.h"

#include "platform/FolderPicker.h"
#include "core/Funs.h"
#include "appearance/LanguageU.h"
#include "appearance/SkinFace.h"

#include <QAbstractListModel>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>

// Rows of the music list; the entries themselves stay in TMusicList.
class TMusicListModel : public QAbstractListModel {
public:
    // Only a reference is kept, so the list must outlive the model; TMyListBox declares list_
    // before model_, so it is built first.
    TMusicListModel(const TMusicList &list, QObject *parent) : QAbstractListModel(parent), list_(list) {}

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : list_.Count(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // A row at or past Count yields no data, which covers a view asking for rows before the
        // next reset.
        if (role != Qt::DisplayRole || index.row() >= list_.Count())
            return {};
        return QString::fromStdString(MusicItemText(list_.Entry(index.row()), index.row(), list_.Count()));
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    // The model sends no per-row signals; an empty reset pair makes the view ask rowCount and data
    // again after any change to the list.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const TMusicList &list_;
};

namespace {

// Draws one numbered line in the skin's list colours.
class TMusicItemDelegate : public QStyledItemDelegate {
public:
    // found_ is held by reference to the box's field, so paint sees each new find result without
    // being told.
    TMusicItemDelegate(const TMusicList &list, const int &found, QObject *parent)
        : QStyledItemDelegate(parent), list_(list), found_(found)
    {
    }

    void SetLook(const TSkinListLook &look, int itemHeight)
    {
        look_ = look;
        itemHeight_ = itemHeight;
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {1, itemHeight_}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The entry the last find chose shows as selected until the find dialog closes.
        const bool selected = option.state & QStyle::State_Selected || index.row() == found_;
        p->fillRect(option.rect, ToQColor(selected ? look_.SelectedItemBackColor : look_.Color));
        // The playing entry keeps its playing colour even when selected or found; selection only
        // decides the colour of the other rows.
        const TSkinColor text = index.row() == list_.CurrentIndex() ? look_.PlayingItemFontColor
                                : selected                          ? look_.SelectedItemFontColor
                                                                    : look_.FontColor;
        p->setPen(ToQColor(text));
        p->setFont(option.font);
        const bool rightToLeft = option.direction == Qt::RightToLeft;
        // A 2-pixel gap on the side where the text starts: the left in left-to-right layouts, the
        // right in right-to-left ones.
        const QRect area = option.rect.adjusted(rightToLeft ? 0 : 2, 0, rightToLeft ? -2 : 0, 0);
        const QString line = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, area.width());
        p->drawText(area, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                    line);
    }

private:
    const TMusicList &list_;
    const int &found_;
    TSkinListLook look_;
    int itemHeight_ = 16;
};

// Starts from the tooltip font; an empty font name or a size of 0 or less keeps the tooltip's
// family or size.
QFont ListFont(const TSkinListLook &look)
{
    QFont font = QToolTip::font();
    if (!look.FontName.empty())
        font.setFamily(QString::fromStdString(look.FontName));
    if (look.FontSize > 0)
        font.setPointSize(look.FontSize);
    return font;
}

bool IsPackage(const QString &path) { return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive); }

} // namespace

TMyListBox::TMyListBox(QWidget *parent) : QListView(parent), model_(new TMusicListModel(list_, this))
{
    setObjectName(QStringLiteral("lstMusic"));
    setModel(model_);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &now) {
        if (now.isValid())
            Q_EMIT FocusedEntryChanged();
    });
    // The delegate has to be in place before ApplyLook below, which casts itemDelegate() to
    // TMusicItemDelegate.
    setItemDelegate(new TMusicItemDelegate(list_, found_, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true); // drops arrive at the viewport
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setFrameShape(QFrame::NoFrame);
    ApplyLook(TSkinListLook());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TMyListBox::ReportScroll);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TMyListBox::ReportScroll);
}

TMyListBox::~TMyListBox() = default;

void TMyListBox::ApplyLook(const TSkinListLook &look)
{
    setFont(ListFont(look));
    // Example: a font 13 pixels high gives 17-pixel lines and, below, a 34-pixel auto-scroll
    // margin for drags near the edges.
    const int itemHeight = QFontMetrics(font()).height() + 4;
    static_cast<TMusicItemDelegate *>(itemDelegate())->SetLook(look, itemHeight);
    // Below the last entry the list's own colour shows.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ToQColor(look.Color));
    setPalette(pal);
    setAutoScrollMargin(2 * itemHeight);
    EntriesChanged();
}

// --- Music mode ---------------------------------------------------------------------------

int TMyListBox::NextItem(int)
{
    // A negative step result means no entry to go to; the box then answers 0, otherwise it focuses
    // the new row and answers -1.
    const int next = list_.StepTo(1, IsPlayableMusicEntry);
    if (next < 0)
        return 0;
    SelectOnly(next);
    return -1;
}

int TMyListBox::PrevItem()
{
    const int previous = list_.StepTo(2, IsPlayableMusicEntry);
    if (previous < 0)
        return 0;
    SelectOnly(previous);
    return -1;
}

std::string TMyListBox::FocusedEntry() const
{
    // Without a focus frame the current entry stands in; a row outside the list gives an empty
    // string.
    const int row = currentIndex().isValid() ? currentIndex().row() : list_.CurrentIndex();
    return row >= 0 && row < list_.Count() ? list_.Entry(row) : std::string();
}

int TMyListBox::SetCurrentMusic(int index)
{
    if (list_.SetCurrent(index) < 0)
        return -1;
    SelectOnly(index);
    return index;
}

bool TMyListBox::FindInMusic(const std::string &text, bool down, bool matchCase, bool exact)
{
    if (list_.Count() == 0)
        return false;
    // With no focus the search starts just before the first entry going down, just after the last
    // going up; e.g. with 5 entries, no focus and no match downward, row 4 is focused.
    const int focused = currentIndex().isValid() ? currentIndex().row() : down ? -1 : list_.Count();
    found_ = list_.Find(text, focused, down, matchCase, exact);
    SelectOnly(found_ >= 0 ? found_ : down ? list_.Count() - 1 : 0);
    return found_ >= 0;
}

void TMyListBox::ClearFindMark()
{
    found_ = -1;
    viewport()->update();
}

void TMyListBox::PlayFocused()
{
    if (list_.Count() == 0 || !currentIndex().isValid())
        return;
    list_.Step(0, currentIndex().row());
    // Repaints so the playing colour moves to the row that Step was given.
    viewport()->update();
    Q_EMIT PlayRequested();
}

// --- The list file ----------------------------------------------------------------------

void TMyListBox::LoadMusicList(int selectedIndex)
{
    list_.Load(MusicListFileName(), selectedIndex);
    EntriesChanged();
    if (list_.Count() > 0)
        SelectOnly(list_.CurrentIndex());
}

bool TMyListBox::SaveMusicList() { return list_.Save(MusicListFileName()); }

// --- Adding and removing ----------------------------------------------------------------

int TMyListBox::AddFiles(const std::vector<std::string> &paths, int position)
{
    const int added = list_.AddEntries(paths, position);
    EntriesChanged();
    return added;
}

bool TMyListBox::ReplaceFocusedEntry(const std::string &was, const std::string &entry)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : list_.CurrentIndex();
    // The entry must still be `was`, so a replacement prepared for an entry that has since changed
    // or moved is refused.
    if (row < 0 || row >= list_.Count() || list_.Entry(row) != was || !list_.ReplaceEntry(row, entry))
        return false;
    viewport()->update();
    return true;
}

void TMyListBox::DeleteSelected()
{
    if (list_.Count() == 0)
        return;
    // Example: focus on row 3 of 5, rows 3 and 4 deleted, 3 entries remain, so row min(3, 2) = 2
    // is focused.
    const int focus = currentIndex().isValid() ? currentIndex().row() : 0;
    list_.Remove(SelectedRows());
    EntriesChanged();
    if (list_.Count() == 0)
        return;
    // The entry that followed the focused one takes its place.
    SelectOnly(std::min(focus, list_.Count() - 1));
}

void TMyListBox::ClearAll()
{
    if (list_.Count() == 0)
        return;
    list_.Clear();
    EntriesChanged();
}

void TMyListBox::EntriesChanged()
{
    found_ = -1; // its entry may have moved or gone
    model_->Reset();
    ReportScroll();
}

void TMyListBox::SelectOnly(int row)
{
    const QModelIndex index = model_->index(row);
    setCurrentIndex(index); // clears the other selections
    scrollTo(index);
    viewport()->update();
}

int TMyListBox::RowAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

std::vector<int> TMyListBox::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    return rows;
}

void TMyListBox::ReportScroll()
{
    const QScrollBar *bar = verticalScrollBar();
    Q_EMIT VertScroll(bar->minimum(), bar->maximum(), bar->value());
}

// --- Dialogs ------------------------------------------------------------------------------

QStringList TMyListBox::OpenDialogFilters()
{
    QStringList filters;
    // A pattern "*.mp3;*.ogg" under label "Music" becomes "Music (*.mp3 *.ogg)"; ChooseFiles joins
    // the filters with ";;" for QFileDialog.
    for (const auto &[label, pattern] : MusicFileFilters())
        filters << QString::fromStdString(label) + QLatin1String(" (") +
                       QString::fromStdString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    return filters;
}

std::vector<std::string> TMyListBox::ChooseFiles()
{
    const QString filter = OpenDialogFilters().join(QLatin1String(";;"));
    const QStringList names = QFileDialog::getOpenFileNames(this, QString(), QString(), filter);
    std::vector<std::string> files;
    for (const QString &name : names)
        files.push_back(name.toStdString());
    return files;
}

bool TMyListBox::OpenMusicFiles()
{
    const std::vector<std::string> files = ChooseFiles();
    if (files.empty())
        return false;
    // The list is emptied only after the user chose files, so cancelling keeps the old list.
    list_.Clear();
    AddFiles(files);
    SetCurrentMusic(0);
    return true;
}

void TMyListBox::AddFilesDialog()
{
    const std::vector<std::string> files = ChooseFiles();
    if (!files.empty())
        AddFiles(files);
}

void TMyListBox::AddFolderDialog()
{
    // The dialog edits a copy, so lastFolder_ changes only when the user confirms.
    std::string folder = lastFolder_;
    if (!SelectFolder(Msg(29), std::string(), folder))
        return;
    lastFolder_ = folder;
    AddFolder(folder);
}

// --- Keys, mouse and drops ----------------------------------------------------------------

void TMyListBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PlayFocused();
        return;
    case Qt::Key_Delete:
        DeleteSelected();
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

void TMyListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class runs first so the double-clicked row is already current when PlayFocused
    // reads currentIndex.
    QListView::mouseDoubleClickEvent(event);
    PlayFocused();
}

void TMyListBox::dragEnterEvent(QDragEnterEvent *event)
{
    // Internal moves, URLs and plain text are taken; plain text is checked for an address only at
    // the drop.
    if (event->source() == this || event->mimeData()->hasUrls() || event->mimeData()->hasText()) {
        QListView::dragEnterEvent(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TMyListBox::dragMoveEvent(QDragMoveEvent *event)
{
    // Drags from other controls of this program are refused.
    if (event->source() && event->source() != this) {
        event->ignore();
        return;
    }
    QListView::dragMoveEvent(event);
    event->acceptProposedAction();
}

void TMyListBox::dropEvent(QDropEvent *event)
{
    // A drop below the last row gives -1, so outside entries are appended.
    const int row = RowAt(event->position().toPoint());
    if (event->source() == this) {
        // Copy, so that the view does not remove the dragged rows itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // An internal drop below the last row moves nothing, but the view is still rebuilt.
        if (row >= 0)
            list_.MoveEntries(SelectedRows(), row);
        EntriesChanged();
    } else {
        event->acceptProposedAction();
        DropData(*event->mimeData(), row);
    }
}

void TMyListBox::DropData(const QMimeData &mime, int row)
{
    std::vector<std::string> files;
    std::string address;
    // Every local file is collected, but only the first non-local URL is kept as the address.
    for (const QUrl &url : mime.urls()) {
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
        else if (address.empty())
            address = url.toString().toStdString();
    }
    // Text is used only when the drop carried no URLs of either kind and the text is accepted as a
    // music address.
    if (address.empty() && files.empty() && IsMusicAddress(mime.text().trimmed().toStdString()))
        address = mime.text().trimmed().toStdString();
    // The package check looks at the address when there is one, else at the first file; a package
    // is handed on and nothing is added.
    const QString first = QString::fromStdString(address.empty() && !files.empty() ? files.front() : address);
    if (IsPackage(first)) {
        Q_EMIT PackageDropped(first);
        return;
    }
    // An address wins over files: when both came in one drop, only the address is inserted.
    if (!address.empty())
        list_.InsertEntry(address, row);
    else
        list_.AddEntries(files, row);
    EntriesChanged();
}
