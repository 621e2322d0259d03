// The drag payloads of the media models: kept beside the model's display code
// because both run on every view, but they share nothing with it.
#include "browser/assetentry.h"
#include "browser/mediadragexport.h"
#include "browser/mediametadatamodel.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/mimeidlist.h"
#include "widgets/mountutils.h"
#include "widgets/promiseddragfiles.h"

#include <QDataStream>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QMimeData>
#include <QSet>
#include <QUrl>

namespace {


// An empty path counts as missing, so the callers can pass on the empty string they use when no
// export ran.
bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// In and out name a part of the clip, not the whole of it.
bool isRanged(const AssetEntry &entry)
{
    // The clip is dereferenced without a test, so callers must have checked hasValidClip() first.
    // Both times must be set and at least one must differ: for a clip from 10:00:00:00 to
    // 10:01:00:00, an entry with the same in and an out of 10:00:30:00 is ranged, while one that
    // repeats both times counts as the whole clip.
    const Kelm::ClipPtr clip = entry.clip();
    return AssetEntry::isTimeSet(entry.in()) && AssetEntry::isTimeSet(entry.out())
           && (entry.in() != clip->startTimecode() || entry.out() != clip->endTimecode());
}

// A path alone is not enough: the lowest status bit must also be clear. Flags of 32 pass (32 & 1
// is 0), flags of 33 don't. fillMimeData() uses this for the path list and dragClip() to hand over
// the media file itself.
bool isLocalClip(const Kelm::ClipPtr &clip)
{
    return !clip->localVideoFilePath().isEmpty() && !(clip->statusFlags() & 1);
}

// A log entry found by its id alone whose times the store is still reading.
bool isUnread(const AssetEntry &entry)
{
    // An id of -1 means that the entry is no log entry. One missing time is enough to count as
    // unread.
    return entry.logEntryId() != -1 && entry.hasValidClip()
           && !(AssetEntry::isTimeSet(entry.in()) && AssetEntry::isTimeSet(entry.out()));
}

// The range of a log entry, or of a marked part of a clip, from what the entry
// holds: its times and texts came with the search or from the store's update
// thread, its picture from the store's fetch, so a drag never waits for the
// database or a service. A picture still on its way is left out: the range then
// shows its clip's own.
Kelm::SequenceEntry rangeOf(const AssetEntry &entry, const Kelm::ClipPtr &clip, const QString &comment)
{
    Kelm::SequenceEntry range(clip, entry.in(), entry.out(), entry.name(), entry.thumbnail().toImage(), comment);
    // Clears whatever modified state building the range left on its record, so the copy made for
    // the drag doesn't pass for an edited one.
    range.record().clearModified();
    return range;
}

// The file a range's export gave, when it was made.
QStringList madeRangeFile(const QString &file, const char *kind, const Kelm::ClipPtr &clip)
{
    // The exporter's returned path is not trusted by itself: the file must exist on disk,
    // otherwise the drag gets an empty list in place of a dead path.
    if (fileExists(file)) {
        qDebug().noquote() << "Created a" << kind << "file:" << file;
        return {file};
    }
    qDebug().noquote() << "Failed to create a" << kind << "file for:" << clip->displayName(0);
    return {};
}

// The clip is used only when the entry has no name of its own, so the entry needs a valid clip in
// that case.
QString rangeName(const AssetEntry &entry)
{
    return entry.name().isEmpty() ? entry.clip()->displayName(1) : entry.name();
}

// Runs the writer at once and returns its bytes, which is why the callers' lambdas may capture
// locals by reference. No stream version is set, so a reader must use the same QDataStream default
// to decode the payload.
template<typename T>
QByteArray streamed(const T &write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    write(stream);
    return bytes;
}

// All or nothing: one part without a clip or a local path empties the whole result, since a list
// with a gap would stand for a different sequence. With paths a, none, c the result is empty, not
// a and c.
QStringList sequencePaths(const Kelm::SequencePtr &sequence)
{
    QStringList paths;
    for (const Kelm::SequenceEntry &entry : sequence->entries()) {
        const QString path = entry.clip() ? entry.clip()->localVideoFilePath() : QString();
        if (path.isEmpty())
            return {};
        paths.append(path);
    }
    return paths;
}

} // namespace

