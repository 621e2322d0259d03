/*
 * Opens an AIFF file and exposes its sound as a single audio stream. initialize opens the device,
 * lets Aiff::File find the format and the sample position, turns the format into an AudioEncoding
 * and builds the stream over the same device. The container owns both device and stream, and the
 * stream works on the device's raw pointer, so the stream must go first whenever either is
 * replaced or destroyed.
 */
#include "media/reader/aiffcontainer.h"

#include "media/reader/aifffile.h"
#include "media/reader/singleblockaudiostream.h"
#include "media/reader/urlopener.h"

#include <QDebug>
#include <QIODevice>

namespace Media {

namespace {

// Holds functions instead of encodings, so an encoding is made when its row is picked.
struct PcmRow
{
    int bits;
    AudioEncoding (*bigEndian)();
    AudioEncoding (*littleEndian)();
};

// With 8 bits there is no byte order, hence the same entry twice. 12-bit samples occupy two bytes
// in the file and are read as 16-bit ones.
const PcmRow pcmRows[] = {
    {8, &AudioEncoding::pcm8s, &AudioEncoding::pcm8s},
    {12, &AudioEncoding::pcm16be, &AudioEncoding::pcm16le},
    {16, &AudioEncoding::pcm16be, &AudioEncoding::pcm16le},
    {24, &AudioEncoding::pcm24be, &AudioEncoding::pcm24le},
    {32, &AudioEncoding::pcm32be, &AudioEncoding::pcm32le},
};

} // namespace

AiffContainer::AiffContainer(const OpenSpec &spec)
    : AudioOnlyContainer(spec)
{
}

AiffContainer::~AiffContainer()
{
    // Releases the stream while the device it points to still exists.
    m_stream.reset();
}

// Bit depth matters for the two integer codes alone; the float, A-law and mu-law codes fix their
// own sample size. Float64 has no case here and ends as unknown.
AudioEncoding AiffContainer::encodingFor(int compression, int bits)
{
    switch (compression) {
    case Aiff::Common::BigEndianPcm:
    case Aiff::Common::LittleEndianPcm:
        for (const PcmRow &row : pcmRows) {
            if (row.bits == bits)
                return compression == Aiff::Common::BigEndianPcm ? row.bigEndian() : row.littleEndian();
        }
        qWarning() << "AiffContainer: unhandled bit depth" << bits;
        return AudioEncoding::unknown();
    case Aiff::Common::Float32: return AudioEncoding::pcmf32be();
    case Aiff::Common::ALaw: return AudioEncoding::alaw();
    case Aiff::Common::MuLaw: return AudioEncoding::mulaw();
    default: break;
    }
    qWarning() << "AiffContainer: unhandled compression type" << compression;
    return AudioEncoding::unknown();
}

bool AiffContainer::initialize()
{
    // A repeated call would otherwise free the old device under a stream that still uses it. It
    // also leaves audioStream null if a later step fails.
    m_stream.reset();
    m_device = UrlOpener::openUrl(m_spec.primary());
    if (!m_device)
        return false;
    // The parser is needed just for this call: its values are copied into the stream, and the
    // device stays with the container.
    Aiff::File file(m_device.get());
    if (!file.read())
        return false;
    const AudioEncoding encoding = encodingFor(file.compression(), file.bitsPerSample());
    // Also turns away a file whose description chunk was rejected, because its compression code is
    // then 0.
    if (encoding == AudioEncoding::unknown())
        return false;
    m_stream = std::make_unique<SingleBlockAudioStream>(encoding, file.sampleRate(), file.channelCount(),
                                                        file.sampleFrames(), m_device.get(), file.soundOffset());
    m_stream->setLocation(TrackLocation(m_spec.primary(), 0));
    return true;
}

int AiffContainer::audioStreamCount() const
{
    return 1;
}

AudioStream *AiffContainer::audioStream(int)
{
    // The index is ignored, as there is one stream; the result is null until initialize has
    // succeeded.
    return m_stream.get();
}

bool AiffContainer::seekAudio(qint64)
{
    qWarning() << "TODO AiffContainer::seekAudio";
    return false;
}

// The parsed chunks supply the sample format and position but no descriptive data, so this and the
// getters below return null values.
QString AiffContainer::clipName() const
{
    return QString();
}

QString AiffContainer::sourceName() const
{
    return QString();
}

QString AiffContainer::comment() const
{
    return QString();
}

QDateTime AiffContainer::creationDate() const
{
    return QDateTime();
}

QDateTime AiffContainer::modificationDate() const
{
    return QDateTime();
}

} // namespace Media
