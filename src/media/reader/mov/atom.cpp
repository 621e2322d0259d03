/*
 * Stores what an atom's header declares; a null type zeroes position, size and header size, so
 * start() is 0 as well.
 */
#include "media/reader/mov/atom.h"

#include <QDebug>

namespace Mov {

Atom::Atom(const AtomType &type, qint64 position, qint64 size, int headerSize)
    : m_type(type)
    , m_position(position)
    , m_size(size)
    , m_headerSize(headerSize)
{
    if (type.isNull()) {
        qWarning() << "Mov::Atom: constructed with null type";
        m_position = 0;
        m_size = 0;
        m_headerSize = 0;
    }
}

} // namespace Mov
