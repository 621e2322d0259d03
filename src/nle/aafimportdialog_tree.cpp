// The tree of what an AAF file holds, and the linking of its mobs to clips of
// the database.
#include "nle/aafimportdialog_p.h"

#include "database/databaseutil.h"
#include "util/utilities.h"
#include "widgets/itempainting.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtConcurrent>

namespace {

const QColor grey(Qt::gray);

// Pads each part to two digits, so 1 h 2 min 3 s 4 frames reads 01:02:03:04.
QString timecodeText(const Media::Timecode &time)
{
    return QString::asprintf("%02d:%02d:%02d:%02d", time.hours(), time.minutes(), time.seconds(), time.frame());
}

// The item has no owner until it is appended to a row or a model, which then deletes it.
QStandardItem *fixedItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// Starts ticked, so a row is part of the import until the user unticks it. The import later works
// from the check states of such items.
QStandardItem *checkedItem(const QString &text)
{
    QStandardItem *item = fixedItem(text);
    item->setCheckable(true);
    item->setCheckState(Qt::Checked);
    return item;
}

// The names a metadata value may carry without a custom field: the clip's own fields.
bool isKnownClipField(const QString &name)
{
    // The name is lowered before the lookup, so the case of the AAF name makes no difference here,
    // while the match against custom field names in addMetadataRows is exact.
    return DatabaseUtil::fieldFromName(name.toLower()) != Kelm::NoField;
}

// The comment follows the time in quotes, as in 01:00:02:00 "fix sky"; a marker without a comment
// shows its time alone.
QString markerText(const Media::Timecode &time, const AafKelmMarker &marker)
{
    QString text = timecodeText(time);
    if (!marker.comment.isEmpty())
        text += QStringLiteral(" \"%1\"").arg(marker.comment);
    return text;
}

// A marker without a valid colour keeps the plain handle, since there is nothing to tint it with.
QPixmap markerPixmap(const QColor &colour)
{
    const QPixmap handle = ItemPainting::fitToThumbnailSize(QPixmap(QStringLiteral(":/style/marker-handle")));
    return colour.isValid() ? Util::tintPixmap(handle, colour) : handle;
}

} // namespace

// Any kind outside the enum, 0 included, falls through to the default word, so the tooltip is
// never empty.
QString AafImportDialog::AafImportDialogPrivate::relinkWord(int kind)
{
    switch (kind) {
    case TapeMobId:
        return QStringLiteral("Tape MobID");
    case Capture:
        return QStringLiteral("Capture");
    case MasterClip:
        return QStringLiteral("Master Clip");
    case Clipname:
        return QStringLiteral("Clipname");
    case Filename:
        return QStringLiteral("Filename");
    default:
        return QStringLiteral("Magic");
    }
}

// The tick only reports that the mob was relinked. The item stays uncheckable, yet because a check
// state is stored the view still draws the box, and the user cannot toggle it.
QStandardItem *AafImportDialog::AafImportDialogPrivate::relinkItem(const QString &key, const QMap<QString, int> &relinks)
{
    QStandardItem *item = fixedItem(QString());
    item->setCheckable(false);
    const auto it = relinks.constFind(key);
    if (it == relinks.constEnd()) {
        item->setCheckState(Qt::Unchecked);
        return item;
    }
    item->setCheckState(Qt::Checked);
    item->setToolTip(QStringLiteral("Relinked by matching %1").arg(relinkWord(it.value())));
    return item;
}

