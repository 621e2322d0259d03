// The template registry first: the record field number Kelm::CustomField of the
// database headers hides the class of that name once it is declared.
#include "widgets/customui/customui.h"

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "assets/clip.h"
#include "data/userdata.h"
#include "logging/clipmark.h"
#include "logging/logdataproviderinterface.h"
#include "player/previewinterface.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/itempainting.h"
#include "widgets/kelmsignals.h"
#include "widgets/logdefaultvalueproviderinterface.h"
#include "widgets/markercolours.h"

#include <QApplication>
#include <QDataStream>
#include <QDebug>
#include <QFont>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace Logging {

namespace {

using Record = Kelm::LogEntryData;

QPointer<QObject> defaultRemoteSource;
LoggingModel::FieldSource &defaultFieldSource()
{
    static LoggingModel::FieldSource source;
    return source;
}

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

bool isUnset(const Media::Timecode &time)
{
    return time.frameRate().isNull();
}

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

QList<Kelm::CustomMetaDataFieldData> templateFields()
{
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    if (!current.isValid())
        return {};
    qDebug() << "LoggingModel: using template:" << current.name();
    return current.fieldsExtending(Kelm::CustomMetaDataField::Logs);
}

} // namespace

// ---------------------------------------------------------------------------
// LoggingModelPrivate

LoggingModelPrivate::LoggingModelPrivate(LoggingModel *model) : QObject(model), q(model)
{
    const QList<QColor> colours = NLE::markerColours();
    newColour = colours.isEmpty() ? QColor(Qt::red) : colours.first();
    fieldSource = defaultFieldSource() ? defaultFieldSource() : LoggingModel::FieldSource(templateFields);
}

LoggingModelPrivate::~LoggingModelPrivate()
{
    timer.stop();
    for (LogListEntry *row : qAsConst(rows)) {
        if (!row->isStored() || row->isModified())
            qWarning() << "Entry was still to be updated:" << row->inTime();
    }
    qDeleteAll(rows);
}

void LoggingModelPrivate::startTimer()
{
    if (timer.isActive()) {
        timer.stop();
        timer.disconnect(this);
    }
    timer.setInterval(writeInterval);
    connect(&timer, &QTimer::timeout, this, &LoggingModelPrivate::onTimeout, Qt::UniqueConnection);
    timer.start();
}

void LoggingModelPrivate::onTimeout()
{
    writePass();
}

bool LoggingModelPrivate::writeNow() const
{
    return provider && provider->writesImmediately();
}

QList<int> LoggingModelPrivate::logIdsOf(const Kelm::SequencePtr &sequence)
{
    if (!sequence)
        return {};
    const QList<int> ganged = sequence->logIDs();
    if (!ganged.isEmpty())
        return ganged;
    // A sequence whose markers are shown is addressed by its own id.
    if (sequence->type() == Kelm::Sequence::SEQUENCE_DATABASE)
        return { sequence->id() };
    return { sequence->logID() };
}

bool LoggingModelPrivate::showsCapture(const Kelm::SequencePtr &sequence, int captureId) const
{
    return logIdsOf(sequence).contains(captureId);
}

Media::TimecodePeriod LoggingModelPrivate::periodOf(const LogListEntry *entry) const
{
    const int captureId = entry->captureId();
    for (const Kelm::SequencePtr &sequence : sequences) {
        if (!showsCapture(sequence, captureId))
            continue;
        const Media::Timecode start = sequence->startTimecode();
        if (!start.isValid())
            continue;
        const Media::Timecode end = sequence->endTimecode();
        if (end.isValid())
            return Media::TimecodePeriod(start, end);
        // Still recording: the day from the start.
        return Media::TimecodePeriod(start, start - 1);
    }
    return {};
}