QStringList MediaMetaDataModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("application/asset.id.list"),
            QStringLiteral("application/clip.id.list"), QStringLiteral("application/file.path.list")};
}

QMimeData *MediaMetaDataModel::mimeData(const QModelIndexList &indexes) const
{
    auto *data = new PromisedDragFiles;
    // With Alt held the drag carries an HTML page and plain text instead of media: this branch
    // returns before the editing-system files and the typed formats are added.
    if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
        // The rows are read now; the drag's worker writes the page and its
        // pictures, so that the drag starts at once.
        MediaDragExport *exporter = MediaDragExport::instance();
        if (exporter) {
            const std::function<QString()> write = exporter->htmlPage(indexes);
            // The function is captured by value because it runs after this method has returned. A
            // page that was not written yields no file.
            data->promiseFiles({ [write]() -> QStringList {
                const QString html = write();
                if (!fileExists(html))
                    return {};
                qDebug() << "Created a html file:" << html;
                return { html };
            } });
        }
        // The text doesn't depend on the exporter, so an Alt drag can still carry it when there is
        // no exporter.
        const QString text = EditingSystemDrag::plainText(this, indexes);
        if (!text.isEmpty())
            data->setText(text);
        return data;
    }
    QList<AssetEntry> entries;
    // A view passes one index per selected cell, so the column test keeps one entry per row: 3
    // rows selected across 22 columns give 66 indexes but 3 entries.
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.column() == 0)
            entries.append(entry(index));
    }
    // One unread log entry cancels the whole drag, not just its own row. The payload is deleted
    // here because nobody else owns it yet, and Qt's item views start no drag when they get null.
    for (const AssetEntry &dragged : qAsConst(entries)) {
        // Its range is not known yet: a drag without it would carry the wrong times.
        if (isUnread(dragged)) {
            qWarning() << "MediaMetaDataModel::mimeData - log entry" << dragged.logEntryId()
                       << "is still being read; not dragged";
            delete data;
            return nullptr;
        }
    }
    // The pointers refer to the elements of the local list, so it must not grow or shrink until
    // fillMimeData() is done. addNleFiles() takes its list by value, so the grouping it may do
    // leaves these elements alone.
    QList<AssetEntry *> pointers;
    for (AssetEntry &copy : entries)
        pointers.append(&copy);
    qDebug() << "handleDrag:" << pointers.size() << "entries";
    addNleFiles(data, entries, nullptr);
    fillMimeData(data, pointers);
    return data;
}

// Null entries are tolerated: they are dropped from the copies here, and fillMimeData() skips them
// itself. The copies let the file makers be built from values while the typed formats are filled
// from the caller's entries.
void MediaMetaDataModel::handleDrag(PromisedDragFiles *data, const QList<AssetEntry *> &entries, const DragFolder *folder)
{
    qDebug() << "handleDrag:" << entries.size() << "entries";
    QList<AssetEntry> copies;
    for (const AssetEntry *entry : entries) {
        if (entry)
            copies.append(*entry);
    }
    addNleFiles(data, copies, folder);
    fillMimeData(data, entries);
}

