/*
 * Lets two users, the demultiplexer and the import probe, read one QIODevice through tables of
 * plain function pointers. demuxIo() and importProbe() open the device on demand and hand out this
 * object as the context, which the static functions cast back. Each user has its own cursor, and
 * readInto() seeks to it when the device stands elsewhere. There is no lock, so calls from the two
 * users must not overlap in time.
 */
#include "media/reader/codec/codecexternalio.h"

#include "media/reader/codec/importprobe.h"
#include "media/reader/urlopener.h"

#include <QDebug>
#include <QFile>
#include <QIODevice>

#include <limits>

namespace Media {

CodecExternalIo::CodecExternalIo(UrlOpener *opener, const QUrl &url)
    : m_opener(opener), m_url(url),
      m_callbacks(QStringLiteral("MainConceptExternalIo"), CodecCallbacks::tagFor(this))
{
}

CodecExternalIo::~CodecExternalIo() = default;

bool CodecExternalIo::openDevice()
{
    if (m_device)
        return true;
    // A URL that failed once is not opened again on every call of the codec layer.
    if (m_openFailed)
        return false;
    m_device = m_opener ? m_opener->open(m_url) : UrlOpener::openUrl(m_url);
    // An opener may hand back a device that is not open; dropping it keeps the rule that a
    // non-null m_device was opened, on which the early return above relies.
    if (!m_device || !m_device->isOpen()) {
        m_device.reset();
        m_openFailed = true;
        qWarning() << "MainConceptExternalIo: failed to open" << m_url.toDisplayString();
        return false;
    }
    return true;
}

bool CodecExternalIo::moveTo(qint64 position, qint64 &cursor)
{
    // The cursor changes only after a successful seek, so a refused position leaves the next read
    // where it was.
    if (!m_device || position < 0 || !m_device->seek(position))
        return false;
    cursor = position;
    return true;
}

qint64 CodecExternalIo::readInto(uchar *buffer, qint64 count, qint64 &cursor)
{
    if (!m_device || !buffer || count <= 0)
        return 0;
    // The demultiplexer and the probe share the device: each reads on from
    // its own position, whatever the other did in between.
    if (m_device->pos() != cursor && !m_device->seek(cursor))
        return -1;
    const qint64 got = m_device->read(reinterpret_cast<char *>(buffer), count);
    // A short read moves the cursor by what arrived: 300 bytes got of 1000 asked at position 5000
    // leave it at 5300. A result of 0 or -1 leaves it alone.
    if (got > 0)
        cursor += got;
    return got;
}

const DemuxFileAccess *CodecExternalIo::demuxIo()
{
    if (!openDevice())
        return nullptr;
    // The table is a member, so the returned pointer is valid as long as this object; each call
    // refreshes the size.
    m_demuxIo.open = &CodecExternalIo::demuxOpen;
    m_demuxIo.openForWriting = &CodecExternalIo::demuxOpenForWriting;
    m_demuxIo.seek = &CodecExternalIo::demuxSeek;
    m_demuxIo.read = &CodecExternalIo::demuxRead;
    m_demuxIo.close = &CodecExternalIo::demuxClose;
    m_demuxIo.fileSize = m_device->size();
    m_demuxIo.context = this;
    return &m_demuxIo;
}

std::unique_ptr<ImportProbeRecord> CodecExternalIo::importProbe()
{
    std::unique_ptr<ImportProbeRecord> record = ImportProbe::create(&m_callbacks);
    if (!record)
        return nullptr;
    if (!openDevice())
        return nullptr;
    record->fileName = QFile::encodeName(m_url.toLocalFile());
    record->fileSize = m_device->size();
    record->open = &CodecExternalIo::probeOpen;
    record->seek = &CodecExternalIo::probeSeek;
    record->read = &CodecExternalIo::probeRead;
    record->close = &CodecExternalIo::probeClose;
    record->useFunctions = 1;
    // The returned record keeps this raw pointer, so its functions must not be called once this
    // object is gone.
    record->context = this;
    ImportProbe::run(*record);
    return record;
}

int CodecExternalIo::seek(qint64 position)
{
    if (!m_device)
        return 0;
    // Moves the probe's cursor, so the demultiplexer's next read is not displaced.
    return moveTo(position, m_probePosition) ? 0 : 1;
}

int CodecExternalIo::demuxOpen(void *context, const char *, void **handle)
{
    auto *self = static_cast<CodecExternalIo *>(context);
    if (!self || !self->openDevice())
        return 1;
    // The handle is a borrowed pointer that the other demux functions ignore; they find the device
    // through the context.
    if (handle)
        *handle = self->m_device.get();
    return 0;
}

int CodecExternalIo::demuxOpenForWriting(void *, const char *, void **)
{
    qWarning() << "MainConceptExternalIo::openW not supported";
    return 1;
}

int CodecExternalIo::demuxSeek(void *context, void *, qint64 position)
{
    auto *self = static_cast<CodecExternalIo *>(context);
    // Without a device moveTo() fails and this reports 1, whereas probeSeek() reports 0.
    return self && self->moveTo(position, self->m_demuxPosition) ? 0 : 1;
}

qint64 CodecExternalIo::demuxRead(void *context, void *, uchar *buffer, qint64 count)
{
    auto *self = static_cast<CodecExternalIo *>(context);
    return self ? self->readInto(buffer, count, self->m_demuxPosition) : -1;
}

// The device stays open, since the probe may still read from it.
void CodecExternalIo::demuxClose(void *, void *) {}

void *CodecExternalIo::probeOpen(void *context)
{
    auto *self = static_cast<CodecExternalIo *>(context);
    // The limit is checked before the increment below, as overflowing a signed counter is
    // undefined. The count is raised before use, so the first handle is 1 and not null.
    if (!self || !self->openDevice() || self->m_openCount == std::numeric_limits<qint64>::max())
        return nullptr;
    // Handles are counters: the probe only tells them apart from null.
    return reinterpret_cast<void *>(quintptr(++self->m_openCount));
}

int CodecExternalIo::probeSeek(void *context, void *, qint64 position)
{
    auto *self = static_cast<CodecExternalIo *>(context);
    if (!self || !self->m_device)
        return 0;
    return self->moveTo(position, self->m_probePosition) ? 0 : 1;
}

qint64 CodecExternalIo::probeRead(void *context, void *, uchar *buffer, qint64 count)
{
    auto *self = static_cast<CodecExternalIo *>(context);
    return self ? self->readInto(buffer, count, self->m_probePosition) : 0;
}

void CodecExternalIo::probeClose(void *, void *) {}

} // namespace Media
