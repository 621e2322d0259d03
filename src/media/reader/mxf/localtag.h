#pragma once

#include <QMetaType>
#include <QtGlobal>

class QDebug;

namespace Mxf {

//! The 2-byte tag of a local set item; tags order numerically. 0 is no tag.
class LocalTag
{
public:
    constexpr LocalTag() = default;
    constexpr explicit LocalTag(quint16 value) : m_value(value) {}
    constexpr LocalTag(quint8 high, quint8 low) : m_value(quint16((high << 8) | low)) {}

    constexpr quint16 value() const { return m_value; }
    constexpr bool isNull() const { return m_value == 0; }

    constexpr bool operator==(const LocalTag &other) const { return m_value == other.m_value; }
    constexpr bool operator!=(const LocalTag &other) const { return m_value != other.m_value; }
    constexpr bool operator<(const LocalTag &other) const { return m_value < other.m_value; }

private:
    quint16 m_value = 0;
};

//! "0x" and four lower-case hex digits, such as 0x3c0a.
QDebug operator<<(QDebug debug, const LocalTag &tag);

} // namespace Mxf

Q_DECLARE_METATYPE(Mxf::LocalTag)
