/*
 * Joins two structures into one by passing calls on to both children. Questions about a clip go to
 * the left child first and to the right one only when the left has no usable answer; locations,
 * leaves and assets are gathered from both, left before right. Either child may be null, so each
 * method tests before it calls. Children can be branches themselves, which makes the calls
 * recursive.
 */
#include "devices/branchstructure.h"

#include "devices/devicetype.h"
#include "devices/structurelocation.h"

// The branch reports the left child's root as its own. Without a left child it gets QDir(), which
// stands for the current directory.
BranchStructure::BranchStructure(const StructurePtr &left, const StructurePtr &right)
    : Structure(left ? left->rootDirectory() : QDir()), m_left(left), m_right(right)
{
}

BranchStructure::BranchStructure() = default;

bool BranchStructure::isUnknown() const
{
    return (m_left && m_left->isUnknown()) || (m_right && m_right->isUnknown());
}

Structure::Description BranchStructure::description() const
{
    return m_left ? m_left->description() : Description();
}

// Clip info without tracks counts as no answer. It is still returned when there is no right child
// to ask.
Media::ClipInfo BranchStructure::readClipMetaData(const QString &clipName) const
{
    if (m_left) {
        const Media::ClipInfo info = m_left->readClipMetaData(clipName);
        if (info.hasTracks() || !m_right)
            return info;
    }
    return m_right ? m_right->readClipMetaData(clipName) : Media::ClipInfo();
}

QString BranchStructure::userClipName(const QString &clipName) const
{
    const QString name = m_left ? m_left->userClipName(clipName) : QString();
    // The condition groups as (name found or no right child), so an empty name is returned only
    // when nobody else can be asked.
    return !name.isEmpty() || !m_right ? name : m_right->userClipName(clipName);
}

QString BranchStructure::proxyFile(const QString &clipName) const
{
    const QString name = m_left ? m_left->proxyFile(clipName) : QString();
    return !name.isEmpty() || !m_right ? name : m_right->proxyFile(clipName);
}

QVariant BranchStructure::metaDataValue(const QString &clipName, const QString &query, int type) const
{
    if (m_left) {
        const QVariant value = m_left->metaDataValue(clipName, query, type);
        // canConvert judges the type, not the content: a left string "abc" is accepted for an int
        // query, and the right child isn't asked.
        if (value.canConvert(type) || !m_right)
            return value;
    }
    return m_right ? m_right->metaDataValue(clipName, query, type) : QVariant();
}

Structure::ImportFormat BranchStructure::metaDataImportFormat() const
{
    return m_left ? m_left->metaDataImportFormat() : std::nullopt;
}

// Both children are started here because nextLocation moves from the left to the right one without
// starting it.
void BranchStructure::beginLocations()
{
    if (m_left)
        m_left->beginLocations();
    if (m_right)
        m_right->beginLocations();
}

bool BranchStructure::hasMoreLocations() const
{
    return (m_left && m_left->hasMoreLocations()) || (m_right && m_right->hasMoreLocations());
}

StructureLocation BranchStructure::nextLocation()
{
    if (m_left && m_left->hasMoreLocations())
        return m_left->nextLocation();
    return m_right ? m_right->nextLocation() : StructureLocation();
}

void BranchStructure::setFileLists(const QStringList &fileWhiteList, const QStringList &fileBlackList,
                                   const QStringList &directoryBlackList)
{
    if (m_left)
        m_left->setFileLists(fileWhiteList, fileBlackList, directoryBlackList);
    if (m_right)
        m_right->setFileLists(fileWhiteList, fileBlackList, directoryBlackList);
}

// Both children are asked about the same location, whichever of them it came from. A missing child
// contributes a null asset, which allLocations skips.
StructureAssetPtr BranchStructure::assetForLocation(const StructureLocation &location) const
{
    return StructureAssetPtr(new BranchStructureAsset(m_left ? m_left->assetForLocation(location) : nullptr,
                                                      m_right ? m_right->assetForLocation(location) : nullptr));
}

QList<StructurePtr> BranchStructure::leafStructures() const
{
    QList<StructurePtr> result;
    if (m_left)
        result += m_left->leafStructures();
    if (m_right)
        result += m_right->leafStructures();
    return result;
}

// A missing child leaves out its key, which fromJson reads as "no change" rather than as an error.
QVariant BranchStructure::toJson() const
{
    QVariantMap map = Structure::toJson().toMap();
    if (m_left)
        map.insert(QStringLiteral("left"), m_left->toJson());
    if (m_right)
        map.insert(QStringLiteral("right"), m_right->toJson());
    return map;
}

// A key that is present must yield a structure, or the whole call fails. By then m_left may
// already have been replaced, so an object that returned false shouldn't be used further.
bool BranchStructure::fromJson(const QVariant &json)
{
    if (!Structure::fromJson(json))
        return false;
    const QVariantMap map = json.toMap();
    if (map.contains(QStringLiteral("left"))) {
        m_left = DeviceType::structureFromJson(map.value(QStringLiteral("left")));
        if (!m_left)
            return false;
    }
    if (map.contains(QStringLiteral("right"))) {
        m_right = DeviceType::structureFromJson(map.value(QStringLiteral("right")));
        return bool(m_right);
    }
    return true;
}

QString BranchStructure::typeName() const
{
    return QStringLiteral("BranchStructure");
}

// Plain concatenation: a location that both children's assets return appears twice.
QList<StructureLocation> BranchStructureAsset::allLocations() const
{
    QList<StructureLocation> result;
    if (m_left)
        result += m_left->allLocations();
    if (m_right)
        result += m_right->allLocations();
    return result;
}