// Reads the first video stream only, giving for example "1920 x 1080". A key without a record, or
// a record without video, gives an empty text and so an empty cell.
QString AafImportDialog::AafImportDialogPrivate::frameSizeText(const QString &key,
                                                               const QMap<QString, Kelm::ClipData> &clips)
{
    const auto it = clips.constFind(key);
    if (it == clips.constEnd() || it->video().isEmpty())
        return QString();
    const Media::FrameSize size = it->video().first().size();
    // A record without a stored size shows none rather than "-1 x -1".
    if (size.width() < 1 || size.height() < 1)
        return QString();
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// Goes from the source mob to its files, from each file to its clip, and from there to the clip's
// record. The order of the file ids is kept, which matters because fetchTreeAnswers lets a later
// match replace an earlier one.
QList<Kelm::ClipData> AafImportDialog::AafImportDialogPrivate::clipsForSourceMob(const QString &sourceMobId,
                                                                               const Lookups &lookups,
                                                                               Metadata::JSONClient &client)
{
    QList<Kelm::ClipData> clips;
    QSet<int> taken;
    for (int fileId : lookups.fileIdsForSourceMob(sourceMobId)) {
        if (fileId < 1)
            continue;
        const int clipId = lookups.clipIdForFile(fileId);
        // Several files can belong to one clip: files 11 and 12 of clip 7 give a single entry. The
        // caller tells one match from several by the size of this list, so duplicates would change
        // its decision.
        if (clipId < 1 || taken.contains(clipId))
            continue;
        // Noted before the fetch, so a clip whose record does not come back is not requested again
        // for its next file.
        taken.insert(clipId);
        const Kelm::ClipData clip = client.getClip(clipId);
        if (clip.hasClipID())
            clips.append(clip);
    }
    return clips;
}

// Takes the picture from the images the worker fetched, so drawing a row makes no server request.
// They are kept as QImage because a QPixmap belongs to the GUI thread. An empty name, an unknown
// name or a failed image ends in the blank picture.
QPixmap AafImportDialog::AafImportDialogPrivate::thumbnailFor(const Kelm::ClipData &clip)
{
    const QString name = clip.asset().thumbnail();
    const QImage image = name.isEmpty() ? QImage() : thumbnails.value(name);
    const QPixmap picture = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    return ItemPainting::decoratedThumbnail(
        ItemPainting::fitToThumbnailSize(picture.isNull() ? QPixmap::fromImage(ItemPainting::blankThumbnail())
                                                          : picture),
        clip.statusFlags(), QColor(), false, false, 0);
}

// Tells the caller whether the mob is linked, and the caller enters the item in the import tables
// only then. An unlinked mob turns grey, has no check box and lists the file locators of its
// tracks as children instead.
bool AafImportDialog::AafImportDialogPrivate::decorateMobItem(const AafKelmClip *mob,
                                                              const QMap<QString, Kelm::ClipData> &linked,
                                                              QStandardItem *item)
{
    // Finding an entry is not enough: fetchTreeAnswers stores a record for unlinked mobs too, one
    // without a clip ID.
    const auto it = linked.constFind(mob->mobId);
    // A mob stands for a clip only when it links to one that the database has.
    if (it != linked.constEnd() && it->hasClipID()) {
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        item->setData(thumbnailFor(*it), Qt::DecorationRole);
        return true;
    }
    item->setCheckable(false);
    item->setForeground(grey);
    for (const AafKelmTrack &track : mob->tracks) {
        for (const QString &locator : track.locators) {
            QStandardItem *child = fixedItem(locator);
            child->setForeground(grey);
            item->appendRow(child);
        }
    }
    return false;
}

// Builds the cells of one mob: name, frame size, encoding and, with relinking on, the relink tick.
// Both out parameters are set on every call. The cells have no owner until the caller appends the
// row.
QList<QStandardItem *> AafImportDialog::AafImportDialogPrivate::mobRow(const AafKelmClip *mob, QStandardItem **first,
                                                                       bool *linked)
{
    // The text shows the source mob id, while the tables of linked clips are looked up by mobId;
    // the two must not be swapped.
    QStandardItem *item = fixedItem(QStringLiteral("%1 ( mobID = %2 )").arg(mob->name, mob->sourceMobId));
    item->setSizeHint(QSize(30, 30));
    *linked = decorateMobItem(mob, linkedClips, item);
    *first = item;
    QString encoding;
    const auto it = linkedClips.constFind(mob->mobId);
    if (it != linkedClips.constEnd() && !it->video().isEmpty())
        encoding = it->video().first().encoding().displayName();
    QList<QStandardItem *> row{item, fixedItem(frameSizeText(mob->mobId, linkedClips)), fixedItem(encoding)};
    // The same check box gives the model its fourth column in buildTree, so the two conditions
    // have to stay alike.
    if (ui.relinkToMasterCheckBox->isChecked())
        row.append(relinkItem(mob->mobId, relinkKinds));
    return row;
}

// Adds a "Metadata" node with one row per value and records the rows by name in the caller's
// table, which the import reads. The table outlives the call, so a mob shown in several places
// gets its values under the first one only.
void AafImportDialog::AafImportDialogPrivate::addMetadataRows(QStandardItem *parent,
                                                              const QMap<QString, QString> &values,
                                                              const QSet<QString> &custom,
                                                              QMap<QString, QStandardItem *> &rows)
{
    QStandardItem *metadata = fixedItem(QStringLiteral("Metadata"));
    parent->appendRow(metadata);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Already listed under an earlier appearance of the same mob or subclip. A second item
        // would replace the first in the table, and the first one's tick would no longer count.
        if (rows.contains(it.key()))
            continue;
        QStandardItem *item = checkedItem(QStringLiteral("%1 = %2").arg(it.key(), it.value()));
        rows.insert(it.key(), item);
        QList<QStandardItem *> row{item};
        // A value with neither a custom field nor a clip field of that name has nowhere to go, so
        // it is shown but cannot be chosen. It stays in the table, where it reads as unchecked.
        if (!custom.contains(it.key()) && !isKnownClipField(it.key())) {
            item->setCheckable(false);
            // Making the item uncheckable leaves the tick set by checkedItem in place, and the
            // view would go on drawing it; clearing the role removes the box.
            item->setData(QVariant(), Qt::CheckStateRole);
            QStandardItem *note = fixedItem(QStringLiteral("no matching custom field"));
            note->setForeground(grey);
            // The empty cell fills the second column, so that the note lands in the third.
            row << fixedItem(QString()) << note;
        }
        metadata->appendRow(row);
    }
    // Happens when all values were listed earlier, or there were none. Removing the row also
    // deletes the node.
    if (metadata->rowCount() == 0)
        parent->removeRow(metadata->row());
}

