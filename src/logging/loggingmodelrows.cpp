// The rows and columns: what each cell shows and takes, the rows added and
// removed here, and the look-ups of a row.

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "assets/clip.h"
#include "data/userdata.h"
#include "logging/logdataproviderinterface.h"
#include "widgets/itempainting.h"
#include "widgets/kelmsignals.h"
#include "widgets/logdefaultvalueproviderinterface.h"
#include "widgets/markercolours.h"

#include <QDebug>
#include <QFont>

namespace Logging {

namespace {

// Serves a table of log entries to views, with reads going from an index to the entry pointer at
// that row and edits going through that entry's setters. Columns come in two runs: the fixed ones
// titled here, then the custom ones, found in the columns list at column minus FixedColumnCount.
// Inserting, editing and removing here follow one path: change the rows, run writePass when
// writeNow allows it, tell the views, then call changed(). Look-ups find a row by the entry's
// local id, by the server id of one of its records or, while a record has no server id, by its
// uuid. Pictures known only by name are fetched through the request queue and put into the rows
// when the answer arrives.
const char *const headers[] = { QT_TRANSLATE_NOOP("Logging::LoggingModel", "No."),
                                "",
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Thumb"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Color"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Name"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "In"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Out"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Mark"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Comment"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Rating"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "User"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Event") };

// The default colour serves rating 3 as well as 0 and values outside 1 to 5, so an unrated entry
// looks like a middling one.
QColor ratingColour(int rating)
{
    switch (rating) {
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(255, 105, 0);
    case 4:
        return QColor(226, 255, 0);
    case 5:
        return QColor(78, 255, 0);
    default:
        return QColor(255, 170, 0);
    }
}

// Lists become one line of text, as a table cell needs: a list of "a" and "b" shows as "a,b". An
// item with no text form leaves an empty place between its commas. Other values pass through
// unchanged and keep their type for the view to format.
QVariant customDisplay(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    if (value.userType() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(item.toString());
        return items.join(QLatin1Char(','));
    }
    return value;
}

} // namespace

void LoggingModelPrivate::reloadColumns()
{
    columns.clear();
    // Without a field source the list simply ends up empty, leaving the fixed columns alone. The
    // order in which the source gives the log fields becomes the column order.
    for (const Kelm::CustomMetaDataFieldData &field : fieldSource ? fieldSource() : QList<Kelm::CustomMetaDataFieldData>()) {
        if (field.extends() != Kelm::CustomMetaDataField::Logs)
            continue;
        CustomColumn column(field);
        qDebug() << "Adding custom column:" << column.name << column.type;
        columns.append(column);
    }
    if (queue) {
        // The posted job holds its own copy of the columns and a share of the request state, so it
        // does not reach into the model's list when it runs later, even if the columns have been
        // reloaded by then.
        const QList<CustomColumn> fields = columns;
        const std::shared_ptr<RequestState> state = requestState;
        queue->post([state, fields] { state->provider->setCustomFields(fields); });
    }
}

// The model owns the entry from here on: it is deleted when its row is removed, so the caller must
// not delete it.
void LoggingModelPrivate::appendRow(LogListEntry *entry)
{
    // The uuid keys the record's creation: given with the row, it reaches the
    // journal with the row's first state, before any try can post the record.
    for (Record &record : entry->records()) {
        // A uuid the record already has is kept, because pending deletions and rowOfUnstoredUuid
        // recognise the record by it.
        if (record.logEntryID() < 1 && record.uuid().isNull())
            record.setUuid(QUuid::createUuid());
    }
    q->beginInsertRows(QModelIndex(), rows.size(), rows.size());
    rows.append(entry);
    // The entry is already in rows at this point, so a pass started now finds it there; before the
    // append it would be missed.
    if (writeNow())
        writePass();
    q->endInsertRows();
}

int LoggingModelPrivate::rowOf(const LogListEntry *entry) const
{
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row) == entry)
            return row;
    }
    return -1;
}

int LoggingModelPrivate::rowOfDbId(int dbId) const
{
    // Records not yet stored have ids below 1, so without this test a look-up of -1 could land on
    // an unrelated row that is merely waiting for its id.
    if (dbId < 1)
        return -1;
    // Any record: the records of an entry logged against several captures each
    // have their own server id.
    for (int row = 0; row < rows.size(); ++row) {
        for (const Record &record : rows.at(row)->records()) {
            if (record.logEntryID() == dbId)
                return row;
        }
    }
    return -1;
}

