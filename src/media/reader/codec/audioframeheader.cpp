/*
 * Reads the format of one MPEG audio or Dolby Digital frame straight from its header bits, without
 * a decoder. Both parsers test the sync pattern and reserved codes first and write the header
 * record only after the last test, so a false answer leaves that record as it was. Fields that the
 * coded header cannot supply, such as the width of decoded Dolby samples, keep the caller's
 * values.
 */
#include "media/reader/codec/audioframeheader.h"

#include "media/reader/h264bitreader.h"

namespace Media {

bool AudioFrameHeader::parseMpegAudio(const uchar *data, int size, MpegAudioHeader &header)
{
    if (!data || size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
        return false;
    const int version = (data[1] >> 3) & 3; // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (data[1] >> 1) & 3;
    const int bitrateIndex = data[2] >> 4;
    const int rateIndex = (data[2] >> 2) & 3;
    // These codes are reserved, and refusing them turns away byte runs that only resemble a sync
    // word. The rate test also keeps the index within the three table entries.
    if (version == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int rates[3] = {44100, 48000, 32000};
    const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    header.layer = 4 - layerBits;
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: index 0 gives 44100, 22050 or
    // 11025.
    header.sampleRate = rates[rateIndex] / divisor;
    header.bitsPerSample = 16;
    header.channels = (data[3] >> 6) == 3 ? 1 : 2;
    return true;
}

namespace {

const int ac3Rates[3] = {48000, 44100, 32000};
const int ac3Kbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
const int channelsOfMode[8] = {2, 1, 2, 3, 3, 4, 4, 5};

// The bit stream information of Dolby Digital after the channel mode:
// mixing levels, surround mode, the LFE flag (returned), then per programme
// dialogue normalisation, compression, language and production fields.
int readProductionInfo(H264::BitReader &bits, int mode, Ac3ProductionInfo &info)
{
    // A mix level is present only when the mode has the channel: a centre in 3, 5 and 7, surrounds
    // from 4 up. Skipping a wrong number of bits would shift the fields that follow.
    if ((mode & 1) && mode != 1)
        bits.readBits(2); // centre mix level
    if (mode & 4)
        bits.readBits(2); // surround mix level
    if (mode == 2)
        info.surroundMode = qint16(bits.readBits(2));
    const int lfe = int(bits.readBits(1));
    // Mode 0 carries two independent mono programmes, so this group comes twice; the second one's
    // level and room are read only to keep the bit position.
    for (int program = 0; program < (mode == 0 ? 2 : 1); ++program) {
        bits.readBits(5); // dialogue normalisation
        if (bits.readBits(1))
            bits.readBits(8); // compression
        if (bits.readBits(1))
            info.languageCode[program] = qint16(bits.readBits(8));
        if (bits.readBits(1)) {
            info.productionInfoExists = 1;
            const int level = int(bits.readBits(5));
            const int room = int(bits.readBits(2));
            if (program == 0) {
                info.mixingLevel = qint16(level);
                info.roomType = qint16(room);
            }
        }
    }
    info.copyrightBit = qint16(bits.readBits(1));
    info.originBitstream = qint16(bits.readBits(1));
    return lfe;
}

} // namespace

bool AudioFrameHeader::parseAc3(const uchar *data, int size, Ac3FrameHeader &header, Ac3ProductionInfo &info)
{
    if (!data || size < 8 || data[0] != 0x0B || data[1] != 0x77)
        return false;
    const int bsid = data[5] >> 3;
    // Cleared before the formats part, so a Dolby Digital Plus frame reports zeros rather than an
    // earlier frame's values.
    info = Ac3ProductionInfo();
    if (bsid <= 10) {
        const int rateCode = data[4] >> 6;
        const int sizeCode = data[4] & 0x3F;
        if (rateCode == 3 || sizeCode >= 38)
            return false;
        H264::BitReader bits(data + 5, size - 5);
        bits.readBits(5); // bsid
        info.bitstreamMode = qint16(bits.readBits(3));
        const int mode = int(bits.readBits(3));
        const int lfe = readProductionInfo(bits, mode, info);
        const int kbps = ac3Kbps[sizeCode / 2];
        int words = kbps * 2;
        // At 44.1 kHz a frame is not a whole number of words, so odd size codes stand for one word
        // more: 128 kbps gives 278 or 279 words, against 256 at 48 kHz and 384 at 32 kHz.
        if (rateCode == 1)
            words = kbps * 1000 * 1536 / (44100 * 16) + (sizeCode & 1);
        else if (rateCode == 2)
            words = kbps * 3;
        header.sampleRateCode = rateCode;
        header.frameSizeCode = sizeCode;
        header.channelMode = mode;
        header.lfeChannel = lfe;
        header.audioRate = ac3Rates[rateCode];
        header.audioBitrate = kbps * 1000;
        header.channels = channelsOfMode[mode] + lfe;
        header.samplesInFrame = 1536;
        header.bytesInFrame = words * 2;
        return true;
    }
    if (bsid > 16)
        return false;
    H264::BitReader bits(data + 2, size - 2);
    bits.readBits(2); // stream type
    bits.readBits(3); // substream id
    const int frameWords = int(bits.readBits(11)) + 1;
    const int rateCode = int(bits.readBits(2));
    int blocks = 6;
    int rate = 0;
    // Code 3 means a halved rate chosen by the next two bits, with six blocks implied; otherwise
    // those two bits give the block count.
    if (rateCode == 3) {
        const int halfCode = int(bits.readBits(2));
        if (halfCode == 3)
            return false;
        rate = ac3Rates[halfCode] / 2;
    } else {
        static const int blockCounts[4] = {1, 2, 3, 6};
        blocks = blockCounts[bits.readBits(2)];
        rate = ac3Rates[rateCode];
    }
    const int mode = int(bits.readBits(3));
    const int lfe = int(bits.readBits(1));
    header.sampleRateCode = rateCode;
    header.frameSizeCode = frameWords - 1;
    header.channelMode = mode;
    header.lfeChannel = lfe;
    header.audioRate = rate;
    header.samplesInFrame = blocks * 256;
    header.bytesInFrame = frameWords * 2;
    // Derived, as this header has no bit-rate code: 768 bytes for 1536 samples at 48000 Hz make
    // 192000 bits per second.
    header.audioBitrate = int(qint64(header.bytesInFrame) * 8 * rate / header.samplesInFrame);
    header.channels = channelsOfMode[mode] + lfe;
    return true;
}

} // namespace Media
