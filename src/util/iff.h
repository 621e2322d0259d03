#pragma once

#include "util/binaryreader.h"

#include <QByteArray>

namespace Binary {

class IffContainer;

//! One chunk: its four id bytes and a reader over its data (pad byte excluded).
//! The null chunk has an empty id and ends a walk.
class IffChunk
{
public:
    IffChunk() = default;
    IffChunk(const QByteArray &id, const Reader &reader);

    bool isNull() const { return m_id.isEmpty(); }
    QByteArray id() const { return m_id; }
    Reader reader() const { return m_reader; }
    //! The chunk's data read as a container: a type id, then chunks.
    IffContainer asContainer(bool zeroSizeTakesRest) const;

private:
    QByteArray m_id;
    Reader m_reader;
};

//! A sequence of chunks; the type id is empty at file level and after a failure.
class IffContainer
{
public:
    IffContainer() = default;
    IffContainer(const QByteArray &typeId, const Reader &reader, bool zeroSizeTakesRest);

    QByteArray typeId() const { return m_typeId; }
    Reader reader() const { return m_reader; }
    bool zeroSizeTakesRest() const { return m_zeroSizeTakesRest; }

    //! The next chunk, or the null chunk at the end or on malformed structure.
    IffChunk nextChunk();

private:
    QByteArray m_typeId;
    Reader m_reader;
    bool m_zeroSizeTakesRest = false;
};

//! Walks a file made of one top-level container chunk.
class IffBase
{
public:
    explicit IffBase(const Reader &reader);
    virtual ~IffBase();

    virtual QByteArray topLevelId() const = 0;
    //! The top-level chunk as a container, or an empty container (empty type
    //! id) when the file does not start with the expected chunk.
    IffContainer topLevelChunk(bool zeroSizeTakesRest) const;

private:
    Reader m_reader;
};

//! "FORM" files (AIFF); give it a big-endian reader.
class Iff : public IffBase
{
public:
    explicit Iff(const Reader &reader);
    QByteArray topLevelId() const override;
};

//! "RIFF" files (WAV); give it a little-endian reader.
class Riff : public IffBase
{
public:
    explicit Riff(const Reader &reader);
    QByteArray topLevelId() const override;
};

} // namespace Binary