// Finds the row for an entry that the server knows but whose id never reached this client;
// applyRemoteAdd uses it to give that row the id instead of adding a second one. A record that has
// its id no longer matches, as rowOfDbId finds it from then on.
int LoggingModelPrivate::rowOfUnstoredUuid(const QUuid &uuid) const
{
    if (uuid.isNull())
        return -1;
    for (int row = 0; row < rows.size(); ++row) {
        for (const Record &record : rows.at(row)->records()) {
            if (record.logEntryID() < 1 && record.uuid() == uuid)
                return row;
        }
    }
    return -1;
}

// Looks in rows first and then in detached, so it can still find an entry that no longer has a
// row; entryById, in contrast, sees rows only.
LogListEntry *LoggingModelPrivate::findLocal(int localId) const
{
    for (const QList<LogListEntry *> *list : { &rows, &detached }) {
        for (LogListEntry *entry : *list) {
            if (entry->id() == localId)
                return entry;
        }
    }
    return nullptr;
}

// Both columns are inclusive. A row outside the table is ignored, so the -1 of a failed look-up
// can be passed straight in, as onEntryAdded does with rowOf.
void LoggingModelPrivate::announceRow(int row, int first, int last)
{
    if (row < 0 || row >= rows.size())
        return;
    emit q->dataChanged(q->index(row, first), q->index(row, last));
}

void LoggingModelPrivate::onEntryAdded(LogListEntry *entry)
{
    emit q->selectEntryUI(entry);
    announceRow(rowOf(entry), 0, 3);
    emit KelmSignals::instance()->signalLogAdded(entry->id());
}

// Takes over the entry: it either becomes a row or is deleted here, and the caller must not use it
// after a refusal. Returning at the first sequence that shows its capture keeps an entry shown by
// two sequences from being appended twice.
void LoggingModelPrivate::onEntryFetched(LogListEntry *entry)
{
    if (!entry)
        return;
    for (const Kelm::SequencePtr &sequence : qAsConst(sequences)) {
        if (showsCapture(sequence, entry->captureId())) {
            appendRow(entry);
            return;
        }
    }
    delete entry;
}

// Only the picture is copied to the row; its other fields stay as they are. The row is found by
// server id, so an entry that has none ends in the warning.
void LoggingModelPrivate::onEntryEdited(LogListEntry *entry)
{
    if (!entry)
        return;
    const int dbId = entry->logEntryId();
    const int row = rowOfDbId(dbId);
    if (row < 0) {
        qWarning() << "LoggingModelPrivate::onEntryEdited: no model entry with id" << dbId;
        return;
    }
    LogListEntry *target = rows.at(row);
    target->setThumbnailImage(entry->thumbnail(-1));
    emit q->selectEntryUI(target);
    announceRow(row, 0, 3);
    emit q->loadEntry();
}

void LoggingModelPrivate::onEntryDeleted(int dbId)
{
    Q_UNUSED(dbId);
}

// Views ask for a cell's picture at each repaint, so thumbnailsAsked lets one request per name be
// under way at a time; further calls for that name return at once.
void LoggingModelPrivate::askThumbnail(const QString &name)
{
    if (!queue || thumbnailsAsked.contains(name))
        return;
    thumbnailsAsked.insert(name);
    request<QImage>(
        [name](RequestState &) {
            // Fetched as a row fetches it: a picture the server does not have
            // shows blank, one that could not be had is not asked for again at once.
            LogListEntry named;
            named.setThumbnailName(name);
            return named.thumbnail(-1);
        },
        [this, name](const QImage &image) {
            // Taken off the list before the null test, so that a failed fetch does not block the
            // name for good and a later repaint can ask again.
            thumbnailsAsked.remove(name);
            if (image.isNull())
                return;
            // The answer is matched by name over the rows as they are now, since rows may have
            // come, gone or changed picture while it was under way. Several records can share one
            // picture, and each one still lacking it is filled.
            for (int row = 0; row < rows.size(); ++row) {
                bool shown = false;
                for (Record &record : rows.at(row)->records()) {
                    if (record.thumbnailName() != name || record.hasThumbnailImage())
                        continue;
                    // Setting the image marks the field as changed, but a picture fetched from the
                    // server is no local edit. The mark is taken off again unless it was there
                    // before, so a real unsent change keeps its mark.
                    const bool marked = record.isFieldModified(Record::ThumbnailField);
                    record.setThumbnailImage(image);
                    if (!marked)
                        record.unmarkModified(Record::ThumbnailField);
                    shown = true;
                }
                if (shown)
                    announceRow(row, LoggingModel::ThumbColumn, LoggingModel::ThumbColumn);
            }
        });
}

