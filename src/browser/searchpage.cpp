/*
 * Lays out the search page and turns its input into search() signals, with the working state held
 * in a private object. Saved searches exist twice, as SearchItem editors in items and as stored
 * entries in saved, matched by index. An edit travels from the item's changed() through
 * onItemChanged() into its entry and on to the settings. A quick search enters the history before
 * it is checked and emitted; a saved one is emitted with its complete criteria only. The
 * constructor just prepares the lists that new items need, and stored searches appear once load()
 * has run.
 */
#include "browser/searchpage.h"

#include "browser/browserresources.h"
#include "browser/savedsearchlist.h"
#include "browser/searchitem.h"
#include "search/resultsnotifier.h"
#include "util/settings.h"
#include "widgets/customui/customui.h"
#include "widgets/kelmsignals.h"
#include "widgets/mediaspacesource.h"
#include "widgets/rowsscrollarea.h"
#include "widgets/splashscreen.h"

#include <QCompleter>
#include <QDate>
#include <QDebug>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const Settings::Key quickKey("search/quick");
const Settings::Key historyKey("search/history");
// Applied both when a text is added and when the history is read, so a longer stored list is cut
// on loading.
constexpr int historyLimit = 32;

} // namespace

// Keeps items and saved at the same length and in the same order. Code that adds to or removes
// from one must do the same to the other, or an edit would be stored under a different search.
class SearchPage::SearchPagePrivate : public QObject
{
public:
    explicit SearchPagePrivate(SearchPage *q);

    void clear();
    void save();
    void onAddSearchClicked();
    void onRemoveSearchClicked();
    void onItemHeaderClicked();
    void onAutoname();
    void onTemplateChanged();
    void setMediaSpaceNames(const QStringList &names);
    void onMediaSpacesChanged();
    void onQuickSearch();
    void onActuallyQuickSearch();
    void onItemActivated();
    void onItemChanged();

    SearchItem *addItem(const Search::Description &description);
    void makeActive(SearchItem *item);
    void updateCompleter();

    SearchPage *q;
    QLineEdit *quickText;
    QToolButton *quickButton;
    QToolButton *addButton;
    QToolButton *removeButton;
    QVBoxLayout *itemsLayout;
    QList<SearchItem *> items;
    //! What the settings hold, item by item: a search the page cannot show whole
    //! is written back as it was read until the user changes its item.
    SavedSearchList saved;
    // As last received, in the order given; each item sorts its own copy.
    QStringList mediaSpaceNames;
    // Newest first; a text searched again moves to the front.
    QStringList history;
    // Handed to each new item by addItem(); empty while the current template is not valid.
    QList<Kelm::CustomMetaDataFieldData> templateFields;
};