// Sorts each entry into id lists first and writes the formats afterwards, because the choice of
// preview format depends on how many entries of each kind there are. It works on the ungrouped
// entries even when addNleFiles() merges clips into chains.
void MediaMetaDataModel::fillMimeData(QMimeData *data, const QList<AssetEntry *> &entries)
{
    // A set, so several entries of one asset, such as two log entries of a clip, name it once. The
    // other lists keep duplicates and the order of the entries.
    QSet<int> assetIds;
    QStringList localPaths;
    QList<Kelm::SequenceEntry> ranges;
    QList<int> rangeLogIds;
    QList<int> logIds, markerIds, previewClips, plainClips;
    QList<int> sequenceIds, imageIds, fileIds;
    QList<QList<int>> sequenceClipLists;
    QList<QStringList> sequencePathLists;

    for (const AssetEntry *entry : entries) {
        if (!entry)
            continue;
        if (const Kelm::AssetPtr asset = entry->asset()) {
            if (const Kelm::AssetData *header = asset->assetData())
                assetIds.insert(header->assetID());
        }
        const Kelm::ClipPtr clip = entry->hasValidClip() ? entry->clip() : Kelm::ClipPtr();
        if (clip && isLocalClip(clip))
            localPaths.append(clip->localVideoFilePath());
        // A clip with id -1 can still give its local path above, but it enters no id list, as its
        // id would mean nothing to a drop target.
        if (clip && clip->id() != -1) {
            // The order of the tests matters. A log entry has times too, so testing the range
            // first would lose its id; likewise a marked range wins over a marker. Only a clip
            // with none of the three is plain.
            if (entry->logEntryId() != -1) {
                ranges.append(rangeOf(*entry, clip, entry->comment()));
                rangeLogIds.append(entry->logEntryId());
                logIds.append(entry->logEntryId());
                previewClips.append(clip->id());
            } else if (isRanged(*entry)) {
                ranges.append(rangeOf(*entry, clip, QString()));
                // Keeps rangeLogIds parallel to ranges, which the log entry format below reads by
                // the same index; -1 says that the range has no log entry.
                rangeLogIds.append(-1);
                previewClips.append(clip->id());
            } else if (entry->markerId() == -1) {
                plainClips.append(clip->id());
            } else {
                markerIds.append(entry->markerId());
                previewClips.append(clip->id());
            }
        }
        if (entry->hasValidSequence()) {
            const Kelm::SequencePtr sequence = entry->sequence();
            // Type 2 travels by its own id, type 1 by its parts; any other type adds nothing to
            // these formats.
            if (sequence->type() == 2) {
                sequenceIds.append(sequence->id());
            } else if (sequence->type() == 1) {
                QList<int> clipIds;
                for (const Kelm::SequenceEntry &part : sequence->entries()) {
                    // One part without a clip id spoils the id list: parts 7, -1, 9 leave it
                    // empty, and the sequence is then described by local paths, provided every
                    // part has one. A sequence with no parts ends up in neither list.
                    if (part.record().clipID() == -1) {
                        clipIds.clear();
                        break;
                    }
                    clipIds.append(part.record().clipID());
                }
                if (!clipIds.isEmpty()) {
                    sequenceClipLists.append(clipIds);
                } else {
                    const QStringList paths = sequencePaths(sequence);
                    if (!paths.isEmpty())
                        sequencePathLists.append(paths);
                }
            }
        }
        if (entry->hasValidImage())
            imageIds.append(entry->image()->id());
        if (entry->hasValidFile())
            fileIds.append(entry->file()->id());
    }

    // At most one preview format is set. One marker or one log entry is previewed even if plain
    // clips are dragged along. A lone marked range has neither id, so it sets none and also holds
    // back the plain clip's preview. Two log entries with one plain clip preview the plain clip.
    if (previewClips.size() == 1 && markerIds.size() == 1) {
        setIdListMimeData(data, QStringLiteral("application/preview/marker.id"),
                          {previewClips.first(), markerIds.first()});
    } else if (previewClips.size() == 1 && logIds.size() == 1) {
        setIdListMimeData(data, QStringLiteral("application/preview/log.id"),
                          {previewClips.first(), logIds.first()});
    } else if (previewClips.size() != 1 && plainClips.size() == 1) {
        setIdListMimeData(data, QStringLiteral("application/preview/clip.id"), {plainClips.first()});
    }
    if (!assetIds.isEmpty())
        data->setData(QStringLiteral("application/asset.id.list"),
                      streamed([&assetIds](QDataStream &stream) { stream << assetIds; }));
    setIdListMimeData(data, QStringLiteral("application/clip.id.list"), plainClips);
    setIdListMimeData(data, QStringLiteral("application/sequence.id.list"), sequenceIds);
    if (!sequenceClipLists.isEmpty()) {
        data->setData(QStringLiteral("application/sequence.clip.id.lists"),
                      streamed([&sequenceClipLists](QDataStream &stream) {
                          // Each level is preceded by its count as a 32-bit number, so the lists
                          // can be told apart again: the lists (7, 9) and (4) are written as 2, 2,
                          // 7, 9, 1, 4.
                          stream << qint32(sequenceClipLists.size());
                          for (const QList<int> &ids : sequenceClipLists) {
                              stream << qint32(ids.size());
                              for (int id : ids)
                                  stream << qint32(id);
                          }
                      }));
    }
    if (!sequencePathLists.isEmpty()) {
        data->setData(QStringLiteral("application/sequence.local.path.lists"),
                      streamed([&sequencePathLists](QDataStream &stream) {
                          // Same nesting of counts as in the clip id lists, with strings in place
                          // of ids.
                          stream << qint32(sequencePathLists.size());
                          for (const QStringList &paths : sequencePathLists) {
                              stream << qint32(paths.size());
                              for (const QString &path : paths)
                                  stream << path;
                          }
                      }));
    }
    setIdListMimeData(data, QStringLiteral("application/image.id.list"), imageIds);
    setIdListMimeData(data, QStringLiteral("application/file.id.list"), fileIds);
    // Set even when no entry has a range; the payload then holds just a count of 0. Unlike the
    // conditional formats, its presence doesn't tell a target that there is something to read.
    data->setData(QStringLiteral("application/log.entry.list"), streamed([&](QDataStream &stream) {
                      stream << qint32(ranges.size());
                      for (int i = 0; i < ranges.size(); ++i) {
                          const Kelm::SequenceEntry &range = ranges.at(i);
                          // The order and the types of these fields are the format: a reader must
                          // take clip id, in, out, name, comment, log entry id and picture in just
                          // this order, so a change here needs the same change there.
                          stream << qint32(range.clip()->id()) << range.inTimecode() << range.outTimecode()
                                 << range.name() << range.record().comment() << qint32(rangeLogIds.at(i))
                                 << range.record().thumbnailImage();
                      }
                  }));
    if (!localPaths.isEmpty())
        data->setData(QStringLiteral("application/file.path.list"), streamed([&localPaths](QDataStream &stream) {
                          // No count is written, so a reader has to go on until the stream ends.
                          for (const QString &path : localPaths)
                              stream << path;
                      }));
}