// Adds the metadata and markers of a mob below its item. The linked record serves only to find the
// start that marker times count from; with an empty record they count from zero.
void AafImportDialog::AafImportDialogPrivate::addClipChildren(const AafKelmClip *mob, QStandardItem *parent,
                                                              const Kelm::ClipData &linked)
{
    const Media::FrameRate rate = result->editRate();
    const Media::Timecode zero(0, 0, 0, 0, rate);
    if (ui.showMetadataCheckBox->isChecked() && !mob->metadata.isEmpty()) {
        QSet<QString> custom;
        for (const Kelm::CustomMetaDataFieldData &field : qAsConst(customFields)) {
            // Clips accept the custom fields that extend assets; subclips use those that extend
            // logs, see addSubClipMetadata.
            if (field.extends() == Kelm::CustomMetaDataField::Assets)
                custom.insert(field.name());
        }
        addMetadataRows(parent, mob->metadata, custom, clipMetadataItems[mob]);
    }
    const QList<AafKelmMarker> markers = result->markers(mob->sourceMobId);
    // Marker lists are kept by source mob id, so mobs sharing a source, or one mob used by several
    // sequence entries, show a single list. A second list would take the first one's place in the
    // table.
    if (!ui.showMarkersCheckBox->isChecked() || markers.isEmpty() || markerItems.contains(mob->sourceMobId))
        return;
    const Media::Timecode base = linked.hasClipID() ? linkedStarts.value(mob->mobId, zero) : zero;
    QStandardItem *list = checkedItem(QStringLiteral("Markers"));
    markerItems.insert(mob->sourceMobId, list);
    parent->appendRow(list);
    for (const AafKelmMarker &marker : markers) {
        // Positions are frames from the start of the clip. With a start of 01:00:00:00 at 25 fps,
        // which is frame 90000, a marker at 50 becomes frame 90050 and reads 01:00:02:00.
        QStandardItem *item = fixedItem(markerText(Media::Timecode::fromFrames(base.frames() + marker.position, rate),
                                                   marker));
        item->setData(markerPixmap(marker.color), Qt::DecorationRole);
        list->appendRow(item);
    }
}

