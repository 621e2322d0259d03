#pragma once

#include "media/reader/mov/atomtype.h"

namespace Mov {

//! One atom as its header declares it: the type, and where its payload lies
//! in the device (absolute position and size, header not included).
class Atom
{
public:
    //! The null atom, which ends every walk.
    Atom() = default;
    //! A null type gives the null atom with a warning. `headerSize` is the
    //! size of the header in front of the payload (8, or 16 with an
    //! extended size).
    Atom(const AtomType &type, qint64 position, qint64 size, int headerSize = 8);

    const AtomType &type() const { return m_type; }
    qint64 position() const { return m_position; }
    qint64 size() const { return m_size; }
    bool isValid() const { return !m_type.isNull(); }
    //! Where the atom's header starts.
    qint64 start() const { return m_position - m_headerSize; }

private:
    AtomType m_type;
    qint64 m_position = 0;
    qint64 m_size = 0;
    qint32 m_headerSize = 0;
};

} // namespace Mov
