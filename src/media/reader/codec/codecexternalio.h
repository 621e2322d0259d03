#pragma once

#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/codec/demuxrecords.h"

#include <QUrl>

#include <memory>

class QIODevice;

namespace Media {

class UrlOpener;

//! Gives the codec layer's demultiplexer and import probe a file reached
//! through the program's URL opener, so that whatever the reading framework
//! can open (local files, proxies behind the cache) can be demultiplexed.
//! The device is opened on first use and stays open for the object's life;
//! the codec layer's close does nothing.
class CodecExternalIo
{
public:
    CodecExternalIo(UrlOpener *opener, const QUrl &url);
    virtual ~CodecExternalIo();
    CodecExternalIo(const CodecExternalIo &) = delete;
    CodecExternalIo &operator=(const CodecExternalIo &) = delete;

    //! The demultiplexer's file access over this object; null when the
    //! device cannot be opened.
    const DemuxFileAccess *demuxIo();
    //! The import probe's record over this object, run once; null when the
    //! device cannot be opened.
    std::unique_ptr<ImportProbeRecord> importProbe();
    //! Moves the device: 0 on success (also without a device), 1 on failure.
    int seek(qint64 position);

    const CodecCallbacks &callbacks() const { return m_callbacks; }
    qint64 openCount() const { return m_openCount; }

private:
    bool openDevice();
    bool moveTo(qint64 position, qint64 &cursor);
    qint64 readInto(uchar *buffer, qint64 count, qint64 &cursor);

    static int demuxOpen(void *context, const char *name, void **handle);
    static int demuxOpenForWriting(void *context, const char *name, void **handle);
    static int demuxSeek(void *context, void *handle, qint64 position);
    static qint64 demuxRead(void *context, void *handle, uchar *buffer, qint64 count);
    static void demuxClose(void *context, void *handle);
    static void *probeOpen(void *context);
    static int probeSeek(void *context, void *handle, qint64 position);
    static qint64 probeRead(void *context, void *handle, uchar *buffer, qint64 count);
    static void probeClose(void *context, void *handle);

    UrlOpener *m_opener;
    QUrl m_url;
    CodecCallbacks m_callbacks;
    DemuxFileAccess m_demuxIo;
    qint64 m_openCount = 0;
    std::unique_ptr<QIODevice> m_device;
    bool m_openFailed = false;
    qint64 m_demuxPosition = 0;
    qint64 m_probePosition = 0;
};

} // namespace Media
