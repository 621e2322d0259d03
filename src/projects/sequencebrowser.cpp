/*
 * Builds a panel from a table view, its model and its delegate, and translates their signals into
 * the panel's own. Selection travels both ways through the KelmSignals instance as lists of entry
 * keys, and two flags on the private object keep an announcement from coming back as a new one.
 * Row heights follow from the width of the thumbnail column and the aspect ratio in the settings.
 * The constructor sets the model before it connects to the selection model, because setModel is
 * what gives the view one.
 */
#include "projects/sequencebrowser.h"
#include "projects/sequencebrowser_p.h"

#include "media/aspectratio.h"
#include "projects/sequencemodel.h"
#include "projects/sequencemodelitemdelegate.h"
#include "projects/sequenceview.h"
#include "util/settings.h"
#include "widgets/kelmsignals.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// Used for both reading the setting and subscribing to it, so the two cannot name different keys.
const Settings::Key &aspectRatioKey()
{
    static const Settings::Key key("playback/display-aspect-ratio");
    return key;
}

} // namespace

SequenceBrowser::SequenceBrowserPrivate::SequenceBrowserPrivate(SequenceBrowser *browser)
    : QObject(browser), q(browser)
{
}

void SequenceBrowser::SequenceBrowserPrivate::onAspectRatioChanged()
{
    // The delegate takes the new ratio first, since the height worked out next reads it back from
    // there. The old size of -1 is a filler that the slot ignores.
    delegate->setAspectRatio(qvariant_cast<Media::AspectRatio>(Settings::instance()->value(aspectRatioKey(), QVariant())));
    onSectionResized(SequenceModel::ThumbnailColumn, -1, view->columnWidth(SequenceModel::ThumbnailColumn));
    view->viewport()->update();
}

void SequenceBrowser::SequenceBrowserPrivate::onSectionResized(int index, int, int newSize)
{
    if (index != SequenceModel::ThumbnailColumn)
        return;
    // With 120 pixels left after the margin, a 16:9 ratio gives 67.5, cut to 67. A column narrower
    // than the margin gives a negative height, which is raised to 0 below.
    const int height = int((newSize - SequenceModelItemDelegate::ThumbnailMargin) / delegate->aspectRatio().toDouble());
    QHeaderView *rows = view->verticalHeader();
    // The default size serves rows that arrive later; the loop resizes those already present.
    rows->setDefaultSectionSize(qMax(0, height));
    if (!view->model())
        return;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        rows->resizeSection(row, qMax(0, height));
}

void SequenceBrowser::SequenceBrowserPrivate::onEntryActivated(const QModelIndex &index)
{
    const Kelm::SequencePtr sequence = model->sequence();
    if (!sequence || !index.isValid())
        return;
    const Kelm::SequenceEntry entry = model->entry(index.row());
    // The modifier is read while the activation is handled: with Shift held the whole clip is
    // asked for, otherwise the entry within its sequence.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)
        emit q->clipActivated(entry.clip());
    else
        emit q->sequenceEntryActivated(sequence, entry);
}

void SequenceBrowser::SequenceBrowserPrivate::onTableSelectionChanged()
{
    if (selectingFromSequence)
        return;
    QList<int> ids;
    // selectedRows lists a row only when all its columns are selected, so each entry is announced
    // once. The ids are entry keys, not row numbers.
    for (const QModelIndex &row : view->selectionModel()->selectedRows(0))
        ids.append(row.data(SequenceModel::EntryIdRole).toInt());
    // This object listens to the same signal, so its own slot runs before the emit returns and has
    // to find the flag set.
    announcingSelection = true;
    emit KelmSignals::instance()->signalSequenceSelectionChanged(ids);
    announcingSelection = false;
}

void SequenceBrowser::SequenceBrowserPrivate::onSequenceSelectionChanged(const QList<int> &ids)
{
    if (announcingSelection)
        return;
    selectingFromSequence = true;
    QItemSelectionModel *selection = view->selectionModel();
    const int last = model->columnCount() - 1;
    QModelIndex first;
    // Each row is deselected and then selected again if its key is listed, so an empty list clears
    // the selection. The range spans all columns because onTableSelectionChanged counts only fully
    // selected rows.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QItemSelection range(model->index(row, 0), model->index(row, last));
        selection->select(range, QItemSelectionModel::Deselect);
        if (!ids.contains(model->index(row, 0).data(SequenceModel::EntryIdRole).toInt()))
            continue;
        selection->select(range, QItemSelectionModel::Select);
        if (!first.isValid())
            first = model->index(row, 0);
    }
    if (first.isValid())
        view->scrollTo(first, QAbstractItemView::EnsureVisible);
    selectingFromSequence = false;
}

void SequenceBrowser::SequenceBrowserPrivate::onOpenEntry(Kelm::SequenceEntry entry)
{
    if (entry.clip())
        emit q->clipActivated(entry.clip());
}

SequenceBrowser::SequenceBrowser(QWidget *parent) : QWidget(parent), d(new SequenceBrowserPrivate(this))
{
    d->view = new SequenceView(this);
    d->model = new SequenceModel(this);
    d->delegate = new SequenceModelItemDelegate(this);
    d->view->setModel(d->model);
    d->view->setItemDelegate(d->delegate);
    // The names take what the times and the thumbnail leave.
    QHeaderView *columns = d->view->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(SequenceModel::NameColumn, QHeaderView::Stretch);
    for (int column : { SequenceModel::InColumn, SequenceModel::OutColumn, SequenceModel::DurationColumn })
        columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    d->view->setColumnWidth(SequenceModel::ThumbnailColumn, 120);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);

    // Connected after the initial column width is set, so the first row heights come from the
    // onAspectRatioChanged call at the end.
    connect(d->view->horizontalHeader(), &QHeaderView::sectionResized, d, &SequenceBrowserPrivate::onSectionResized);
    connect(d->view, &QAbstractItemView::activated, d, &SequenceBrowserPrivate::onEntryActivated);
    connect(d->view, &SequenceView::openEntry, d, &SequenceBrowserPrivate::onOpenEntry);
    connect(d->view->selectionModel(), &QItemSelectionModel::selectionChanged, d,
            &SequenceBrowserPrivate::onTableSelectionChanged);
    connect(KelmSignals::instance(), &KelmSignals::signalSequenceSelectionChanged, d,
            &SequenceBrowserPrivate::onSequenceSelectionChanged);
    connect(d->model, &SequenceModel::error, this, &SequenceBrowser::error);
    Settings::instance()->connectChanged(aspectRatioKey(), d, SLOT(onAspectRatioChanged()));
    d->onAspectRatioChanged();
}

// The private object, view, model and delegate are QObject children of this widget, which deletes
// them.
SequenceBrowser::~SequenceBrowser() = default;

void SequenceBrowser::setSequence(const Kelm::SequencePtr &sequence)
{
    d->model->setSequence(sequence);
}

Kelm::SequencePtr SequenceBrowser::sequence() const
{
    return d->model->sequence();
}

SequenceView *SequenceBrowser::view() const
{
    return d->view;
}

SequenceModel *SequenceBrowser::model() const
{
    return d->model;
}
