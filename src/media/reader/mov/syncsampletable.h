#pragma once

#include "util/binaryreader.h"

#include <QVector>

#include <memory>
#include <optional>

namespace Mov {

//! A set of sample numbers as the file counts them (from 1), read from an
//! "stss" or "stps" payload and kept sorted for binary search.
class SyncSampleTableBase
{
public:
    virtual ~SyncSampleTableBase();

    bool contains(quint32 number) const;
    //! The largest number held that is not above the number.
    std::optional<quint32> atOrBefore(quint32 number) const;
    //! Appends a number above every number held (fragments come in order);
    //! others are inserted in place.
    void add(quint32 number);
    int size() const { return m_numbers.size(); }

protected:
    bool readNumbers(Binary::Reader &reader, const char *atomName);

private:
    QVector<quint32> m_numbers;
};

//! The key frames ("stss").
class SyncSampleTable : public SyncSampleTableBase
{
public:
    static std::unique_ptr<SyncSampleTable> read(Binary::Reader &reader);
};

//! The partial key frames ("stps").
class PartialSyncSampleTable : public SyncSampleTableBase
{
public:
    static std::unique_ptr<PartialSyncSampleTable> read(Binary::Reader &reader);
};

} // namespace Mov
