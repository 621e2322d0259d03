/*
 * Turns the marked parts of a clip's or a sequence entry's edits into maps of JSON values, and
 * such maps back into records with the marks they name. Both ways go part by part: partItem writes
 * a record with its marks and picture, partFromItem reads them, and the functions for whole items
 * add or check kind and id. A reader fills a local record and copies it out only when everything
 * read, so on false the caller's object is untouched.
 */
#include "assets/unsenteditrecords.h"

#include "assets/assetwriteback.h"
#include "data/clipdata.h"
#include "data/sequenceentrydata.h"
#include "util/imageutils.h"
#include "util/secretmask.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>

namespace Kelm::UnsentEdits {

namespace {

const QString kRoad = QStringLiteral("road");
const QString kKind = QStringLiteral("kind");
const QString kClip = QStringLiteral("clip");
const QString kSequenceEntry = QStringLiteral("sequence_entry");
const QString kRecord = QStringLiteral("record");
const QString kModified = QStringLiteral("modified");
const QString kModifiedCustom = QStringLiteral("modifiedCustom");
const QString kPicture = QStringLiteral("picture");
const QString kAsset = QStringLiteral("asset");
const QString kMetadata = QStringLiteral("metadata");
const QString kCapture = QStringLiteral("capture");

// Field numbers of the records kept here are small; anything else is no mark of
// theirs.
constexpr int maxFieldNumber = 63;

//! A number of the file, when it is one that fits an int (the records' own check).
bool checkedInt(const QVariant &value, int *out)
{
    // readInt takes a map and a key, so the bare value is wrapped in a one-key map to pass through
    // it.
    return SystemData::readInt(QVariantMap{ { QStringLiteral("n"), value } }, QStringLiteral("n"), *out);
}

// The picture as PNG bytes in base64, which is plain ASCII, so Latin-1 loses nothing. Empty bytes
// give an empty text, which partFromItem takes for no picture.
QString pictureText(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

//! A record part with its marks (and a picture not uploaded yet, which exists
//! nowhere else).
QVariantMap partItem(const SystemData &part, const QImage &picture)
{
    QVariantList fields;
    for (int field : part.modifiedFields())
        fields.append(field);
    QVariantMap item{ { kRecord, Util::maskSecrets(part.toJSON(0)) }, { kModified, fields } };
    if (!part.modifiedCustomFields().isEmpty())
        item.insert(kModifiedCustom, QStringList(part.modifiedCustomFields().values()));
    if (!picture.isNull())
        item.insert(kPicture, pictureText(picture));
    return item;
}

//! Fills \a part from its item, with exactly the marks the item names.
bool partFromItem(const QVariant &value, SystemData &part, QImage *picture)
{
    const QVariantMap item = value.toMap();
    if (item.value(kRecord).type() != QVariant::Map || !part.fromJSON(item.value(kRecord)))
        return false;
    // Marks that reading the record may have left are dropped, so that only the listed ones count.
    // A number out of range is passed over without failing the part: of 3, -1 and 64 only 3 is
    // marked.
    part.clearModified();
    for (const QVariant &field : item.value(kModified).toList()) {
        int number = -1;
        if (checkedInt(field, &number) && number >= 0 && number <= maxFieldNumber)
            part.markModified(number);
    }
    for (const QString &name : item.value(kModifiedCustom).toStringList())
        part.markCustomModified(name);
    if (picture) {
        const QByteArray png = QByteArray::fromBase64(item.value(kPicture).toString().toLatin1());
        // No picture is fine and leaves the caller's image null; bytes that do not decode fail the
        // whole part.
        if (!png.isEmpty() && (*picture = Util::pictureFromData(png, Util::shownPictureBox(), "PNG")).isNull()) {
            qWarning() << "UnsentEdits: a picture that does not read is left out";
            return false;
        }
    }
    return true;
}

bool idInRange(const QVariant &value, int *id)
{
    // Ids count from 1, so 0 and negative numbers are refused, and the caller's id is then left as
    // it was.
    int number = -1;
    if (!checkedInt(value, &number) || number < 1)
        return false;
    *id = number;
    return true;
}

} // namespace

QString road()
{
    return kClip;
}

QVariantMap clipItem(const ClipData &edits)
{
    QVariantMap item{ { kRoad, kClip }, { kKind, kClip }, { kClip, edits.clipID() } };
    const AssetData &asset = edits.asset();
    if (asset.assetID() > 0 && asset.isModified()) {
        // The picture goes along only when the thumbnail itself is marked; a null image makes
        // partItem leave the key out.
        const bool picture = asset.isFieldModified(AssetData::ThumbnailField);
        item.insert(kAsset, partItem(asset, picture ? asset.thumbnailImage() : QImage()));
    }
    // The service knows the metadata and the capture by their uuids: their ids may be missing.
    if (!AssetWriteBack::recordKey(edits.metadata()).isEmpty() && edits.metadata().isModified())
        item.insert(kMetadata, partItem(edits.metadata(), QImage()));
    if (!AssetWriteBack::recordKey(edits.capture()).isEmpty() && edits.capture().isModified())
        item.insert(kCapture, partItem(edits.capture(), QImage()));
    // Road, kind and clip id alone are no edit; collect() drops the empty map.
    if (!item.contains(kAsset) && !item.contains(kMetadata) && !item.contains(kCapture))
        return {};
    return item;
}

bool clipFromItem(const QVariantMap &item, ClipData *edits)
{
    int clipId = -1;
    if (item.value(kKind).toString() != kClip || !idInRange(item.value(kClip), &clipId)) {
        qWarning() << "UnsentEdits: a clip edit that names no clip is skipped";
        return false;
    }
    ClipData read;
    read.setClipID(clipId);
    bool ok = true;
    QImage picture;
    if (item.contains(kAsset)) {
        // The id is checked after the part has been read into the record. From the first part that
        // fails, ok stays false and the later ones are not read, so a clip comes back whole or not
        // at all.
        ok = partFromItem(item.value(kAsset), read.asset(), &picture) && read.asset().assetID() > 0;
        if (ok && !picture.isNull()) {
            // Whether the thumbnail was marked is noted before the picture is set, because the
            // item's list decides, not a mark that setting the image leaves.
            const bool marked = read.asset().isFieldModified(AssetData::ThumbnailField);
            read.asset().setThumbnailImage(picture);
            if (!marked)
                read.asset().unmarkModified(AssetData::ThumbnailField);
        }
    }
    // The service knows the metadata and the capture by their uuids.
    if (ok && item.contains(kMetadata))
        ok = partFromItem(item.value(kMetadata), read.metadata(), nullptr)
             && !AssetWriteBack::recordKey(read.metadata()).isEmpty();
    if (ok && item.contains(kCapture))
        ok = partFromItem(item.value(kCapture), read.capture(), nullptr)
             && !AssetWriteBack::recordKey(read.capture()).isEmpty();
    if (!ok || !(read.asset().isModified() || read.metadata().isModified() || read.capture().isModified())) {
        qWarning() << "UnsentEdits: the edits of clip" << clipId << "do not read; they are skipped";
        return false;
    }
    *edits = read;
    return true;
}

bool isSequenceEntryItem(const QVariantMap &item)
{
    return item.value(kKind).toString() == kSequenceEntry;
}

QVariantMap sequenceEntryItem(const SequenceEntryData &record)
{
    if (record.sequenceEntryID() <= 0 || !record.isModified())
        return {};
    const bool picture = record.isFieldModified(SequenceEntryData::ThumbnailField);
    // Here the item is the part itself: record and marks lie at the top level beside road and
    // kind, not under a key of their own as a clip's parts do.
    QVariantMap item = partItem(record, picture ? record.thumbnailImage() : QImage());
    item.insert(kRoad, kClip);
    item.insert(kKind, kSequenceEntry);
    return item;
}

bool sequenceEntryFromItem(const QVariantMap &item, SequenceEntryData *record)
{
    SequenceEntryData read;
    QImage picture;
    if (item.value(kKind).toString() != kSequenceEntry || !partFromItem(item, read, &picture)
        || read.sequenceEntryID() <= 0 || !read.isModified()) {
        qWarning() << "UnsentEdits: a sequence entry change that does not read is skipped";
        return false;
    }
    if (!picture.isNull()) {
        const bool marked = read.isFieldModified(SequenceEntryData::ThumbnailField);
        read.setThumbnailImage(picture);
        if (!marked)
            read.unmarkModified(SequenceEntryData::ThumbnailField);
    }
    *record = read;
    return true;
}

} // namespace Kelm::UnsentEdits
