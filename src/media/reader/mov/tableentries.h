#pragma once

#include "util/binaryreader.h"

#include <QByteArray>
#include <QtEndian>

namespace Mov {

//! The entries of one sample table atom, read in a single device read: the
//! version and flags are skipped, the 32-bit entry count is checked against
//! the bytes the atom holds before anything is allocated, and the entries
//! are handed out as fixed-size records.
class TableEntries
{
public:
    //! Reads the header and every entry. A count that is negative as a signed
    //! value reads no entries (and succeeds). False, with a warning naming the
    //! atom, when the header cannot be read or the entries do not fit.
    bool read(Binary::Reader &reader, int entrySize, const char *atomName);

    int count() const { return m_count; }
    quint32 uint32(int entry, int field) const { return qFromBigEndian<quint32>(at(entry, field)); }
    qint32 int32(int entry, int field) const { return qFromBigEndian<qint32>(at(entry, field)); }
    //! A 64-bit field at the byte offset of the record.
    quint64 uint64At(int entry, int byteOffset) const
    {
        return qFromBigEndian<quint64>(m_bytes.constData() + qint64(entry) * m_entrySize + byteOffset);
    }

private:
    const char *at(int entry, int field) const { return m_bytes.constData() + qint64(entry) * m_entrySize + 4 * field; }

    QByteArray m_bytes;
    int m_entrySize = 4;
    int m_count = 0;
};

} // namespace Mov
