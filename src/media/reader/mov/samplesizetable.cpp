/*
 * Reads, extends and queries the sample sizes of a track. m_constantSize picks between two forms:
 * if it is not 0, sizes are computed from it and m_totals is unused; otherwise m_totals holds one
 * value more than there are samples and starts with 0. Lookups and addSample() test the constant
 * before they touch m_totals, which read() empties in the first form.
 */
#include "media/reader/mov/samplesizetable.h"

#include "media/reader/mov/tableentries.h"

#include <QDebug>
#include <QtEndian>

#include <limits>

namespace Mov {

SampleSizeTable::SampleSizeTable() = default;

SampleSizeTable::~SampleSizeTable() = default;

std::unique_ptr<SampleSizeTable> SampleSizeTable::read(Binary::Reader &reader, qint64 fileBytes)
{
    if (!reader.skipBytes(4))
        return nullptr;
    const Binary::Result<quint32> constant = reader.readUInt32();
    const Binary::Result<quint32> count = reader.readUInt32();
    if (!constant.ok || !count.ok)
        return nullptr;
    auto table = std::make_unique<SampleSizeTable>();
    table->m_constantSize = constant.value;
    if (constant.value != 0) {
        table->m_totals.clear();
        table->m_sampleCount = count.value;
        // Dividing avoids a product: 300 samples of 4 bytes in a file of 1000 bytes are cut to
        // 250.
        if (fileBytes > 0 && table->m_sampleCount > fileBytes / constant.value) {
            qWarning() << "Mov::SampleTable: stsz names" << count.value << "samples of" << constant.value
                       << "bytes, the file holds" << fileBytes << "bytes; kept the samples that fit";
            table->m_sampleCount = fileBytes / constant.value;
        }
        return table;
    }
    // A count of 0, or one with the top bit set, gives an empty table and not a failure.
    if (qint32(count.value) <= 0)
        return table;
    const qint64 bytes = qint64(count.value) * 4;
    // Checked before anything is allocated for the count; the second limit keeps the int
    // conversions below in range.
    if (bytes > reader.bytesLeft() || bytes > std::numeric_limits<int>::max()) {
        qWarning() << "Mov::SampleTable: stsz entry count" << count.value << "needs" << bytes
                   << "bytes, the atom holds" << reader.bytesLeft();
        return nullptr;
    }
    const QByteArray sizes = reader.readBytes(int(bytes));
    if (sizes.size() != bytes)
        return nullptr;
    table->m_totals.resize(int(count.value) + 1);
    // Sizes 10, 20 and 5 become the totals 0, 10, 30, 35; the leading 0 is the member's initial
    // value, kept by the resize.
    qint64 total = 0;
    const char *data = sizes.constData();
    qint64 *totals = table->m_totals.data();
    for (quint32 i = 0; i < count.value; ++i) {
        total += qFromBigEndian<quint32>(data + 4 * i);
        totals[i + 1] = total;
    }
    table->m_sampleCount = count.value;
    return table;
}

quint32 SampleSizeTable::sizeOf(qint64 sample) const
{
    if (!contains(sample)) {
        qWarning() << "Mov::SampleSizeTable: out of range" << sample << m_sampleCount;
        return 0;
    }
    if (m_constantSize != 0)
        return m_constantSize;
    return quint32(m_totals.at(int(sample) + 1) - m_totals.at(int(sample)));
}

qint64 SampleSizeTable::bytesBetween(qint64 from, qint64 to) const
{
    if (to <= from)
        return 0;
    // With listed sizes 10, 20 and 5, the run [1, 9) is cut to [1, 3) and gives 35 - 10 = 25 after
    // a warning.
    const qint64 first = qBound<qint64>(0, from, m_sampleCount);
    const qint64 last = qBound<qint64>(0, to, m_sampleCount);
    if (first != from || last != to)
        qWarning() << "Mov::SampleSizeTable: out of range" << (first != from ? from : to) << m_sampleCount;
    if (m_constantSize != 0)
        return (last - first) * m_constantSize;
    return m_totals.at(int(last)) - m_totals.at(int(first));
}

void SampleSizeTable::addSample(quint32 size)
{
    // No size is stored in this form: the count alone grows, after the warning too, and sizeOf()
    // goes on answering the constant.
    if (m_constantSize != 0) {
        if (size != m_constantSize)
            qWarning() << "Mov::SampleSizeTable: refusing to add sample " << size
                       << "because we already have a constant size" << m_constantSize;
        ++m_sampleCount;
        return;
    }
    // The totals are indexed by int, so a full table changes neither the totals nor the count.
    if (m_totals.size() >= std::numeric_limits<int>::max() - 1) {
        qWarning() << "Mov::SampleSizeTable: too many samples";
        return;
    }
    m_totals.append(m_totals.last() + size);
    ++m_sampleCount;
}

} // namespace Mov
