// fuzz-libs: kelm_media_reader_mov kelm_media_reader_mxf kelm_media_reader
// The readers of what one sample or one metadata block of a clip holds: the
// "avcC" and "hvcC" records and the length-prefixed NAL units rewritten into
// byte streams, SMPTE ST 436 ancillary data elements, the search of a packet
// for its parameter sets and the XDCAM EX XML beside a clip. The first byte picks the reader;
// the rest is a run of chunks, each a 2-byte little-endian length and its
// bytes (for the byte streams the first chunk is the record, the others the
// samples). Nothing may crash, hang or read outside the chunks, and every byte
// a reader hands on is read as its user would.
#include "fuzz_chunks.h"
#include "media/frameancpacket.h"
#include "media/reader/bytearraypacket.h"
#include "media/reader/mov/movavctoh264bytestream.h"
#include "media/reader/mov/movhevctoh265bytestream.h"
#include "media/reader/mov/movxdcamexxml.h"
#include "media/reader/mxf/ancpacket.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>

namespace {

constexpr int MaxChunks = 16;

// Reads every byte, so that a view past its memory is a sanitizer report.
quint32 touch(const char *bytes, qint64 size)
{
    quint32 sum = 0;
    for (qint64 i = 0; i < size; ++i)
        sum += quint8(bytes[i]);
    return sum;
}

quint32 touch(const QByteArray &bytes)
{
    return touch(bytes.constData(), bytes.size());
}

void byteStream(Media::MovAtomToByteStream &transformer, const QList<QByteArray> &chunks)
{
    if (chunks.isEmpty() || !transformer.parseConfig(chunks.first()))
        return;
    // Sample 0 carries the parameter sets of some streams; a seek jumps ahead.
    const int indexes[] = {0, 1, 2, 7, 3};
    for (int i = 1; i < chunks.size(); ++i) {
        std::unique_ptr<Media::AbstractPacket> packet =
            transformer.transform(indexes[(i - 1) % 5], std::make_unique<Media::ByteArrayPacket>(chunks.at(i)));
        if (!packet)
            continue;
        const Mem::Section out = packet->data();
        if (!out.isNull())
            touch(reinterpret_cast<const char *>(out.constData()), out.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QList<QByteArray> chunks = FuzzChunks::split(data, size, 1, MaxChunks);
    switch (data[0] % 5) {
    case 0: {
        Media::MovAvcToH264ByteStream transformer;
        byteStream(transformer, chunks);
        break;
    }
    case 1: {
        Media::MovHevcToH265ByteStream transformer;
        byteStream(transformer, chunks);
        break;
    }
    case 2:
        // One element per edit unit, as the MXF data streams parse them.
        for (const QByteArray &element : chunks) {
            for (const Mxf::AncPacket &packet : Mxf::AncPacket::parseList(element)) {
                touch(packet.payload);
                touch(packet.userData());
                packet.did();
                packet.sdid();
            }
        }
        break;
    case 3:
        // Packets searched for in-band parameter sets before decoding starts.
        for (const QByteArray &packet : chunks)
            Media::hasSpsAndPps(packet);
        break;
    default: {
        const QByteArray xml(reinterpret_cast<const char *>(data + 1), int(size - 1));
        const Media::MovXdcamExXml document(xml);
        const Media::Timecode start = document.startTimecode();
        start.toString();
        start.frames();
        break;
    }
    }
    return 0;
}