// The list is taken by value because grouping may replace it. Nothing is exported here: each entry
// adds makers to a list that is handed to the payload at the end.
void MediaMetaDataModel::addNleFiles(PromisedDragFiles *data, QList<AssetEntry> entries, const DragFolder *)
{
    qDebug() << "assets:" << entries.size();
    MediaDragExport *exporter = MediaDragExport::instance();
    // Shift turns grouping on for one drag even if the exporter's setting is off or there is no
    // exporter. The key is read now, as it may be released before the worker runs.
    const bool grouping = (exporter && exporter->isDragGroupEnabled())
                          || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    if (grouping)
        entries = groupClipsByStartTime(entries);
    // The files need the servers and the database (markers, field values, AAF
    // the metadata server builds) and the media spaces' mounts: a worker writes
    // them while the drag starts with the formats the rows already hold.
    FileMakers files;
    for (int i = 0; i < entries.size(); ++i) {
        const AssetEntry &entry = entries.at(i);
        qDebug() << "entry" << i;
        // Chains are tested before single clips, so that a group goes out as one multicam file.
        // The first kind that matches wins, so an entry is handled once.
        if (!entry.chainClips().isEmpty()) {
            dragMulticam(entry, files);
        } else if (entry.hasValidClip()) {
            dragClip(entry, files);
        } else if (entry.hasValidSequence()) {
            dragSequence(entry, files);
        } else if (entry.hasValidImage()) {
            const Kelm::FileLocationData location = entry.image()->fileLocation();
            // The location is copied into the maker, and its mounted path is worked out only on
            // the worker, where waiting for a mount doesn't hold up the drag.
            files.append([location] { return QStringList{MountUtils::mountedFilePath(location)}; });
        } else if (entry.hasValidFile()) {
            const Kelm::FileLocationData location = entry.file()->locationData();
            files.append([location] { return QStringList{MountUtils::mountedFilePath(location)}; });
        } else {
            qDebug() << "unhandled:" << entry.name();
        }
    }
    data->promiseFiles(files);
}

