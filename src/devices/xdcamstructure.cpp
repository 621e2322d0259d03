/*
 * Recognises an XDCAM folder tree and finds the files that belong to a clip by building their
 * names from the clip's base name. XDCamDeviceType::match() decides from marker files and a "Clip"
 * folder whether a structure is made; the structure then works from rootDirectory() and keeps no
 * results in fields of its own. Missing files show up as empty strings, empty records or null
 * values, so callers have to test for those.
 */
#include "devices/xdcamstructure.h"

#include "devices/devicexml.h"
#include "devices/xdcammetadata.h"

#include <QCoreApplication>
#include <QDebug>

QDir XDCamStructure::videoFolder() const
{
    return enterExisting(rootDirectory(), {QStringLiteral("Clip")});
}

Structure::Description XDCamStructure::description() const
{
    Description description = simpleDescription(QCoreApplication::translate("Device", "XDCam"));
    const QDir root = rootDirectory();
    const auto read = [&root](const char *name) {
        return root.exists(QLatin1String(name)) ? DeviceXML::readClipData(root.filePath(QLatin1String(name)))
                                                 : QDomDocument();
    };
    const QDomDocument disc = read("DISCMETA.XML");
    if (!disc.isNull())
        description.disc = DeviceXML::elementAttribute(disc, QStringLiteral("UserDiscId"), QStringLiteral("value"), false);
    const QDomDocument media = read("MEDIAPRO.XML");
    if (!media.isNull())
        description.model = DeviceXML::elementAttribute(media, QStringLiteral("System"), QStringLiteral("systemKind"), false);
    // Read after MEDIAPRO.XML because its modelName replaces the systemKind found there; with both
    // files present the model comes from this one.
    const QDomDocument system = read("SYSPRO.XML");
    if (!system.isNull()) {
        description.model =
            DeviceXML::elementAttribute(system, QStringLiteral("Device"), QStringLiteral("modelName"), false);
        description.serial =
            DeviceXML::elementAttribute(system, QStringLiteral("Device"), QStringLiteral("serialNo"), false);
    }
    // Needs the final model, so it follows both reads. A model such as "PXW-FS7M2" contains
    // "PXW-FS7" and gives false, while an empty model gives true.
    description.partialSearch =
        !description.model.contains(QLatin1String("PXW-FS5")) && !description.model.contains(QLatin1String("PXW-FS7"));
    return description;
}

Media::ClipInfo XDCamStructure::readClipMetaData(const QString &clipName) const
{
    const QString file = metaDataFile(clipName);
    if (file.isEmpty()) {
        qDebug() << "XDCAM HD - no meta data file for" << clipName;
        return Media::ClipInfo();
    }
    return XDCam::readClipMetaData(file, clipName);
}

// For "Clip/C0001.MXF" the file looked for is "Clip/C0001M01.XML"; an empty string means that it
// is not there.
QString XDCamStructure::metaDataFile(const QString &clipName) const
{
    const QFileInfo clip(clipName);
    const QString name = QStringLiteral("%1M01.XML").arg(clip.completeBaseName());
    const QDir folder = clip.absoluteDir();
    if (QFileInfo(folder.filePath(name)).isFile())
        return folder.absoluteFilePath(name);
    qWarning() << "XDCamStructure: missing xml file:" << name;
    return QString();
}

// "C0001.MXF" leads to "Sub/C0001S01.MXF": the proxy is expected to have the clip's own suffix, in
// the same case.
QString XDCamStructure::proxyFile(const QString &clipName) const
{
    QDir sub = rootDirectory();
    if (!enterInside(sub, {QStringLiteral("Sub")}, rootDirectory()))
        return QString();
    const QFileInfo clip(clipName);
    const QString name = QStringLiteral("%1S01.%2").arg(clip.completeBaseName(), clip.suffix());
    return QFileInfo(sub.filePath(name)).isFile() ? sub.absoluteFilePath(name) : QString();
}

QString XDCamStructure::planningFile() const
{
    QDir planning = rootDirectory();
    if (!enterInside(planning, {QStringLiteral("General/Sony/Planning")}, rootDirectory()))
        return QString();
    const QStringList names = fileNames(planning, {QStringLiteral("*.XML")});
    if (names.isEmpty()) {
        qWarning() << "XDCamStructure: have Planning dir but no XML files";
        return QString();
    }
    // With several files nothing tells which plan applies, so none is used and metaDataValue()
    // falls back to the clip's metadata.
    if (names.size() > 1) {
        qWarning() << "XDCamStructure: unexpected number of planning XML files:" << names;
        return QString();
    }
    return planning.absoluteFilePath(names.first());
}

QVariant XDCamStructure::metaDataValue(const QString &clipName, const QString &query, int type) const
{
    // The planning file takes precedence over the clip's own metadata. The base class answers when
    // there is no plan, when the query names no element, or when the plan has no value for it.
    const QDomDocument planning = DeviceXML::readClipData(planningFile());
    const DeviceXML::Query parsed = DeviceXML::parseQuery(query);
    if (!planning.isNull() && !parsed.element.isEmpty()) {
        const QVariant value = DeviceXML::variantValue(planning, parsed, type);
        if (!value.isNull())
            return value;
    }
    return SimpleDeviceStructure::metaDataValue(clipName, query, type);
}

Structure *XDCamDeviceType::match(const QDir &folder) const
{
    // Discs name their disc metadata DISKMETA.XML or DISCMETA.XML; either marks one.
    static const char *const discFiles[] = {"ALIAS.XML", "DISKMETA.XML", "DISCMETA.XML", "INDEX.XML",
                                            "MEDIAPRO.XML", "SYSPRO.XML"};
    bool found = false;
    for (const char *name : discFiles) {
        if (folder.exists(QLatin1String(name))) {
            found = true;
            break;
        }
    }
    // enterInside() moves the directory it is given, so it gets a copy; the new structure must be
    // rooted at the folder itself, not at "Clip".
    QDir clips(folder);
    if (!found || !Structure::enterInside(clips, {QStringLiteral("Clip")}, folder))
        return nullptr;
    return new XDCamStructure(folder);
}
