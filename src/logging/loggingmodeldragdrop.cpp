// Rows dragged out of the table and what is dropped on it.

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "assets/clip.h"
#include "logging/clipmark.h"
#include "player/previewinterface.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/mimeidlist.h"
#include "widgets/promiseddragfiles.h"

#include <QDataStream>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace Logging {

// A dropped mark is taken in the same way for either action, as dropMimeData does not look at
// which one was chosen.
Qt::DropActions LoggingModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// Qt's default acceptance check compares a drag's formats with this list, so a type left out here
// would be refused before dropMimeData is asked.
QStringList LoggingModel::mimeTypes() const
{
    return { QStringLiteral("application/clip.mark.in.out"), QStringLiteral("application/log.entry.list"),
             QStringLiteral("text/uri-list") };
}

// Works in three steps: the indexes become distinct rows, the rows become clip ranges, and the
// ranges become formats. The data object is made by the first format that has content. If none has
// any, the result stays null and Qt's item views start no drag.
QMimeData *LoggingModel::mimeData(const QModelIndexList &indexes) const
{
    qDebug() << "mime data:" << indexes.size();
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        // A selected row comes with one index per column. Looking at the first two columns and
        // skipping repeats lists it once: row 4 selected across ten columns gives ten indexes but
        // a single 4.
        if ((index.column() == 0 || index.column() == 1) && hasRange(index.row()) && !rows.contains(index.row()))
            rows.append(index.row());
    }
    qDebug() << "rows:" << rows;
    if (d->sequences.isEmpty())
        return nullptr;
    // With Alt held the rows go to a document or mail target as a page rather
    // than as clips to an editing system.
    const bool alt = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    QList<int> clipIds;
    QList<int> logIds;
    QList<QPair<Kelm::SequenceEntry, LogListEntry *>> dragged;
    for (int row : qAsConst(rows)) {
        LogListEntry *entry = d->rows.at(row);
        // A row with no clip under its in time adds neither ids nor ranges.
        const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
        if (!clip)
            continue;
        // Only stored entries give ids, but an entry that is not stored still goes on to the
        // ranges below.
        if (entry->isStored()) {
            // Clip ids are kept once, log ids once per row: three stored rows on one clip give one
            // clip id and three log ids.
            if (!clipIds.contains(clip->id()))
                clipIds.append(clip->id());
            logIds.append(entry->logEntryId());
        }
        // One entry can cover several ranges, so this list may be longer than the rows. Each range
        // keeps its entry for the name, comment and picture.
        for (const Kelm::SequenceEntry &range : clipRanges(entry))
            dragged.append({ range, entry });
    }
    PromisedDragFiles *data = nullptr;
    QList<QUrl> files;
    if (!dragged.isEmpty()) {
        data = new PromisedDragFiles;
        QByteArray list;
        {
            // The inner block ends the stream before the bytes are handed over. A reader has to
            // follow this order: the count, then for each range the clip id, in, out, name,
            // comment, log entry id and picture.
            QDataStream out(&list, QIODevice::WriteOnly);
            out << qint32(dragged.size());
            for (const auto &item : qAsConst(dragged)) {
                const Kelm::SequenceEntry &range = item.first;
                out << qint32(range.clip()->id()) << range.inTimecode() << range.outTimecode() << item.second->name()
                    << item.second->comment() << qint32(item.second->logEntryId())
                    << item.second->record(-1).thumbnailImage();
            }
        }
        data->setData(QStringLiteral("application/log.entry.list"), list);
        // Editing systems take the ranges as interchange files, which need the
        // servers and the database: a worker writes them while the drag starts.
        QList<PromisedDragFiles::FileMaker> makers;
        for (const auto &item : qAsConst(dragged)) {
            // With Alt the loop ends at its first item, so no maker is added and no interchange
            // file is promised.
            if (alt)
                break;
            const Kelm::SequenceEntry &range = item.first;
            const Kelm::ClipPtr clip = range.clip();
            const int logEntryId = item.second->logEntryId();
            const Media::Timecode in = range.inTimecode(), out = range.outTimecode();
            const QString name = item.second->name(), comment = item.second->comment();
            // The maker runs later on a worker, so it captures copies of the values and the clip
            // pointer, not the entry, which the model may have changed or removed by then.
            makers.append([clip, logEntryId, in, out, name, comment]() -> QStringList {
                const QString path = EditingSystemDrag::rangeFile(clip->id(), logEntryId, in, out, name, comment);
                if (!path.isEmpty() && QFileInfo(path).isFile()) {
                    qDebug() << "Created a subclip file:" << path;
                    return {path};
                }
                qDebug() << "Failed to create a subclip file for:" << clip->displayName(0);
                return {};
            });
        }
        if (!makers.isEmpty())
            data->promiseFiles(makers);
        // The id pair is added only when it is unambiguous: one clip and one stored entry.
        if (clipIds.size() == 1 && logIds.size() == 1)
            setIdListMimeData(data, QStringLiteral("application/preview/log.id"),
                              {clipIds.first(), logIds.first()});
    }
    // This part works from the indexes, not the ranges, so it can fill the data object even when
    // no range was found.
    if (alt) {
        // The rows are read now; the drag's worker writes the page and its
        // pictures, so that the drag starts at once.
        if (const auto page = EditingSystemDrag::htmlPageMaker(this, indexes)) {
            if (!data)
                data = new PromisedDragFiles;
            data->promiseFiles({ page });
        }
        // A text target takes the rows as text.
        const QString text = EditingSystemDrag::plainText(this, indexes);
        if (!text.isEmpty()) {
            if (!data)
                data = new PromisedDragFiles;
            data->setText(text);
        }
    }
    if (!files.isEmpty()) {
        if (!data)
            data = new PromisedDragFiles;
        data->setUrls(files);
    }
    return data;
}

// Tells three cases apart: plain files are passed on by signal, a mark updates or adds an entry,
// and the rest is refused. The drop position is only logged.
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
    // Data in one of the table's own formats may carry files as well, so URLs count as a file drop
    // only when neither format is present.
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
    // A mark without a picture takes the preview's current one, 300 pixels wide with its
    // proportions kept: 1200 by 600 becomes 300 by 150.
    if (picture.isNull() && d->preview) {
        const QImage current = d->preview->getImage();
        if (!current.isNull())
            picture = current.scaledToWidth(300, Qt::SmoothTransformation);
    }
    // A mark with the times of an existing row renews that row's picture and adds no second row.
    const QModelIndex existing = indexOfTimes(markIn, markOut);
    if (existing.isValid()) {
        d->rows.at(existing.row())->setThumbnailImage(picture);
        if (d->writeNow())
            d->writePass();
        d->announceRow(existing.row(), 0, 3);
        return true;
    }
    LogListEntry source(picture, QString(), markIn, markOut, LoggingModel::newEntryComment(), 3);
    source.setColor(LoggingModel::newEntryColour());
    const int id = insertEntry(source, -1);
    // The source is a local value, so the model's own entry is looked up by the returned id before
    // anything more is set on it.
    LogListEntry *entry = entryById(id);
    if (!entry)
        return false;
    // The picture came with the mark: it belongs to the new entry.
    entry->setThumbnailImage(picture);
    d->onEntryAdded(entry);
    return true;
}

} // namespace Logging
