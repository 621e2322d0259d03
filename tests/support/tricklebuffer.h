#pragma once

#include <QBuffer>

namespace TestSupport {

//! A buffer that hands out at most a few bytes a read, as a slow file or a
//! network share may: a reader of it meets every line end and every character
//! of several bytes on the edge of a block.
class TrickleBuffer : public QBuffer
{
public:
    TrickleBuffer(const QByteArray &bytes, qint64 blockSize) : m_blockSize(blockSize)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return QBuffer::readData(data, qMin(maxSize, m_blockSize)); }

private:
    qint64 m_blockSize;
};

} // namespace TestSupport
