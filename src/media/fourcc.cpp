/*
 * Builds four-character codes from text, compares them and converts them to a number or a string;
 * shorter text leaves the remaining bytes zero.
 */
#include "media/fourcc.h"

#include <QDebug>

#include <cstring>

namespace Media {

FourCC::FourCC(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const int count = qMin(4, qMin(text.size(), bytes.size()));
    for (int i = 0; i < count && bytes.at(i) != 0; ++i)
        m_code[i] = bytes.at(i);
}

FourCC::FourCC(const char *text)
{
    if (text)
        std::memcpy(m_code, text, qMin<size_t>(4, std::strlen(text)));
}

bool FourCC::operator==(const FourCC &other) const
{
    return std::strncmp(m_code, other.m_code, 4) == 0;
}

bool FourCC::isEquivalent(const FourCC &a, const FourCC &b)
{
    if (a == b)
        return true;
    // Matched in both orders but not chained: "f32l" and "f32b" each match "fl32", yet not each
    // other.
    static const char *const pairs[][2] = {{"dvc ", "dvpn"}, {"in24", "s24b"}, {"fl32", "f32l"}, {"fl32", "f32b"}};
    for (const auto &pair : pairs) {
        const FourCC first(pair[0]);
        const FourCC second(pair[1]);
        if ((a == first && b == second) || (a == second && b == first))
            return true;
    }
    return false;
}

quint32 FourCC::toUInt() const
{
    quint32 value = 0;
    // Runs from the last character down, so the first ends in the lowest byte: "avc1" gives
    // 0x31637661.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(m_code[i]);
    return value;
}

QString FourCC::toString() const
{
    if (isNull())
        return QString();
    // The length is explicit because m_code has no terminator when all four bytes are used.
    return QString::fromLatin1(m_code, 4);
}

QDebug operator<<(QDebug debug, const FourCC &code)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "fourcc:" << code.toString();
    return debug;
}

} // namespace Media
