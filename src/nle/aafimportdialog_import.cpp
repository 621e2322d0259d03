// Writing what the user kept of an AAF file through the metadata server.
#include "nle/aafimportdialog_p.h"

#include "clients/json/searchjsonclient.h"
#include "data/markerdata.h"
#include "data/sequencedata.h"
#include "data/sequenceentrydata.h"
#include "data/userdata.h"
#include "database/databaseutil.h"
#include "nle/progressupdater.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItem>
#include <QThreadPool>
#include <QVector>

#include <algorithm>

namespace {

// The sum is a plain frame count read back at the rate of time, so frames has to be counted at
// that same rate. At 25 fps, 01:00:00:00 is frame 90000, and 50 frames on gives 90050, or
// 01:00:02:00.
Media::Timecode plusFrames(const Media::Timecode &time, qint64 frames)
{
    return Media::Timecode::fromFrames(time.frames() + frames, time.frameRate());
}

// A marker log entry: a point in time, no range.
bool isMarkerEntry(const Kelm::LogEntryData &entry)
{
    // Decides what Replace may delete: an entry whose out time is even one frame past its in time
    // is a range and stays.
    return !entry.outTime().isValid() || entry.outTime() == entry.inTime();
}

} // namespace

// Touches a widget, so it belongs to the window's thread. The worker never calls it directly; its
// values arrive through the future watcher set up in onImportToKelm.
void AafImportDialog::AafImportDialogPrivate::setProgress(int value)
{
    ui.progressBar->setValue(value);
}

// Looks the item up in the states saved when the import began and uses the pointer only as a key,
// because the worker must not read the live tree. A null item, an item with no saved state and a
// partly checked one all count as kept, so something without a row is still written.
bool AafImportDialog::AafImportDialogPrivate::ImportRun::isUnchecked(const QStandardItem *item) const
{
    return item && states.value(item, Qt::Checked) == Qt::Unchecked;
}

// A clip without a linked start begins at zero at the file's edit rate, so positions in it are
// then used just as the file counts them.
Media::Timecode AafImportDialog::AafImportDialogPrivate::ImportRun::clipStart(const QString &mobId) const
{
    return linkedStarts.value(mobId, Media::Timecode(0, 0, 0, 0, description->editRate()));
}

