/*
 * Flattens a clip into one list of files: main file or parts first, further files last. Parts may
 * be spanned themselves; null parts are skipped.
 */
#include "devices/structureasset.h"

StructureAsset::~StructureAsset() = default;

QList<StructureLocation> SingleClipStructureAsset::allLocations() const
{
    return QList<StructureLocation>{m_location} + m_locations;
}

QList<StructureLocation> SpannedClipStructureAsset::allLocations() const
{
    QList<StructureLocation> result;
    for (const StructureAssetPtr &part : m_parts) {
        if (part)
            result += part->allLocations();
    }
    return result + m_locations;
}
