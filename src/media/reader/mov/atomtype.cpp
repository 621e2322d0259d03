/*
 * Keeps an atom's four type bytes as one big-endian number, so "moov" becomes 0x6D6F6F76 and
 * comparisons are integer comparisons. Input of another length leaves the code at 0 and the type
 * null.
 */
#include "media/reader/mov/atomtype.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>

namespace Mov {

AtomType::AtomType(const QByteArray &bytes)
{
    if (bytes.size() != 4) {
        qWarning() << "Mov::AtomType: bad type" << bytes.toHex();
        return;
    }
    m_code = qFromBigEndian<quint32>(bytes.constData());
    m_null = false;
}

AtomType::AtomType(const char *text)
    : AtomType(QByteArray(text))
{
}

QByteArray AtomType::bytes() const
{
    if (m_null)
        return QByteArray();
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(m_code, bytes.data());
    return bytes;
}

QString AtomType::toString() const
{
    return m_null ? QStringLiteral("[null]") : QString::fromLatin1(bytes());
}

bool AtomType::operator==(const char *text) const
{
    // The length test also keeps the four-byte read inside the literal. A null type equals no
    // literal.
    if (m_null || !text || std::strlen(text) != 4)
        return false;
    return m_code == qFromBigEndian<quint32>(text);
}

QDebug operator<<(QDebug debug, const AtomType &type)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << type.toString();
    return debug;
}

} // namespace Mov
