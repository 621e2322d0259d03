/*
 * Recognises a card by its BPAV/CLPR folder and turns its media profile, BPAV/MEDIAPRO.XML, into
 * groups of file names that each form one clip. The constructor settles the extension, the
 * container and whether clips lie flat or in folders of their own; reading the profile and
 * building paths depend on these. The groups are read at the first request, kept with a name index
 * and used to tell which clip a file belongs to. JSON carries the same state, so groups read
 * before saving need no second look at the profile. Clip details come from the XML file beside the
 * clip.
 */
#include "devices/xdcamexstructure.h"

#include "devices/devicexml.h"
#include "devices/structureasset.h"
#include "devices/structurelocation.h"
#include "devices/xdcammetadata.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMap>

namespace {

const QStringList clipRootPath = {QStringLiteral("BPAV"), QStringLiteral("CLPR")};

//! A media-profile file name is one plain name: no folders, no climbing out.
bool isPlainClipFileName(const QString &name)
{
    // videoLocationForName puts the name into a path below the card, so a separator or a dot
    // folder would let a profile entry point elsewhere.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

// Starts from MP4 files in one folder per clip, which stays in force when BPAV/CLPR cannot be
// entered.
XDCamEXStructure::XDCamEXStructure(const QDir &root)
    : LeafStructure(root), m_containerType(Util::FileType::mp4()), m_extension(QStringLiteral(".MP4"))
{
    QDir clips(root);
    if (!enterAll(clips, clipRootPath))
        return;
    if (!fileNames(clips, {QStringLiteral("*.AVI")}, false).isEmpty() || !folderNames(clips, {QStringLiteral("*.AVI")}, false).isEmpty()) {
        m_containerType = Util::FileType::avi();
        m_extension = QStringLiteral(".AVI");
        m_inClipFolders = false;
    }
    // Comes after the AVI test, so MP4 wins when both kinds lie directly in CLPR.
    if (!fileNames(clips, {QStringLiteral("*.MP4")}, false).isEmpty() || !folderNames(clips, {QStringLiteral("*.MP4")}, false).isEmpty()) {
        m_containerType = Util::FileType::mp4();
        m_extension = QStringLiteral(".MP4");
        m_inClipFolders = false;
    }
}

XDCamEXStructure::XDCamEXStructure() = default;

QDir XDCamEXStructure::videoFolder() const
{
    return enterExisting(rootDirectory(), clipRootPath);
}

bool XDCamEXStructure::isValid() const
{
    const QDir clips = videoFolder();
    if (!clips.exists())
        return false;
    const QStringList filters = {QStringLiteral("*.AVI"), QStringLiteral("*.MP4")};
    if (!m_inClipFolders)
        return holdsFile(clips, filters);
    for (const QString &name : folderNames(clips, {}, false)) {
        QDir folder(clips);
        // A clip folder may be a link, so one that leads out of the card is passed over.
        if (enterInside(folder, {name}, rootDirectory()) && holdsFile(folder, filters))
            return true;
    }
    return false;
}

Structure::Description XDCamEXStructure::description() const
{
    Description description = simpleDescription(QCoreApplication::translate("Device", "XDCam EX"));
    // This copy moves into BPAV further down, so DISCMETA.XML at the card's root has to be read
    // first.
    QDir root = rootDirectory();
    if (root.exists(QStringLiteral("DISCMETA.XML"))) {
        const QDomDocument disc = DeviceXML::readClipData(root.filePath(QStringLiteral("DISCMETA.XML")));
        if (!disc.isNull())
            description.disc =
                DeviceXML::elementAttribute(disc, QStringLiteral("UserDiscId"), QStringLiteral("value"), false);
    }
    if (enterInside(root, {QStringLiteral("BPAV")}, rootDirectory()) && root.exists(QStringLiteral("MEDIAPRO.XML"))) {
        const QDomDocument media = DeviceXML::readClipData(root.filePath(QStringLiteral("MEDIAPRO.XML")));
        if (!media.isNull())
            description.model =
                DeviceXML::elementAttribute(media, QStringLiteral("System"), QStringLiteral("systemKind"), false);
    }
    return description;
}

// Picks the sidecar for being the only *.XML entry in the clip's folder, not by its name. None or
// several give an empty string, which readClipMetaData answers with an empty info.
QString XDCamEXStructure::metaDataFile(const QString &clipName) const
{
    qDebug() << "XDCamEXStructure::metaDataFile" << clipName;
    const QDir folder = QFileInfo(clipName).absoluteDir();
    QDir listing(folder);
    listing.setNameFilters({QStringLiteral("*.XML")});
    const QStringList names = listing.entryList();
    if (names.size() == 1)
        return folder.absoluteFilePath(names.first());
    qWarning() << "XDCamEXStructure: unexpected number of XML files:" << names;
    return QString();
}

Media::ClipInfo XDCamEXStructure::readClipMetaData(const QString &clipName) const
{
    const QString file = metaDataFile(clipName);
    if (file.isEmpty()) {
        qDebug() << "XDCAM EX - no meta data file for" << clipName;
        return Media::ClipInfo();
    }
    return XDCam::readClipMetaData(file, clipName);
}

QString XDCamEXStructure::userClipName(const QString &clipName) const
{
    const QDomDocument document = DeviceXML::readClipData(metaDataFile(clipName));
    if (document.isNull())
        return QString();
    return DeviceXML::elementAttribute(document, QStringLiteral("Title"), QStringLiteral("usAscii"), false);
}

// Reads the profile on the first call only. A failed read is cached as well, as an empty list, so
// a broken profile is not parsed again for each file.
QList<QStringList> XDCamEXStructure::relatedLists() const
{
    if (!m_relatedLists)
        readRelatedLists();
    return *m_relatedLists;
}

// Needs m_relatedLists to be set and must run again whenever it changes, because the index stores
// positions in that list.
void XDCamEXStructure::indexRelatedLists() const
{
    m_groupOfName.clear();
    // With the groups {a, b} and {b, c}, b is stored as 0 and then as the smaller of 1 and 0, so
    // it stays 0.
    for (int group = 0; group < m_relatedLists->size(); ++group) {
        // A name in several groups keeps its first, as the walk over them found it.
        for (const QString &name : m_relatedLists->at(group))
            m_groupOfName.insert(name, qMin(group, m_groupOfName.value(name, group)));
    }
}

// Goes over the Material elements twice: first to map each umid to a file name, then to turn
// materials with several components into groups. Names that no group used become clips of one
// file. With files a, b and c and one material joining a and b, the result is {a, b}, {c}.
void XDCamEXStructure::readRelatedLists() const
{
    // Set before anything can fail, so that an early return still marks the profile as read.
    m_relatedLists = QList<QStringList>();
    m_groupOfName.clear();
    QDir bpav = rootDirectory();
    enterInside(bpav, {QStringLiteral("BPAV")}, rootDirectory());
    const QDomDocument document = DeviceXML::readClipData(bpav.filePath(QStringLiteral("MEDIAPRO.XML")));
    const QDomElement contents =
        DeviceXML::singleElement(DeviceXML::rootElement(document, QStringLiteral("MediaProfile")), QStringLiteral("Contents"));
    const DeviceXML::OptionalElements materials = DeviceXML::childElements(contents, QStringLiteral("Material"));
    if (!materials) {
        qWarning() << "XDCamEXStructure: unexpected MEDIAPRO.XML structure";
        return;
    }
    QMap<QString, QString> names;
    for (const QDomElement &material : *materials) {
        const QString umid = material.attribute(QStringLiteral("umid"));
        if (umid.isEmpty())
            continue;
        const QString type = material.attribute(QStringLiteral("type"));
        QString uri;
        if (type == QLatin1String("MP4") || type == QLatin1String("AVI"))
            uri = material.attribute(QStringLiteral("uri"));
        else if (type == QLatin1String("PD-EDL"))
            uri = DeviceXML::singleElement(material, QStringLiteral("Component")).attribute(QStringLiteral("uri"));
        else
            continue;
        if (!uri.endsWith(m_extension))
            continue;
        // Only the last part of the uri is kept; videoLocationForName rebuilds the folders from
        // the card's layout.
        const QString name = uri.section(QLatin1Char('/'), -1);
        if (isPlainClipFileName(name))
            names.insert(umid, name);
    }
    for (const QDomElement &material : *materials) {
        const DeviceXML::OptionalElements components = DeviceXML::withoutAttribute(
            DeviceXML::childElements(material, QStringLiteral("Component")), QStringLiteral("mediaId"));
        const QStringList umids = DeviceXML::attributes(components, QStringLiteral("umid")).value_or(QStringList());
        if (umids.size() < 2)
            continue;
        QStringList group;
        bool complete = true;
        for (const QString &umid : umids) {
            // One umid without a name spoils the whole group, and its other parts stay in names to
            // come out as single clips. The loop goes on only to log every missing umid.
            if (!names.contains(umid)) {
                qWarning() << "XDCamEXStructure: no name for umid" << umid;
                complete = false;
                continue;
            }
            group.append(names.value(umid));
        }
        if (!complete)
            continue;
        m_relatedLists->append(group);
        // Taken out so that these files do not appear again as single clips. A later material that
        // uses one of these umids again counts as incomplete and forms no group.
        for (const QString &umid : umids)
            names.remove(umid);
    }
    for (const QString &name : qAsConst(names))
        m_relatedLists->append(QStringList{name});
    indexRelatedLists();
}

// Builds the path from the name alone, without asking whether the file exists. "A001.MP4" becomes
// BPAV/CLPR/A001/A001.MP4, or BPAV/CLPR/A001.MP4 in the flat layout.
StructureLocation XDCamEXStructure::videoLocationForName(const QString &name) const
{
    if (!name.endsWith(m_extension) || !isPlainClipFileName(name)) {
        qWarning() << "XDCamEXStructure::videoLocationForName: bad video name" << name;
        return StructureLocation();
    }
    QDir clips = rootDirectory();
    const QString relative = m_inClipFolders ? QStringLiteral("BPAV/CLPR/%1/%2").arg(name.chopped(4), name)
                                             : QStringLiteral("BPAV/CLPR/%1").arg(name);
    // The reference count lives in the structure itself, so a new pointer made from this joins the
    // existing owners. The structure must already be held by a StructurePtr, or dropping this one
    // would delete it.
    return StructureLocation(StructurePtr(const_cast<XDCamEXStructure *>(this)), clips.absoluteFilePath(relative));
}

// Finds the clip by file name only. A name in no group gives a single file, a group of one gives a
// plain clip, and a larger group gives the spanned clip with all its parts, whichever part was
// asked for.
StructureAssetPtr XDCamEXStructure::assetForLocation(const StructureLocation &location) const
{
    const QString name = location.fileInfo().fileName();
    // Has to come before the lookup, because this call fills m_groupOfName.
    const QList<QStringList> groups = relatedLists();
    const auto found = m_groupOfName.constFind(name);
    if (found != m_groupOfName.constEnd()) {
        const QStringList &group = groups.at(*found);
        QList<StructureAssetPtr> parts;
        for (const QString &part : group) {
            const StructureLocation partLocation = videoLocationForName(part);
            if (partLocation.isNull())
                return StructureAssetPtr(new SingleFileStructureAsset(location));
            parts.append(StructureAssetPtr(new SingleClipStructureAsset(partLocation, {}, m_containerType)));
        }
        if (parts.size() == 1)
            return parts.first();
        return StructureAssetPtr(new SpannedClipStructureAsset(parts, {}, m_containerType));
    }
    return StructureAssetPtr(new SingleFileStructureAsset(location));
}

QVariant XDCamEXStructure::toJson() const
{
    QVariantMap map = LeafStructure::toJson().toMap();
    // The key is left out while the profile is unread, so a restored structure still reads it on
    // demand. An empty list means that it was read and gave nothing.
    if (m_relatedLists) {
        QVariantList lists;
        for (const QStringList &group : *m_relatedLists)
            lists.append(group);
        map.insert(QStringLiteral("related_lists"), lists);
    }
    map.insert(QStringLiteral("container_type"), m_containerType.name());
    if (!m_extension.isEmpty())
        map.insert(QStringLiteral("extension"), m_extension);
    map.insert(QStringLiteral("in_clip_folders"), m_inClipFolders);
    return map;
}

bool XDCamEXStructure::fromJson(const QVariant &json)
{
    if (!LeafStructure::fromJson(json))
        return false;
    const QVariantMap map = json.toMap();
    if (map.contains(QStringLiteral("related_lists"))) {
        QList<QStringList> lists;
        for (const QVariant &group : map.value(QStringLiteral("related_lists")).toList())
            lists.append(group.toStringList());
        m_relatedLists = lists;
        // The index is not stored in the JSON and is rebuilt from the lists.
        indexRelatedLists();
    }
    if (map.contains(QStringLiteral("container_type")))
        m_containerType = Util::FileType::fromSuffix(map.value(QStringLiteral("container_type")).toString());
    if (map.contains(QStringLiteral("extension")))
        m_extension = map.value(QStringLiteral("extension")).toString();
    if (map.contains(QStringLiteral("in_clip_folders")))
        m_inClipFolders = map.value(QStringLiteral("in_clip_folders")).toBool();
    return true;
}

// The two folders alone decide; whether they hold a clip is left to isValid.
Structure *XDCamEXDeviceType::match(const QDir &folder) const
{
    QDir clips(folder);
    if (!Structure::enterInside(clips, {QStringLiteral("BPAV"), QStringLiteral("CLPR")}, folder))
        return nullptr;
    return new XDCamEXStructure(folder);
}
