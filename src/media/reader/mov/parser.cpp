/*
 * Keeps the offset of the next header in m_next and seeks there for each atom, so the walk does
 * not depend on where the last read left the reader. first() rewinds it. A null atom means the end
 * of the section or a header that cannot be used.
 */
#include "media/reader/mov/parser.h"

#include <QDebug>

#include <limits>

namespace Mov {

Parser::Parser(QIODevice *device)
    : m_reader(device, Binary::Reader::BigEndian)
{
}

Parser::Parser(const Binary::Reader &reader)
    : m_reader(reader)
{
    m_reader.seek(0);
}

Parser::~Parser() = default;

Atom Parser::first()
{
    m_next = 0;
    return readAtom();
}

Atom Parser::next()
{
    return readAtom();
}

Atom Parser::readAtom()
{
    if (m_next >= m_reader.size() || !m_reader.seek(m_next))
        return Atom();
    Binary::Result<quint32> size = m_reader.readUInt32();
    if (!size.ok)
        return Atom();
    // m_next moves with each filler, so the atom's size is counted from its real header: a zero
    // word at 0 and a size of 33 at 4 put the next header at 37.
    while (size.value == 0) {
        m_next += 4;
        size = m_reader.readUInt32();
        if (!size.ok)
            return Atom();
    }
    if (size.value < 8 && size.value != 1) {
        qWarning() << "Mov::Parser: bad size" << size.value;
        return Atom();
    }
    const QByteArray type = m_reader.readBytes(4);
    if (type.size() != 4)
        return Atom();
    qint64 total = size.value;
    qint64 payload = total - 8;
    if (size.value == 1) {
        const Binary::Result<quint64> extended = m_reader.readUInt64();
        if (!extended.ok)
            return Atom();
        // A size of 2^63 or more turns negative here and is refused together with those that leave
        // no payload byte after the 16-byte header.
        const qint64 value = qint64(extended.value);
        if (value < 17) {
            qWarning() << "Mov::Parser: bad extended size" << value;
            return Atom();
        }
        total = value;
        payload = value - 16;
    }
    const qint64 position = m_reader.position();
    // The walk moves by the declared size; one that runs past the section ends it.
    m_next = total > m_reader.size() - m_next ? m_reader.size() : m_next + total;
    // The payload size is the declared one; readerFor() does the clamping.
    return Atom(AtomType(type), position, payload, size.value == 1 ? 16 : 8);
}

Binary::Reader Parser::readerFor(const Atom &atom) const
{
    // Saturated so that the clamping below never meets an overflowing end.
    const qint64 size = qMin(atom.size(), std::numeric_limits<qint64>::max() - qMax<qint64>(atom.position(), 0));
    return m_reader.createSubReader(atom.position(), size);
}

} // namespace Mov
