#pragma once

#include <QList>
#include <QString>

namespace Media {

//! The encoding of an ancillary data track (VBI lines, ANC packets, closed
//! captions, MXF data), looked up by id in a process-wide registry.
class DataEncoding
{
public:
    //! The "null" encoding (id 0) that failed lookups return.
    DataEncoding() = default;
    DataEncoding(int id, int bits, const QString &internalName)
        : m_id(id), m_bits(bits), m_internalName(internalName)
    {
    }

    static DataEncoding fromId(int id);
    //! Every registered encoding in ascending id order.
    static QList<DataEncoding> all();

    int id() const { return m_id; }
    int bits() const { return m_bits; }
    const QString &internalName() const { return m_internalName; }

    bool operator==(const DataEncoding &other) const { return m_id == other.m_id; }
    bool operator!=(const DataEncoding &other) const { return m_id != other.m_id; }

private:
    qint32 m_id = 0;
    qint32 m_bits = 0;
    QString m_internalName = QStringLiteral("null");
};

} // namespace Media
