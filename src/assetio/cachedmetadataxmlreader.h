#pragma once

#include "assetio/importasset.h"

#include <QIODevice>
#include <QList>
#include <QPointer>
#include <QSharedPointer>

class QXmlQuery;

namespace AssetIO {

//! Keeps what the format's parser found, the namespaces and the focused query
//! of the device last read, so the many assets of one opened file parse it
//! once. The
//! device is watched, not just its address: a new device at a freed one's
//! address is a new file.
template <class Reader>
class CachedMetadataXMLReader : public Reader
{
public:
    using Reader::Reader;

    QList<ImportAsset> clips(QIODevice *device) override
    {
        if (!m_clipsDevice || device != m_clipsDevice) {
            m_clips = Reader::clips(device);
            m_clipsDevice = device;
        }
        return m_clips;
    }

    QSharedPointer<QXmlQuery> query(QIODevice *device) override
    {
        if (!m_queryDevice || device != m_queryDevice) {
            m_query = Reader::query(device);
            m_queryDevice = device;
        }
        return m_query;
    }

    typename Reader::NamespaceMap namespacesOf(QIODevice *device) override
    {
        if (!m_namespacesDevice || device != m_namespacesDevice) {
            m_namespaces = Reader::namespacesOf(device);
            m_namespacesDevice = device;
        }
        return m_namespaces;
    }

private:
    QPointer<QIODevice> m_namespacesDevice;
    typename Reader::NamespaceMap m_namespaces;
    QPointer<QIODevice> m_queryDevice;
    QSharedPointer<QXmlQuery> m_query;
    QPointer<QIODevice> m_clipsDevice;
    QList<ImportAsset> m_clips;
};

} // namespace AssetIO
