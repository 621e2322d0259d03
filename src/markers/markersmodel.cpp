/*
 * Presents the markers of one sequence as a table of fixed columns followed by custom columns from
 * the current template. SequenceMarkers holds the markers, while the private class keeps a list of
 * local ids whose positions are the row numbers. Edits of time, colour and comment go to
 * SequenceMarkers; its signals come back as row changes and are passed on through KelmSignals.
 * Server announcements reach the model from MarkerRegister and make SequenceMarkers update itself.
 * Until setSequence() is called the table has no rows.
 */
#include "markers/markersmodel.h"

#include "assets/sequence.h"
#include "database/databaseutil.h"
#include "markers/marker.h"
#include "markers/markerdrops.h"
#include "markers/markerlist.h"
#include "markers/markerregister.h"
#include "markers/sequencemarkers.h"
#include "widgets/customui/customconfiguration.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/promiseddragfiles.h"
#include "widgets/customui/customui.h"
#include "widgets/kelmsignals.h"
#include "widgets/mimeidlist.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace Markers {

namespace {

const char *const headers[] = { QT_TRANSLATE_NOOP("Markers::MarkersModel", "No."),
                                QT_TRANSLATE_NOOP("Markers::MarkersModel", "Time"),
                                QT_TRANSLATE_NOOP("Markers::MarkersModel", "Colour"),
                                QT_TRANSLATE_NOOP("Markers::MarkersModel", "Comment") };

// The custom column type whose cells are check boxes and not text.
constexpr int booleanType = 1;

} // namespace

// Holds the model's state and the slots that keep it current. As a QObject child of the model it
// is destroyed after the body of ~MarkersModel() has run.
class MarkersModel::MarkersModelPrivate : public QObject
{
    Q_OBJECT

public:
    explicit MarkersModelPrivate(MarkersModel *model) : QObject(model), q(model) {}

    void rebuildColumns();
    // Null when no sequence is set, the row is out of range, or SequenceMarkers does not hold the
    // id; callers must test for it, because a row can outlast its marker.
    Marker *markerAt(int row) const
    {
        return markers && row >= 0 && row < rows.size() ? markers->marker(rows.at(row)) : nullptr;
    }
    // Maps a table section to a custom column: FirstCustomColumn gives index 0, and fixed or too
    // large sections give null. The pointer refers into columns and must not be kept across
    // rebuildColumns().
    const CustomColumn *column(int section) const
    {
        const int n = section - FirstCustomColumn;
        return n >= 0 && n < columns.size() ? &columns.at(n) : nullptr;
    }
    // Gives -1 without a sequence; the slots compare the result with SEQUENCE_DATABASE before they
    // dereference markers.
    int typeOfSequence() const
    {
        return markers && markers->sequence() ? markers->sequence()->type() : -1;
    }
    void insertRow(int id);
    void removeRow(int id);

public slots:
    void onLocalSequenceMarkerAdded(int sequence_id, int sequence_marker_id, bool local);
    void onLocalSequenceMarkerUpdated(int sequence_marker_id, bool local);
    void onLocalSequenceMarkerDeleted(int sequence_marker_id, bool local);
    void onRemoteTimesChanged();
    void onRemoteMarkerChanged(int marker_id);
    void onRemoteMarkerRemovedOrInvalidated(int marker_id);
    void onRemoteMarkerAdded(int marker_id);
    void onLoaded();

public:
    MarkersModel *q;
    SequenceMarkers *markers = nullptr;
    QList<CustomColumn> columns;
    //! The local ids of the rows in announced order: the rows reported always
    //! match the announcements, whatever the sequence markers keep.
    QList<int> rows;
};

// Clears first, so without a valid template just the fixed columns remain. The column count
// changes here without notice to views, which is why callers outside the constructor wrap the call
// in a model reset.
void MarkersModel::MarkersModelPrivate::rebuildColumns()
{
    columns.clear();
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    if (!current.isValid())
        return;
    for (const Kelm::CustomMetaDataFieldData &field : current.fieldsExtending(Kelm::CustomMetaDataField::Markers)) {
        columns.append(CustomColumn(field));
        qDebug() << "MarkersModel: custom column" << columns.last().name << columns.last().type;
    }
}

