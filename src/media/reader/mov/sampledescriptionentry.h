#pragma once

#include "media/reader/mov/atomtype.h"

#include <QByteArray>

namespace Mov {

//! One sample description of "stsd": the codec's four-character format,
//! the data reference index and the bytes that follow the 16-byte header.
class SampleDescriptionEntry
{
public:
    SampleDescriptionEntry(const AtomType &format, quint16 dataReferenceIndex, const QByteArray &data)
        : m_format(format), m_dataReferenceIndex(dataReferenceIndex), m_data(data)
    {
    }
    virtual ~SampleDescriptionEntry() = default;

    const AtomType &format() const { return m_format; }
    quint16 dataReferenceIndex() const { return m_dataReferenceIndex; }
    const QByteArray &data() const { return m_data; }

private:
    AtomType m_format;
    quint16 m_dataReferenceIndex = 0;
    QByteArray m_data;
};

} // namespace Mov
