#pragma once

#include "assetio/importasset.h"
#include "data/metadatamapping.h"

#include <QSharedPointer>
#include <QVariantMap>

class QIODevice;

namespace AssetIO {

//! Turns one metadata source of one asset into an ImportAsset under a
//! metadata mapping, starting from the asset's current data (the base).
class MetadataReader
{
public:
    explicit MetadataReader(const Kelm::MetadataMapping &mapping) : m_mapping(mapping) {}
    virtual ~MetadataReader();

    //! From a map of named values; only the value-map reader reads anything.
    virtual ImportAsset read(const QVariantMap &values, bool strict);
    virtual ImportAsset scan(QIODevice *device, bool strict) = 0;
    virtual bool canRead(QIODevice *device) = 0;

    //! The reader for the mapping's base format; null for formats without one.
    static QSharedPointer<MetadataReader> create(const Kelm::MetadataMapping &mapping);

    const Kelm::MetadataMapping &mapping() const { return m_mapping; }
    const ImportAsset &base() const { return m_base; }
    void setBase(const ImportAsset &base) { m_base = base; }

protected:
    //! All of the device's bytes, the device rewound to its start.
    static QByteArray deviceBytes(QIODevice *device);
    //! The message of a value the field mapping's target cannot take.
    static QString incorrectValueMessage(const QString &value, const Kelm::MetadataFieldMapping &fieldMapping);

private:
    Kelm::MetadataMapping m_mapping;
    ImportAsset m_base;
};

//! MetadataReader::create, with a warning when the mapping has no reader.
QSharedPointer<MetadataReader> metadataReaderFor(const Kelm::MetadataMapping &mapping);
bool canReadMetaData(const Kelm::MetadataMapping &mapping, QIODevice *device);
ImportAsset readMetaData(const QSharedPointer<MetadataReader> &reader, QIODevice *device, const ImportAsset &base,
                         bool strict);
ImportAsset readMetaDataFromMap(const QSharedPointer<MetadataReader> &reader, const QVariantMap &values,
                                const ImportAsset &base, bool strict);

} // namespace AssetIO