// Appends at the end and ignores an id that has a row already. Both addEntry() and
// onRemoteMarkerAdded() come here, so a marker reported both ways still gets one row.
void MarkersModel::MarkersModelPrivate::insertRow(int id)
{
    if (rows.contains(id))
        return;
    q->beginInsertRows(QModelIndex(), rows.size(), rows.size());
    rows.append(id);
    q->endInsertRows();
}

// An unknown id is ignored, so removeEntry() can call this even when a signal from SequenceMarkers
// has dropped the row before.
void MarkersModel::MarkersModelPrivate::removeRow(int id)
{
    const int row = rows.indexOf(id);
    if (row < 0)
        return;
    q->beginRemoveRows(QModelIndex(), row, row);
    rows.removeAt(row);
    q->endRemoveRows();
}

// Skips this client's own changes and additions to other sequences. No row is inserted here; rows
// come from the markerAdded and loaded signals of SequenceMarkers.
void MarkersModel::MarkersModelPrivate::onLocalSequenceMarkerAdded(int sequence_id, int sequence_marker_id,
                                                                   bool local)
{
    qDebug() << "MarkersModel::onLocalSequenceMarkersChanged" << sequence_marker_id << local;
    if (local || typeOfSequence() != Kelm::Sequence::SEQUENCE_DATABASE)
        return;
    if (markers->sequence()->id() == sequence_id)
        markers->resync();
}

// The message names no sequence and its id is a database id, not a local one, so the search for
// the marker is left to SequenceMarkers.
void MarkersModel::MarkersModelPrivate::onLocalSequenceMarkerUpdated(int sequence_marker_id, bool local)
{
    qDebug() << "MarkersModel::onLocalSequenceMarkersChanged" << sequence_marker_id << local;
    if (!local && typeOfSequence() == Kelm::Sequence::SEQUENCE_DATABASE)
        markers->updateMarkerFromDatabase(sequence_marker_id);
}

void MarkersModel::MarkersModelPrivate::onLocalSequenceMarkerDeleted(int sequence_marker_id, bool local)
{
    qDebug() << "MarkersModel::onLocalSequenceMarkerDeleted" << sequence_marker_id << local;
    if (!local && typeOfSequence() == Kelm::Sequence::SEQUENCE_DATABASE)
        markers->removeMarkerByDatabaseId(sequence_marker_id);
}

// Views get one dataChanged for the whole table, but signalMarkerUpdated carries a single local id
// and so goes out once per row. Without the early return an empty table would give a range ending
// at row -1.
void MarkersModel::MarkersModelPrivate::onRemoteTimesChanged()
{
    if (!markers || rows.isEmpty())
        return;
    emit q->dataChanged(q->index(0, 0), q->index(rows.size() - 1, q->columnCount() - 1));
    for (int id : qAsConst(rows))
        emit KelmSignals::instance()->signalMarkerUpdated(id);
}

void MarkersModel::MarkersModelPrivate::onRemoteMarkerChanged(int marker_id)
{
    const int row = rows.indexOf(marker_id);
    if (!markers || row < 0)
        return;
    emit q->dataChanged(q->index(row, 0), q->index(row, q->columnCount() - 1));
    emit KelmSignals::instance()->signalMarkerUpdated(marker_id);
}

// Serves both the removed and the invalidated signal. If both arrive for one marker, the second
// finds no row and ends at the contains() test, so this slot announces the removal once.
void MarkersModel::MarkersModelPrivate::onRemoteMarkerRemovedOrInvalidated(int marker_id)
{
    if (!markers || !rows.contains(marker_id))
        return;
    removeRow(marker_id);
    emit KelmSignals::instance()->signalMarkerRemoved(marker_id);
}

