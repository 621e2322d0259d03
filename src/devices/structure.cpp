/*
 * Supplies the default behaviour of a card structure and the algorithms its subclasses share.
 * assets() walks the card's locations, asks assetForLocation() about them and settles which files
 * belong together. merge() and leafStructures() feed mergeAll() and removeLeaves(), which combine
 * structures and take them apart. validate() relies on a validator that may walk the same
 * locations through the structure itself, so it should not be called in the middle of another
 * walk.
 */
#include "devices/structure.h"

#include "devices/structureasset.h"
#include "devices/structurelocation.h"
#include "util/filetype.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QSet>

#include "devices/devicexml.h"

Structure::Validator::~Validator() = default;

Structure::Structure(const QDir &root) : m_root(root) {}

Structure::Structure() = default;

Structure::~Structure() = default;

bool Structure::isValid() const
{
    return true;
}

bool Structure::isUnknown() const
{
    return false;
}

Media::ClipInfo Structure::readClipMetaData(const QString &) const
{
    return Media::ClipInfo();
}

QString Structure::userClipName(const QString &) const
{
    return QString();
}

QString Structure::proxyFile(const QString &) const
{
    return QString();
}

QVariant Structure::metaDataValue(const QString &clipName, const QString &query, int type) const
{
    const QDomDocument document = DeviceXML::readClipData(metaDataFile(clipName));
    if (document.isNull())
        return QVariant();
    return DeviceXML::variantValue(document, query, type);
}

QString Structure::metaDataFile(const QString &) const
{
    return QString();
}

Structure::ImportFormat Structure::metaDataImportFormat() const
{
    return std::nullopt;
}

void Structure::setFileLists(const QStringList &, const QStringList &, const QStringList &) {}

StructurePtr Structure::merge(const StructurePtr &)
{
    // Returning this same object tells mergeAll() that nothing was merged.
    return StructurePtr(this);
}

QList<StructurePtr> Structure::leafStructures() const
{
    // A plain structure is its own single leaf, which removeLeaves() later compares by address.
    return {StructurePtr(const_cast<Structure *>(this))};
}

QVariant Structure::toJson() const
{
    QVariantMap map;
    map.insert(QStringLiteral("type_name"), typeName());
    map.insert(QStringLiteral("root_dir"), m_root.absolutePath());
    return map;
}

// The root is assigned only after every check has passed, so a false result leaves the object
// unchanged. The type is compared with the virtual typeName(), so a subclass accepts just the name
// that its own toJson() writes.
bool Structure::fromJson(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    if (!map.contains(QStringLiteral("type_name"))) {
        qWarning() << "JSON contains no type name field";
        return false;
    }
    const QString type = map.value(QStringLiteral("type_name")).toString();
    if (type != typeName()) {
        qWarning() << "JSON type:" << type << "doesn't match type of object:" << typeName();
        return false;
    }
    if (!map.contains(QStringLiteral("root_dir"))) {
        qWarning() << "JSON has no root_dir field";
        return false;
    }
    m_root = QDir(map.value(QStringLiteral("root_dir")).toString());
    return true;
}

QString Structure::typeName() const
{
    return QStringLiteral("Structure");
}

Structure::Validator *Structure::createValidator() const
{
    return new ClipValidator(const_cast<Structure *>(this));
}

// The validator is made on the first call, since a constructor could not reach a subclass's
// createValidator(). A separate flag records this because createValidator() may return null, which
// counts as valid and must not be asked for again.
bool Structure::validate()
{
    if (!m_validatorMade) {
        m_validator.reset(createValidator());
        m_validatorMade = true;
    }
    return !m_validator || m_validator->validate();
}

QDomDocument Structure::sidecarDocument(const QString &clipName, const char *card) const
{
    const QString file = metaDataFile(clipName);
    if (file.isEmpty()) {
        qDebug().noquote() << QLatin1String(card) << "- no meta data file for" << clipName;
        return QDomDocument();
    }
    return DeviceXML::readClipData(file);
}

Structure::Description Structure::simpleDescription(const QString &format)
{
    Description description;
    description.format = format;
    return description;
}

// Compares text, so both paths must be in the same form. The character after the prefix keeps
// sibling folders apart: with root "/a/card", "/a/card/x" has "/" at index 7 and is inside, while
// "/a/card2/x" has "2" there and is not.
bool Structure::liesInside(const QString &path, const QString &root)
{
    if (root.isEmpty() || !path.startsWith(root))
        return false;
    return path.size() == root.size() || root.endsWith(QLatin1Char('/')) || path.at(root.size()) == QLatin1Char('/');
}

// Follows the steps on a copy, so the caller's folder moves only if all of them succeed. Canonical
// paths resolve symbolic links, which lets a link be followed within the root but not out of it.
bool Structure::enterInside(QDir &folder, const QStringList &steps, const QDir &root)
{
    // Empty when the root does not exist; liesInside() then refuses every step.
    const QString canonicalRoot = QFileInfo(root.absolutePath()).canonicalFilePath();
    QDir entered(folder);
    for (const QString &step : steps) {
        if (!entered.cd(step))
            return false;
        const QString reached = QFileInfo(entered.absolutePath()).canonicalFilePath();
        if (!liesInside(reached, canonicalRoot)) {
            // Asked again for every file of the card: one warning a folder.
            static QMutex mutex;
            static QSet<QString> warned;
            const QMutexLocker lock(&mutex);
            // The set is shared by all structures and threads, hence the lock. The limit bounds
            // its memory: once 1024 folders are recorded, others are still refused but without a
            // warning.
            if (warned.size() < 1024 && !warned.contains(entered.absolutePath())) {
                warned.insert(entered.absolutePath());
                qWarning() << "Structure::enterInside: not following" << entered.absolutePath()
                           << "which leads out of" << canonicalRoot << "to" << reached;
            }
            return false;
        }
    }
    folder = entered;
    return true;
}

