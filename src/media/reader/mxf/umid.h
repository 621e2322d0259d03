#pragma once

#include <QByteArray>
#include <QString>

class QDebug;

namespace Mxf {

//! A 32-byte SMPTE UMID (package ids); empty when missing.
class Umid
{
public:
    static constexpr int Size = 32;

    Umid() = default;
    explicit Umid(const QByteArray &bytes) : m_bytes(bytes) {}

    const QByteArray &bytes() const { return m_bytes; }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    //! The text form of the package identifiers (see umidToString).
    QString toString() const;

    bool operator==(const Umid &other) const { return m_bytes == other.m_bytes; }

private:
    QByteArray m_bytes;
};

//! True for exactly 32 bytes.
bool isUmid(const QByteArray &bytes);
//! Bytes 0-12, 13-15, 16-23, 24-29 and 30-31 in lower-case hex joined by
//! "-"; empty for anything but 32 bytes.
QString umidToString(const QByteArray &bytes);

QDebug operator<<(QDebug debug, const Umid &umid);

} // namespace Mxf