void MarkersModel::MarkersModelPrivate::onRemoteMarkerAdded(int marker_id)
{
    if (!markers)
        return;
    // The row goes in before the signal, so that receivers can already find the marker through
    // indexForId().
    insertRow(marker_id);
    emit KelmSignals::instance()->signalMarkerAdded(marker_id);
}

// Rebuilds the row list in the order SequenceMarkers gives. The reset makes views drop their
// selection and persistent indexes, so this is for a full load and not for single changes.
void MarkersModel::MarkersModelPrivate::onLoaded()
{
    q->beginResetModel();
    rows.clear();
    for (const Marker *marker : markers->markers())
        rows.append(marker->id());
    q->endResetModel();
}

// The register is connected once for the life of the model: the slots look at whatever sequence is
// current, so setSequence() has no need to reconnect them. With d as receiver the connections end
// when it is destroyed.
MarkersModel::MarkersModel(QObject *parent) : QAbstractTableModel(parent), d(new MarkersModelPrivate(this))
{
    MarkerRegister *reg = MarkerRegister::instance();
    connect(reg, &MarkerRegister::sequenceMarkerAdded, d, &MarkersModelPrivate::onLocalSequenceMarkerAdded);
    connect(reg, &MarkerRegister::sequenceMarkerUpdated, d, &MarkersModelPrivate::onLocalSequenceMarkerUpdated);
    connect(reg, &MarkerRegister::sequenceMarkerDeleted, d, &MarkersModelPrivate::onLocalSequenceMarkerDeleted);
    d->rebuildColumns();
}

MarkersModel::~MarkersModel()
{
    // SequenceMarkers was created without a parent, so the model has to delete it. The pointer is
    // cleared because d lives on a little longer and its slots test it.
    delete d->markers;
    d->markers = nullptr;
}

// Swaps the marker set within one model reset, so views never pair rows of the old sequence with
// markers of the new one. Deleting the old SequenceMarkers also ends its connections.
void MarkersModel::setSequence(const Kelm::SequencePtr &sequence)
{
    beginResetModel();
    delete d->markers;
    d->rows.clear();
    d->rebuildColumns();
    d->markers = new SequenceMarkers(sequence);
    connect(d->markers, &SequenceMarkers::timesChanged, d, &MarkersModelPrivate::onRemoteTimesChanged);
    connect(d->markers, &SequenceMarkers::markerChanged, d, &MarkersModelPrivate::onRemoteMarkerChanged);
    connect(d->markers, &SequenceMarkers::markerInvalidated, d,
            &MarkersModelPrivate::onRemoteMarkerRemovedOrInvalidated);
    connect(d->markers, &SequenceMarkers::markerRemoved, d, &MarkersModelPrivate::onRemoteMarkerRemovedOrInvalidated);
    connect(d->markers, &SequenceMarkers::markerAdded, d, &MarkersModelPrivate::onRemoteMarkerAdded);
    connect(d->markers, &SequenceMarkers::loaded, d, &MarkersModelPrivate::onLoaded);
    connect(d->markers, &SequenceMarkers::changeRefused, this, &MarkersModel::changeRefused);
    // Picks up markers that were there before the connections were made; those loaded later arrive
    // through onLoaded().
    for (const Marker *marker : d->markers->markers())
        d->rows.append(marker->id());
    endResetModel();
    qDebug() << "MarkersModel - there were " << d->rows.size() << " entries for "
             << (sequence && sequence->isValid() ? sequence->sequenceName() : QStringLiteral("[invalid]"));
}

SequenceMarkers *MarkersModel::sequenceMarkers() const
{
    return d->markers;
}

void MarkersModel::refreshColumns()
{
    beginResetModel();
    d->rebuildColumns();
    endResetModel();
}

int MarkersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d->rows.size();
}

int MarkersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FirstCustomColumn + d->columns.size();
}