int LoggingModel::rowCount(const QModelIndex &parent) const
{
    // A table: cells have no children (views and proxies ask).
    return parent.isValid() ? 0 : d->rows.size();
}

int LoggingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FixedColumnCount + d->columns.size();
}

QVariant LoggingModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return index.column() == CommentColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                               : int(Qt::AlignHCenter | Qt::AlignVCenter);
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= d->rows.size())
        return {};
    LogListEntry *entry = d->rows.at(row);
    const int column = index.column();
    // Negative for a fixed column. With the twelve fixed columns titled above, column 11 gives -1
    // and column 13 gives 1, the second custom field.
    const int custom = column - FixedColumnCount;
    const bool customColumn = custom >= 0;
    const bool knownCustom = customColumn && custom < d->columns.size();
    if (customColumn && !knownCustom
        && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::CheckStateRole)) {
        qWarning() << "LoggingModel::data: no data for custom section" << custom;
        return {};
    }
    const bool checkColumn = knownCustom && d->columns.at(custom).type == QMetaType::Bool;

    switch (role) {
    case Qt::DisplayRole:
    case Qt::UserRole:
        switch (column) {
        case NumberColumn:
            // The widths are minimums, padded with zeros: row 0 shows "001" and row 1233 shows
            // "1234" in full. The number is the position in the table, so it shifts when an
            // earlier row is removed, unlike the id in the next column.
            return QStringLiteral("%1").arg(row + 1, 3, 10, QLatin1Char('0'));
        case IdColumn:
            return entry->isStored() ? QStringLiteral("%1").arg(entry->logEntryId(), 4, 10, QLatin1Char('0'))
                                     : QStringLiteral("-");
        case ThumbColumn:
            return {};
        case ColorColumn:
            return entry->color();
        case NameColumn:
            return entry->name();
        case CommentColumn:
            return entry->comment();
        case UserColumn:
            return entry->user();
        case EventColumn:
            return entry->event();
        case InColumn:
            return entry->inTime().toString(4);
        case OutColumn:
            return entry->outTime().toString(4);
        case MarkColumn:
            return entry->markTime().toString(4);
        case RatingColumn:
            return entry->rating();
        default: {
            // A yes/no column shows no text; its value reaches the view through CheckStateRole
            // instead.
            if (checkColumn)
                return {};
            const QVariantMap values = entry->customValues();
            const QString key = d->columns.at(custom).dbKey;
            return values.contains(key) ? customDisplay(values.value(key)) : QVariant();
        }
        }
    case Qt::DecorationRole:
        if (column == ThumbColumn) {
            // A picture known by its name only is fetched on the request thread;
            // the row shows it once it is there. One still on its way to the
            // server has a placeholder name, never fetched.
            const Record &record = entry->record(-1);
            if (!record.hasThumbnailImage() && record.thumbnailName() == Kelm::LogEntryData::pendingThumbnailName())
                return ItemPainting::pendingThumbnail();
            if (!record.hasThumbnailImage() && !record.thumbnailName().isEmpty())
                d->askThumbnail(record.thumbnailName());
            return record.thumbnailImage();
        }
        return {};
    case Qt::EditRole:
        switch (column) {
        case ColorColumn:
            return entry->color();
        case NameColumn:
            return entry->name();
        case CommentColumn:
            return entry->comment();
        case InColumn:
        case OutColumn: {
            const Media::Timecode time = column == InColumn ? entry->inTime() : entry->outTime();
            // An unset point goes to the editor as unsetTime() in place of the stored value. The
            // time is wrapped as a Media::Timecode because setData reads it back as that type.
            return QVariant::fromValue(isUnset(time) ? d->unsetTime() : time);
        }
        case RatingColumn:
            return entry->rating();
        default:
            if (knownCustom && !checkColumn)
                return entry->customValues().value(d->columns.at(custom).dbKey);
            return {};
        }
    case Qt::ToolTipRole:
        // The qt element makes the tooltip rich text, which Qt wraps over several lines. The
        // comment is free text and has to be escaped, or a less-than sign in it would be taken for
        // the start of a tag.
        if (column == CommentColumn && !entry->comment().isEmpty())
            return QStringLiteral("<qt>%1</qt>").arg(entry->comment().toHtmlEscaped());
        if (column == ThumbColumn) {
            const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
            if (clip)
                return clip->displayName(0);
        }
        return {};
    case Qt::FontRole: {
        const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
        if (!clip)
            return {};
        const Media::TimecodePeriod period(clip->startTimecode(), clip->endTimecode());
        const bool inOutside = !isUnset(entry->inTime()) && !period.contains(entry->inTime());
        const bool outOutside = !isUnset(entry->outTime()) && !period.contains(entry->outTime());
        // The In and Out cells each answer for their own point, other cells for either. With the
        // in point inside the clip and the out point past its end, the Out and Name cells are
        // italic and the In cell is upright. An unset point does not count as outside.
        const bool italic = column == InColumn ? inOutside : column == OutColumn ? outOutside : inOutside || outOutside;
        if (!italic)
            return {};
        QFont font;
        font.setItalic(true);
        return font;
    }
    case Qt::ForegroundRole:
        // An entry lacking an in or out point gets an orange number; the same test stops it from
        // being dragged in flags() and gives it status 0.
        if (column == NumberColumn && !hasRange(row))
            return QColor(255, 128, 20);
        return {};
    // Other columns must return an invalid value here, since a view draws a check box for any cell
    // that answers this role. A yes/no field with no stored value reads as unchecked.
    case Qt::CheckStateRole:
        if (checkColumn)
            return entry->customValues().value(d->columns.at(custom).dbKey).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case LocalIdRole:
        return entry->id();
    case SortIndexRole:
        return entry->sortIndex();
    case RatingColorRole:
        return ratingColour(entry->rating());
    case RatingRole:
        return entry->rating();
    case StatusRole: {
        if (!hasRange(row))
            return 0;
        const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
        if (clip) {
            // The lit sub-clip mark stays the clip's own: an online parent's
            // offline children do not light it.
            return clip->statusFlagsFor(Media::TimecodePeriod(entry->inTime(), entry->outTime()));
        }
        // With no clip under the in point there are no flags to ask for, so an entry with a full
        // range gets 1 if one of the sequences is a valid logging sequence, and 0 otherwise.
        for (const Kelm::SequencePtr &sequence : qAsConst(d->sequences)) {
            if (sequence && sequence->isValid() && sequence->type() == Kelm::Sequence::SEQUENCE_LOGGING)
                return 1;
        }
        return 0;
    }
    default:
        return {};
    }
}

