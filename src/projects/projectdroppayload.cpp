/*
 * Turns dragged ranges and item ids into bytes and back, each reader following the field order of
 * its writer. The list readers first pass the declared count through checkedCount, then take one
 * record at a time; pictures go through readThumbnail, which inspects their bytes before QImage
 * decodes them. A failed read stays recorded in the stream's status, so one test after a group of
 * fields covers them all.
 */
#include "projects/projectdroppayload.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {

// The smallest records the counted lists can hold: a null thumbnail is its
// 4-byte marker, an empty text its 4-byte length, a timecode 25 bytes.
constexpr int TimecodeBytes = 25;
// Both sums come to 70: clip id 4, two timecodes 50, then 4 each for two texts, one integer and
// the thumbnail. They must follow the record layouts, because checkedCount divides by them.
constexpr int SequenceRecordMin = 4 + 2 * TimecodeBytes + 4 + 4 + 4 + 4;
constexpr int LogRecordMin = 4 + 2 * TimecodeBytes + 4 + 4 + 4 + 4;

qint64 bytesLeft(const QDataStream &in)
{
    QIODevice *device = in.device();
    return device ? device->bytesAvailable() : 0;
}

//! The declared count, or -1 when it cannot be true for the bytes left.
int checkedCount(QDataStream &in, int minRecord)
{
    qint32 count = -1;
    in >> count;
    // The bytes left no longer include the count itself. With 70-byte records and 139 bytes left,
    // a count of 2 is refused, as 139 / 70 is 1; dividing avoids the overflow a product could
    // have.
    if (in.status() != QDataStream::Ok || count < 0 || count > bytesLeft(in) / minRecord)
        return -1;
    return count;
}

} // namespace

bool ProjectDropPayload::readThumbnail(QDataStream &in, QImage *image)
{
    QIODevice *device = in.device();
    if (!device)
        return false;
    // A null image is written as a zero marker; anything else is followed by
    // the picture in the writer's format, which for this stream is PNG.
    const QByteArray marker = device->peek(4);
    if (marker.size() < 4) {
        in.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    if (qFromBigEndian<qint32>(marker.constData()) != 0) {
        static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
        // Peeking keeps the position, so the read below still starts at the marker. Offsets:
        // marker 0, signature 4, chunk length 12, IHDR 16, width 20, height 24.
        const QByteArray head = device->peek(4 + 8 + 8 + 8);
        if (head.size() < 28 || head.mid(4, 8) != signature || head.mid(16, 4) != "IHDR") {
            in.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        const quint32 width = qFromBigEndian<quint32>(head.constData() + 20);
        const quint32 height = qFromBigEndian<quint32>(head.constData() + 24);
        if (width == 0 || height == 0 || width > MaxThumbnailSide || height > MaxThumbnailSide) {
            in.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
    }
    QImage read;
    in >> read;
    if (in.status() != QDataStream::Ok)
        return false;
    *image = read;
    return true;
}

bool ProjectDropPayload::clipMark(const QByteArray &payload, DroppedRange *range)
{
    QDataStream in(payload);
    DroppedRange read;
    in >> read.clipId >> read.in >> read.out;
    if (in.status() != QDataStream::Ok || !readThumbnail(in, &read.thumbnail))
        return false;
    *range = read;
    return true;
}

QList<DroppedRange> ProjectDropPayload::sequenceEntries(const QByteArray &payload)
{
    QDataStream in(payload);
    QList<DroppedRange> ranges;
    // A refused count is -1, so the loop does not run and the list stays empty. A fault in the
    // third record still returns the first two.
    const int count = checkedCount(in, SequenceRecordMin);
    for (int i = 0; i < count; ++i) {
        DroppedRange range;
        // The writer puts -1 here; it is read only to keep the fields after it aligned.
        qint32 reserved = 0;
        in >> range.clipId >> range.in >> range.out >> range.name >> reserved;
        if (in.status() != QDataStream::Ok || !readThumbnail(in, &range.thumbnail))
            break;
        in >> range.comment;
        if (in.status() != QDataStream::Ok)
            break;
        ranges.append(range);
    }
    return ranges;
}

QList<DroppedRange> ProjectDropPayload::logEntries(const QByteArray &payload)
{
    QDataStream in(payload);
    QList<DroppedRange> ranges;
    const int count = checkedCount(in, LogRecordMin);
    for (int i = 0; i < count; ++i) {
        // Unlike in a sequence entry, the comment comes before the thumbnail here, followed by the
        // log entry id.
        DroppedRange range;
        in >> range.clipId >> range.in >> range.out >> range.name >> range.comment >> range.logEntryId;
        if (in.status() != QDataStream::Ok || !readThumbnail(in, &range.thumbnail))
            break;
        ranges.append(range);
    }
    return ranges;
}

QList<quint32> ProjectDropPayload::itemIds(const QByteArray &payload)
{
    QDataStream in(payload);
    const int count = checkedCount(in, 4);
    if (count < 0)
        return {};
    QList<quint32> ids;
    ids.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Ids travel signed: 4294967295 is written as -1, and the cast below restores it.
        qint32 id = 0;
        in >> id;
        ids.append(quint32(id));
    }
    return in.status() == QDataStream::Ok ? ids : QList<quint32>();
}

QByteArray ProjectDropPayload::writeClipMark(const DroppedRange &range)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << range.clipId << range.in << range.out << range.thumbnail;
    return bytes;
}

QByteArray ProjectDropPayload::writeSequenceEntries(const QList<DroppedRange> &ranges)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(ranges.size());
    for (const DroppedRange &range : ranges)
        out << range.clipId << range.in << range.out << range.name << qint32(-1) << range.thumbnail << range.comment;
    return bytes;
}

QByteArray ProjectDropPayload::writeLogEntries(const QList<DroppedRange> &ranges)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(ranges.size());
    for (const DroppedRange &range : ranges)
        out << range.clipId << range.in << range.out << range.name << range.comment << range.logEntryId
            << range.thumbnail;
    return bytes;
}

QByteArray ProjectDropPayload::writeItemIds(const QList<quint32> &ids)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(ids.size());
    for (quint32 id : ids)
        out << qint32(id);
    return bytes;
}