Kelm::ClipPtr LoggingModelPrivate::clipUnder(const LogListEntry *entry, const Media::Timecode &time) const
{
    if (isUnset(time))
        return {};
    const int captureId = entry->captureId();
    for (const Kelm::SequencePtr &sequence : sequences) {
        if (!showsCapture(sequence, captureId))
            continue;
        for (const Kelm::SequenceEntry &sequenceEntry : sequence->entries()) {
            const Kelm::ClipPtr clip = sequenceEntry.clip();
            if (!clip || !clip->isValid())
                continue;
            const Media::Timecode start = clip->startTimecode();
            const Media::Timecode end = clip->endTimecode();
            if (!start.isValid() || !end.isValid())
                continue;
            if (Media::TimecodePeriod(start, end).contains(time))
                return clip;
        }
    }
    return {};
}

Media::Timecode LoggingModelPrivate::unsetTime() const
{
    if (sequences.isEmpty() || !sequences.first())
        return {};
    return Media::Timecode(0, 0, 0, 0, sequences.first()->frameRate());
}

void LoggingModelPrivate::reloadColumns()
{
    columns.clear();
    for (const Kelm::CustomMetaDataFieldData &field : fieldSource ? fieldSource() : QList<Kelm::CustomMetaDataFieldData>()) {
        if (field.extends() != Kelm::CustomMetaDataField::Logs)
            continue;
        CustomColumn column(field);
        qDebug() << "Adding custom column:" << column.name << column.type;
        columns.append(column);
    }
    if (provider)
        provider->setCustomFields(columns);
}

