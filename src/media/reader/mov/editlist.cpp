/*
 * Finds the first "elst" among the child atoms of an edit atom and reads its fixed-size entries in
 * file order. The list is returned whole or not at all: a read that fails between entries gives
 * null.
 */
#include "media/reader/mov/editlist.h"

#include "media/reader/mov/parser.h"

#include <QDebug>

namespace Mov {

EditList::~EditList() = default;

std::unique_ptr<EditList> EditList::readEdits(Binary::Reader &reader)
{
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        if (atom.type() == "elst") {
            Binary::Reader payload = parser.readerFor(atom);
            return read(payload);
        }
    }
    qWarning() << "Mov::Track: edit atom with no elst";
    return nullptr;
}

std::unique_ptr<EditList> EditList::read(Binary::Reader &reader)
{
    const Binary::Result<quint8> version = reader.readUInt8();
    if (!version.ok || !reader.skipBytes(3))
        return nullptr;
    const Binary::Result<quint32> count = reader.readUInt32();
    if (!count.ok)
        return nullptr;
    // Tested as signed, so that 0 and counts from 0x80000000 are refused together and the
    // conversion to int below holds.
    if (qint32(count.value) <= 0) {
        qWarning() << "Mov::EditList: bad entry count" << qint32(count.value);
        return nullptr;
    }
    // Version 1 has 64-bit durations and media times.
    const bool wide = version.value == 1;
    const int entrySize = wide ? 20 : 12;
    // Checked before memory is reserved, so the count is bounded by the bytes present: 100 entries
    // of version 0 need 1200 bytes. The product is 64-bit and cannot overflow.
    if (qint64(count.value) * entrySize > reader.bytesLeft()) {
        qWarning() << "Mov::EditList: entry count" << count.value << "does not fit the" << reader.bytesLeft()
                   << "bytes of the atom";
        return nullptr;
    }
    auto list = std::make_unique<EditList>();
    list->m_entries.reserve(int(count.value));
    for (quint32 i = 0; i < count.value; ++i) {
        Entry entry;
        if (wide) {
            const Binary::Result<quint64> duration = reader.readUInt64();
            const Binary::Result<quint64> time = reader.readUInt64();
            if (!duration.ok || !time.ok)
                return nullptr;
            entry.segmentDuration = duration.value;
            entry.mediaTime = qint64(time.value);
        } else {
            const Binary::Result<quint32> duration = reader.readUInt32();
            const Binary::Result<quint32> time = reader.readUInt32();
            if (!duration.ok || !time.ok)
                return nullptr;
            entry.segmentDuration = duration.value;
            // Going through qint32 keeps 0xFFFFFFFF as -1, the mark of an empty edit. Widened as
            // unsigned it would be the media time 4294967295.
            entry.mediaTime = qint32(time.value);
        }
        const Binary::Result<quint32> rate = reader.readUInt32();
        if (!rate.ok)
            return nullptr;
        entry.mediaRate = qint32(rate.value);
        list->m_entries.append(entry);
    }
    return list;
}

// The pointer refers to the list's own storage, so it must not outlive the list.
const EditList::Entry *EditList::firstMediaEdit() const
{
    for (const Entry &entry : m_entries) {
        if (entry.mediaTime != -1)
            return &entry;
    }
    return nullptr;
}

} // namespace Mov