SearchPage::SearchPagePrivate::SearchPagePrivate(SearchPage *q) : QObject(q), q(q)
{
    auto *outer = new QVBoxLayout(q);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto *quickRow = new QHBoxLayout;
    quickText = new QLineEdit(q);
    quickText->setObjectName(QStringLiteral("quick_search_text"));
    quickText->setPlaceholderText(tr("Quick search"));
    quickButton = new QToolButton(q);
    quickButton->setObjectName(QStringLiteral("quick_search_button"));
    quickButton->setText(tr("Search"));
    quickButton->setToolTip(tr("Search"));
    quickButton->setIcon(BrowserResources::stateIcon(QStringLiteral("search/buttons/quick_search")));
    quickButton->setIconSize(QSize(20, 20));
    quickButton->setAutoRaise(true);
    quickRow->addWidget(quickText, 1);
    quickRow->addWidget(quickButton);
    outer->addLayout(quickRow);

    auto *header = new QFrame(q);
    header->setObjectName(QStringLiteral("frame_header_pagexx"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setFrameShadow(QFrame::Raised);
    header->setMinimumHeight(30);
    header->setProperty("kelm-frame", "sunken-top");
    auto *headerRow = new QHBoxLayout(header);
    // Read before the margins are replaced, so that the style's own left margin can be kept.
    const QMargins defaults = headerRow->contentsMargins();
    headerRow->setContentsMargins(defaults.left(), 3, 2, 3);
    headerRow->setSpacing(0);
    auto *title = new QLabel(tr("Advanced Search:"), header);
    title->setObjectName(QStringLiteral("searchtitle"));
    QFont font(QStringLiteral("Arial"));
    title->setFont(font);
    addButton = new QToolButton(header);
    addButton->setObjectName(QStringLiteral("add_search_button"));
    addButton->setText(QStringLiteral("+"));
    addButton->setIcon(BrowserResources::stateIcon(QStringLiteral("buttons/large/add")));
    addButton->setIconSize(QSize(16, 16));
    addButton->setAutoRaise(true);
    addButton->setToolTip(tr("Add a saved search"));
    removeButton = new QToolButton(header);
    removeButton->setObjectName(QStringLiteral("remove_search_button"));
    removeButton->setText(QStringLiteral("-"));
    removeButton->setIcon(BrowserResources::stateIcon(QStringLiteral("buttons/large/remove")));
    removeButton->setIconSize(QSize(16, 16));
    removeButton->setAutoRaise(true);
    removeButton->setToolTip(tr("Remove the selected saved search"));
    headerRow->addWidget(title, 1);
    headerRow->addWidget(addButton);
    headerRow->addWidget(removeButton);
    outer->addWidget(header);

    auto *contentsFrame = new QFrame(q);
    contentsFrame->setObjectName(QStringLiteral("search_contents_frame"));
    auto *contentsLayout = new QVBoxLayout(contentsFrame);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    // The panel keeps room for a whole criterion row beside the scroll bar.
    auto *scroll = new RowsScrollArea(contentsFrame);
    scroll->setObjectName(QStringLiteral("search_scroll_area"));
    scroll->setFrameShape(QFrame::NoFrame);
    auto *contents = new QFrame;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setFrameShape(QFrame::StyledPanel);
    contents->setFrameShadow(QFrame::Sunken);
    contents->setProperty("kelm-frame", "sunken-dark");
    auto *itemsOuter = new QVBoxLayout(contents);
    itemsOuter->setObjectName(QStringLiteral("verticalLayout_items_outer"));
    itemsLayout = new QVBoxLayout;
    itemsLayout->setObjectName(QStringLiteral("verticalLayout_items"));
    itemsLayout->setSpacing(0);
    // Items go into this inner layout, so a new one lands above the stretch that follows and the
    // list stays packed at the top.
    itemsOuter->addLayout(itemsLayout);
    itemsOuter->addStretch(1);
    scroll->setWidget(contents);
    contentsLayout->addWidget(scroll);
    outer->addWidget(contentsFrame, 1);

    connect(quickButton, &QToolButton::clicked, this, &SearchPagePrivate::onActuallyQuickSearch);
    // Return takes the detour through onQuickSearch(), while the button searches directly.
    connect(quickText, &QLineEdit::returnPressed, this, &SearchPagePrivate::onQuickSearch);
    connect(addButton, &QToolButton::clicked, this, &SearchPagePrivate::onAddSearchClicked);
    connect(removeButton, &QToolButton::clicked, this, &SearchPagePrivate::onRemoveSearchClicked);
    auto *autoname = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), quickText);
    // The shortcut works only while the quick-search box has the focus.
    autoname->setContext(Qt::WidgetWithChildrenShortcut);
    autoname->setAutoRepeat(false);
    connect(autoname, &QShortcut::activated, this, &SearchPagePrivate::onAutoname);
    connect(Storage::MediaSpaceSource::notifier(), &Storage::MediaSpaceNotifier::mediaSpacesChanged, this,
            &SearchPagePrivate::onMediaSpacesChanged);
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this, &SearchPagePrivate::onTemplateChanged);
    connect(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted, this,
            [](const Search::Description &description, int results) {
                qDebug() << "onSearchCompleted:" << description.name << results;
            });
    // Lets SearchPage::eventFilter() see the Down key pressed in the box.
    quickText->installEventFilter(q);
    // No items exist yet, so this call and the next only fill the lists that addItem() passes on.
    // Both come after the connections above, so a later change is not missed.
    onTemplateChanged();
    // The source's cached list, and a fetch when it has none yet whose answer
    // comes back through the notifier.
    onMediaSpacesChanged();
}

