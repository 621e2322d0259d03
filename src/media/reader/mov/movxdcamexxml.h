#pragma once

#include "media/timecode.h"

#include <QByteArray>
#include <QDomDocument>

namespace Media {

//! The "NonRealTimeMeta" XML that XDCAM EX cameras keep in a clip's movie
//! metadata: the clip's start timecode and rate, from the first entry of
//! its LTC change table.
class MovXdcamExXml
{
public:
    //! Parses at once.
    explicit MovXdcamExXml(const QByteArray &xml);

    bool isValid() const { return m_valid; }
    //! The null timecode when the document gives none.
    Timecode startTimecode() const { return m_startTimecode; }

private:
    void readStartTimecode();

    QDomDocument m_document;
    bool m_valid = false;
    Timecode m_startTimecode;
};

} // namespace Media
