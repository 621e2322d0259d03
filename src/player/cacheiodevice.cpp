#include "player/cacheiodevice.h"

#include "player/cache.h"
#include "player/serverwait.h"

#include <QDebug>

namespace Cache {

namespace {
// One read never asks the stack for more than this; QIODevice callers take short reads.
constexpr qint64 MaxDeviceRead = 64 * 1024 * 1024;
} // namespace

IODevice::IODevice(Cache *cache, const QUuid &fileId, const QString &url, QObject *parent)
    : QIODevice(parent), m_cache(cache), m_fileId(fileId)
{
    m_cache->addFileLocation(fileId, url);
}

IODevice::~IODevice()
{
    m_cache->removeFileLocation(m_fileId);
}

bool IODevice::open(OpenMode mode)
{
    if (mode != QIODevice::ReadOnly) {
        qWarning() << "Cache::IODevice: can only open readonly";
        setErrorString(QStringLiteral("Cache::IODevice: can only open readonly"));
        return false;
    }
    // Unbuffered keeps pos() the position readData reads at.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

qint64 IODevice::size() const
{
    // The first look at a file asks the server for its size.
    ServerWait::reading();
    const qint64 size = m_cache->fileSize(m_fileId);
    if (size >= 0)
        ServerWait::answered();
    return size;
}

qint64 IODevice::readData(char *data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    const Range range{ m_fileId, pos(), qMin(maxSize, MaxDeviceRead) };
    // Blocks the stack lacks come from the proxy server, or from a read of
    // another thread that asks it for the same block.
    ServerWait::reading();
    const QByteArray bytes = m_cache->read(range);
    if (bytes.isNull()) {
        setErrorString(QStringLiteral("Cache::IODevice: could not read %1 bytes at %2").arg(range.length).arg(range.offset));
        return -1;
    }
    ServerWait::answered();
    memcpy(data, bytes.constData(), size_t(bytes.size()));
    return bytes.size();
}

qint64 IODevice::writeData(const char *, qint64)
{
    qFatal("Cache::IODevice: shouldn't get here since we only open readonly");
    return -1;
}

} // namespace Cache
