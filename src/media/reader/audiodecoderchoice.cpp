/*
 * Picks and builds the decoder for a stream's audio encoding. A fixed table lists the known
 * encodings: a row with a build function is decoded by a class from this program, and a row
 * without one depends on a maker registered at run time. registerMaker stores makers by encoding
 * id in a table guarded by a mutex, and create looks there when the row has no build function. An
 * encoding with no row is refused by both.
 */
#include "media/reader/audiodecoderchoice.h"

#include "media/reader/aes3302mdecoder.h"
#include "media/reader/aes3eightchanneldecoder.h"
#include "media/reader/audiostream.h"
#include "media/reader/eightbitaudiodecoder.h"
#include "media/reader/rawaudiodecoder.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Media {

namespace {

using Build = std::unique_ptr<AudioDecoder> (*)(int rate, int channels, int bits);

// Gives each decoder class the common Build signature. The bit depth is dropped because the class
// itself determines it.
template<typename Decoder>
std::unique_ptr<AudioDecoder> build(int rate, int channels, int)
{
    return std::make_unique<Decoder>(rate, channels);
}

// One class serves several bit depths here, so the depth has to be passed on.
std::unique_ptr<AudioDecoder> build302m(int rate, int channels, int bits)
{
    return std::make_unique<Aes3_302mDecoder>(rate, channels, bits);
}

// encoding is a function, so the table holds plain pointers and no encoding objects.
struct Row
{
    AudioEncoding (*encoding)();
    Build build; // null: a registered maker decodes it
};

// Wraps a function that needs an argument so that it fits the table. The 24 serves the id
// comparison; the decoder's depth comes from the stream's own encoding.
AudioEncoding smpte302m()
{
    return AudioEncoding::aes3302m(24);
}

const Row rows[] = {
    {&AudioEncoding::pcm8s, &build<EightBitSignedAudioDecoder>},
    {&AudioEncoding::pcm8u, &build<EightBitUnsignedAudioDecoder>},
    {&AudioEncoding::pcm16le, &build<LittleEndian16BitAudioDecoder>},
    {&AudioEncoding::pcm16be, &build<BigEndian16BitAudioDecoder>},
    {&AudioEncoding::pcm24le, &build<LittleEndian24BitAudioDecoder>},
    {&AudioEncoding::pcm24be, &build<BigEndian24BitAudioDecoder>},
    {&AudioEncoding::pcm32le, &build<LittleEndian32BitAudioDecoder>},
    {&AudioEncoding::pcmf32le, &build<LittleEndian32BitFloatAudioDecoder>},
    {&AudioEncoding::pcm32be, &build<BigEndian32BitAudioDecoder>},
    {&AudioEncoding::pcmf32be, &build<BigEndian32BitFloatAudioDecoder>},
    {&AudioEncoding::pcmf64le, &build<LittleEndian64BitFloatAudioDecoder>},
    {&AudioEncoding::pcm64le, &build<LittleEndian64BitAudioDecoder>},
    {&AudioEncoding::pcm64be, &build<BigEndian64BitAudioDecoder>},
    {&AudioEncoding::alaw, &build<ALawAudioDecoder>},
    {&AudioEncoding::mulaw, &build<MuLawAudioDecoder>},
    {&AudioEncoding::aes316, &build<Aes3_16BitEightChannelDecoder>},
    {&AudioEncoding::aes320, &build<Aes3_20BitEightChannelDecoder>},
    {&AudioEncoding::aes324, &build<Aes3_24BitEightChannelDecoder>},
    {&smpte302m, &build302m},
    {&AudioEncoding::aac, nullptr},
    {&AudioEncoding::mp1, nullptr},
    {&AudioEncoding::mp2, nullptr},
    {&AudioEncoding::mp3, nullptr},
    {&AudioEncoding::wma, nullptr},
    {&AudioEncoding::ac3, nullptr},
    {&AudioEncoding::eac3, nullptr},
};

// Compares ids, and the first match wins. The returned pointer refers to the static table and
// stays valid.
const Row *rowFor(const AudioEncoding &encoding)
{
    if (encoding.isNull())
        return nullptr;
    for (const Row &row : rows) {
        if (row.encoding().id() == encoding.id())
            return &row;
    }
    return nullptr;
}

// The mutex guards byId; hold it for every access, as makerFor and registerMaker do.
struct Makers
{
    QMutex mutex;
    QHash<int, AudioDecoderChoice::Maker> byId;
};

Makers &makers()
{
    // Created on first use, so a registration made during static initialisation finds it ready,
    // and the language makes that creation thread-safe.
    static Makers instance;
    return instance;
}

// Returns a copy taken under the lock, so the maker itself runs unlocked and may use the registry
// without deadlock. An id with no entry gives an empty maker.
AudioDecoderChoice::Maker makerFor(const AudioEncoding &encoding)
{
    Makers &m = makers();
    QMutexLocker lock(&m.mutex);
    return m.byId.value(encoding.id());
}

} // namespace

void AudioDecoderChoice::registerMaker(const AudioEncoding &encoding, const Maker &maker)
{
    // Refuses encodings that have a build function or no row at all, so a maker can never replace
    // a built-in decoder.
    if (!takesMaker(encoding)) {
        qWarning() << "Media::AudioDecoderChoice::registerMaker:" << encoding << "has a built-in decoder";
        return;
    }
    Makers &m = makers();
    QMutexLocker lock(&m.mutex);
    // Registering again replaces the earlier maker, and an empty maker withdraws it.
    if (maker)
        m.byId.insert(encoding.id(), maker);
    else
        m.byId.remove(encoding.id());
}

bool AudioDecoderChoice::hasMaker(const AudioEncoding &encoding)
{
    return bool(makerFor(encoding));
}

// True for the rows with a null build function, whether or not a maker is registered yet.
bool AudioDecoderChoice::takesMaker(const AudioEncoding &encoding)
{
    const Row *row = rowFor(encoding);
    return row && !row->build;
}

std::unique_ptr<AudioDecoder> AudioDecoderChoice::create(AudioStream &stream, const QVariantMap &config)
{
    const AudioEncoding encoding = stream.encoding();
    const Row *row = rowFor(encoding);
    if (!row) {
        qWarning().noquote() << "Unhandled audio encoding:" << encoding.internalName();
        return nullptr;
    }
    // Built-in decoders are made from rate, channels and depth; config reaches registered makers
    // alone.
    if (row->build)
        return row->build(stream.sampleRate(), stream.channelCount(), encoding.bits());
    // Tests and calls the same copy, so a withdrawal on another thread in between cannot leave it
    // empty.
    const Maker maker = makerFor(encoding);
    if (!maker) {
        qWarning().noquote() << "Media::AudioDecoderChoice:" << encoding.internalName() << "decoding not supported yet";
        return nullptr;
    }
    return maker(stream, config);
}

} // namespace Media
