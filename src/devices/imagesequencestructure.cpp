/*
 * Recognises a folder as one numbered image sequence and turns a location inside it into a clip
 * asset. The device type asks ImageSeqDir whether the folder holds a sequence and hands its file
 * type to the structure. The structure takes that type's suffixes to pick the frames, adds the WAV
 * files beside them, and falls back to a single-file asset where a location does not fit. The file
 * type also goes through JSON, since the suffixes come from it.
 */
#include "devices/imagesequencestructure.h"

#include "media/imageseqdir.h"

#include <QCoreApplication>
#include <QDebug>
#include <QVector>

#include <algorithm>

Structure::Description ImageSequenceStructure::description() const
{
    return simpleDescription(QCoreApplication::translate("Device", "Image Sequence"));
}

QList<StructureLocation> ImageSequenceStructure::frameLocations(const StructurePtr &structure, const QDir &folder,
                                                                const QString &suffix)
{
    // Read unsorted because the sort below sets the order. QDir name filters ignore case here, so
    // a lower-case suffix also finds upper-case file names.
    const QStringList names = fileNames(folder, {QStringLiteral("*.") + suffix}, false);
    // Frame-number order (frame9 before frame10), name order among equal
    // numbers; each number is read once, not at every comparison.
    QVector<QPair<qint64, QString>> numbered;
    numbered.reserve(names.size());
    for (const QString &name : names)
        numbered.append({Media::ImageSeqDir::frameNumber(name, suffix), name});
    std::sort(numbered.begin(), numbered.end());
    QList<StructureLocation> result;
    result.reserve(numbered.size());
    for (const auto &frame : qAsConst(numbered))
        result.append(StructureLocation(structure, folder.absoluteFilePath(frame.second)));
    return result;
}

QList<StructureLocation> ImageSequenceStructure::wavLocations(const StructurePtr &structure, const QDir &folder)
{
    QList<StructureLocation> result;
    for (const QString &name : fileNames(folder, {QStringLiteral("*.wav")}))
        result.append(StructureLocation(structure, folder.absoluteFilePath(name)));
    return result;
}

StructureAssetPtr ImageSequenceStructure::assetForLocation(const StructureLocation &location) const
{
    const QDir root = rootDirectory();
    qDebug() << "loc:" << location.path() << root.absolutePath();
    // Lower case, to compare with the file type's suffixes and with "wav".
    const QString suffix = location.fileInfo().suffix().toLower();
    const QStringList suffixes = m_fileType.suffixes();
    const bool isWav = suffix == QLatin1String("wav");
    if (!suffixes.contains(suffix) && !isWav)
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    QString chosen;
    // Starting at -1 lets the first suffix win even with no files, and the strict comparison keeps
    // the earlier suffix on a tie. With 3 "tif" and 120 "tiff" files, "tiff" is chosen and a "tif"
    // location becomes a single file.
    int chosenCount = -1;
    for (const QString &candidate : suffixes) {
        const int found = fileNames(root, {QStringLiteral("*.") + candidate}, false).size();
        if (found > chosenCount) {
            chosen = candidate;
            chosenCount = found;
        }
    }
    if (suffix != chosen && !isWav)
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    // A WAV location gets this far too, so a sound file leads to the whole sequence just as a
    // frame does.
    const StructurePtr self(const_cast<ImageSequenceStructure *>(this));
    const QList<StructureLocation> images = chosen.isEmpty() ? QList<StructureLocation>() : frameLocations(self, root, chosen);
    if (images.isEmpty()) {
        qWarning() << "ImageSequenceStructure: no images for" << location.path();
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    }
    return StructureAssetPtr(new ImageSequenceStructureAsset(images, wavLocations(self, root), m_fileType));
}

QVariant ImageSequenceStructure::toJson() const
{
    QVariantMap map = LeafStructure::toJson().toMap();
    map.insert(QStringLiteral("file_type"), m_fileType.name());
    return map;
}

bool ImageSequenceStructure::fromJson(const QVariant &json)
{
    if (!LeafStructure::fromJson(json))
        return false;
    const QVariantMap map = json.toMap();
    // Without the key the present type stays, so JSON that lacks it is still accepted.
    if (map.contains(QStringLiteral("file_type")))
        m_fileType = Util::FileType::fromSuffix(map.value(QStringLiteral("file_type")).toString());
    return true;
}

Structure *ImageSequenceDeviceType::match(const QDir &folder) const
{
    const Media::ImageSeqDir sequence(folder);
    if (sequence.count() <= 0)
        return nullptr;
    return new ImageSequenceStructure(folder, sequence.type());
}
