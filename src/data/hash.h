#pragma once

#include <QByteArray>
#include <QString>

class QCryptographicHash;
class QIODevice;

namespace Kelm {

//! Versioned MD5 digest of a media file: the whole content of small files, a
//! few sampled blocks plus the size of large ones, so a file is recognised
//! again without reading all of it.
class Hash
{
public:
    Hash() = default;
    Hash(int version, const QByteArray &digest) : m_version(version), m_digest(digest) {}

    int version() const { return m_version; }
    QByteArray digestText() const { return m_digest; }
    bool isValid() const { return m_version != 0 && !m_digest.isEmpty(); }
    bool operator==(const Hash &other) const { return m_version == other.m_version && m_digest == other.m_digest; }
    bool operator!=(const Hash &other) const { return !(*this == other); }

    static Hash digest(const QString &path, int version);
    static Hash digest(QIODevice &device, int version);
    static QByteArray digestV0(QIODevice &device);
    static QByteArray digestBlocks(QIODevice &device, int blockUnit);
    static bool addBlock(QCryptographicHash &md5, QIODevice &device, qint64 count);

    QByteArray toVersionedString() const;
    static Hash fromVersionedString(const QByteArray &text);

private:
    int m_version = 0;
    QByteArray m_digest;
};

} // namespace Kelm