QVariant MarkersModel::data(const QModelIndex &index, int role) const
{
    // Alignment depends on the column alone, so it is answered before the marker is looked up.
    if (role == Qt::TextAlignmentRole)
        return int(index.column() == CommentColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    const Marker *marker = index.isValid() ? d->markerAt(index.row()) : nullptr;
    if (!marker)
        return QVariant();
    const int column = index.column();
    const bool shown = role == Qt::DisplayRole || role == Qt::UserRole;
    switch (column) {
    case NumberColumn:
        // The number is the row's position and not an id: row 0 shows 001, row 41 shows 042 and
        // row 1000 shows 1001. Removing a row therefore renumbers those below it.
        return shown ? QVariant(QStringLiteral("%1").arg(index.row() + 1, 3, 10, QLatin1Char('0'))) : QVariant();
    case TimeColumn:
        if (shown)
            return marker->time().toString(4);
        // Editors get the Timecode itself and not its text, as setData() expects that type back.
        return role == Qt::EditRole ? QVariant::fromValue(marker->time()) : QVariant();
    case ColourColumn:
        return shown || role == Qt::EditRole ? QVariant(marker->color()) : QVariant();
    case CommentColumn:
        if (shown || role == Qt::EditRole)
            return marker->comment();
        if (role == Qt::ToolTipRole && !marker->comment().isEmpty())
            // Plain text: markup in a comment must not shape the tip.
            return QStringLiteral("<qt>%1</qt>").arg(marker->comment().toHtmlEscaped());
        return QVariant();
    default:
        break;
    }
    const CustomColumn *custom = d->column(column);
    // Warns just for roles that would have shown a value; views also ask for fonts, colours and
    // the like, and those requests end quietly.
    if (!custom) {
        if (shown)
            qWarning() << "Markers::data: no data for custom section" << column - FirstCustomColumn;
        else if (role == Qt::EditRole || role == Qt::CheckStateRole)
            qWarning() << "MarkersModel::data: no data for custom section" << column - FirstCustomColumn;
        return QVariant();
    }
    const QVariant value = marker->customValues().value(custom->dbKey);
    // Answers the check state alone; if the display role were answered too, the view would print
    // the value as text beside the box.
    if (custom->type == booleanType)
        return role == Qt::CheckStateRole ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    return shown || role == Qt::EditRole ? value : QVariant();
}

QVariant MarkersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
        return QVariant();
    // The titles are only marked for translation in the table and are translated here on each
    // request, so they follow the language in use.
    if (section < FirstCustomColumn)
        return tr(headers[section]);
    if (const CustomColumn *custom = d->column(section))
        return custom->name;
    qWarning() << "MarkersModel::headerData: no header for custom section" << section - FirstCustomColumn;
    return QVariant();
}

Qt::ItemFlags MarkersModel::flags(const QModelIndex &index) const
{
    const bool writable = !isReadOnly();
    // An invalid index stands for the table as a whole, the place where files are dropped. Cells
    // get no drop flag, as the base class does not set one.
    if (!index.isValid())
        return writable ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    if (!writable || index.column() == NumberColumn)
        return result;
    result |= Qt::ItemIsEditable;
    if (isBooleanColumn(index))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// Hands time, colour and comment to SequenceMarkers by local id, but sets custom values on the
// marker itself. True means the edit was passed on; it does not reflect what SequenceMarkers made
// of it.
bool MarkersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || isReadOnly() || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    Marker *marker = d->markerAt(index.row());
    if (!marker)
        return false;
    const int id = marker->id();
    switch (index.column()) {
    case TimeColumn:
        // A value of another type, such as a string, is passed on as a default-constructed
        // Timecode.
        d->markers->setTime(id, value.userType() == qMetaTypeId<Media::Timecode>() ? value.value<Media::Timecode>()
                                                                                   : Media::Timecode());
        break;
    case ColourColumn:
        d->markers->setColour(id, value.value<QColor>());
        break;
    case CommentColumn:
        d->markers->setComment(id, value.toString());
        break;
    case NumberColumn:
        qWarning() << "Can't update this field " << index.column();
        return false;
    default: {
        const CustomColumn *custom = d->column(index.column());
        if (!custom) {
            qWarning() << "MarkersModel::setData: no header for custom section" << index.column() - FirstCustomColumn;
            return false;
        }
        if (custom->type == booleanType) {
            // A check box sends Qt::Checked, which is 2, or Qt::Unchecked, which is 0, so under
            // CheckStateRole just 2 counts as set; under EditRole the value is read as a plain
            // boolean.
            const bool checked = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
            marker->setCustomValue(custom->dbKey, checked);
        } else {
            marker->setCustomValue(custom->dbKey, value);
        }
        break;
    }
    }
    emit dataChanged(index, index);
    return true;
}