// Adds an editor but no stored entry: the caller has to see that saved holds one at the same
// index. Names and fields are set before the description, because setDescription() builds its rows
// from them. The signals are connected last, so a changed() raised while the item is being filled
// saves nothing.
SearchItem *SearchPage::SearchPagePrivate::addItem(const Search::Description &description)
{
    auto *item = new SearchItem(q);
    item->setMediaSpaceNames(mediaSpaceNames);
    item->setCustomFields(templateFields);
    item->setDescription(description);
    connect(item, &SearchItem::headerClicked, this, &SearchPagePrivate::onItemHeaderClicked);
    connect(item, &SearchItem::activated, this, &SearchPagePrivate::onItemActivated);
    connect(item, &SearchItem::changed, this, &SearchPagePrivate::onItemChanged);
    itemsLayout->addWidget(item);
    items.append(item);
    return item;
}

// Makes the given item the only active one; nullptr leaves none active. Items that lose the state
// close their criteria.
void SearchPage::SearchPagePrivate::makeActive(SearchItem *active)
{
    // The layout rests while items close and is switched on again once all have their new state.
    itemsLayout->setEnabled(false);
    for (SearchItem *item : qAsConst(items))
        item->setActive(item == active);
    itemsLayout->setEnabled(true);
}

// Drops the editors only. saved keeps its entries, so until load() has read them again and made
// new items the two lists do not match.
void SearchPage::SearchPagePrivate::clear()
{
    qDeleteAll(items);
    items.clear();
}

// Writes the stored entries, not what the editors show; an edit has to reach saved through
// onItemChanged() first.
void SearchPage::SearchPagePrivate::save()
{
    saved.save();
}

// Names the new search one above the highest number that ends an existing name. "Search 2",
// "Search 7" and "Holiday" give "Search 8"; with no numbered name it is "Search 1". Digits that
// end a name of the user's own count too.
void SearchPage::SearchPagePrivate::onAddSearchClicked()
{
    static const QRegularExpression trailingDigits(QStringLiteral("(\\d+)$"));
    qint64 highest = 0;
    for (const SearchItem *item : qAsConst(items)) {
        const QRegularExpressionMatch match = trailingDigits.match(item->name());
        // Fifteen digits fit a qint64. A run too long for that type would make toLongLong() return
        // 0, so just the first fifteen digits of a long run are used.
        if (match.hasMatch())
            highest = qMax(highest, match.captured(1).left(15).toLongLong());
    }
    const Search::Description description(tr("Search %1").arg(highest + 1));
    itemsLayout->setEnabled(false);
    SearchItem *item = addItem(description);
    saved.append(description);
    makeActive(item);
    itemsLayout->setEnabled(true);
    save();
}

// Removes the active item, and does nothing when none is active.
void SearchPage::SearchPagePrivate::onRemoveSearchClicked()
{
    int index = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->isActive()) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    // The item can be deleted at once because the signal being handled comes from the remove
    // button, not from the item. The entry at the same index goes with it before anything is
    // saved.
    delete items.takeAt(index);
    saved.removeAt(index);
    save();
    // The item that moved into the gap becomes active, or the new last one. With three items,
    // removing index 2 leaves two and qMin(2, 1) picks index 1; removing index 0 picks the new
    // index 0.
    makeActive(items.isEmpty() ? nullptr : items.value(qMin(index, items.size() - 1)));
}

