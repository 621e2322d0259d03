#pragma once

#include <QByteArray>
#include <QString>

class QDebug;

namespace Mov {

//! The four type bytes of an atom ("moov", "trak", 0xA9 "nam"). Any other
//! length makes the null type.
class AtomType
{
public:
    AtomType() = default;
    //! Exactly four bytes, else the null type with a warning.
    explicit AtomType(const QByteArray &bytes);
    //! A literal of four characters ("moov", "\xA9nam").
    explicit AtomType(const char *text);

    bool isNull() const { return m_null; }
    QByteArray bytes() const;
    //! The four bytes as Latin-1 text, or "[null]".
    QString toString() const;
    //! The big-endian value of the four bytes (0 for the null type).
    quint32 code() const { return m_code; }

    bool operator==(const AtomType &other) const { return m_null == other.m_null && m_code == other.m_code; }
    bool operator!=(const AtomType &other) const { return !(*this == other); }
    //! Compares with a four-character literal without making a type.
    bool operator==(const char *text) const;
    bool operator!=(const char *text) const { return !(*this == text); }
    bool operator<(const AtomType &other) const { return m_code < other.m_code; }

private:
    quint32 m_code = 0;
    bool m_null = true;
};

QDebug operator<<(QDebug debug, const AtomType &type);

} // namespace Mov