// The number is the subclip's index in the description, the same key that subClipItems uses. An
// index out of range yields an empty segment and so adds nothing.
void AafImportDialog::AafImportDialogPrivate::addSubClipMetadata(int subclip, QStandardItem *subclipItem)
{
    if (!ui.showMetadataCheckBox->isChecked())
        return;
    const AafKelmClipSegment segment = result->subclips().value(subclip);
    QMap<QString, QString> values;
    for (auto it = segment.comments.constBegin(); it != segment.comments.constEnd(); ++it) {
        // This comment is kept out of the tree, and so out of what the import can write as
        // metadata.
        if (it.key() != QLatin1String("Proxy File"))
            values.insert(it.key(), it.value().toString());
    }
    if (values.isEmpty())
        return;
    QSet<QString> custom;
    for (const Kelm::CustomMetaDataFieldData &field : qAsConst(customFields)) {
        if (field.extends() == Kelm::CustomMetaDataField::Logs)
            custom.insert(field.name());
    }
    addMetadataRows(subclipItem, values, custom, subClipMetadataItems[subclip]);
}

// Runs off the GUI thread, so it must touch nothing but its arguments: no widgets, no members.
// Each mob collects candidates in the order tape, capture, master clip, clip name, and one pass
// over them then picks the link. That order decides between them, so moving a block changes the
// outcome.
AafImportDialog::AafImportDialogPrivate::TreeAnswers
AafImportDialog::AafImportDialogPrivate::fetchTreeAnswers(const QList<MobKey> &mobs, bool relink,
                                                          bool relinkOnClipname, const Lookups &lookups,
                                                          Metadata::JSONClient &client)
{
    TreeAnswers answers;
    answers.customFields = client.getAllCustomMetaDataFields();
    QMap<QString, Kelm::ClipData> &linkedClips = answers.linkedClips;
    for (const MobKey &key : mobs) {
        const MobKey *mob = &key;
        // The answers start out empty, so this finds a clip only if an earlier mob with the same
        // mobId was linked; otherwise the record is empty. The copy below keeps that starting
        // point while current moves on.
        Kelm::ClipData current = linkedClips.value(mob->mobId);
        const Kelm::ClipData original = current;
        int chosenKind = 0;
        if (relink) {
            qDebug() << "attempting to relink:" << (current.hasClipID() ? QString::number(current.clipID()) : mob->name)
                     << " file (essence) mob:" << mob->mobId << "source (master) mob:" << mob->sourceMobId;
            QList<RelinkCandidate> candidates;
            const QUuid tape = lookups.sourceMobForFileMob(mob->mobId);
            qDebug() << "           tape mob:" << tape;
            if (!tape.isNull()) {
                // The lookup is given the id as text with its braces.
                const QList<Kelm::ClipData> clips = clipsForSourceMob(tape.toString(QUuid::WithBraces), lookups, client);
                qDebug() << "              clips:" << clips.size();
                // For a mob that already has a clip a single match is passed over; two or more are
                // all taken, as is a single one for a mob without a clip.
                if (clips.size() > 1 || (clips.size() == 1 && !current.hasClipID())) {
                    for (const Kelm::ClipData &clip : clips)
                        candidates.append({clip, TapeMobId});
                }
            }
            if (current.hasClipID()) {
                QList<int> ids = lookups.clipIdsForChunkGroup(current.capture());
                // The clip itself belongs to its own chunk group and is no alternative to itself.
                ids.removeAll(current.clipID());
                if (!ids.isEmpty())
                    qDebug() << "  capture clips:" << ids;
                for (int id : qAsConst(ids)) {
                    if (id <= 0)
                        continue;
                    const Kelm::ClipData clip = client.getClip(id);
                    if (clip.hasClipID())
                        candidates.append({clip, Capture});
                }
                // The parent is a further candidate and is held to the same size test as the
                // others below.
                if (original.parentClipID() > 0) {
                    qDebug() << "  parent clip of " << original.clipID() << ":" << original.parentClipID();
                    const Kelm::ClipData parent = client.getClip(original.parentClipID());
                    if (parent.hasClipID())
                        candidates.append({parent, MasterClip});
                }
            }
            if (relinkOnClipname) {
                // An unlinked mob is searched by its name without folder and last extension:
                // "A001.C002.mov" becomes "A001.C002".
                const QString name = current.hasClipID() ? current.metadata().clipName()
                                                         : QFileInfo(mob->name).completeBaseName();
                qDebug() << "      clipname:" << name;
                QList<int> ids = lookups.clipIdsForName(name);
                ids.removeAll(current.clipID());
                qDebug() << "      clips (clipname):" << ids.size();
                for (int id : qAsConst(ids)) {
                    if (id <= 0)
                        continue;
                    const Kelm::ClipData clip = client.getClip(id);
                    if (clip.hasClipID())
                        candidates.append({clip, Clipname});
                }
            }
            // With no clip at first, matches A then B end at B. With a linked clip of 10 GB,
            // matches of 8, 12 and 11 GB end at the 12 GB one, because each is compared with the
            // latest choice; an equal size changes nothing.
            for (const RelinkCandidate &candidate : qAsConst(candidates)) {
                // Without a clip of its own the last match wins; a mob already
                // linked moves only to a larger copy of its media.
                if (!original.hasClipID() || candidate.clip.totalFilesize() > current.totalFilesize()) {
                    current = candidate.clip;
                    chosenKind = candidate.kind;
                }
            }
            if (!original.hasClipID() && current.hasClipID())
                qDebug() << "relinked to" << current.clipID();
            else if (original.hasClipID() && current.hasClipID() && original.clipID() != current.clipID())
                qDebug() << "relinked from" << original.clipID() << "to" << current.clipID();
        } else {
            // Without relinking the record carries just the mob's name and gains no clip ID.
            current.metadata().setClipName(mob->name);
        }
        // Stored even when nothing matched, so readers must test hasClipID() rather than the
        // presence of a key.
        linkedClips.insert(mob->mobId, current);
        // A kind is noted only when the clip changed, which is what makes relinkItem's tick mean
        // "relinked".
        if (current.clipID() != original.clipID())
            answers.relinkKinds.insert(mob->mobId, chosenKind);
        // A newly linked mob takes the start of the clip it found. One that was linked before
        // keeps its earlier clip's start even if it moved to a larger copy. A mob with neither
        // gets no entry, and the tree counts its times from zero.
        if (!original.hasClipID() && current.hasClipID())
            answers.linkedStarts.insert(mob->mobId, current.timecodeStart());
        else if (original.hasClipID())
            answers.linkedStarts.insert(mob->mobId, original.timecodeStart());
    }
    // The pictures the tree shows beside the linked clips.
    for (const Kelm::ClipData &clip : qAsConst(linkedClips)) {
        // Clips can share a picture, so each name is fetched once.
        const QString name = clip.hasClipID() ? clip.asset().thumbnail() : QString();
        if (!name.isEmpty() && !answers.thumbnails.contains(name))
            answers.thumbnails.insert(name, client.getThumbnail(name));
    }
    return answers;
}