// Each value is checked before the entry is touched: a refused one returns false with the entry
// unchanged, no write pass started and nothing announced.
bool LoggingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if ((role != Qt::EditRole && role != Qt::CheckStateRole) || !index.isValid() || index.row() >= d->rows.size())
        return false;
    const int column = index.column();
    if (column == NumberColumn || column == IdColumn) {
        qWarning() << "Can't update this field " << column;
        return false;
    }
    LogListEntry *entry = d->rows.at(index.row());
    const Media::TimecodePeriod period = d->periodOf(entry);
    // The columns announced at the end, widened by the cases whose change shows in neighbouring
    // cells. An edited in point announces Thumb to In, columns 2 to 5 in header order, as the
    // Thumb tooltip names the clip under that point.
    int first = column;
    int last = column;
    switch (column) {
    case ThumbColumn:
        entry->setThumbnailImage(value.value<QImage>());
        break;
    case ColorColumn:
        entry->setColor(value.value<QColor>());
        first = ColorColumn;
        last = RatingColumn;
        break;
    case NameColumn:
        entry->setName(value.toString());
        break;
    case CommentColumn:
        entry->setComment(value.toString());
        break;
    case UserColumn:
        entry->setUser(value.toString());
        break;
    case EventColumn:
        entry->setEvent(value.toString());
        break;
    case InColumn: {
        const Media::Timecode time = value.value<Media::Timecode>();
        // A time without a rate clears the point: no range to check it against.
        if (period.isValid() && !isUnset(time)) {
            if (!period.contains(time)) {
                qWarning() << "LoggingModel::setData: invalid inpoint" << time.toString(0) << "is not in"
                           << period.toString();
                return false;
            }
            // The two points are compared only when the other one is set and valid, so they can be
            // entered in either order. compare takes the in point first: here the new time is
            // first, in the Out case it is second.
            if (!isUnset(entry->outTime()) && entry->outTime().isValid() && !period.compare(time, entry->outTime()))
                return false;
        }
        entry->setInTime(time);
        first = ThumbColumn;
        last = InColumn;
        break;
    }
    case OutColumn: {
        const Media::Timecode time = value.value<Media::Timecode>();
        if (period.isValid() && !isUnset(time)) {
            if (!period.contains(time)) {
                qWarning() << "LoggingModel::setData: invalid outpoint" << time.toString(0) << "is not in"
                           << period.toString();
                return false;
            }
            if (!isUnset(entry->inTime()) && entry->inTime().isValid() && !period.compare(entry->inTime(), time))
                return false;
        }
        entry->setOutTime(time);
        first = ThumbColumn;
        last = OutColumn;
        break;
    }
    case MarkColumn: {
        const Media::Timecode time = value.value<Media::Timecode>();
        if (period.isValid() && !period.contains(time)) {
            qWarning() << "LoggingModel::setData: invalid mark" << time.toString(0) << "is not in" << period.toString();
            return false;
        }
        entry->setMarkTime(time);
        break;
    }
    case RatingColumn:
        entry->setRating(value.toInt());
        break;
    default: {
        const int custom = column - FixedColumnCount;
        if (custom >= d->columns.size()) {
            qWarning() << "LoggingModel::setData: no header for custom section" << custom;
            return false;
        }
        const CustomColumn &field = d->columns.at(custom);
        if (field.type == QMetaType::Bool) {
            // Views send a check state as a number, so it is compared with Qt::Checked: 2 stores
            // true, while 0 and the partial state 1 store false. An edit carries a plain boolean.
            // Either way a bool is stored, which data() reads back.
            const bool on = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
            entry->setCustomValue(field.dbKey, on);
        } else {
            entry->setCustomValue(field.dbKey, value);
        }
        break;
    }
    }
    if (d->writeNow())
        d->writePass();
    emit dataChanged(this->index(index.row(), first), this->index(index.row(), last));
    d->changed();
    return true;
}