void SearchPage::SearchPagePrivate::onItemHeaderClicked()
{
    if (auto *item = qobject_cast<SearchItem *>(sender()))
        makeActive(item);
}

// Replaces the text in the box with today's date, as year, month and day without separators. It
// starts no search.
void SearchPage::SearchPagePrivate::onAutoname()
{
    quickText->setText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

void SearchPage::SearchPagePrivate::onTemplateChanged()
{
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    templateFields = current.isValid() ? current.fields() : QList<Kelm::CustomMetaDataFieldData>();
    for (SearchItem *item : qAsConst(items)) {
        // A new template is no edit: nothing is saved for it.
        disconnect(item, &SearchItem::changed, this, &SearchPagePrivate::onItemChanged);
        // This populates the criteria again. A changed() raised by that would run onItemChanged()
        // and overwrite the stored entry with what the editor shows.
        item->setCustomFields(templateFields);
        // Connected again for later edits. As the old connection was removed first, there is still
        // just one and an edit is handled once.
        connect(item, &SearchItem::changed, this, &SearchPagePrivate::onItemChanged);
    }
}

// The names are kept even when there are no items, for addItem() to use. The comparison looks at
// the order too, so the same names in another order are passed on again.
void SearchPage::SearchPagePrivate::setMediaSpaceNames(const QStringList &names)
{
    if (names == mediaSpaceNames)
        return;
    mediaSpaceNames = names;
    for (SearchItem *item : qAsConst(items))
        item->setMediaSpaceNames(names);
}

void SearchPage::SearchPagePrivate::onMediaSpacesChanged()
{
    Storage::MediaSpaceSource *source = Storage::MediaSpaceSource::instance();
    // Without a source the names already known stay in place.
    if (!source)
        return;
    QStringList names;
    for (const Kelm::MediaSpaceData &space : source->mediaSpaces())
        names.append(space.name());
    setMediaSpaceNames(names);
}

// Waits until the event loop runs again, so the search, which may swap the completer's model, does
// not run inside the line edit's handling of the Return key.
void SearchPage::SearchPagePrivate::onQuickSearch()
{
    QTimer::singleShot(0, this, &SearchPagePrivate::onActuallyQuickSearch);
}

// Has to be called after each change of history, because the model holds its own copy of the list.
void SearchPage::SearchPagePrivate::updateCompleter()
{
    QCompleter *completer = quickText->completer();
    if (!completer) {
        completer = new QCompleter(quickText);
        quickText->setCompleter(completer);
    }
    // Undoes the unfiltered mode that eventFilter() may have set.
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The completer deletes the model it owned before.
    completer->setModel(new QStringListModel(history, completer));
}

void SearchPage::SearchPagePrivate::onActuallyQuickSearch()
{
    const QString text = quickText->text().trimmed();
    // Nothing goes to the service; the status line says so rather than keep
    // what an earlier search left there.
    if (text.isEmpty()) {
        Search::ResultsNotifier::instance()->notifyMessage(tr("Nothing searched:\ntype a word to search for"),
                                                           tr("Nothing searched: type a word to search for"));
        return;
    }
    // Stored before the text is checked for words, so a text that cannot be searched for is still
    // remembered.
    Settings::instance()->setValue(quickKey, text);
    QStringList updated = history;
    // Removing before prepending avoids duplicates: searching "a" with the history "b", "a" gives
    // "a", "b". Searching "a" once more changes nothing, and then neither the settings nor the
    // completer are touched. The comparison is case-sensitive.
    updated.removeAll(text);
    updated.prepend(text);
    while (updated.size() > historyLimit)
        updated.removeLast();
    if (updated != history) {
        history = updated;
        Settings::instance()->setValue(historyKey, history);
        updateCompleter();
    }
    qDebug() << "quick Search:" << text;
    const Search::Description description =
        Search::Description::fromQuickSearch(text, CustomUI::instance()->currentTemplate().data());
    // Tags and separators alone leave no word: such a search is never sent, and
    // a "Searching..." for it would wait for an answer that cannot come.
    if (!description.isValid()) {
        // The text typed can be long: it is named in the tooltip only.
        Search::ResultsNotifier::instance()->notifyMessage(
            tr("Nothing searched:\nno word to search for"),
            tr("Nothing searched: \"%1\" has no word to search for").arg(text));
        return;
    }
    emit q->search(description);
}

// Runs the saved search whose item sent the signal. description() leaves out incomplete criteria,
// so a search with some of them unfinished runs on the rest; with none complete, only the message
// appears.
void SearchPage::SearchPagePrivate::onItemActivated()
{
    auto *item = qobject_cast<SearchItem *>(sender());
    if (!item)
        return;
    save();
    const Search::Description description = item->description();
    if (description.root.filters.isEmpty()) {
        Search::ResultsNotifier::instance()->notifyMessage(
            tr("Nothing searched:\nno complete criterion"),
            tr("Nothing searched: \"%1\" has no complete criterion").arg(item->name()));
        return;
    }
    emit q->search(description);
}

// Handles an edit by storing it at once. descriptionForSaving() is used so that half-filled
// criteria are kept as well, unlike when the search is run.
void SearchPage::SearchPagePrivate::onItemChanged()
{
    // Only the item the user changed is written from the editor; the others keep
    // what the settings held.
    const int index = items.indexOf(qobject_cast<SearchItem *>(sender()));
    if (index >= 0)
        saved.replace(index, items.at(index)->descriptionForSaving());
    save();
}

SearchPage::SearchPage(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (SplashScreen::instance())
        SplashScreen::setMessage(tr("Initializing Search..."));
    d = new SearchPagePrivate(this);
    QFile style(QStringLiteral(":/zuv/style"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
}

// The private object is a QObject child of the page and is deleted along with it.
SearchPage::~SearchPage() = default;

// Can be called again: the old items are deleted before new ones are made. The history is set
// before updateCompleter(), which copies it. An empty stored text leaves the box as it is.
void SearchPage::load()
{
    const QString quick = Settings::instance()->value(quickKey).toString();
    if (!quick.isEmpty())
        d->quickText->setText(quick);
    d->history = Settings::instance()->value(historyKey).toStringList().mid(0, historyLimit);
    d->updateCompleter();
    d->clear();
    d->saved.load();
    // Each entry gets an item, even one that cannot be read; skipping one would shift the indexes
    // that tie items to entries.
    for (int i = 0; i < d->saved.count(); ++i) {
        const SavedSearchList::Entry &entry = d->saved.at(i);
        // One that does not read stays stored as it was; its item says why it is empty.
        d->addItem(entry.unreadable ? Search::Description(tr("Unreadable saved search")) : entry.description);
    }
    // The page does not start without a search. This first one is added to both lists, but load()
    // itself does not save it.
    if (d->items.isEmpty()) {
        const Search::Description first(tr("Search %1").arg(1));
        d->addItem(first);
        d->saved.append(first);
    }
    // first() needs a list that is not empty, which the block above ensures.
    d->makeActive(d->items.first());
}

void SearchPage::setMediaSpaceNames(const QStringList &names)
{
    d->setMediaSpaceNames(names);
}

int SearchPage::itemCount() const
{
    return d->items.size();
}

// An index out of range gives nullptr.
SearchItem *SearchPage::item(int i) const
{
    return d->items.value(i);
}

QStringList SearchPage::history() const
{
    return d->history;
}

// Makes the Down key in the quick-search box open the list of earlier searches. Other events go on
// to QWidget.
bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, which is valid for key events only.
    if (watched == d->quickText && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        if (QCompleter *completer = d->quickText->completer()) {
            // An empty box gives nothing to filter by, so the whole history is offered.
            if (d->quickText->text().isEmpty())
                completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
            completer->complete();
        }
        // The key is used up here, even when there is no completer yet.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