// The clip and subclip mob tables hold linked mobs only, so having an entry is proof enough.
// Sequences are entered whether or not they can be imported and have to be examined.
bool AafImportDialog::AafImportDialogPrivate::anythingToImport() const
{
    // Clips and subclips need a clip of the database; a sequence is offered
    // unless one of its entries has none.
    if (!clipItems.isEmpty() || !subClipMobItems.isEmpty())
        return true;
    for (const QStandardItem *item : sequenceItems) {
        if (item->isCheckable())
            return true;
    }
    return false;
}

// Starts a build and returns at once; the tree itself appears in buildTree. The tables are emptied
// first, so nothing of the previous tree's answers or item pointers is used while the new ones are
// on their way.
void AafImportDialog::AafImportDialogPrivate::buildModel()
{
    sequenceItems.clear();
    markerItems.clear();
    clipItems.clear();
    clipMetadataItems.clear();
    subClipItems.clear();
    subClipMobItems.clear();
    subClipMetadataItems.clear();
    linkedClips.clear();
    linkedStarts.clear();
    relinkKinds.clear();
    thumbnails.clear();
    if (!result) {
        qWarning() << "No data returned from Aaf Parser";
        ui.ok_button->setEnabled(false);
        ui.cancel_button->setEnabled(true);
        return;
    }
    // The database and the servers are asked on a worker; the tree is built
    // from their answers when they come, unless a later build was asked for.
    const quint64 generation = ++treeGeneration;
    // Stays off until buildTree has filled the tables again, since an import started in between
    // would find them empty.
    ui.ok_button->setEnabled(false);
    // The worker gets copies of the ids and names, not pointers into the description, which may be
    // replaced while it runs.
    QList<MobKey> mobs;
    for (const AafKelmClip *mob : result->clips())
        mobs.append({mob->mobId, mob->sourceMobId, mob->name});
    const bool relink = ui.relinkToMasterCheckBox->isChecked();
    const bool relinkOnClipname = ui.relinkOnClipnameCheckBox->isChecked();
    // Copied, like the settings above, so that the worker does not read members of this object.
    const Lookups asked = lookups;
    const std::function<void(Metadata::JSONClient &)> setup = clientSetup;
    // As a child of this object the watcher goes away with it, and the callback then does not run
    // on a deleted dialog.
    auto *watcher = new QFutureWatcher<TreeAnswers>(this);
    // Connected before the future is set, so that even a very quick finish is noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // If builds 4 and 5 were asked for in quick succession, the answers to 4 are dropped
        // whenever they arrive, because the counter already stands at 5. The result can also have
        // gone in the meantime.
        if (generation == treeGeneration && result)
            buildTree(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([mobs, relink, relinkOnClipname, asked, setup] {
        Metadata::JSONClient own;
        // Calling an empty std::function would throw, so a client without a setup keeps its
        // defaults.
        if (setup)
            setup(own);
        return fetchTreeAnswers(mobs, relink, relinkOnClipname, asked, own);
    }));
}