QVariant LoggingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
        return {};
    // The titles are indexed by column number, so their order must follow the column values: a
    // column added in the middle needs its title at the same place, or the later headings shift by
    // one. They are marked for translation in the table and translated here, at each call.
    if (section < FixedColumnCount)
        return section == IdColumn ? QString() : tr(headers[section]);
    const int custom = section - FixedColumnCount;
    if (custom >= d->columns.size()) {
        qWarning() << "LoggingModel::headerData: no header for custom section" << custom;
        return {};
    }
    return d->columns.at(custom).name;
}

Qt::ItemFlags LoggingModel::flags(const QModelIndex &index) const
{
    // Qt asks about the invalid index for a drop between rows or on the empty area. Cells are not
    // given the drop flag here, so entries are dropped into the table and not onto another entry.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    const int column = index.column();
    const bool custom = column >= FixedColumnCount;
    // Thumb, Mark, User and Event are left out, so a view opens no editor on them, though setData
    // accepts values for them from code.
    if (custom || column == ColorColumn || column == NameColumn || column == InColumn || column == OutColumn
        || column == CommentColumn || column == RatingColumn)
        result |= Qt::ItemIsEditable;
    if (isCheckColumn(index))
        result |= Qt::ItemIsUserCheckable;
    if (hasRange(index.row()))
        result |= Qt::ItemIsDragEnabled;
    return result;
}