QStringList MarkersModel::mimeTypes() const
{
    return { QStringLiteral("text/uri-list") };
}

// Gathers up to three payloads: the ids of a single marker and its clip, and with Alt held a page
// and a text. The object is created by the first payload that needs it, so the result is null when
// none applies, and a Qt view then starts no drag.
QMimeData *MarkersModel::mimeData(const QModelIndexList &indexes) const
{
    qDebug() << "mime data:";
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        // A selected row arrives as one index per column, so the row is listed once, and just when
        // its number or time cell is part of the drag; dragging a comment cell alone gives no
        // marker ids.
        if ((index.column() == NumberColumn || index.column() == TimeColumn) && !rows.contains(index.row()))
            rows.append(index.row());
    }
    QList<int> clipIds;
    QList<int> markerIds;
    for (int row : qAsConst(rows)) {
        const Marker *marker = d->markerAt(row);
        if (!marker)
            continue;
        const Kelm::ClipPtr clip = d->markers->clipForMarker(marker->id());
        // Markers without a valid clip or database id are left out here, yet they can still appear
        // in the page and the text.
        if (clip && clip->isValid() && DatabaseUtil::isValidId(marker->databaseId())) {
            clipIds.append(clip->id());
            markerIds.append(marker->databaseId());
        }
    }
    PromisedDragFiles *mime = nullptr;
    // This format carries one pair: clip 7 with marker 12 gives the list 7, 12. When several
    // markers qualify it is not offered at all.
    if (clipIds.size() == 1 && markerIds.size() == 1) {
        mime = new PromisedDragFiles;
        setIdListMimeData(mime, QStringLiteral("application/preview/marker.id"),
                          {clipIds.first(), markerIds.first()});
    }
    // With Alt held the rows also go as a page a document or mail target takes
    // as a dropped file, and as text for a text target.
    if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
        // The rows are read now; the drag's worker writes the page and its
        // pictures, so that the drag starts at once.
        if (const auto page = EditingSystemDrag::htmlPageMaker(this, indexes)) {
            if (!mime)
                mime = new PromisedDragFiles;
            mime->promiseFiles({ page });
        }
        const QString text = EditingSystemDrag::plainText(this, indexes);
        if (!text.isEmpty()) {
            if (!mime)
                mime = new PromisedDragFiles;
            mime->setText(text);
        }
    }
    return mime;
}

// Leaves the rows alone and announces the files through filesDropped, so the drop position and
// action play no part. False tells Qt that the data was not taken.
bool MarkersModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent)
{
    Q_UNUSED(action)
    Q_UNUSED(column)
    Q_UNUSED(parent)
    qDebug() << "MarkersModel::dropMimeData:" << data << row;
    const QList<QUrl> files = droppedFiles(data);
    if (files.isEmpty())
        return false;
    emit filesDropped(files);
    return true;
}

QList<QUrl> MarkersModel::droppedFiles(const QMimeData *data)
{
    return MarkerDrops::droppedFiles(data);
}

// Returns the local id of the new marker, or a negative number when the sequence is read-only, no
// sequence was set, or SequenceMarkers adds nothing.
int MarkersModel::addEntry(const MarkerListEntry &entry, int id)
{
    if (isReadOnly() || !d->markers)
        return -1;
    // Null and empty differ: a null comment takes the default for new markers, while an empty one
    // is kept as given.
    const QString comment = entry.comment.isNull() ? MarkerList::newMarkerComment() : entry.comment;
    const QColor colour = entry.colour.isValid() ? entry.colour : MarkerList::newMarkerColour();
    const int added = d->markers->addDatabaseEntry(entry.time, colour, comment, entry.customValues(), id);
    if (added < 0)
        return added;
    d->insertRow(added);
    return added;
}

