/*
 * Checks UMIDs by their length alone and formats them as grouped hex text.
 */
#include "media/reader/mxf/umid.h"

#include <QDebug>
#include <QStringList>

namespace Mxf {

QString Umid::toString() const
{
    return umidToString(m_bytes);
}

bool isUmid(const QByteArray &bytes)
{
    return bytes.size() == Umid::Size;
}

QString umidToString(const QByteArray &bytes)
{
    if (!isUmid(bytes))
        return QString();
    // Pairs of offset and length that cover all 32 bytes without gaps, giving 64 hex digits and 4
    // dashes.
    static const int groups[][2] = {{0, 13}, {13, 3}, {16, 8}, {24, 6}, {30, 2}};
    QStringList parts;
    for (const auto &group : groups)
        parts << QString::fromLatin1(bytes.mid(group[0], group[1]).toHex());
    return parts.join(QLatin1Char('-'));
}

QDebug operator<<(QDebug debug, const Umid &umid)
{
    QDebugStateSaver saver(debug);
    // Prints the raw hex without groups, whatever the length.
    debug.noquote() << QString::fromLatin1(umid.bytes().toHex());
    return debug;
}

} // namespace Mxf
