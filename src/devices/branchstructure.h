/*
 * Declares a binary tree node over structures, with a matching asset node. BranchStructure answers
 * for two children, and its assetForLocation wraps their two assets in a BranchStructureAsset,
 * whose allLocations joins the lists again. More than two cards can be held by using a branch as a
 * child of another.
 */
#pragma once

#include "devices/structure.h"
#include "devices/structureasset.h"

//! Two structures (the cards of a spanned set) answering as one.
class BranchStructure : public Structure
{
public:
    BranchStructure(const StructurePtr &left, const StructurePtr &right);
    // Starts with both children null; fromJson can then fill them from the "left" and "right"
    // entries.
    BranchStructure();

    bool isUnknown() const override;
    Description description() const override;
    Media::ClipInfo readClipMetaData(const QString &clipName) const override;
    QString userClipName(const QString &clipName) const override;
    QString proxyFile(const QString &clipName) const override;
    QVariant metaDataValue(const QString &clipName, const QString &query, int type) const override;
    ImportFormat metaDataImportFormat() const override;
    void beginLocations() override;
    bool hasMoreLocations() const override;
    StructureLocation nextLocation() override;
    void setFileLists(const QStringList &fileWhiteList, const QStringList &fileBlackList,
                      const QStringList &directoryBlackList) override;
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    QList<StructurePtr> leafStructures() const override;
    QVariant toJson() const override;
    bool fromJson(const QVariant &json) override;
    QString typeName() const override;
    // May be null, as may right(), so callers have to test the result.
    virtual StructurePtr left() const { return m_left; }
    virtual StructurePtr right() const { return m_right; }

private:
    StructurePtr m_left;
    StructurePtr m_right;
};

//! The asset of a branch: its children's assets for one location.
class BranchStructureAsset : public StructureAsset
{
public:
    BranchStructureAsset(const StructureAssetPtr &left, const StructureAssetPtr &right) : m_left(left), m_right(right)
    {
    }
    QList<StructureLocation> allLocations() const override;

private:
    // Null when the branch had no child on that side.
    StructureAssetPtr m_left;
    StructureAssetPtr m_right;
};