void LoggingModelPrivate::appendRow(LogListEntry *entry)
{
    q->beginInsertRows(QModelIndex(), rows.size(), rows.size());
    rows.append(entry);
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

void LoggingModelPrivate::announceRow(int row, int first, int last)
{
    if (row < 0 || row >= rows.size())
        return;
    emit q->dataChanged(q->index(row, first), q->index(row, last));
}

void LoggingModelPrivate::writePass()
{
    if (!provider || writing)
        return;
    writing = true;
    provider->open(sequences.isEmpty() || !sequences.first() ? Media::FrameRate() : sequences.first()->frameRate());
    const QList<LogListEntry *> snapshot = rows;
    for (LogListEntry *entry : snapshot) {
        if (!rows.contains(entry))
            continue;
        // A marker row is addressed by its marker id, not by a capture.
        if (!entry->isMarker() && !entry->hasCaptureIds()) {
            qWarning() << "No chain id or sequence id in entry - can't insert/update";
            continue;
        }
        if (!entry->isStored()) {
            if (!provider->canAddEntry(entry))
                continue;
            provider->addEntry(entry);
            announceRow(rowOf(entry), 0, 3);
        }
        if (entry->isStored() && entry->isModified())
            provider->updateEntry(entry);
    }
    // A deletion the server did not confirm stays queued for the next pass.
    const QHash<int, bool> deletions = pendingDeletions;
    for (auto it = deletions.cbegin(); it != deletions.cend(); ++it) {
        LogListEntry gone;
        gone.setLogEntryId(it.key());
        gone.setMarker(it.value());
        provider->deleteEntry(&gone);
        if (gone.logEntryId() < 1)
            pendingDeletions.remove(it.key());
    }
    writing = false;
}

void LoggingModelPrivate::onEntryAdded(LogListEntry *entry)
{
    emit q->selectEntryUI(entry);
    announceRow(rowOf(entry), 0, 3);
    emit KelmSignals::instance()->signalLogAdded(entry->id());
}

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

void LoggingModelPrivate::onRemoteLogEntryAdded(int captureId, int dbId)
{
    if (!provider) {
        qWarning() << "LoggingModel::onRemoteLogEntryAdded - no log provider, can't add";
        return;
    }
    if (sequences.isEmpty())
        return;
    emit q->remoteLogEntryChangeStart();
    for (const Kelm::SequencePtr &sequence : qAsConst(sequences)) {
        if (!showsCapture(sequence, captureId) || rowOfDbId(dbId) >= 0)
            continue;
        LogListEntry *fetched = provider->fetchEntry(sequence->type(), dbId, false);
        if (!fetched)
            continue;
        // Our own entry whose creation answer was lost: the server holds it under
        // the uuid the row sent, so the row takes the id instead of a second row
        // appearing (and the next pass posting it again).
        const QUuid uuid = fetched->record(-1).uuid();
        bool adopted = false;
        for (int row = 0; row < rows.size() && !uuid.isNull() && !adopted; ++row) {
            for (Record &record : rows.at(row)->records()) {
                if (record.logEntryID() < 1 && record.uuid() == uuid) {
                    record.setLogEntryID(dbId);
                    announceRow(row, 0, 3);
                    adopted = true;
                    break;
                }
            }
        }
        if (adopted) {
            delete fetched;
            continue;
        }
        appendRow(fetched);
        emit KelmSignals::instance()->signalLogAdded(fetched->id());
    }
    emit q->remoteLogEntryChangeEnd();
}

void LoggingModelPrivate::onRemoteLogEntryUpdated(int captureId, int dbId)
{
    if (!provider) {
        qWarning() << "LoggingModel::onRemoteLogEntryUpdated - no log provider, can't update";
        return;
    }
    const int row = rowOfDbId(dbId);
    if (sequences.isEmpty() || row < 0)
        return;
    LogListEntry *fetched = nullptr;
    for (const Kelm::SequencePtr &sequence : qAsConst(sequences)) {
        if (!showsCapture(sequence, captureId))
            continue;
        fetched = provider->fetchEntry(sequence->type(), dbId, true);
        if (!fetched)
            return;
        if (fetched->logEntryId() == dbId)
            break;
        delete fetched;
        fetched = nullptr;
    }
    if (!fetched)
        return;
    LogListEntry *entry = rows.at(row);
    const QImage image = fetched->thumbnail(-1);
    const Record &theirs = fetched->record(-1);
    for (Record &mine : entry->records()) {
        if (mine.logEntryID() != dbId)
            continue;
        // A field changed here and not yet written is newer than what the server
        // announces: it stays, with its mark, and goes out with the next pass.
        const QSet<int> unsent = mine.modifiedFields();
        const QSet<QString> unsentCustom = mine.modifiedCustomFields();
        auto take = [&](int field, auto apply) {
            if (!unsent.contains(field))
                apply();
        };
        take(Record::InTimeField, [&] { mine.setInTime(theirs.inTime()); });
        take(Record::OutTimeField, [&] { mine.setOutTime(theirs.outTime()); });
        take(Record::MarkTimeField, [&] { mine.setMarkTime(theirs.markTime()); });
        take(Record::NameField, [&] { mine.setName(theirs.name()); });
        take(Record::EventField, [&] { mine.setEvent(theirs.event()); });
        take(Record::CommentField, [&] { mine.setComment(theirs.comment()); });
        take(Record::RatingField, [&] { mine.setRating(theirs.rating()); });
        take(Record::ColorField, [&] { mine.setColor(theirs.color()); });
        take(Record::ThumbnailField, [&] {
            mine.setThumbnailName(theirs.thumbnailName());
            mine.setThumbnailImage(image);
        });
        QVariantMap custom = theirs.custom();
        for (const QString &key : unsentCustom) {
            if (mine.custom().contains(key))
                custom.insert(key, mine.custom().value(key));
            else
                custom.remove(key);
        }
        mine.setCustom(custom);
        mine.clearModified();
        for (int field : unsent)
            mine.markModified(field);
        for (const QString &key : unsentCustom)
            mine.markCustomModified(key);
    }
    delete fetched;
    announceRow(row, 0, 3);
    emit KelmSignals::instance()->signalLogUpdated(entry->id());
}

void LoggingModelPrivate::onRemoteLogEntryDeleted(int captureId, int dbId)
{
    Q_UNUSED(captureId);
    if (!provider) {
        qWarning() << "LoggingModel::onRemoteLogEntryDeleted - no log provider, can't delete";
        return;
    }
    if (sequences.isEmpty())
        return;
    const int row = rowOfDbId(dbId);
    if (row < 0)
        return;
    LogListEntry *entry = rows.at(row);
    if (entry->recordCount() > 1) {
        // One capture's record of a ganged entry: the others stay.
        for (int i = 0; i < entry->records().size(); ++i) {
            if (entry->records().at(i).logEntryID() == dbId) {
                entry->records().removeAt(i);
                break;
            }
        }
        announceRow(row, 0, q->columnCount() - 1);
        emit KelmSignals::instance()->signalLogUpdated(entry->id());
        return;
    }
    q->beginRemoveRows(QModelIndex(), row, row);
    rows.removeAt(row);
    q->endRemoveRows();
    emit KelmSignals::instance()->signalLogRemoved(entry->id());
    delete entry;
}

void LoggingModelPrivate::onSequenceValidChanged(bool valid)
{
    Q_UNUSED(valid);
    if (!rows.isEmpty())
        emit q->dataChanged(q->index(0, LoggingModel::ThumbColumn), q->index(rows.size() - 1, LoggingModel::ThumbColumn));
}

// ---------------------------------------------------------------------------
// LoggingModel

LoggingModel::LoggingModel(QObject *parent) : QAbstractTableModel(parent), d(new LoggingModelPrivate(this))
{
    if (defaultRemoteSource)
        connectRemoteChanges(defaultRemoteSource);
    d->reloadColumns();
    d->startTimer();
    qDebug() << "LoggingModel CTOR impl:" << static_cast<const void *>(d);
}

LoggingModel::~LoggingModel()
{
    d->writePass();
    delete d;
    d = nullptr;
}

void LoggingModel::setDefaultRemoteChangeSource(QObject *source)
{
    defaultRemoteSource = source;
}

void LoggingModel::connectRemoteChanges(QObject *source)
{
    if (!source)
        return;
    connect(source, SIGNAL(clipLogEntryAdded(int, int)), d, SLOT(onRemoteLogEntryAdded(int, int)), Qt::UniqueConnection);
    connect(source, SIGNAL(clipLogEntryUpdated(int, int)), d, SLOT(onRemoteLogEntryUpdated(int, int)),
            Qt::UniqueConnection);
    connect(source, SIGNAL(clipLogEntryDeleted(int, int)), d, SLOT(onRemoteLogEntryDeleted(int, int)),
            Qt::UniqueConnection);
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
            if (checkColumn)
                return {};
            const QVariantMap values = entry->customValues();
            const QString key = d->columns.at(custom).dbKey;
            return values.contains(key) ? customDisplay(values.value(key)) : QVariant();
        }
        }
    case Qt::DecorationRole:
        if (column == ThumbColumn) {
            const QImage image = entry->thumbnail(-1);
            if (image.isNull() && entry->thumbnailName(-1) == Kelm::LogEntryData::pendingThumbnailName())
                return ItemPainting::pendingThumbnail();
            return image;
        }
        return {};
    case Qt::EditRole:
        switch (column) {
        case NameColumn:
            return entry->name();
        case CommentColumn:
            return entry->comment();
        case InColumn:
        case OutColumn: {
            const Media::Timecode time = column == InColumn ? entry->inTime() : entry->outTime();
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
        const bool italic = column == InColumn ? inOutside : column == OutColumn ? outOutside : inOutside || outOutside;
        if (!italic)
            return {};
        QFont font;
        font.setItalic(true);
        return font;
    }
    case Qt::ForegroundRole:
        if (column == NumberColumn && !hasRange(row))
            return QColor(255, 128, 20);
        return {};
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
            int flags = clip->statusFlags();
            if (flags & 128)
                flags |= 256;
            return flags;
        }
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
        if (period.isValid()) {
            if (!period.contains(time)) {
                qWarning() << "LoggingModel::setData: invalid inpoint" << time.toString(0) << "is not in"
                           << period.toString();
                return false;
            }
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
        if (period.isValid()) {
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
    return true;
}

QVariant LoggingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
        return {};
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
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    const int column = index.column();
    const bool custom = column >= FixedColumnCount;
    if (custom || column == ColorColumn || column == NameColumn || column == InColumn || column == OutColumn
        || column == CommentColumn || column == RatingColumn)
        result |= Qt::ItemIsEditable;
    if (isCheckColumn(index))
        result |= Qt::ItemIsUserCheckable;
    if (hasRange(index.row()))
        result |= Qt::ItemIsDragEnabled;
    return result;
}

