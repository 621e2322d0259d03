#pragma once

#include "util/binaryreader.h"

#include <QVector>

#include <memory>

namespace Mov {

//! The edits of an "elst" atom in file order. A media time of -1 marks an
//! empty edit; the rate is kept and not used.
class EditList
{
public:
    struct Entry
    {
        quint64 segmentDuration = 0; // movie time units
        qint64 mediaTime = -1;       // media time units; -1 for an empty edit
        qint32 mediaRate = 0;        // 16.16 fixed point
    };

    virtual ~EditList();

    //! Reads an "edts" payload (its first "elst"); null, with a warning, when
    //! there is no usable list.
    static std::unique_ptr<EditList> readEdits(Binary::Reader &reader);
    //! Reads an "elst" payload of version 0 or 1; null when it cannot be read.
    static std::unique_ptr<EditList> read(Binary::Reader &reader);

    const QVector<Entry> &entries() const { return m_entries; }
    //! The first edit that is not empty, or null.
    const Entry *firstMediaEdit() const;

private:
    QVector<Entry> m_entries;
};

} // namespace Mov
