/*
 * Picks one asset's clip out of a CatDV file and reads the mapped fields of that clip alone.
 * scan() parses every clip, lets findMatch() choose by name, then narrows a copy of the field
 * mappings to the chosen clip's index before readClip() runs them over the same device. The index
 * travels from the parser as a custom value and is taken out again before the clip is merged into
 * the base asset.
 */
#include "assetio/metadatacatdvxmlreader.h"

#include "assetio/clipimport.h"
#include "assetio/metadataimportbase.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace AssetIO {

namespace {

const QString clipIndexKey = QStringLiteral("CLIPINDEX");

// Accepts 1 to 18 ASCII digits, a length that still fits a signed 64-bit integer; signs, spaces
// and other scripts' digits are refused.
bool isPlainNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

QList<ImportAsset> MetadataCatDVXMLReader::clips(QIODevice *device)
{
    QList<ImportAsset> result;
    const QList<ClipLogData> parsed = catDVClipsFromXMLData(deviceBytes(device));
    result.reserve(parsed.size());
    for (const ClipLogData &clip : parsed)
        result.append(ImportAsset(clip));
    return result;
}

ImportAsset MetadataCatDVXMLReader::findMatch(const QList<ImportAsset> &candidates, const ImportAsset &b) const
{
    // Only the last suffix is dropped: "B.v2.mov" is looked up as "B.v2".
    const QString fileName = QFileInfo(b.name).completeBaseName();
    const QString clipName = b.clip.metadata().clipName();
    if (fileName.isEmpty() && clipName.isEmpty())
        qWarning() << "no filename or clipname to match on" << b.name;
    // The media file's own name wins over a clip name anywhere in the list:
    // B.mov whose clip was renamed A still belongs to the clip B.
    for (const ImportAsset &candidate : candidates) {
        const QString c = candidate.clip.metadata().clipName();
        if (c.isEmpty())
            qWarning() << "no clip name for asset" << assetName(candidate);
        else if (c == fileName) {
            qDebug() << "matched (filename) " << c << fileName;
            return candidate;
        }
    }
    for (const ImportAsset &candidate : candidates) {
        const QString c = candidate.clip.metadata().clipName();
        if (!c.isEmpty() && c == clipName) {
            qDebug() << "matched (clipname) " << c << clipName;
            return candidate;
        }
    }
    qDebug() << "MetadataCatDVXMLReader::findMatch unable to find match for" << assetName(base());
    return ImportAsset();
}

QString MetadataCatDVXMLReader::restrictToClip(const QString &matchCriteria, const QString &clipIndex)
{
    if (!isPlainNumber(clipIndex))
        return matchCriteria;
    QString restricted = matchCriteria;
    // With index 7, "/CATALOG/CLIP/NAME" becomes "/CATALOG/CLIP[@INDEX="7"]/NAME". A path ending
    // in "/CLIP", without the closing slash, is left as it is.
    restricted.replace(QLatin1String("/CLIP/"), QStringLiteral("/CLIP[@INDEX=\"%1\"]/").arg(clipIndex));
    return restricted;
}

ImportAsset MetadataCatDVXMLReader::scan(QIODevice *device, bool strict)
{
    qDebug() << "MetadataCatDVXMLReader::scan";
    if (!device)
        return ImportAsset();
    const QList<ImportAsset> candidates = clips(device);
    ImportAsset parsed = findMatch(candidates, base());
    // With two or more clips and no match, unrestricted mappings could pick up another clip's
    // values, so nothing is read. A file with a single clip goes on even when the names differ,
    // since there is no other clip to confuse it with.
    if (isMetaDataEmpty(parsed) && candidates.size() >= 2) {
        qWarning() << "Clip:" << assetName(base()) << "not found in" << mapping().fileNameMatchRule()
                   << "Skipping metadata extraction for this clip.";
        return ImportAsset();
    }
    // A copy, so that the restriction to this clip does not stay in the reader's own mapping.
    Kelm::MetadataMapping restricted = mapping();
    const QString index = parsed.clip.asset().customValue(clipIndexKey).toString();
    if (!index.isEmpty()) {
        if (!isPlainNumber(index)) {
            // The index is the file's text and would become part of a query;
            // a clip whose index is not a number cannot be singled out.
            qWarning() << "MetadataCatDVXMLReader: clip index is not a number; skipping" << assetName(base());
            ImportAsset skipped;
            skipped.messages.append(
                QCoreApplication::translate("AssetIO", "The clip %1 has an invalid INDEX in the CatDV file.")
                    .arg(assetName(base())));
            return skipped;
        }
        QList<Kelm::MetadataFieldMapping> fieldMappings = restricted.fieldMappings();
        for (Kelm::MetadataFieldMapping &f : fieldMappings)
            f.setMatchCriteria(restrictToClip(f.matchCriteria(), index));
        restricted.setFieldMappings(fieldMappings);
        // The index has served its purpose; left in place, it would be merged into the asset as if
        // it were custom metadata.
        parsed.clip.asset().custom().remove(clipIndexKey);
        parsed.asset.custom().remove(clipIndexKey);
    }
    ImportAsset merged = base();
    mergeUnmappedFields(merged, parsed, restricted);
    return readClip(device, strict, merged, restricted, index);
}

// The index is unused here because the mappings already carry it; it is passed for the sake of
// overrides.
ImportAsset MetadataCatDVXMLReader::readClip(QIODevice *device, bool strict, const ImportAsset &merged,
                                             const Kelm::MetadataMapping &restricted, const QString &)
{
    return read(device, strict, merged, restricted);
}

} // namespace AssetIO