// Entries that are not grouped come first, in their old order; the bins follow by ascending start
// time, as QMap iterates by key. A local clip, two clips without media at 10:00:00:00 and one at
// 11:00:00:00 become the local clip, a chain of two and a single clip.
QList<AssetEntry> MediaMetaDataModel::groupClipsByStartTime(const QList<AssetEntry> &entries)
{
    QMap<Media::Timecode, QList<Kelm::AssetPtr>> bins;
    QList<AssetEntry> result;
    for (const AssetEntry &entry : entries) {
        const QList<Kelm::AssetPtr> chain = entry.chainClips();
        // An existing chain is not kept apart: it joins the bin of its first clip's start time,
        // together with loose clips that start then. If its first asset is no clip, it goes under
        // a default timecode.
        if (!chain.isEmpty()) {
            const auto *first = qobject_cast<const Kelm::Clip *>(chain.first().data());
            bins[first ? first->startTimecode() : Media::Timecode()].append(chain);
        } else if (entry.hasValidClip() && entry.logEntryId() == -1
                   && entry.clip()->localVideoFilePath().isEmpty()) {
            bins[entry.clip()->startTimecode()].append(Kelm::AssetPtr(entry.clip().data()));
        } else {
            result.append(entry);
        }
    }
    qDebug() << "groupClipsByStartTime: grouped into" << bins.size() << "timecode bins";
    for (auto bin = bins.cbegin(); bin != bins.cend(); ++bin) {
        // A bin of one becomes an ordinary clip entry again; as a chain of one it would be sent to
        // dragMulticam(). An asset that is no clip falls through and stays a chain.
        if (bin.value().size() == 1) {
            auto *clip = qobject_cast<Kelm::Clip *>(bin.value().first().data());
            if (clip) {
                result.append(AssetEntry(Kelm::ClipPtr(clip)));
                continue;
            }
        }
        result.append(AssetEntry(bin.value()));
    }
    return result;
}

// Needs an entry with a valid clip. Log entries are sorted out first, for the same reason as in
// fillMimeData(): their times would otherwise make them look like plain ranges.
void MediaMetaDataModel::dragClip(const AssetEntry &entry, FileMakers &files)
{
    const Kelm::ClipPtr clip = entry.clip();
    qDebug() << "  clip:" << entry.name() << clip->id();
    if (entry.logEntryId() != -1) {
        dragLogEntry(entry, files);
        return;
    }
    if (isRanged(entry)) {
        dragSubClip(entry, files);
        return;
    }
    MediaDragExport *exporter = MediaDragExport::instance();
    // The fallbacks are tried in order when the maker runs, not when the drag starts: the local
    // media file, then a master clip file from the exporter, then the mounted path of the main
    // location. That last path is returned without a check that it exists.
    files.append([clip, exporter]() -> QStringList {
        if (isLocalClip(clip)) {
            qDebug() << " - local file:" << clip->localVideoFilePath();
            return {clip->localVideoFilePath()};
        }
        const QString file = exporter ? exporter->createMasterClipFile(clip) : QString();
        if (fileExists(file)) {
            qDebug() << "Created a master clip file:" << file;
            return {file};
        }
        return {MountUtils::mountedFilePath(clip->mainFileLocation())};
    });
}

