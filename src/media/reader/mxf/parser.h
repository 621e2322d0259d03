#pragma once

#include "media/reader/byterange.h"
#include "media/reader/mxf/deltaentry.h"
#include "media/reader/mxf/indexentry.h"
#include "media/reader/mxf/klvpacket.h"
#include "media/reader/mxf/partitionpack.h"
#include "media/reader/mxf/randomindexentry.h"
#include "media/reader/mxf/umid.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QUuid>

class QIODevice;

namespace Mxf {

class LocalSet;

//! Reads the KLV packets of one MXF device and the typed values of their
//! byte ranges (SMPTE 336M coding; SMPTE 377M partition packs, local sets,
//! batches and random index packs). It never throws and never stops the
//! program: every failure is a warning and a neutral result (the null
//! packet, 0, an empty array, string, list or set).
//!
//! Reads go through a small window of the device, so the many small reads
//! of a metadata set cost one device read; tables and values longer than
//! the window are read in one piece. Every length taken from the file is
//! checked against the bytes the device holds before anything is allocated,
//! and no single value larger than MaxValueBytes is read.
class Parser
{
public:
    //! The most bytes one value read allocates (an 8K 4:4:4 16-bit frame fits).
    static constexpr qint64 MaxValueBytes = qint64(256) << 20;
    //! How far the search for a key looks before it gives up.
    static constexpr qint64 SearchLimit = 0xA00000;

    //! The device is not owned and must stay open while the parser is used.
    explicit Parser(QIODevice *device);
    virtual ~Parser();
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    QIODevice *device() const { return m_device; }
    //! The device's size when first asked (the reader takes a file as it
    //! was when opened, as File does).
    qint64 deviceSize() const;

    //! The first packet of the file, after a run-in of up to SearchLimit bytes.
    KlvPacket firstPacket();
    //! The packet at the offset, fill included.
    KlvPacket packetAt(qint64 offset);
    //! The packet at the offset, stepping over fill.
    KlvPacket packetAtSkippingFill(qint64 offset);
    //! The packet after the last one read, fill included.
    KlvPacket nextPacket();
    void setPosition(qint64 offset) { m_position = offset; }
    qint64 position() const { return m_position; }
    //! The packet that the file's last four bytes point to; the caller checks its key.
    KlvPacket randomIndexPack();

    // Readers of byte ranges of the file.
    QByteArray bytesFromSection(const Media::ByteRange &range);
    quint8 int8FromSection(const Media::ByteRange &range);
    bool boolFromSection(const Media::ByteRange &range) { return int8FromSection(range) != 0; }
    quint16 uint16FromSection(const Media::ByteRange &range);
    quint32 int32FromSection(const Media::ByteRange &range);
    quint64 int64FromSection(const Media::ByteRange &range);
    QString utf16String(const Media::ByteRange &range);
    QDateTime timestamp(const Media::ByteRange &range);
    Umid umid(const Media::ByteRange &range);
    QUuid uuid(const Media::ByteRange &range);
    QList<DeltaEntry> parseDeltaEntryArray(const Media::ByteRange &range);
    QList<IndexEntry> parseIndexEntryArray(const Media::ByteRange &range, int sliceCount);
    QList<quint32> parseInt32Array(const Media::ByteRange &range);
    QList<QUuid> parseUuidArray(const Media::ByteRange &range);
    LocalSet parseLocalSet(const Media::ByteRange &range);
    PartitionPack parsePartitionPack(const Media::ByteRange &range, quint32 packetSize);
    QList<RandomIndexEntry> parseRandomIndexPack(const Media::ByteRange &range);

    //! 16 bytes that begin with the SMPTE prefix, or one of the two AAF
    //! keys that open the other kind of Avid file.
    static bool looksLikeKey(const QByteArray &bytes);
    static QUuid uuidFromBytes(const QByteArray &bytes);
    static QString utf16FromBytes(const QByteArray &bytes);

private:
    KlvPacket readPacket(qint64 offset, bool skipFill);
    KlvPacket readKeyAndLength();
    bool findKey();
    //! Up to n bytes at the offset (fewer at the end); false only when the
    //! offset cannot be reached ("failed to seek").
    bool readAt(qint64 offset, qint64 n, QByteArray *out);
    //! The bytes of a batch (count, entry size, entries) after its checks;
    //! false with the operation's warning.
    bool batch(const Media::ByteRange &range, const char *operation, QByteArray *bytes, quint32 *count,
               quint32 *size);
    quint64 fixedWidth(const Media::ByteRange &range, int width, const char *longerWarning);

    QIODevice *m_device;
    qint64 m_position = 0;
    qint64 m_firstKeyOffset = -1;
    // Where the next key-and-length read starts (the device position of a
    // plain sequential reader).
    qint64 m_cursor = 0;
    QByteArray m_window;
    qint64 m_windowOffset = -1;
    mutable qint64 m_deviceSize = -1;
};

} // namespace Mxf