Qt::DropActions LoggingModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList LoggingModel::mimeTypes() const
{
    return { QStringLiteral("application/clip.mark.in.out"), QStringLiteral("application/log.entry.list"),
             QStringLiteral("text/uri-list") };
}

QList<Kelm::SequenceEntry> LoggingModel::clipRanges(const LogListEntry *entry) const
{
    QList<Kelm::SequenceEntry> ranges;
    Media::Timecode start = entry->inTime();
    const Media::Timecode end = entry->outTime();
    if (!Media::TimecodePeriod(start, end).isValid())
        return ranges;
    for (const Kelm::SequencePtr &sequence : qAsConst(d->sequences)) {
        if (!d->showsCapture(sequence, entry->captureId()))
            continue;
        for (const Kelm::SequenceEntry &sequenceEntry : sequence->entries()) {
            const Kelm::ClipPtr clip = sequenceEntry.clip();
            if (!clip || !clip->isValid() || !clip->startTimecode().isValid() || !clip->endTimecode().isValid())
                continue;
            const Media::TimecodePeriod clipPeriod(clip->startTimecode(), clip->endTimecode());
            if (!clipPeriod.contains(start))
                continue;
            const Media::Timecode rangeEnd = clipPeriod.contains(end) ? end : clip->endTimecode();
            qDebug() << clip->displayName(0) << start.toString(0) << rangeEnd.toString(0);
            ranges.append(Kelm::SequenceEntry(clip, start, rangeEnd, entry->name(), QImage(), entry->comment()));
            if (rangeEnd == end)
                break;
            // The rest of the range continues in the next clip.
            start = clip->endTimecode() + 1;
        }
    }
    return ranges;
}

