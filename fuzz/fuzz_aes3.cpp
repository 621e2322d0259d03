// fuzz-libs: kelm_media_reader
// Feeds arbitrary packets to the eight-channel AES3 and SMPTE 302M decoders:
// the first byte picks the decoder and its channel count, the rest is cut
// into packets at the sizes the following bytes give, and samples are read
// and decoders reset in between.
#include "media/ownedaudio.h"
#include "media/reader/aes3302mdecoder.h"
#include "media/reader/aes3eightchanneldecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// One byte sets both choices: bits 3 to 5 give 1 to 8 channels, and the whole value modulo 6 gives
// the decoder. Selector 43 yields 6 channels (43 >> 3 is 5) and the 20-bit eight-channel decoder
// (43 % 6 is 1).
std::unique_ptr<Media::AudioDecoder> decoderFor(uint8_t selector)
{
    const int channels = 1 + (selector >> 3) % 8;
    switch (selector % 6) {
    case 0: return std::make_unique<Media::Aes3_16BitEightChannelDecoder>(48000, channels);
    case 1: return std::make_unique<Media::Aes3_20BitEightChannelDecoder>(48000, channels);
    case 2: return std::make_unique<Media::Aes3_24BitEightChannelDecoder>(48000, channels);
    case 3: return std::make_unique<Media::Aes3_302mDecoder>(48000, channels, 16);
    case 4: return std::make_unique<Media::Aes3_302mDecoder>(48000, channels, 20);
    default: return std::make_unique<Media::Aes3_302mDecoder>(48000, channels, 24);
    }
}

void drain(Media::AudioDecoder &decoder, int most)
{
    const int n = qMin(decoder.samplesReady(), most);
    // The extra sample of room keeps the buffers non-empty when n is 0, and requests more than is
    // ready when most does not cap the read.
    Media::OwnedInterleavedAudio decoded(decoder.spec(), n + 1);
    Media::OwnedInterleavedAudio raw(decoder.rawDecodedSpec(), n + 1);
    Media::InterleavedAudio view = decoded.toInterleavedAudio().left(n + 1);
    Media::InterleavedAudio rawView = raw.toInterleavedAudio().left(n + 1);
    const int before = decoder.samplesReady();
    decoder.read(view, &rawView);
    if (view.sampleCount() > before || decoder.samplesReady() > before)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    std::unique_ptr<Media::AudioDecoder> decoder = decoderFor(bytes[0]);
    decoder->initialize();
    size_t at = 1;
    while (at + 2 <= size) {
        // Big-endian length, clamped to what remains; the loop condition keeps the subtraction
        // from wrapping below zero.
        const size_t length = qMin<size_t>((size_t(bytes[at]) << 8 | bytes[at + 1]), size - at - 2);
        at += 2;
        QByteArray packet(reinterpret_cast<const char *>(bytes + at), int(length));
        at += length;
        const Mem::BlockPtr block = Mem::Section::wrap(packet.data(), quint32(packet.size()));
        const int taken = decoder->addData(Mem::Section::whole(block));
        // Bytes the decoder does not take are not offered again, as at is already past the packet.
        if (taken < 0 || taken > packet.size())
            __builtin_trap();
        // Multiples of 7 lift the cap, others leave samples queued for later rounds: length 1000
        // gives a cap of 0, so a one-sample read.
        drain(*decoder, length % 7 == 0 ? 1 << 30 : int(length % 500));
        // Length 3 can reset with samples still queued; length 14 resets after an uncapped drain.
        if (length % 11 == 3) {
            decoder->reset();
            if (decoder->samplesReady() != 0)
                __builtin_trap();
        }
    }
    return 0;
}
