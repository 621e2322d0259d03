#pragma once

#include "devices/structurelocation.h"
#include "util/filetype.h"

#include <QList>
#include <QSharedPointer>

//! The files one clip of a card consists of.
class StructureAsset
{
public:
    virtual ~StructureAsset();
    virtual QList<StructureLocation> allLocations() const = 0;
};

//! One file that is no clip of the card.
class SingleFileStructureAsset : public StructureAsset
{
public:
    explicit SingleFileStructureAsset(const StructureLocation &location) : m_location(location) {}
    QList<StructureLocation> allLocations() const override { return {m_location}; }
    StructureLocation location() const { return m_location; }

private:
    StructureLocation m_location;
};

//! One clip: its main file and further files (audio, metadata) in order.
class SingleClipStructureAsset : public StructureAsset
{
public:
    SingleClipStructureAsset(const StructureLocation &location, const QList<StructureLocation> &locations,
                             const Util::FileType &fileType)
        : m_location(location), m_locations(locations), m_fileType(fileType)
    {
    }
    QList<StructureLocation> allLocations() const override;
    StructureLocation location() const { return m_location; }
    QList<StructureLocation> locations() const { return m_locations; }
    Util::FileType fileType() const { return m_fileType; }

private:
    StructureLocation m_location;
    QList<StructureLocation> m_locations;
    Util::FileType m_fileType;
};

//! A clip recorded across several files or cards, parts in recording order.
class SpannedClipStructureAsset : public StructureAsset
{
public:
    SpannedClipStructureAsset(const QList<StructureAssetPtr> &parts, const QList<StructureLocation> &locations,
                              const Util::FileType &fileType)
        : m_parts(parts), m_locations(locations), m_fileType(fileType)
    {
    }
    QList<StructureLocation> allLocations() const override;
    QList<StructureAssetPtr> parts() const { return m_parts; }
    QList<StructureLocation> locations() const { return m_locations; }
    Util::FileType fileType() const { return m_fileType; }

private:
    QList<StructureAssetPtr> m_parts;
    QList<StructureLocation> m_locations;
    Util::FileType m_fileType;
};
