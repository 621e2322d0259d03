/*
 * Describes one codec choice as a small value type that can be copied, compared and converted to
 * JSON.
 */
#pragma once

#include <QString>
#include <QVariant>

namespace Kelm {

//! One codec that a metadata template offers for ingest, with its wrapper.
class CodecEntry
{
public:
    int codecID() const { return m_codecID; }
    int wrapper() const { return m_wrapper; }
    QString name() const { return m_name; }
    void setCodecID(int id) { m_codecID = id; }
    void setWrapper(int wrapper) { m_wrapper = wrapper; }
    void setName(const QString &name) { m_name = name; }

    // All three members count, so the same codec with another wrapper is a different entry.
    bool operator==(const CodecEntry &o) const
    {
        return m_codecID == o.m_codecID && m_wrapper == o.m_wrapper && m_name == o.m_name;
    }

    bool fromJSON(const QVariant &value);
    QVariant toJSON() const;

private:
    // -1 means no ID, and toJSON then omits the key.
    int m_codecID = -1;
    int m_wrapper = 0;
    QString m_name;
};

} // namespace Kelm
