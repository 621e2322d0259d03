#pragma once

#include "util/binaryreader.h"

#include <QVector>

#include <memory>

namespace Mov {

//! The "ctts" table: runs of samples with one composition offset (the time
//! from decoding a sample to presenting it), keyed by first sample.
class ComposTimeToSampleTable
{
public:
    struct Entry
    {
        qint64 firstSample = 0;
        quint32 count = 0;
        qint32 offset = 0;
    };

    //! Reads a "ctts" payload; null when it cannot be read.
    static std::unique_ptr<ComposTimeToSampleTable> read(Binary::Reader &reader);

    //! One past the last sample the table covers.
    qint64 end() const;
    //! The offset of a sample in [0, end); 0 with a warning outside.
    qint32 offsetOf(qint64 sample) const;
    //! Appends `count` samples of one offset, extending the last run when it
    //! has that offset.
    void add(quint32 count, qint32 offset);

private:
    QVector<Entry> m_entries;
};

} // namespace Mov
