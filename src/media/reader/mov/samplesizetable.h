#pragma once

#include "util/binaryreader.h"

#include <QVector>

#include <memory>

namespace Mov {

//! The "stsz" table: one size for every sample, or a size per sample. Listed
//! sizes are kept as running totals, so the bytes of any run of samples are
//! one subtraction.
class SampleSizeTable
{
public:
    //! An empty table of listed sizes.
    SampleSizeTable();
    virtual ~SampleSizeTable();

    //! Reads an "stsz" payload; null when it cannot be read. A listed size
    //! takes four bytes of the atom; samples of one size take their bytes of
    //! the file, so with fileBytes (the file's size, 0: unknown) they are
    //! cut to the samples the file can hold.
    static std::unique_ptr<SampleSizeTable> read(Binary::Reader &reader, qint64 fileBytes = 0);

    quint32 constantSize() const { return m_constantSize; }
    qint64 sampleCount() const { return m_sampleCount; }
    //! The size of a sample in [0, count); 0 with a warning outside.
    quint32 sizeOf(qint64 sample) const;
    bool contains(qint64 sample) const { return sample >= 0 && sample < m_sampleCount; }
    //! The bytes of the samples [from, to); samples outside the table count 0.
    qint64 bytesBetween(qint64 from, qint64 to) const;
    //! Appends a sample; with a constant size only that size is counted
    //! (another one is refused with a warning).
    void addSample(quint32 size);

private:
    quint32 m_constantSize = 0;
    qint64 m_sampleCount = 0;
    // With listed sizes: m_totals[i] is the bytes of samples [0, i), count + 1 values.
    QVector<qint64> m_totals{0};
};

} // namespace Mov