// Runs on the GUI thread and fills both the model and the tables the import uses. Sequences come
// before the plain clips, so a mob found in both has its metadata and markers under the sequence
// entry.
void AafImportDialog::AafImportDialogPrivate::buildTree(const TreeAnswers &answers)
{
    customFields = answers.customFields;
    linkedClips = answers.linkedClips;
    linkedStarts = answers.linkedStarts;
    relinkKinds = answers.relinkKinds;
    thumbnails = answers.thumbnails;

    const bool relink = ui.relinkToMasterCheckBox->isChecked();
    const Media::FrameRate rate = result->editRate();
    const Media::Timecode zero(0, 0, 0, 0, rate);
    // Built aside while the view still shows the old tree, and handed over once it is complete.
    auto fresh = std::make_unique<QStandardItemModel>(0, relink ? 4 : 3);
    fresh->appendRow(fixedItem(QStringLiteral("Edit Rate %1").arg(rate.toDisplayString())));

    const QList<AafKelmClipSegment> subclips = result->subclips();
    if (ui.showLogEntriesCheckBox->isChecked() && !subclips.isEmpty()) {
        QStandardItem *group = fixedItem(QStringLiteral("Sub Clips"));
        fresh->appendRow(group);
        // The index is the key of the subclip tables. Segments without a clip are skipped but
        // still counted, so the keys match the description and may have gaps.
        for (int i = 0; i < subclips.size(); ++i) {
            const AafKelmClipSegment &segment = subclips.at(i);
            if (!segment.clip)
                continue;
            QStandardItem *mobItem = nullptr;
            bool linked = false;
            const QList<QStandardItem *> row = mobRow(segment.clip, &mobItem, &linked);
            // Only linked mobs are entered, as anythingToImport relies on; the subclip's own item
            // below is entered in either case.
            if (linked)
                subClipMobItems.insert(i, mobItem);
            group->appendRow(row);
            const bool hasStart =
                linkedClips.value(segment.clip->mobId).hasClipID() && linkedStarts.contains(segment.clip->mobId);
            const Media::Timecode base = hasStart ? linkedStarts.value(segment.clip->mobId) : zero;
            // With a clip start of 01:00:00:00 at 25 fps, a start of 100 and a length of 50 read
            // 01:00:04:00 to 01:00:06:00. The end is the frame after the last one.
            const Media::Timecode start = Media::Timecode::fromFrames(base.frames() + segment.startTime, base.frameRate());
            const Media::Timecode end = Media::Timecode::fromFrames(start.frames() + segment.length, base.frameRate());
            QStandardItem *item = checkedItem(
                QStringLiteral("%1 Start %2 End %3").arg(segment.name, timecodeText(start), timecodeText(end)));
            subClipItems.insert(i, item);
            mobItem->appendRow(item);
            addSubClipMetadata(i, item);
        }
    }

    const QMap<QString, AafKelmSequence> sequences = result->sequences();
    if (ui.showSequencesCheckBox->isChecked() && !sequences.isEmpty()) {
        QStandardItem *group = fixedItem(QStringLiteral("Sequences"));
        fresh->appendRow(group);
        for (auto it = sequences.constBegin(); it != sequences.constEnd(); ++it) {
            QStandardItem *sequenceItem = checkedItem(it->name);
            QPixmap picture(QStringLiteral(":/sequences/sequence_empty"));
            // Stands in when the resource cannot be loaded, so the row still has a picture.
            if (picture.isNull())
                picture = ItemPainting::decoratedThumbnail(QPixmap::fromImage(ItemPainting::blankThumbnail()), 0,
                                                           QColor(), false, true, 0);
            sequenceItem->setData(ItemPainting::fitToThumbnailSize(picture), Qt::DecorationRole);
            sequenceItems.insert(it.key(), sequenceItem);
            group->appendRow(sequenceItem);
            for (const AafKelmSequenceComponent &component : it->components) {
                for (const AafKelmClipSegment &segment : component.clips) {
                    if (!segment.clip)
                        continue;
                    const Kelm::ClipData linked = linkedClips.value(segment.clip->mobId);
                    const Media::Timecode base = linked.hasClipID() && linkedStarts.contains(segment.clip->mobId)
                                                     ? linkedStarts.value(segment.clip->mobId)
                                                     : zero;
                    // The name is the third argument but is shown first. The start uses the rate
                    // of the clip's timecode, the length the edit rate of the AAF.
                    QStandardItem *item = fixedItem(
                        QStringLiteral("%3 Start Time %1 Length %2")
                            .arg(timecodeText(Media::Timecode::fromFrames(base.frames() + segment.startTime,
                                                                          base.frameRate())),
                                 timecodeText(Media::Timecode::fromFrames(segment.length, rate)), segment.clip->name));
                    item->setSizeHint(QSize(30, 30));
                    item->setData(thumbnailFor(linked), Qt::DecorationRole);
                    if (!linked.hasClipID()) {
                        item->setForeground(grey);
                        // One entry without a clip rules out the whole sequence, and
                        // anythingToImport passes over it. The later entries are still listed.
                        sequenceItem->setCheckable(false);
                    } else {
                        addClipChildren(segment.clip, item, linked);
                    }
                    sequenceItem->appendRow(item);
                }
            }
            // Markers of the sequence itself are stored under its key, and their positions count
            // from zero rather than from a clip's start.
            const QList<AafKelmMarker> markers = result->markers(it.key());
            if (ui.showMarkersCheckBox->isChecked() && !markers.isEmpty()) {
                QStandardItem *list = checkedItem(QStringLiteral("Markers"));
                markerItems.insert(it.key(), list);
                sequenceItem->appendRow(list);
                for (const AafKelmMarker &marker : markers) {
                    QStandardItem *item = fixedItem(markerText(Media::Timecode::fromFrames(marker.position, rate),
                                                               marker));
                    item->setData(markerPixmap(marker.color), Qt::DecorationRole);
                    list->appendRow(item);
                }
            }
        }
    }

    if (ui.showClipsCheckBox->isChecked()) {
        QStandardItem *group = fixedItem(QStringLiteral("Clips"));
        fresh->appendRow(group);
        for (const AafKelmClip *mob : result->clips()) {
            QStandardItem *mobItem = nullptr;
            bool linked = false;
            const QList<QStandardItem *> row = mobRow(mob, &mobItem, &linked);
            // Unlinked mobs are shown but not entered, so they do not enable the import button.
            if (linked)
                clipItems.insert(mob, mobItem);
            group->appendRow(row);
            // The empty record makes the marker times of this group count from the start of the
            // clip, at zero.
            addClipChildren(mob, mobItem, Kelm::ClipData());
        }
    }

    // The view does not own its model. It has to switch to the new one before the assignment below
    // deletes the old one.
    ui.summary_treeView->setModel(fresh.get());
    model = std::move(fresh);
    // Import is offered when any row can be imported at all.
    ui.ok_button->setEnabled(anythingToImport());
    ui.cancel_button->setEnabled(true);
    // The header has its sections only after the model is set, so the resize modes must come after
    // that.
    QHeaderView *header = ui.summary_treeView->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Starts at 1 because column 0 takes the remaining width; the count covers the relink column
    // when there is one.
    for (int c = 1; c < model->columnCount(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    ui.summary_treeView->expandAll();
}
