/*
 * Forwards questions about clips to the structure recognised at the device's root. Merging and
 * unmerging both end in one helper that swaps the structure, refreshes the cached description and
 * reports whether anything changed.
 */
#include "devices/device.h"

#include "devices/devicetype.h"
#include "devices/unknownstructure.h"

#include <QDebug>

Device::Device(const QDir &root) : Device(root, DeviceType::structureFor(root))
{
}

Device::Device(const QDir &root, const StructurePtr &structure)
    : m_root(root), m_name(QCoreApplication::translate("Device", "[unknown]")), m_structure(structure)
{
    // Must come before the description call, which dereferences the structure.
    if (!m_structure)
        m_structure = StructurePtr(new UnknownStructure(root));
    m_description = m_structure->description();
    m_fullSearch = !m_description.partialSearch;
    qDebug() << "Created Device:" << root.absolutePath();
}

Device::~Device() = default;

QList<StructureAssetPtr> Device::assets() const
{
    return Structure::assets(m_structure);
}

QString Device::proxyFile(const QString &clipName) const
{
    return m_structure->proxyFile(clipName);
}

QString Device::metaDataFile(const QString &clipName) const
{
    return m_structure->metaDataFile(clipName);
}

Structure::ImportFormat Device::metaDataImportFormat() const
{
    return m_structure->metaDataImportFormat();
}

bool Device::isValid() const
{
    return m_structure && m_structure->validate();
}

bool Device::replaceStructure(const StructurePtr &structure)
{
    // A null or identical pointer counts as no change, so the current structure stays.
    if (!structure || structure == m_structure)
        return false;
    m_structure = structure;
    m_description = m_structure->description();
    return true;
}

bool Device::merge(Device *other)
{
    if (!other || other == this)
        return false;
    // Only this device changes; joining both sides takes a second call with the roles swapped.
    return replaceStructure(m_structure->merge(other->m_structure));
}

bool Device::unmerge(Device *other)
{
    if (!other || other == this)
        return false;
    StructurePtr structure = Structure::removeLeaves(m_structure, other->m_structure);
    // Falls back to the first leaf; with no leaves value(0) is null as well, and the device keeps
    // its structure.
    if (!structure)
        structure = m_structure->leafStructures().value(0);
    return replaceStructure(structure);
}