QMimeData *LoggingModel::mimeData(const QModelIndexList &indexes) const
{
    qDebug() << "mime data:" << indexes.size();
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if ((index.column() == 0 || index.column() == 1) && hasRange(index.row()) && !rows.contains(index.row()))
            rows.append(index.row());
    }
    qDebug() << "rows:" << rows;
    if (d->sequences.isEmpty())
        return nullptr;
    QList<int> clipIds;
    QList<int> logIds;
    QList<QPair<Kelm::SequenceEntry, LogListEntry *>> dragged;
    for (int row : qAsConst(rows)) {
        LogListEntry *entry = d->rows.at(row);
        const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
        if (!clip)
            continue;
        if (entry->isStored()) {
            if (!clipIds.contains(clip->id()))
                clipIds.append(clip->id());
            logIds.append(entry->logEntryId());
        }
        for (const Kelm::SequenceEntry &range : clipRanges(entry))
            dragged.append({ range, entry });
    }
    if (dragged.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    QByteArray list;
    {
        QDataStream out(&list, QIODevice::WriteOnly);
        out << qint32(dragged.size());
        for (const auto &item : qAsConst(dragged)) {
            const Kelm::SequenceEntry &range = item.first;
            out << qint32(range.clip()->id()) << range.inTimecode() << range.outTimecode() << item.second->name()
                << item.second->comment() << qint32(item.second->logEntryId()) << item.second->thumbnail(-1);
        }
    }
    data->setData(QStringLiteral("application/log.entry.list"), list);
    // Editing systems take the ranges as interchange files.
    QList<QUrl> files;
    for (const auto &item : qAsConst(dragged)) {
        const QString path = EditingSystemDrag::rangeFile(item.first.clip()->id(), item.second->logEntryId(),
                                                          item.first.inTimecode(), item.first.outTimecode(),
                                                          item.second->name(), item.second->comment());
        if (!path.isEmpty())
            files.append(QUrl::fromLocalFile(path));
    }
    if (!files.isEmpty())
        data->setUrls(files);
    if (clipIds.size() == 1 && logIds.size() == 1) {
        QByteArray ids;
        QDataStream out(&ids, QIODevice::WriteOnly);
        out << qint32(clipIds.first()) << qint32(logIds.first());
        data->setData(QStringLiteral("application/preview/log.id"), ids);
    }
    return data;
}