QList<StructureAssetPtr> Structure::assets(const StructurePtr &structure)
{
    QList<StructureAssetPtr> result;
    if (!structure)
        return result;
    // Clips are gathered in walk order and a file claimed by a clip is never
    // offered again, so the list does not depend on which file of a clip the
    // walk meets first.
    QList<StructureLocation> walked;
    // The list keeps the walk order, the set makes the membership tests below quick.
    QSet<StructureLocation> walkedSet;
    structure->beginLocations();
    while (structure->hasMoreLocations()) {
        const StructureLocation location = structure->nextLocation();
        if (!walkedSet.contains(location)) {
            walked.append(location);
            walkedSet.insert(location);
        }
    }
    const QString root = structure->rootDirectory().absolutePath();
    QSet<StructureLocation> claimed;
    QList<StructureLocation> singles;
    for (const StructureLocation &location : qAsConst(walked)) {
        if (claimed.contains(location))
            continue;
        const StructureAssetPtr asset = structure->assetForLocation(location);
        const QList<StructureLocation> locations = asset ? asset->allLocations() : QList<StructureLocation>();
        const bool single = !asset || asset.dynamicCast<SingleFileStructureAsset>();
        bool complete = !locations.isEmpty();
        bool inside = false;
        for (const StructureLocation &part : locations) {
            // A clip counts only if all its files were walked and none belongs to an earlier clip.
            // If one of three files is missing, the location is set aside as a single and the
            // other two stay free.
            if (!walkedSet.contains(part) || claimed.contains(part)) {
                qDebug() << "missing:" << part.path() << !part.isNull();
                complete = false;
            }
            inside = inside || liesInside(part.path(), root);
        }
        if (single || !complete) {
            // Not added yet, because a clip met later in the walk may still claim this file.
            singles.append(location);
            continue;
        }
        // Claimed even when the clip lies wholly outside the root, so its files are neither listed
        // as a clip nor offered again as singles.
        for (const StructureLocation &part : locations)
            claimed.insert(part);
        if (inside)
            result.append(asset);
    }
    // Singles follow all clips in the result, whatever their place in the walk.
    for (const StructureLocation &location : qAsConst(singles)) {
        if (!claimed.contains(location) && liesInside(location.path(), root))
            result.append(StructureAssetPtr(new SingleFileStructureAsset(location)));
    }
    return result;
}

// Leaves are matched by address, not by root folder. Null means that no leaf is left; if nothing
// was removed, the original structure is returned without merging again.
StructurePtr Structure::removeLeaves(const StructurePtr &structure, const StructurePtr &other)
{
    if (!structure)
        return StructurePtr();
    const QList<StructurePtr> mine = structure->leafStructures();
    QSet<const Structure *> theirs;
    if (other) {
        for (const StructurePtr &leaf : other->leafStructures())
            theirs.insert(leaf.data());
    }
    QList<StructurePtr> remaining;
    for (const StructurePtr &leaf : mine) {
        if (!theirs.contains(leaf.data()))
            remaining.append(leaf);
    }
    if (remaining.isEmpty())
        return StructurePtr();
    if (remaining.size() == mine.size())
        return structure;
    const StructurePtr start = remaining.takeFirst();
    return mergeAll(start, remaining).constFirst();
}

// Folds rest into first in a single pass; a refused structure is not tried again. The accumulator
// comes last, after the refused ones. If A merges with B into AB and AB refuses C, the result is
// C, AB. With an empty rest it is just first, which must not be null.
QList<StructurePtr> Structure::mergeAll(const StructurePtr &first, const QList<StructurePtr> &rest)
{
    QList<StructurePtr> output;
    StructurePtr accumulator = first;
    for (const StructurePtr &structure : rest) {
        const StructurePtr merged = accumulator->merge(structure);
        if (merged != accumulator)
            accumulator = merged;
        else
            output.append(structure);
    }
    output.append(accumulator);
    return output;
}

// firstClipFile() reads m_structure, so that member must be declared before m_clip.
ClipValidator::ClipValidator(Structure *structure) : m_structure(structure), m_clip(firstClipFile()) {}

QString ClipValidator::firstClipFile() const
{
    m_structure->beginLocations();
    while (m_structure->hasMoreLocations()) {
        const StructureLocation location = m_structure->nextLocation();
        // Stops at the first match; a card without such a file is walked to its end.
        if (Util::FileType::isAvidMxf(location.fileInfo()))
            return location.path();
    }
    return QString();
}

bool ClipValidator::validate()
{
    if (m_clip.isEmpty()) {
        // A card that had no clip file and now has one has changed: reported
        // invalid, it is probed again and its clips are listed. The new file is
        // watched from then on.
        m_clip = firstClipFile();
        // A card without clips stays valid while its root exists. When a clip appears, this call
        // returns false once and later calls test that file.
        return m_clip.isEmpty() ? m_structure->rootDirectory().exists() : false;
    }
    return QFileInfo::exists(m_clip);
}
