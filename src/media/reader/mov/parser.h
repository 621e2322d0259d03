#pragma once

#include "media/reader/mov/atom.h"
#include "util/binaryreader.h"

class QIODevice;

namespace Mov {

//! Walks the atoms laid end to end in one section of a device: a whole
//! file, the payload of a container atom, or a decompressed movie header.
//! Every walk has one shape: take first(), and while the atom is valid
//! handle it and take next(); a null atom ends the list. The fields of an
//! atom are read through readerFor(), which never reaches past the atom.
//!
//! Zero size words between atoms are four-byte fillers (also the zero
//! version word at the start of an MP4 "meta"); a size of 0 never means "to
//! the end of the file". A damaged header ends the walk of its section.
class Parser
{
public:
    //! The whole device, big-endian.
    explicit Parser(QIODevice *device);
    //! The section of the reader.
    explicit Parser(const Binary::Reader &reader);
    virtual ~Parser();

    Atom first();
    Atom next();
    //! A reader limited to the payload, clamped to this parser's section.
    Binary::Reader readerFor(const Atom &atom) const;

private:
    Atom readAtom();

    Binary::Reader m_reader;
    // Offset of the next atom header from the start of the section.
    qint64 m_next = 0;
};

} // namespace Mov