bool LoggingModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent)
{
    Q_UNUSED(action);
    Q_UNUSED(column);
    Q_UNUSED(parent);
    qDebug() << "LoggingModel::dropMimeData:" << data << row;
    const QString markType = QStringLiteral("application/clip.mark.in.out");
    const bool mark = data->hasFormat(markType);
    const bool list = data->hasFormat(QStringLiteral("application/log.entry.list"));
    if (data->hasUrls() && !mark && !list) {
        emit filesDropped(data->urls());
        return true;
    }
    if (!mark)
        return false;
    ClipMark dropped;
    // A short or broken payload is refused rather than read as zeros.
    if (!ClipMark::read(data->data(markType), &dropped)) {
        qWarning() << "LoggingModel::dropMimeData: unreadable mark";
        return false;
    }
    const Media::Timecode markIn = dropped.in;
    const Media::Timecode markOut = dropped.out;
    QImage picture = dropped.picture;
    qDebug() << "Timecodes:" << markIn << markOut;
    if (d->sequences.isEmpty() || !d->sequences.last()) {
        qDebug() << " - no sequence we can add to";
        return false;
    }
    if (isUnset(markIn) || isUnset(markOut))
        return false;
    if (picture.isNull() && d->preview) {
        const QImage current = d->preview->getImage();
        if (!current.isNull())
            picture = current.scaledToWidth(300, Qt::SmoothTransformation);
    }
    const QModelIndex existing = indexOfTimes(markIn, markOut);
    if (existing.isValid()) {
        d->rows.at(existing.row())->setThumbnailImage(picture);
        if (d->writeNow())
            d->writePass();
        d->announceRow(existing.row(), 0, 3);
        return true;
    }
    LogListEntry source(picture, QString(), markIn, markOut, d->newComment, 3);
    source.setColor(d->newColour);
    const int id = insertEntry(source, -1);
    LogListEntry *entry = entryById(id);
    if (!entry)
        return false;
    // The picture came with the mark: it belongs to the new entry.
    entry->setThumbnailImage(picture);
    d->onEntryAdded(entry);
    return true;
}

int LoggingModel::insertEntry(const LogListEntry &source, int id)
{
    qDebug().nospace() << "LoggingModel[" << static_cast<const void *>(this) << "]::insertRows";
    if (d->sequences.isEmpty() || !d->sequences.last()) {
        qWarning() << "LoggingModel::insertEntry: no logging target - entry not added";
        return -1;
    }
    const Record &values = source.record(-1);
    const QColor colour = values.color().isValid() ? values.color() : d->newColour;
    const QString comment = values.comment().isNull() ? d->newComment : values.comment();
    const QList<int> captures = LoggingModelPrivate::logIdsOf(d->sequences.last());
    auto *entry = new LogListEntry(captures, QImage(), values.name(), values.inTime(), values.outTime(), comment,
                                   qBound(0, values.rating(), 5), id);
    entry->setColor(colour);
    entry->setCustomValues(values.custom());
    entry->setUser(Kelm::UserData::current().username());
    if (d->defaults) {
        for (const CustomColumn &column : qAsConst(d->columns)) {
            for (int captureId : captures) {
                QVariant value = d->defaults->defaultValue(column.name, captureId);
                if (value.isNull())
                    continue;
                if (column.type > 0 && !value.convert(column.type)) {
                    qWarning() << "LoggingModel::initializeValues: default value for" << column.name << "was wrong type"
                               << d->defaults->defaultValue(column.name, captureId);
                    continue;
                }
                entry->setCustomValue(column.dbKey, value, captureId);
            }
        }
    }
    d->appendRow(entry);
    return entry->id();
}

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
        if (record.logEntryID() >= 1) {
            d->pendingDeletions.insert(record.logEntryID(), entry->isMarker());
            any = true;
        }
    }
    if (!any)
        qWarning() << "No entry id - don't need to delete from the database";
    delete entry;
    if (any && d->writeNow())
        d->writePass();
    endRemoveRows();
    return true;
}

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

QModelIndex LoggingModel::indexOfTimes(const Media::Timecode &in, const Media::Timecode &out) const
{
    for (int row = 0; row < d->rows.size(); ++row) {
        const LogListEntry *entry = d->rows.at(row);
        if (entry->inTime() == in && entry->outTime() == out)
            return index(row, ThumbColumn);
    }
    return {};
}

