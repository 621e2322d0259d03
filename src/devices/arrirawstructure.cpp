/*
 * Recognises a folder of ARRI RAW frames and presents it as one image sequence with optional
 * sound. match looks only for a known frame-size folder; isValid then needs an .ari file in the
 * folder that clipFolder picks, and assetForLocation takes its frames from that same folder.
 */
#include "devices/arrirawstructure.h"

#include "devices/imagesequencestructure.h"

#include <QCoreApplication>
#include <QDebug>

const QStringList &ArriRawStructure::frameSizeFolders()
{
    static const QStringList names = {QStringLiteral("2880x2160"), QStringLiteral("2880x1620"),
                                      QStringLiteral("3414x2198"), QStringLiteral("3424x2202")};
    return names;
}

// Takes the first folder that can be entered, trying 6560x3100 after the four listed sizes. Later
// folders are ignored even when they hold frames too.
QDir ArriRawStructure::clipFolder() const
{
    QDir frames = rootDirectory();
    for (const QString &name : frameSizeFolders() + QStringList{QStringLiteral("6560x3100")}) {
        if (enterInside(frames, {name}, rootDirectory()))
            break;
    }
    return frames;
}

// Valid when the folder clips are made from holds frames: frames in another
// frame-size folder would give a device without a clip.
bool ArriRawStructure::isValid() const
{
    const QDir frames = clipFolder();
    // Getting the root back means that no frame-size folder was entered, so .ari files lying
    // directly in the root don't count.
    return frames != rootDirectory() && holdsFile(frames, {QStringLiteral("*.ari")});
}

Structure::Description ArriRawStructure::description() const
{
    return simpleDescription(QCoreApplication::translate("Device", "ArriRaw"));
}

// For /card/2880x2160/A001.0001.ari this goes up to /card, enters xml and returns
// /card/xml/A001.xml, because baseName stops at the first dot. Whether that file exists isn't
// tested.
QString ArriRawStructure::metaDataFile(const QString &clipName) const
{
    const QFileInfo clip(clipName);
    QDir xml = clip.absoluteDir();
    if (!xml.cdUp() || !enterInside(xml, {QStringLiteral("xml")}, rootDirectory()))
        return QString();
    return xml.absoluteFilePath(clip.baseName() + QStringLiteral(".xml"));
}

// Apart from XML files, the location doesn't select the frames: any other path gives the clip
// folder's whole sequence, if it has one.
StructureAssetPtr ArriRawStructure::assetForLocation(const StructureLocation &location) const
{
    const QDir root = rootDirectory();
    qDebug() << "loc:" << location.path() << root.absolutePath();
    if (location.fileInfo().suffix().toLower() == QLatin1String("xml"))
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    const QDir frames = clipFolder();
    const StructurePtr self(const_cast<ArriRawStructure *>(this));
    const QList<StructureLocation> images = ImageSequenceStructure::frameLocations(self, frames, QStringLiteral("ari"));
    QDir wav = root;
    const QList<StructureLocation> sound =
        enterInside(wav, {QStringLiteral("wav")}, root) ? ImageSequenceStructure::wavLocations(self, wav) : QList<StructureLocation>();
    if (images.isEmpty()) {
        qWarning() << "ArriRawStructure: no images for" << location.path();
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    }
    return StructureAssetPtr(new ImageSequenceStructureAsset(images, sound, Util::FileType::arriRaw()));
}

Structure *ArriRawDeviceType::match(const QDir &folder) const
{
    for (const QString &name : ArriRawStructure::frameSizeFolders()) {
        QDir frames(folder);
        if (Structure::enterInside(frames, {name}, folder))
            return new ArriRawStructure(folder);
    }
    return nullptr;
}