// Builds a new entry for the captures of the last sequence in the list and returns its local id,
// or -1 when there is no such sequence. The source gives the values, the current user becomes the
// entry's user, and the source itself is not kept.
int LoggingModel::insertEntry(const LogListEntry &source, int id)
{
    qDebug().nospace() << "LoggingModel[" << static_cast<const void *>(this) << "]::insertRows";
    if (d->sequences.isEmpty() || !d->sequences.last()) {
        qWarning() << "LoggingModel::insertEntry: no logging target - entry not added";
        return -1;
    }
    const Record &values = source.record(-1);
    const QColor colour = values.color().isValid() ? values.color() : LoggingModel::newEntryColour();
    // Only a null comment takes the default. An empty but non-null one counts as a deliberate
    // blank and stays. The rating below is held to 0 to 5, so 7 becomes 5 and -1 becomes 0.
    const QString comment = values.comment().isNull() ? LoggingModel::newEntryComment() : values.comment();
    const QList<int> captures = LoggingModelPrivate::logIdsOf(d->sequences.last());
    auto *entry = new LogListEntry(captures, QImage(), values.name(), values.inTime(), values.outTime(), comment,
                                   qBound(0, values.rating(), 5), id);
    entry->setColor(colour);
    entry->setCustomValues(values.custom());
    entry->setUser(Kelm::UserData::current().username());
    if (d->defaults) {
        for (const CustomColumn &column : qAsConst(d->columns)) {
            // The entry holds a record for each capture, and a default may differ between
            // captures, so it is asked for and stored per capture. A null default leaves the field
            // as it is.
            for (int captureId : captures) {
                QVariant value = d->defaults->defaultValue(column.name, captureId);
                if (value.isNull())
                    continue;
                if (column.type > 0 && !value.convert(column.type)) {
                    // A failed convert has already cleared the value, so the default is asked for
                    // again to show what was wrong. A column whose type is not above 0 skips the
                    // conversion and takes the default as it comes.
                    qWarning() << "LoggingModel::initializeValues: default value for" << column.name << "was wrong type"
                               << d->defaults->defaultValue(column.name, captureId);
                    continue;
                }
                entry->setCustomValue(column.dbKey, value, captureId);
            }
        }
    }
    // Comes after all the setters because appending may start a write pass at once, and a value
    // set later would not be part of it.
    d->appendRow(entry);
    d->changed();
    return entry->id();
}

// Removes the row at once and leaves the server's copy to pendingDeletions, so the removal does
// not wait for an answer. The entry is deleted here, and pointers to it held elsewhere are dead
// afterwards.
bool LoggingModel::removeEntry(int id)
{
    qDebug().nospace() << "LoggingModel[" << static_cast<const void *>(this) << "]::removeEntry " << id;
    const QModelIndex index = indexOfEntry(id);
    if (!index.isValid()) {
        qWarning() << "can't remove entry - no entry with id: " << id;
        return false;
    }
    beginRemoveRows(QModelIndex(), index.row(), index.row());
    LogListEntry *entry = d->rows.takeAt(index.row());
    bool any = false;
    for (const Record &record : entry->records()) {
        // A marker is found again by its sequence, which its record does not name.
        const int owner = entry->isMarker() ? d->markerSequenceId() : record.captureID();
        PendingDeletion deletion{ record.logEntryID(), record.uuid(), owner, entry->isMarker(), index.row() };
        // Three cases: a record with a server id is deleted by that id; one that was posted but
        // has no id yet is deleted by its uuid, with -1 as the id; one that was never posted needs
        // no deletion. If the server announces the second kind later, applyRemoteAdd matches the
        // uuid and fills in the id.
        if (deletion.dbId < 1) {
            // Posted, but the answer never came: the server may hold it under its
            // uuid, and is asked to delete it by that.
            const bool posted = d->offered.contains(record.uuid()) || d->lookUpFirst.contains(record.uuid());
            if (record.uuid().isNull() || !posted)
                continue;
            deletion.dbId = -1;
        }
        any = true;
        bool queued = false;
        // The same deletion may be waiting already, and a second copy would ask the server twice.
        // The flag any is set even then, so a pass still runs for the one in the list.
        for (const PendingDeletion &pending : qAsConst(d->pendingDeletions))
            queued = queued || pending.sameAs(deletion);
        if (!queued)
            d->pendingDeletions.append(deletion);
    }
    if (!any)
        qWarning() << "No entry id - don't need to delete from the database";
    delete entry;
    if (any && d->writeNow())
        d->writePass();
    endRemoveRows();
    d->changed();
    return true;
}

// The entry stays the model's own and is deleted with its row, here or on a remote deletion, so
// the pointer should not be kept; keep the id and look it up again.
LogListEntry *LoggingModel::entryAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= d->rows.size())
        return nullptr;
    return d->rows.at(index.row());
}

