#include "util/iff.h"

#include <QDebug>

namespace Binary {

IffChunk::IffChunk(const QByteArray &id, const Reader &reader)
    : m_id(id)
    , m_reader(reader)
{
}

IffContainer IffChunk::asContainer(bool zeroSizeTakesRest) const
{
    Reader reader = m_reader;
    const QByteArray typeId = reader.readBytes(4);
    if (typeId.size() == 4)
        return IffContainer(typeId, reader, zeroSizeTakesRest);
    qWarning() << "IffChunk::asContainer: didn't get a type id";
    return IffContainer(QByteArray(), reader.createSubReader(reader.position(), 0), false);
}

IffContainer::IffContainer(const QByteArray &typeId, const Reader &reader, bool zeroSizeTakesRest)
    : m_typeId(typeId)
    , m_reader(reader)
    , m_zeroSizeTakesRest(zeroSizeTakesRest)
{
}

IffChunk IffContainer::nextChunk()
{
    if (m_reader.atEnd())
        return IffChunk();
    const QByteArray id = m_reader.readBytes(4);
    if (id.size() != 4)
        return IffChunk();
    const Result<quint32> sizeField = m_reader.readUInt32();
    if (!sizeField.ok)
        return IffChunk();

    qint64 size = sizeField.value;
    // Some writers put the whole file's length in the size field.
    if (size == m_reader.size())
        size = m_reader.size() - m_reader.pos();
    const qint64 left = m_reader.size() - m_reader.pos();
    if (size > left) {
        qWarning() << "IffContainer: chunk size" << size << "is past end of this section. left" << left << "after"
                   << m_reader.position();
        if (!m_reader.expand(size - left))
            return IffChunk();
    }
    if (size == 0) {
        qWarning().nospace().noquote() << "IffContainer: chunk size is 0 for '" << id << "'. left " << left
                                       << " after " << m_reader.position();
        if (m_zeroSizeTakesRest)
            size = left;
    }

    const Reader data = m_reader.createSubReader(m_reader.position(), size);
    const qint64 padded = size + (size & 1);
    const qint64 leftNow = m_reader.size() - m_reader.pos();
    if (padded <= leftNow) {
        m_reader.seek(m_reader.pos() + padded);
    } else if (size <= leftNow) {
        // Many writers leave out the pad byte after an odd-sized last chunk; the
        // chunk's data is all there, so it is kept.
        m_reader.seek(m_reader.size());
    } else {
        return IffChunk();
    }
    return IffChunk(id, data);
}

IffBase::IffBase(const Reader &reader)
    : m_reader(reader)
{
}

IffBase::~IffBase() = default;

IffContainer IffBase::topLevelChunk(bool zeroSizeTakesRest) const
{
    const IffContainer empty(QByteArray(), m_reader.createSubReader(m_reader.position(), 0), false);
    IffContainer file(QByteArray(), m_reader, zeroSizeTakesRest);
    const IffChunk top = file.nextChunk();
    if (top.isNull()) {
        qWarning() << "IffBase: no top-level chunk found";
        return empty;
    }
    if (top.id() != topLevelId()) {
        qWarning() << "IffBase: top-level type was" << top.id().toHex().constData() << "not"
                   << topLevelId().toHex().constData();
        return empty;
    }
    if (!file.nextChunk().isNull())
        qWarning() << "IffBase: ignoring top-level chunks after first";
    return top.asContainer(zeroSizeTakesRest);
}

Iff::Iff(const Reader &reader)
    : IffBase(reader)
{
}

QByteArray Iff::topLevelId() const
{
    return QByteArrayLiteral("FORM");
}

Riff::Riff(const Reader &reader)
    : IffBase(reader)
{
}

QByteArray Riff::topLevelId() const
{
    return QByteArrayLiteral("RIFF");
}

} // namespace Binary
