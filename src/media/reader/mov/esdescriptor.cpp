/*
 * Walks the nested descriptors of an "esds" payload in a fixed order: elementary stream, decoder
 * configuration, decoder-specific bytes. A failure in the first two gives null, while one in the
 * last only leaves the sample rate and channel count unset, so the object type is still available.
 * Descriptor lengths are stepped over and do not bound the reads.
 */
#include "media/reader/mov/esdescriptor.h"

#include <QDebug>

namespace Mov {

namespace {

enum Tag : quint8 { EsTag = 3, DecoderConfigTag = 4, DecoderSpecificTag = 5 };

// ISO/IEC 14496-3 sampling frequencies by index.
const qint32 sampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

//! Reads a descriptor tag and steps over its length (one to four bytes, each
//! with bit 7 set announcing another). None when either cannot be read.
std::optional<quint8> readTag(Binary::Reader &reader)
{
    const Binary::Result<quint8> tag = reader.readUInt8();
    if (!tag.ok)
        return std::nullopt;
    // The length bytes 80 80 80 22 and the single byte 22 both leave the reader at the
    // descriptor's first field.
    for (int i = 0; i < 4; ++i) {
        const Binary::Result<quint8> length = reader.readUInt8();
        if (!length.ok)
            return std::nullopt;
        if (!(length.value & 0x80))
            break;
    }
    return tag.value;
}

} // namespace

std::unique_ptr<EsDescriptor> EsDescriptor::read(Binary::Reader &reader)
{
    // The version and flags of the atom.
    if (!reader.skipBytes(4))
        return nullptr;
    const std::optional<quint8> esTag = readTag(reader);
    if (!esTag)
        return nullptr;
    if (*esTag != EsTag) {
        qWarning() << "Mov:EsDescriptor: expected ES descr tag";
        return nullptr;
    }
    // The id of the elementary stream.
    if (!reader.skipBytes(2))
        return nullptr;
    const Binary::Result<quint8> flags = reader.readUInt8();
    if (!flags.ok)
        return nullptr;
    // Bit 7 announces the two-byte id of a stream this one depends on.
    if ((flags.value & 0x80) && !reader.skipBytes(2))
        return nullptr;
    if (flags.value & 0x40) {
        qWarning() << "Mov::EsDescriptor: can't handle url in esds";
        return nullptr;
    }
    // The OCR stream id follows when bit 5 is set; stepping over it keeps the
    // descriptors after it in step.
    if ((flags.value & 0x20) && !reader.skipBytes(2))
        return nullptr;
    const std::optional<quint8> configTag = readTag(reader);
    if (!configTag)
        return nullptr;
    if (*configTag != DecoderConfigTag) {
        qWarning() << "Mov::EsDescriptor: expected decoder config descriptor tag";
        return nullptr;
    }
    const Binary::Result<quint8> objectType = reader.readUInt8();
    const Binary::Result<quint8> streamType = reader.readUInt8();
    if (!objectType.ok || !streamType.ok)
        return nullptr;
    // The upper six bits are the stream type, 4 for visual and 5 for audio: a byte of 0x15 gives
    // 5.
    const int kind = streamType.value >> 2;
    if (kind != 4 && kind != 5) {
        qWarning() << "Mov::EsDescriptor: expected a visual or audio stream";
        return nullptr;
    }
    // Buffer size and bit rates: not used.
    reader.skipBytes(3);
    reader.readUInt32();
    reader.readUInt32();
    auto descriptor = std::make_unique<EsDescriptor>(objectType.value);
    descriptor->readAudioDecoderConfig(reader);
    return descriptor;
}

void EsDescriptor::readAudioDecoderConfig(Binary::Reader &reader)
{
    const std::optional<quint8> tag = readTag(reader);
    if (!tag)
        return;
    if (*tag != DecoderSpecificTag) {
        qWarning() << "EsDescriptor::readAudioDecoderConfig: expected decoder config descriptor tag";
        return;
    }
    // Object type, frequency index and channel configuration are packed from the top bit down. The
    // bytes 12 10 give type 2, index 4 (44100 Hz) and 2 channels.
    const Binary::Result<quint16> config = reader.readUInt16();
    if (!config.ok)
        return;
    const int objectType = (config.value >> 11) & 0xF;
    if (objectType == 0 || objectType >= 7)
        return;
    const int frequencyIndex = (config.value >> 7) & 0xF;
    // Indexes 13 to 15 lie past the table and leave the rate unset.
    if (frequencyIndex < int(sizeof sampleRates / sizeof sampleRates[0]))
        m_sampleRate = sampleRates[frequencyIndex];
    const int channels = (config.value >> 3) & 0xF;
    // Configuration 7 means eight channels; 1 to 6 are the count itself, and 0 gives no count.
    if (channels != 0)
        m_channelCount = channels == 7 ? 8 : channels;
}

} // namespace Mov