bool MarkersModel::removeEntry(int id)
{
    qDebug() << "MarkersModel[" << this << "]::removeEntry" << id << d->rows.size();
    if (isReadOnly() || !d->markers)
        return false;
    // Both the row list and SequenceMarkers must know the id, since a row may remain for a marker
    // that is no longer held.
    if (!d->rows.contains(id) || !d->markers->marker(id)) {
        qWarning() << "can't remove entry - no entry with id: " << id;
        return false;
    }
    d->markers->deleteDatabaseEntry(id);
    d->removeRow(id);
    return true;
}

// Copies the marker into an entry that does not depend on the model; name and thumbnail stay
// unset. Without a marker the entry has id -1, which tells callers that nothing was found.
MarkerListEntry MarkersModel::entry(const QModelIndex &index) const
{
    const Marker *marker = index.isValid() ? d->markerAt(index.row()) : nullptr;
    if (!marker)
        return MarkerListEntry();
    MarkerListEntry result(marker->id());
    result.databaseId = marker->databaseId();
    result.time = marker->time();
    result.comment = marker->comment();
    result.colour = marker->color();
    result.setCustomValues(marker->customValues());
    return result;
}

QModelIndex MarkersModel::indexForId(int id, int column) const
{
    const int row = d->rows.indexOf(id);
    return row < 0 ? QModelIndex() : index(row, column);
}

QModelIndex MarkersModel::indexForDatabaseId(int databaseId, int column) const
{
    for (int row = 0; row < d->rows.size(); ++row) {
        const Marker *marker = d->markerAt(row);
        if (marker && marker->databaseId() == databaseId)
            return index(row, column);
    }
    return QModelIndex();
}

// Rows stand in announced order and not by time, so they are searched from the top; if two markers
// share the time, the upper row is returned.
QModelIndex MarkersModel::indexForTime(const Media::Timecode &time) const
{
    for (int row = 0; row < d->rows.size(); ++row) {
        const Marker *marker = d->markerAt(row);
        if (marker && marker->time() == time)
            return index(row, TimeColumn);
    }
    return QModelIndex();
}

// Also false without a sequence or with an invalid one, so a false result does not prove that
// there are markers to edit; addEntry() and removeEntry() test d->markers as well.
bool MarkersModel::isReadOnly() const
{
    if (!d->markers || !d->markers->sequence())
        return false;
    const Kelm::SequencePtr sequence = d->markers->sequence();
    return sequence->isValid() && sequence->isReadOnly();
}

// Returns a copy, which stays usable after the columns are rebuilt; fixed and unknown columns give
// a default-constructed one.
CustomColumn MarkersModel::customData(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() < FirstCustomColumn)
        return CustomColumn();
    if (const CustomColumn *custom = d->column(index.column()))
        return *custom;
    qWarning() << "MarkersModel::customData: no header for custom section" << index.column() - FirstCustomColumn;
    return CustomColumn();
}

bool MarkersModel::isBooleanColumn(const QModelIndex &index) const
{
    const CustomColumn *custom = index.isValid() ? d->column(index.column()) : nullptr;
    return custom && custom->type == booleanType;
}

// Turns the table into capture-marker records in row order, whichever kind of record a marker
// holds. Time, comment, colour and custom values go along; local and database ids do not.
QList<Kelm::OldCaptureMarker> MarkersModel::captureMarkers() const
{
    QList<Kelm::OldCaptureMarker> result;
    for (int row = 0; row < d->rows.size(); ++row) {
        if (const Marker *marker = d->markerAt(row)) {
            Kelm::OldCaptureMarker record(marker->time(), marker->comment(), marker->color());
            record.setCustom(marker->customValues());
            result.append(record);
        }
    }
    return result;
}

} // namespace Markers

#include "markersmodel.moc"
