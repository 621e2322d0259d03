// The packets of an ingest server's live frame streams, both layouts, as the
// live socket input walks them: a packet either completes within the bytes it
// was given (and says how many it used), needs more, or is refused; every
// payload stays under its cap, and compressed payloads are unpacked only when
// their declared size fits.
// fuzz-sources: player/livepacketparser.cpp
#include "player/livepacketparser.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 22)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    int at = 0;
    while (at < bytes.size()) {
        LivePacketParser::plausibleStart(bytes.constData() + at, bytes.size() - at);
        LivePacket packet;
        int used = 0;
        const LivePacketParser::Result result =
            LivePacketParser::parse(bytes.constData() + at, bytes.size() - at, &packet, &used);
        if (result == LivePacketParser::Incomplete)
            break;
        if (result == LivePacketParser::Malformed) {
            ++at;
            continue;
        }
        if (used < 1 || used > bytes.size() - at)
            abort();
        if (packet.video.payload.size() > LivePacketParser::MaxVideoPayload
            || packet.audio.payload.size() > LivePacketParser::MaxAudioBytes
            || packet.audio.channels > LivePacketParser::MaxChannels)
            abort();
        if (packet.hasVideo && packet.video.compression == 1) {
            const QByteArray picture = LivePacketParser::uncompress(packet.video.payload, LivePacketParser::MaxPictureBytes);
            if (picture.size() > LivePacketParser::MaxPictureBytes)
                abort();
        }
        if (packet.hasAudio && packet.audio.compression == 1)
            LivePacketParser::uncompress(packet.audio.payload, LivePacketParser::MaxAudioBytes);
        packet.video.timecode.frames();
        packet.audio.timecode.frames();
        at += used;
    }
    return 0;
}
