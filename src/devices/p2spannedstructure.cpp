/*
 * Joins two P2 structures into one that answers like a single card. Walking the files, clip
 * metadata and user names go to a branch that holds both sides, while clip lookups ask the left
 * side first and then the right. The inherited code that follows a recording from clip to clip
 * calls these overrides, so its links can lead from one card to the other. Either side may itself
 * be a span, which is how more than two cards come together.
 */
#include "devices/p2spannedstructure.h"

#include "devices/structurelocation.h"

// The span takes the left card's root as its own, or an empty QDir when there is no left side.
P2SpannedStructure::P2SpannedStructure(const StructurePtr &left, const StructurePtr &right)
    : P2Structure(left ? left->rootDirectory() : QDir()), m_branch(new BranchStructure(left, right))
{
}

P2SpannedStructure::P2SpannedStructure() : m_branch(new BranchStructure()) {}

Media::ClipInfo P2SpannedStructure::readClipMetaData(const QString &clipName) const
{
    return m_branch->readClipMetaData(clipName);
}

QString P2SpannedStructure::userClipName(const QString &clipName) const
{
    return m_branch->userClipName(clipName);
}

QString P2SpannedStructure::proxyFile(const QString &clipName) const
{
    return m_branch->proxyFile(clipName);
}

QVariant P2SpannedStructure::metaDataValue(const QString &clipName, const QString &query, int type) const
{
    return m_branch->metaDataValue(clipName, query, type);
}

void P2SpannedStructure::beginLocations()
{
    m_branch->beginLocations();
}

bool P2SpannedStructure::hasMoreLocations() const
{
    return m_branch->hasMoreLocations();
}

StructureLocation P2SpannedStructure::nextLocation()
{
    // The branch supplies the path, but the location names the span as its structure. With the
    // single card there, an asset built from it would end at that card's last clip.
    return StructureLocation(StructurePtr(this), m_branch->nextLocation().path());
}

void P2SpannedStructure::setFileLists(const QStringList &fileWhiteList, const QStringList &fileBlackList,
                                      const QStringList &directoryBlackList)
{
    // The base keeps the lists so that toJson writes them, and the branch gets them because it
    // does the walking.
    P2Structure::setFileLists(fileWhiteList, fileBlackList, directoryBlackList);
    m_branch->setFileLists(fileWhiteList, fileBlackList, directoryBlackList);
}

QList<StructurePtr> P2SpannedStructure::leafStructures() const
{
    return m_branch->leafStructures();
}

QVariant P2SpannedStructure::toJson() const
{
    QVariantMap map = P2Structure::toJson().toMap();
    map.insert(QStringLiteral("branch"), m_branch->toJson());
    return map;
}

bool P2SpannedStructure::fromJson(const QVariant &json)
{
    if (!P2Structure::fromJson(json))
        return false;
    return m_branch->fromJson(json.toMap().value(QStringLiteral("branch")));
}

P2Structure *P2SpannedStructure::leftStructure() const
{
    // The static cast holds because both constructors create a BranchStructure and the pointer is
    // not reassigned. The dynamic cast gives null for a side that is absent or not a P2 structure,
    // so callers test the result.
    return dynamic_cast<P2Structure *>(static_cast<BranchStructure *>(m_branch.data())->left().data());
}

P2Structure *P2SpannedStructure::rightStructure() const
{
    return dynamic_cast<P2Structure *>(static_cast<BranchStructure *>(m_branch.data())->right().data());
}

P2Structure::Clip P2SpannedStructure::asSelf(Clip clip) const
{
    // Only the structure changes. The root path still names the card that holds the clip, and
    // clipXml needs it to find the right side.
    clip.structure = StructurePtr(const_cast<P2SpannedStructure *>(this));
    return clip;
}

P2Structure::Clip P2SpannedStructure::clipForLocation(const StructureLocation &location) const
{
    Clip clip = leftStructure() ? leftStructure()->clipForLocation(location) : Clip();
    if (!clip.isValid() && rightStructure())
        clip = rightStructure()->clipForLocation(location);
    return asSelf(clip);
}

P2Structure::Clip P2SpannedStructure::getClip(const QString &clipName, const QString &globalClipId) const
{
    // The left card logs a warning when it does not know the name, which is normal for a clip that
    // lies on the right card.
    Clip clip = leftStructure() ? leftStructure()->getClip(clipName, globalClipId) : Clip();
    if (!clip.isValid() && rightStructure())
        clip = rightStructure()->getClip(clipName, globalClipId);
    return asSelf(clip);
}

QDomDocument P2SpannedStructure::clipXml(const Clip &clip) const
{
    // A card gives a null document for a clip whose root path is not its own, so a right-hand clip
    // falls through to the right side.
    QDomDocument document = leftStructure() ? leftStructure()->clipXml(clip) : QDomDocument();
    if (document.isNull() && rightStructure())
        document = rightStructure()->clipXml(clip);
    return document;
}

QSet<QString> P2SpannedStructure::getInternalClipIds() const
{
    QSet<QString> ids;
    if (leftStructure())
        ids += leftStructure()->getInternalClipIds();
    if (rightStructure())
        ids += rightStructure()->getInternalClipIds();
    return ids;
}

QSet<QString> P2SpannedStructure::getExternalClipIds() const
{
    QSet<QString> ids;
    if (leftStructure())
        ids += leftStructure()->getExternalClipIds();
    if (rightStructure())
        ids += rightStructure()->getExternalClipIds();
    // An ID that is external to one card may be internal to the other. With A linking to B on the
    // left and B linking to A on the right, both become internal and nothing external remains: the
    // recording is complete.
    return ids.subtract(getInternalClipIds());
}