LogListEntry *LoggingModel::entryById(int id) const
{
    for (LogListEntry *entry : qAsConst(d->rows)) {
        if (entry->id() == id)
            return entry;
    }
    return nullptr;
}

QModelIndex LoggingModel::indexOfEntry(int id, int column) const
{
    for (int row = 0; row < d->rows.size(); ++row) {
        if (d->rows.at(row)->id() == id)
            return index(row, column);
    }
    return {};
}

QModelIndex LoggingModel::indexOfDbEntry(int dbId, int column) const
{
    const int row = d->rowOfDbId(dbId);
    return row < 0 ? QModelIndex() : index(row, column);
}

// Both points must be equal. When several entries have the same times the topmost row is returned,
// so this cannot tell duplicates apart.
QModelIndex LoggingModel::indexOfTimes(const Media::Timecode &in, const Media::Timecode &out) const
{
    for (int row = 0; row < d->rows.size(); ++row) {
        const LogListEntry *entry = d->rows.at(row);
        if (entry->inTime() == in && entry->outTime() == out)
            return index(row, ThumbColumn);
    }
    return {};
}

// One record for each row, in row order, so position i in the list belongs to row i.
QList<Kelm::LogEntryData> LoggingModel::records(int captureId) const
{
    QList<Kelm::LogEntryData> list;
    for (const LogListEntry *entry : qAsConst(d->rows))
        list.append(entry->record(captureId));
    return list;
}

// The reverse of customField: turns a field's dbKey, not its heading, into a table column. The
// second custom field gives FixedColumnCount + 1, an unknown key -1.
int LoggingModel::columnOfField(const QString &key) const
{
    for (int i = 0; i < d->columns.size(); ++i) {
        if (d->columns.at(i).dbKey == key)
            return FixedColumnCount + i;
    }
    return -1;
}

// A fixed column quietly gives an empty CustomColumn; only a column past the last custom one is
// worth a warning.
CustomColumn LoggingModel::customField(int column) const
{
    const int custom = column - FixedColumnCount;
    if (custom < 0)
        return {};
    if (custom >= d->columns.size()) {
        qWarning() << "LoggingModel::customData: no header for custom section" << custom;
        return {};
    }
    return d->columns.at(custom);
}

bool LoggingModel::isCheckColumn(const QModelIndex &index) const
{
    const int custom = index.column() - FixedColumnCount;
    // An invalid index has column -1, which makes custom negative and the answer false, so callers
    // need not test the index first.
    return custom >= 0 && custom < d->columns.size() && d->columns.at(custom).type == QMetaType::Bool;
}

bool LoggingModel::hasRange(int row) const
{
    if (row < 0 || row >= d->rows.size())
        return false;
    const LogListEntry *entry = d->rows.at(row);
    return !isUnset(entry->inTime()) && !isUnset(entry->outTime());
}

void LoggingModel::refreshEntry(int id)
{
    // -1 is what insertEntry returns when it adds nothing, so its result can be passed on without
    // a test.
    if (id == -1)
        return;
    const QModelIndex index = indexOfEntry(id);
    if (index.isValid())
        d->announceRow(index.row(), 0, 3);
}

namespace {

// One value for the whole process, shared by all the models. It is set up on the first call, which
// keeps markerColours() from running during static initialisation, and red stands in when that
// list is empty. The reference lets setNewEntryDefaults replace the value.
QColor &newEntryColourStore()
{
    static QColor colour = [] {
        const QList<QColor> colours = NLE::markerColours();
        return colours.isEmpty() ? QColor(Qt::red) : colours.first();
    }();
    return colour;
}

QString &newEntryCommentStore()
{
    static QString comment;
    return comment;
}

} // namespace

// Affects entries inserted from now on, in every model; existing rows keep their colour and
// comment. An invalid colour or null comment in the inserted source is what brings these values
// into use.
void LoggingModel::setNewEntryDefaults(const QColor &colour, const QString &comment)
{
    newEntryColourStore() = colour;
    newEntryCommentStore() = comment;
}

QColor LoggingModel::newEntryColour()
{
    return newEntryColourStore();
}

QString LoggingModel::newEntryComment()
{
    return newEntryCommentStore();
}

} // namespace Logging
