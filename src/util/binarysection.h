#pragma once

#include <QtGlobal>

class QDebug;

namespace Binary {

//! A byte range of a device or file in absolute offsets; offset -1 is the null
//! section.
class Section
{
public:
    Section() = default;
    Section(qint64 offset, qint64 length)
        : m_offset(offset)
        , m_length(length)
    {
    }

    qint64 offset() const { return m_offset; }
    qint64 length() const { return m_length; }
    qint64 end() const { return m_offset + m_length; }
    bool isNull() const { return m_offset == -1; }
    //! The length as int, or 0 with a warning when it does not fit.
    int intSize() const;

    bool operator==(const Section &other) const
    {
        return m_offset == other.m_offset && m_length == other.m_length;
    }
    bool operator!=(const Section &other) const { return !(*this == other); }

private:
    qint64 m_offset = -1;
    qint64 m_length = 0;
};

QDebug operator<<(QDebug debug, const Section &section);

} // namespace Binary