// Without an exporter no maker is added and the entry contributes no file, unlike a whole clip,
// which can fall back on its media.
void MediaMetaDataModel::dragSubClip(const AssetEntry &entry, FileMakers &files)
{
    MediaDragExport *exporter = MediaDragExport::instance();
    if (!exporter)
        return;
    const Kelm::ClipPtr clip = entry.clip();
    // Copied out of the entry, because the maker runs later on another thread and must not depend
    // on the caller's entry still existing.
    const Media::Timecode in = entry.in(), out = entry.out();
    const QString name = rangeName(entry);
    files.append([exporter, clip, in, out, name] {
        return madeRangeFile(exporter->createSubClipFile(clip, in, out, name, QString()), "subclip", clip);
    });
}

void MediaMetaDataModel::dragLogEntry(const AssetEntry &entry, FileMakers &files)
{
    MediaDragExport *exporter = MediaDragExport::instance();
    if (!exporter)
        return;
    const Kelm::ClipPtr clip = entry.clip();
    const int logEntryId = entry.logEntryId();
    const Media::Timecode in = entry.in(), out = entry.out();
    const QString name = rangeName(entry), comment = entry.comment();
    // The log entry's id goes to the exporter along with the times and texts, which is what sets
    // this apart from the subclip maker.
    files.append([exporter, clip, logEntryId, in, out, name, comment] {
        return madeRangeFile(exporter->createLogClipFile(clip, logEntryId, in, out, name, comment), "log entry",
                             clip);
    });
}

void MediaMetaDataModel::dragMulticam(const AssetEntry &entry, FileMakers &files)
{
    MediaDragExport *exporter = MediaDragExport::instance();
    const QList<Kelm::AssetPtr> chain = entry.chainClips();
    // These makers are prepared now but not added to files; the group's maker holds a copy and
    // runs them only if the group fails, so a successful drag doesn't export every angle as well.
    FileMakers angles;
    // Should the group fail, each angle goes on its own.
    for (const Kelm::AssetPtr &asset : chain) {
        if (auto *clip = qobject_cast<Kelm::Clip *>(asset.data())) {
            // The braces matter: with round brackets this line would declare a function that takes
            // a parameter named clip, not an entry.
            const AssetEntry angle{Kelm::ClipPtr(clip)};
            if (angle.hasValidClip())
                dragClip(angle, angles);
        }
    }
    files.append([exporter, chain, angles]() -> QStringList {
        const QString file = exporter ? exporter->createMulticamFile(chain) : QString();
        if (fileExists(file)) {
            qDebug() << "Created a multicam clip file:" << file;
            return {file};
        }
        qWarning() << "Failed to create a multicam clip";
        QStringList paths;
        // Each angle brings its own fallbacks from dragClip(), so the result can mix local files,
        // master clip files and mounted paths.
        for (const auto &angle : angles)
            paths += angle();
        return paths;
    });
}

void MediaMetaDataModel::dragSequence(const AssetEntry &entry, FileMakers &files)
{
    MediaDragExport *exporter = MediaDragExport::instance();
    if (!exporter)
        return;
    const Kelm::SequencePtr sequence = entry.sequence();
    // Worked out here and captured as a plain bool, since the state of the Shift key belongs to
    // the moment of the drag.
    const bool group = exporter->isDragGroupEnabled() || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    files.append([exporter, sequence, group]() -> QStringList {
        QString file;
        if (group) {
            file = exporter->createSequenceGroupFile(sequence);
            if (fileExists(file))
                qDebug() << "Created a sequence group file:" << file;
        }
        // Reached in two cases: grouping is off, so the path is still empty, or the group file was
        // not made. Either way the regular sequence file is the fallback, and if that is missing
        // too the maker returns no paths.
        if (!fileExists(file)) {
            file = exporter->createSequenceFile(sequence);
            if (fileExists(file))
                qDebug() << "Created a regular sequence  file:" << file;
        }
        if (fileExists(file)) {
            qDebug() << "Created a sequence file:" << file;
            return {file};
        }
        qDebug() << "Failed to create a sequence file for:" << sequence->sequenceName();
        return {};
    });
}