QList<Kelm::LogEntryData> LoggingModel::records(int captureId) const
{
    QList<Kelm::LogEntryData> list;
    for (const LogListEntry *entry : qAsConst(d->rows))
        list.append(entry->record(captureId));
    return list;
}

int LoggingModel::columnOfField(const QString &key) const
{
    for (int i = 0; i < d->columns.size(); ++i) {
        if (d->columns.at(i).dbKey == key)
            return FixedColumnCount + i;
    }
    return -1;
}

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
    if (id == -1)
        return;
    const QModelIndex index = indexOfEntry(id);
    if (index.isValid())
        d->announceRow(index.row(), 0, 3);
}

void LoggingModel::setDataProvider(LogDataProviderInterface *provider)
{
    if (d->provider)
        d->provider->disconnect(d);
    d->provider = provider;
    if (!provider)
        return;
    provider->setCustomFields(d->columns);
    connect(provider, &LogDataProviderInterface::entryAdded, d, &LoggingModelPrivate::onEntryAdded);
    connect(provider, &LogDataProviderInterface::entryFetched, d, &LoggingModelPrivate::onEntryFetched);
    connect(provider, &LogDataProviderInterface::entryEdited, d, &LoggingModelPrivate::onEntryEdited);
    connect(provider, &LogDataProviderInterface::entryDeleted, d, &LoggingModelPrivate::onEntryDeleted);
}

LogDataProviderInterface *LoggingModel::dataProvider() const
{
    return d->provider;
}

void LoggingModel::setDefaultValueProvider(LogDefaultValueProviderInterface *provider)
{
    d->defaults = provider;
}

Kelm::SequencePtrList LoggingModel::sequences() const
{
    return d->sequences;
}

PreviewInterface *LoggingModel::previewInterface() const
{
    return d->preview;
}

void LoggingModel::setNewEntryDefaults(const QColor &colour, const QString &comment)
{
    d->newColour = colour;
    d->newComment = comment;
}

QColor LoggingModel::newEntryColour() const
{
    return d->newColour;
}

void LoggingModel::setFieldSource(FieldSource source)
{
    beginResetModel();
    d->fieldSource = std::move(source);
    d->reloadColumns();
    endResetModel();
}

void LoggingModel::setDefaultFieldSource(FieldSource source)
{
    defaultFieldSource() = std::move(source);
}

void LoggingModel::writeChanges()
{
    d->writePass();
}

void LoggingModel::setWriteInterval(int milliseconds)
{
    d->writeInterval = qMax(1, milliseconds);
    d->startTimer();
}

int LoggingModel::writeInterval() const
{
    return d->writeInterval;
}

QList<int> LoggingModel::pendingDeletions() const
{
    return d->pendingDeletions.keys();
}

void LoggingModel::setSequences(const Kelm::SequencePtrList &sequences)
{
    d->writePass();
    beginResetModel();
    d->reloadColumns();
    qDeleteAll(d->rows);
    d->rows.clear();
    for (const Kelm::SequencePtr &sequence : qAsConst(d->sequences)) {
        if (sequence)
            disconnect(sequence.data(), &Kelm::Sequence::validChanged, d, &LoggingModelPrivate::onSequenceValidChanged);
    }
    d->sequences = sequences;
    if (!sequences.isEmpty()) {
        if (!d->provider) {
            qWarning() << "LoggingModel::sync - no log provider, can't sync";
        } else {
            for (const Kelm::SequencePtr &sequence : sequences) {
                if (!sequence)
                    continue;
                connect(sequence.data(), &Kelm::Sequence::validChanged, d, &LoggingModelPrivate::onSequenceValidChanged);
                d->provider->open(sequence->frameRate());
                const bool markers = sequence->type() == Kelm::Sequence::SEQUENCE_DATABASE;
                for (int id : LoggingModelPrivate::logIdsOf(sequence)) {
                    for (LogListEntry *entry : d->provider->fetchEntries(sequence->type(), id, sequence->projectName()))
                        d->rows.append(entry);
                    if (markers)
                        break;
                }
            }
        }
    }
    endResetModel();
}

void LoggingModel::setPreviewInterface(PreviewInterface *preview)
{
    d->preview = preview;
}

} // namespace Logging
