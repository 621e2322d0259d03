/*
 * Declares a P2 structure made of two others. It overrides the clip and ID lookups that
 * P2Structure uses to follow a recording, so that the inherited asset and merge code works across
 * cards without knowing of the span.
 */
#pragma once

#include "devices/branchstructure.h"
#include "devices/p2structure.h"

//! Several P2 cards of one recording inserted together, answering as one card.
class P2SpannedStructure : public P2Structure
{
public:
    P2SpannedStructure(const StructurePtr &left, const StructurePtr &right);
    // For restoring from JSON: the branch starts without sides, and fromJson fills it.
    P2SpannedStructure();

    Media::ClipInfo readClipMetaData(const QString &clipName) const override;
    QString userClipName(const QString &clipName) const override;
    QString proxyFile(const QString &clipName) const override;
    QVariant metaDataValue(const QString &clipName, const QString &query, int type) const override;
    void beginLocations() override;
    bool hasMoreLocations() const override;
    StructureLocation nextLocation() override;
    void setFileLists(const QStringList &fileWhiteList, const QStringList &fileBlackList,
                      const QStringList &directoryBlackList) override;
    QList<StructurePtr> leafStructures() const override;
    QVariant toJson() const override;
    bool fromJson(const QVariant &json) override;
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("P2SpannedStructure"); }

    Clip clipForLocation(const StructureLocation &location) const override;
    Clip getClip(const QString &clipName, const QString &globalClipId) const override;
    QDomDocument clipXml(const Clip &clip) const override;
    QSet<QString> getInternalClipIds() const override;
    QSet<QString> getExternalClipIds() const override;

    // Null when the side is missing or is not a P2 structure.
    virtual P2Structure *leftStructure() const;
    virtual P2Structure *rightStructure() const;

private:
    // Puts the span in place of the card as the clip's structure.
    Clip asSelf(Clip clip) const;

    // Holds a BranchStructure from construction on; the left and right accessors cast to that type
    // unchecked.
    StructurePtr m_branch;
};