// One matching locator on one track is enough, in upper or lower case. run() uses the answer to
// decide whether a segment may have to be split over several clips of a capture.
bool AafImportDialog::AafImportDialogPrivate::isR3DClip(const AafKelmClip *clip)
{
    if (!clip)
        return false;
    for (const AafKelmTrack &track : clip->tracks) {
        for (const QString &locator : track.locators) {
            if (locator.endsWith(QLatin1String(".R3D"), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

// Tries the base name first, then numbered ones, with one server search per try: if "Reel" and
// "Reel.1" are taken, the result is "Reel.2". An empty base name can come back empty, which the
// caller has to check.
QString AafImportDialog::AafImportDialogPrivate::ImportRun::createUniqueSequenceName(int projectId, const QString &projectName,
                                                                         const QString &baseName)
{
    QString name = baseName;
    for (int n = 1;; ++n) {
        Search::Description description;
        description.userName = Kelm::UserData::current().username();
        description.kinds = Search::SEARCH_SEQUENCES;
        description.root.filters << Search::Filter(Search::SEQUENCE_NAME, Search::EQUAL_TO, name)
                                 << Search::Filter(Search::PROJECT, Search::EQUAL_TO, projectName);
        const QList<Search::Result> hits = searchSequences(description);
        // The search filters by project name, so hits are checked again by project id: a sequence
        // in another project of the same name does not make this name taken.
        const bool taken = std::any_of(hits.cbegin(), hits.cend(), [projectId](const Search::Result &hit) {
            return hit.projectId == projectId && hit.sequenceId >= 1;
        });
        if (!taken)
            return name;
        // Bounds the loop. The 51st search tests the base name with ".50"; if that is taken too,
        // it is returned all the same with a warning, so the name is not certain to be unique past
        // this point.
        if (n > 50) {
            qWarning() << "createUniqueSequenceName: too many searches" << baseName;
            return name;
        }
        name = QStringLiteral("%1.%2").arg(baseName).arg(n);
    }
}

// Only fills in the entry; the caller sends it afterwards. The index subclip selects both the
// segment and its metadata rows, and an index with no segment gives an empty one with no comments
// to go through.
void AafImportDialog::AafImportDialogPrivate::ImportRun::writeSubclipMetadata(int subclip, Kelm::LogEntryData &entry)
{
    const AafKelmClipSegment segment = description->subclips().value(subclip);
    const QMap<QString, QStandardItem *> rows = subClipMetadataItems.value(subclip);
    for (auto it = segment.comments.constBegin(); it != segment.comments.constEnd(); ++it) {
        // "Proxy File" is left out whatever its row says; the other keys go by their check mark.
        if (it.key() == QLatin1String("Proxy File") || isUnchecked(rows.value(it.key())))
            continue;
        const QString value = it.value().toString();
        // The lookup of built-in fields gets the key in lower case, while custom field names below
        // are compared with the key exactly as the file spells it.
        const Kelm::Field field = DatabaseUtil::fieldFromName(it.key().toLower());
        if (field == Kelm::CommentField) {
            // Replaces the comment that run() has already put into the entry.
            entry.setComment(value);
        } else if (field == Kelm::NoField) {
            for (const Kelm::CustomMetaDataFieldData &definition : qAsConst(customFields)) {
                if (definition.extends() != Kelm::CustomMetaDataField::Logs || definition.name() != it.key())
                    continue;
                // convertValue works on the variant in place, so each definition gets a fresh copy
                // of the text. A value that doesn't convert is logged and left out, and the entry
                // is still written without it.
                QVariant converted = value;
                if (Kelm::CustomMetaDataFieldData::convertValue(converted, definition.type()))
                    entry.setCustomValue(definition.dbKey(), converted);
                else
                    qWarning() << "Couldn't set custom metadata value " << it.key();
            }
        } else {
            qWarning() << "Unhandled Metadata field " << it.key();
        }
    }
}

// Writes the clip's markers first, then the metadata rows the user kept. A failed write is counted
// and makes the result false, but the remaining writes still go ahead. The record is changed in
// place, so callers pass their own copy.
bool AafImportDialog::AafImportDialogPrivate::ImportRun::writeClipMarkersAndMetadata(const AafKelmClip *clip,
                                                                          Kelm::ClipData &record, bool addMarkers,
                                                                          bool importMetadata)
{
    // Once per clip: a clip used by a sequence and listed as a clip would
    // otherwise get its markers twice.
    if (clipsWritten.contains(clip))
        return true;
    // Noted before the writes, so a clip whose writes fail is not tried again when the second pass
    // in run() reaches it.
    clipsWritten.insert(clip);
    bool ok = true;
    const Media::Timecode start = clipStart(clip->mobId);
    const int captureId = record.capture().captureID();
    // Markers and their tree rows are keyed by sourceMobId, whereas the linked records and starts
    // are keyed by mobId; the two keys are not interchangeable.
    if (addMarkers && !isUnchecked(markerItems.value(clip->sourceMobId))) {
        const QList<AafKelmMarker> markers = description->markers(clip->sourceMobId);
        // Replace removes the capture's markers at an imported marker's time:
        // ranged log entries stay, and each group goes once, so markers of the
        // file at one time all remain.
        QHash<QString, QList<Kelm::LogEntryData>> existing;
        // The capture's log is only fetched when there are markers to put in place of old ones and
        // the clip has a capture. The groups are keyed by time text so that the loop below can
        // find them by the new marker's time.
        if (!markers.isEmpty() && replaceMarkers && captureId > 0) {
            for (const Kelm::LogEntryData &entry : client->getLogEntriesForCapture(captureId)) {
                if (isMarkerEntry(entry))
                    existing[entry.inTime().toString()].append(entry);
            }
        }
        for (const AafKelmMarker &marker : markers) {
            const Media::Timecode time = plusFrames(start, marker.position);
            // take() empties the group, so the next marker at this time finds nothing to delete.
            // With two old markers and three new ones at 01:00:04:00, the first pass deletes both
            // old ones, and all three new ones are created. A plain lookup would try to delete the
            // same ids again and count failures.
            for (const Kelm::LogEntryData &old : existing.take(time.toString())) {
                if (!client->deleteLogEntry(old.logEntryID())) {
                    qWarning() << "Failed to delete capture marker at " << time.toString();
                    ++written.failures;
                    ok = false;
                }
            }
            Kelm::LogEntryData entry(time, marker.comment, marker.color);
            entry.setRating(3);
            entry.setCaptureID(captureId);
            if (client->createLogEntry(entry)) {
                ++written.markers;
            } else {
                qWarning() << "Failed to add marker at " << time.toString();
                ++written.failures;
                ok = false;
            }
        }
    }
    if (!importMetadata)
        return ok;
    const QMap<QString, QStandardItem *> rows = clipMetadataItems.value(clip);
    for (auto it = clip->metadata.constBegin(); it != clip->metadata.constEnd(); ++it) {
        if (isUnchecked(rows.value(it.key())))
            continue;
        const QString &value = it.value();
        // The values are spread over three parts of the record: clip metadata, capture and asset.
        // Nothing is sent here; the updates after the loop send each changed part once, however
        // many of its fields were set.
        switch (DatabaseUtil::fieldFromName(it.key().toLower())) {
        case Kelm::ClipNameField:
            record.metadata().setClipName(value);
            break;
        case Kelm::ProjectField:
            record.capture().setProject(value);
            break;
        case Kelm::SceneField:
            record.metadata().setScene(value);
            break;
        case Kelm::TakeField:
            record.metadata().setTake(value);
            break;
        case Kelm::CommentField:
            record.asset().setComment(value);
            break;
        case Kelm::TapeField:
            record.capture().setTape(value);
            break;
        case Kelm::NoField:
            for (const Kelm::CustomMetaDataFieldData &definition : qAsConst(customFields)) {
                if (definition.name() != it.key())
                    continue;
                // As for subclips, the conversion changes the variant in place, and a value that
                // doesn't convert is logged without counting as a failed write.
                QVariant converted = value;
                if (Kelm::CustomMetaDataFieldData::convertValue(converted, definition.type()))
                    record.asset().setCustomValue(definition.dbKey(), converted);
                else
                    qWarning() << "Couldn't set custom metadata value " << it.key();
            }
            break;
        default:
            qWarning() << "Unhandled Metadata field " << it.key();
            break;
        }
    }
    // Takes the result of a call already made. It counts a failure and lets the next part be sent,
    // so an asset that can't be updated doesn't hold back the capture.
    const auto check = [this, &ok](bool sent, const char *what) {
        if (sent)
            return;
        qWarning() << "Failed to update" << what;
        ++written.failures;
        ok = false;
    };
    // A part is sent only if it has an id on the server and reports a change, so a clip with no
    // kept rows causes no update.
    if (record.asset().assetID() > 0 && record.asset().isModified())
        check(client->updateAssetData(record.asset()), "asset");
    // Clip metadata and capture are sent for assets of type Clip only. For other types, values
    // such as scene or tape set above stay in the local record.
    if (record.asset().assetType() == Kelm::AssetData::Clip) {
        if (record.metadata().metadataID() > 0 && record.metadata().isModified())
            check(client->updateClipMetaData(record.metadata()), "clip metadata");
        if (record.capture().captureID() > 0 && record.capture().isModified())
            check(client->updateCaptureData(record.capture()), "capture");
    }
    return ok;
}

// Goes into each error message of a run, because writes made before a failure stay on the server
// and the user has to know what is there already.
QString AafImportDialog::AafImportDialogPrivate::ImportRun::writtenText() const
{
    return tr("%1 log entries, %2 sequences with %3 entries, %4 markers, %5 project entries written")
        .arg(written.logEntries)
        .arg(written.sequences)
        .arg(written.sequenceEntries)
        .arg(written.markers)
        .arg(written.projectEntries);
}

// Runs on a pool thread, working from the copies in this object and touching no widget. The order
// is folder, subclip log entries, sequences, then project entries. A sequence, sequence entry or
// project entry that can't be created ends the run; other failed writes are counted and the run
// goes on. Nothing is rolled back: written and error tell onImportFinished how far it came.
void AafImportDialog::AafImportDialogPrivate::ImportRun::run(const std::function<void(int)> &setProgress)
{
    // Made here so that the client is created on the worker thread that uses it, and set up before
    // its first request.
    client = std::make_unique<Metadata::JSONClient>();
    if (clientSetup)
        clientSetup(*client);
    const Media::FrameRate rate = description->editRate();
    const Media::Timecode zero(0, 0, 0, 0, rate);
    // Only stores the message; a caller that has to stop must return itself.
    const auto failWith = [this](const QString &what) {
        error = QStringLiteral("%1 (%2)").arg(what, writtenText());
    };
    // Continues from the 10 that onImportToKelm has already shown.
    int progress = 10;

    Kelm::FolderData folder;
    bool folderCreated = false;
    if (newFolder) {
        const QString name = folderName.isEmpty() ? QDateTime::currentDateTime().toString(Qt::TextDate) : folderName;
        folder.setName(name);
        folder.setProjectID(project.projectID());
        folderCreated = client->createProjectFolder(folder);
        // A folder that can't be made does not stop the import. folderCreated then keeps the
        // project entries further down from being given a parent folder.
        if (!folderCreated) {
            qWarning() << "Failed to add Project Folder: " << name;
            ++written.failures;
        }
    }
    progress = 20;
    setProgress(progress);

    const QList<AafKelmClipSegment> subclips = description->subclips();
    if (logEntries) {
        for (int i = 0; i < subclips.size(); ++i) {
            const AafKelmClipSegment &segment = subclips.at(i);
            QStandardItem *row = subClipItems.value(i);
            // Stricter than isUnchecked: a row without a saved state reads as Qt::Unchecked, the
            // zero value of the enum, so only fully checked rows are written.
            if (!segment.clip || !row || !subClipMobItems.contains(i) || states.value(row) != Qt::Checked)
                continue;
            // in and out are first counted from zero, then moved by the clip's start. With a start
            // of 01:00:00:00 at 25 fps, a startTime of 100 and a length of 50, the entry runs from
            // 01:00:04:00 to 01:00:06:00, the out being the frame after the last.
            const Media::Timecode in = plusFrames(zero, segment.startTime);
            const Media::Timecode out = plusFrames(in, segment.length);
            const Kelm::ClipData record = linkedClips.value(segment.clip->mobId);
            const Media::Timecode start = clipStart(segment.clip->mobId);
            Kelm::LogEntryData entry;
            entry.setThumbnailImage(QImage());
            entry.setName(segment.name);
            entry.setInTime(plusFrames(start, in.frames()));
            entry.setOutTime(plusFrames(start, out.frames()));
            entry.setComment(segment.comments.value(QStringLiteral("Comments")).toString());
            entry.setRating(3);
            entry.setCaptureID(record.capture().captureID());
            // Has to follow the setters above, since a comment kept in the metadata rows takes
            // precedence over the plain one.
            if (metadata)
                writeSubclipMetadata(i, entry);
            // Only entries with exactly the same in and out are replaced; one that differs by a
            // frame stays. The deletes come before the create, as the new entry would otherwise
            // match and be deleted itself.
            if (replaceLogs && entry.captureID() > 0) {
                for (const Kelm::LogEntryData &old : client->getLogEntriesForCapture(entry.captureID())) {
                    if (old.inTime() == entry.inTime() && old.outTime() == entry.outTime()
                        && !client->deleteLogEntry(old.logEntryID()))
                        ++written.failures;
                }
            }
            if (client->createLogEntry(entry)) {
                ++written.logEntries;
            } else {
                qWarning() << "Failed to add log entry" << segment.name;
                ++written.failures;
            }
        }
    }

    const QMap<QString, AafKelmSequence> sequences = description->sequences();
    // this-> is needed because the local map of sequences hides the flag of the same name.
    const bool sequencesRun = this->sequences && !sequences.isEmpty();
    if (sequencesRun) {
        // Each sequence written moves the bar four steps, so together they cover at most the 80
        // points from 20 to 100. With three sequences a step is 6 and the bar ends at 92; above
        // twenty it is 0 and the bar stays where it is. onImportFinished sets the final 100.
        const int step = 20 / int(sequences.size());
        for (auto it = sequences.constBegin(); it != sequences.constEnd(); ++it) {
            if (isUnchecked(sequenceItems.value(it.key())))
                continue;
            const QString name = createUniqueSequenceName(project.projectID(), project.name(), it->name);
            // Entries without a sequence would be lost on the server: a
            // sequence without a name is refused.
            if (name.isEmpty()) {
                qWarning() << "AAF sequence without a name not imported:" << it.key();
                ++written.failures;
                continue;
            }
            Kelm::SequenceData sequence;
            sequence.setName(name);
            sequence.setProjectID(project.projectID());
            sequence.asset().setComment(QStringLiteral("aaf import"));
            // Comes before everything else of the sequence, because the markers, the file data and
            // the entries below all refer to its sequenceID().
            if (!client->createSequence(sequence, folder.projectFolderID())) {
                qWarning() << "Failed to add Sequence: " << name;
                failWith(tr("Failed to add sequence '%1'").arg(name));
                return;
            }
            ++written.sequences;
            progress += step;
            setProgress(progress);

            // Markers in their order of position; several at one position all stay.
            QList<Kelm::SequenceMarkerData> markers;
            if (addToSequence && !isUnchecked(markerItems.value(it.key()))) {
                QList<AafKelmMarker> source = description->markers(it.key());
                std::stable_sort(source.begin(), source.end(),
                                 [](const AafKelmMarker &a, const AafKelmMarker &b) { return a.position < b.position; });
                for (const AafKelmMarker &marker : qAsConst(source)) {
                    // Only collected here: a marker has to name the entry it lies over, and no
                    // entry exists yet. The in time is the marker's position counted from zero,
                    // which placeMarkers later reads back as frames.
                    Kelm::SequenceMarkerData record;
                    record.setName(marker.name);
                    record.setComment(marker.comment);
                    record.setUser(marker.user);
                    record.setInTime(plusFrames(zero, marker.position));
                    record.setColor(marker.color);
                    record.setSequenceID(sequence.sequenceID());
                    markers.append(record);
                }
            }
            // Runs parallel to markers, index by index. It keeps a marker from being written twice
            // and shows at the end which ones no entry took.
            QVector<bool> markerPlaced(markers.size(), false);

            // The file itself is stored with the sequence only if it holds exactly one, counted
            // over the whole file and not over the checked rows. A file that can't be opened is
            // merely logged, while a failed upload counts as a failed write.
            if (sequences.size() == 1 && !fileName.isEmpty() && !relink) {
                QFile file(fileName);
                if (!file.open(QIODevice::ReadOnly)) {
                    qDebug() << "Error opening the aaf file";
                } else if (!client->updateSequenceAaf(sequence.sequenceID(), file.readAll())) {
                    qWarning() << "Failed to send aaf data to database. Sequence id:" << sequence.sequenceID();
                    ++written.failures;
                }
            }
            progress += step;
            setProgress(progress);
            progress += step;
            setProgress(progress);

            // Only the component with the most clips becomes the sequence's entries. On a tie the
            // first one wins: with 3, 7 and 7 clips it is the second component. Without components
            // the pointer stays null and the loop below has nothing to do.
            const AafKelmSequenceComponent *track = nullptr;
            for (const AafKelmSequenceComponent &component : it->components) {
                if (!track || component.clips.size() > track->clips.size())
                    track = &component;
            }
            const int markerCount = markers.size();
            // Writes the markers lying in the span from first up to, but not including, last, both
            // in frames of the sequence. Call it once the entry has been created, since it needs
            // the entry's id. For a span from 100 to 150, a marker at 120 is placed 20 frames
            // after entry.start().
            const auto placeMarkers = [&](qint64 first, qint64 last, const Kelm::SequenceEntryData &entry) {
                for (int m = 0; m < markerCount; ++m) {
                    const qint64 position = markers.at(m).inTime().frames();
                    if (markerPlaced.at(m) || position < first || position >= last)
                        continue;
                    // Set before the write, so a marker the server refuses counts as a failure and
                    // is not also reported as lying over no entry.
                    markerPlaced[m] = true;
                    Kelm::SequenceMarkerData marker = markers.at(m);
                    marker.setSequenceEntryID(entry.sequenceEntryID());
                    marker.setTimeInSequence(plusFrames(entry.start(), position - first));
                    if (client->createSequenceMarker(marker)) {
                        ++written.markers;
                    } else {
                        qWarning() << "Failed to add SequenceMarker at " << marker.inTime().toString();
                        ++written.failures;
                    }
                }
            };
            int index = 0;
            qint64 acc = 0;
            for (const AafKelmClipSegment &segment : track ? track->clips : QList<AafKelmClipSegment>()) {
                // Every segment takes its place in the sequence, also one whose
                // clip is not in the database: later markers keep their positions.
                const qint64 segmentStart = acc;
                acc += segment.length;
                // Counted for skipped segments too, so the numbers can have gaps: if the second of
                // three segments has no linked clip, the entries get 0 and 2.
                const int segmentIndex = index++;
                const Kelm::ClipData record = segment.clip ? linkedClips.value(segment.clip->mobId) : Kelm::ClipData();
                if (!record.hasClipID())
                    continue;
                const Media::Timecode start = clipStart(segment.clip->mobId);
                const Media::Timecode in = plusFrames(start, segment.startTime);
                const Media::Timecode out = plusFrames(in, segment.length);
                qDebug() << "subclip period:" << in.toString() << out.toString();
                QList<Kelm::ClipData> pieces;
                // A capture of this kind can consist of several clips, each covering part of the
                // time. The segment is then cut into one piece per clip it touches, each with that
                // clip's own id.
                if (isR3DClip(segment.clip)) {
                    const QList<Kelm::ClipData> captureClips = client->getCaptureClips(record.capture().captureID());
                    // Frames counted on from the segment's in point through its
                    // length: a recording over midnight has files whose labels
                    // after it count below the segment's in, and a day-long
                    // capture runs past half a day.
                    const auto fromIn = [&in, &segment](const Media::Timecode &time) {
                        return Media::Timecode::framesFrom(in, time, segment.length);
                    };
                    if (captureClips.size() > 1) {
                        for (const Kelm::ClipData &clip : captureClips) {
                            const Media::Timecode clipIn = clip.timecodeStart();
                            const Media::Timecode clipOut = clip.timecodeEnd();
                            qDebug() << "checking clip:" << clipIn.toString() << clipOut.toString();
                            // The file's end label is its last frame, the segment's out the frame after.
                            const qint64 from = std::max<qint64>(0, fromIn(clipIn));
                            // Limits the clip to the segment. For a segment of 100 frames, a clip
                            // whose last frame is at offset 39 gives 0 to 40, and one that starts
                            // at 40 and runs past the end gives 40 to 100, so the pieces meet
                            // without sharing a frame.
                            const qint64 to = std::min<qint64>(segment.length, fromIn(clipOut) + 1);
                            if (from >= to)
                                continue;
                            Kelm::ClipData piece = clip;
                            piece.metadata().setTimecodeIn(plusFrames(in, from));
                            piece.metadata().setTimecodeOut(plusFrames(in, to));
                            qDebug() << "intersection: " << from << to;
                            if (!segment.name.isEmpty())
                                piece.metadata().setClipName(segment.name);
                            pieces.append(piece);
                        }
                    }
                }
                // The usual case: one piece over the whole segment, made from the linked clip. It
                // also serves a capture with a single clip, or one where no clip overlaps the
                // segment.
                if (pieces.isEmpty()) {
                    Kelm::ClipData piece = record;
                    piece.metadata().setTimecodeIn(in);
                    piece.metadata().setTimecodeOut(out);
                    if (!segment.name.isEmpty())
                        piece.metadata().setClipName(segment.name);
                    pieces.append(piece);
                }
                // Position in the sequence, unlike the piece's in and out, which are times in the
                // source. For a segment at 500 with pieces of 40 and 60 frames, the spans are 500
                // to 540 and 540 to 600.
                qint64 spanFirst = segmentStart;
                for (const Kelm::ClipData &piece : qAsConst(pieces)) {
                    const Media::Timecode pieceIn = piece.metadata().timecodeIn();
                    const Media::Timecode pieceOut = piece.metadata().timecodeOut();
                    // Counted on from the in point through the segment's length: a
                    // piece recorded over midnight has an out label whose day
                    // count is below its in's, and one of a day-long capture runs
                    // past half a day; a segment of negative length in a broken
                    // file stays negative.
                    const qint64 duration = Media::Timecode::framesFrom(pieceIn, pieceOut, segment.length);
                    Kelm::SequenceEntryData entry(piece.clipID(), pieceIn, pieceOut, piece.metadata().clipName(),
                                                  QString(), QStringLiteral("aaf import"));
                    // All pieces of one segment share its index.
                    entry.setSequence(sequence.sequenceID(), segmentIndex);
                    // Ends the whole run; the sequence and the entries made so far stay on the
                    // server and are named in the message.
                    if (!client->createSequenceEntry(entry)) {
                        qWarning() << "Failed to add Sequence Entry for clip: " << piece.metadata().clipName();
                        failWith(tr("Failed to add sequence entry"));
                        return;
                    }
                    ++written.sequenceEntries;
                    // Spans meet: a marker on the cut belongs to the entry after it.
                    placeMarkers(spanFirst, spanFirst + duration, entry);
                    spanFirst += duration;
                }
            }
            // Sequence markers belong to an entry: one over no entry (a clip not
            // in the database, or past the end) has nowhere to go.
            for (int m = 0; m < markerCount; ++m) {
                // These are logged but not counted as failures, so they don't turn the import into
                // an error.
                if (!markerPlaced.at(m))
                    qWarning() << "AAF sequence marker over no entry not imported:"
                               << markers.at(m).inTime().toString();
            }
            progress += step;
            setProgress(progress);
        }
        // Covers every clip of the file that has a linked record, whether or not a written
        // sequence uses it. markers is the run's flag here; the list of that name ended with the
        // loop above.
        for (const AafKelmClip *clip : description->clips()) {
            Kelm::ClipData record = linkedClips.value(clip->mobId);
            if (record.hasClipID())
                writeClipMarkersAndMetadata(clip, record, addToClips && markers, metadata);
        }
    }

    if (clips) {
        for (const AafKelmClip *clip : description->clips()) {
            // A copy, so the metadata written into it below leaves linkedClips as it was.
            Kelm::ClipData record = linkedClips.value(clip->mobId);
            if (isUnchecked(clipItems.value(clip)) || !record.hasClipID())
                continue;
            // Two writes per clip: first the clip entry, then the project entry that points to it.
            Kelm::ProjectClipEntryData clipEntry(record.clipID(), record.timecodeStart(), record.timecodeEnd(),
                                                 record.metadata().clipName(), QString(), QString());
            if (!client->createProjectClipEntry(clipEntry)) {
                qWarning() << "Failed to add Project Clip Entry";
                failWith(tr("Failed to add project entry"));
                return;
            }
            Kelm::ProjectEntryData entry;
            entry.setProjectID(project.projectID());
            if (folderCreated)
                entry.setParentFolderID(folder.projectFolderID());
            // The id set here is that of the clip entry just created, not record.clipID(), so this
            // must follow createProjectClipEntry.
            entry.setClipID(clipEntry.sequenceEntryID());
            if (!client->createProjectEntry(entry)) {
                qWarning() << "Failed to add Project Entry";
                failWith(tr("Failed to add project entry"));
                return;
            }
            ++written.projectEntries;
            // Does nothing for a clip already handled in the sequence pass.
            writeClipMarkersAndMetadata(clip, record, addToClips && markers, metadata);
        }
    }

    // Reached when nothing ended the run early. Counted failures still make it finish as an error,
    // with a text such as "3 writes failed" followed by the counts of what was written.
    if (written.failures > 0)
        failWith(tr("%1 writes failed").arg(written.failures));
}

// True from the moment onImportToKelm stores the run until onImportFinished takes it out again, so
// it covers the worker's whole time.
bool AafImportDialog::AafImportDialogPrivate::importing() const { return importRun != nullptr; }

// Runs in the window's thread. It copies the options, the tree's check states and the links into
// an ImportRun, then hands that to a pool thread. Progress and the end come back through a future
// watcher, which leads to onImportFinished.
void AafImportDialog::AafImportDialogPrivate::onImportToKelm()
{
    if (!result) {
        finishImportWithError(tr("nothing to import"));
        return;
    }
    // A second call while an import is under way is ignored, so the same choices can't be written
    // twice at once.
    if (importRun)
        return;
    written = Written();
    if (progressUpdater)
        progressUpdater->setActive(true);
    setProgress(0);
    setProgress(10);

    // The choices and the tree's answers as they are now: the writes wait on
    // the server on a worker, and the window answers meanwhile.
    auto run = std::make_shared<ImportRun>();
    run->newFolder = ui.newfolder_checkBox->isChecked();
    run->folderName = ui.folder_lineEdit->text();
    run->logEntries = ui.showLogEntriesCheckBox->isChecked();
    run->replaceLogs = ui.logreplace_radioButton->isChecked();
    run->metadata = ui.showMetadataCheckBox->isChecked();
    run->sequences = ui.showSequencesCheckBox->isChecked();
    run->addToSequence = ui.addToSeqCheckBox->isChecked();
    run->relink = ui.relinkToMasterCheckBox->isChecked();
    run->replaceMarkers = ui.replace_radioButton->isChecked();
    run->addToClips = ui.addToClipCheckBox->isChecked();
    run->markers = ui.showMarkersCheckBox->isChecked();
    run->clips = ui.showClipsCheckBox->isChecked();
    run->description = result;
    run->sequenceItems = sequenceItems;
    run->markerItems = markerItems;
    run->clipItems = clipItems;
    run->clipMetadataItems = clipMetadataItems;
    run->subClipItems = subClipItems;
    run->subClipMetadataItems = subClipMetadataItems;
    run->subClipMobItems = subClipMobItems;
    // Reads the check states here, in the thread that owns the tree. The item pointers copied
    // above serve the worker only as keys into states. A group of rows not passed through here
    // would count as kept in isUnchecked, whatever the user chose.
    const auto keepStates = [&run](const auto &items) {
        for (const QStandardItem *item : items) {
            if (item)
                run->states.insert(item, item->checkState());
        }
    };
    keepStates(sequenceItems);
    keepStates(markerItems);
    keepStates(clipItems);
    keepStates(subClipItems);
    for (const QMap<QString, QStandardItem *> &rows : qAsConst(clipMetadataItems))
        keepStates(rows);
    for (const QMap<QString, QStandardItem *> &rows : qAsConst(subClipMetadataItems))
        keepStates(rows);
    run->linkedClips = linkedClips;
    run->linkedStarts = linkedStarts;
    run->customFields = customFields;
    run->project = project;
    run->fileName = fileName;
    run->searchSequences = searchSequences;
    run->clientSetup = clientSetup;
    // Stored before the work starts, since importing() and both watcher handlers depend on it.
    importRun = run;

    QFutureInterface<void> work;
    work.setProgressRange(0, 100);
    work.reportStarted();
    auto *watcher = new QFutureWatcher<void>(this);
    // A progress value delivered after the run has been taken out is dropped, so it can't move the
    // bar back from its final state.
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int value) {
        if (importRun)
            setProgress(value);
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deleted later and not at once, because this handler is called from the watcher's own
        // signal.
        watcher->deleteLater();
        onImportFinished();
    });
    // Set after both connections, so that no signal of a quick run is missed.
    watcher->setFuture(work.future());
    // The lambda holds its own reference to the run, which keeps it alive until the worker is
    // done. The copy of work shares its state with the future being watched, and mutable is needed
    // because reporting on it is not const.
    QThreadPool::globalInstance()->start([run, work]() mutable {
        run->run([&work](int value) { work.setProgressValue(value); });
        // Has to be reached however run() ends, which is why run() reports errors by returning.
        // Without it the watcher would never finish and importing() would stay true.
        work.reportFinished();
    });
}

void AafImportDialog::AafImportDialogPrivate::onImportFinished()
{
    // Moving the pointer out leaves importRun null, so importing() is already false while the
    // result is shown.
    const std::shared_ptr<ImportRun> run = std::move(importRun);
    if (!run)
        return;
    // The worker has reported its end by now, so the counts no longer change.
    written = run->written;
    if (!run->error.isEmpty()) {
        finishImportWithError(run->error);
        return;
    }
    if (progressUpdater)
        progressUpdater->setActive(false);
    ui.progress_label->setText(tr("Finished import of %1").arg(fileName));
    setProgress(100);
    ui.ok_button->setEnabled(true);
    ui.ok_button->setText(tr("Done"));
}
