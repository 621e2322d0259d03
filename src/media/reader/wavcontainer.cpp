/*
 * Presents a WAV file as a container with a single audio stream. initialize opens the device,
 * parses the header, maps its format to an encoding and builds a stream that borrows m_device. It
 * also copies the file's descriptive texts, which the getters below return.
 */
#include "media/reader/wavcontainer.h"

#include "media/reader/singleblockaudiostream.h"
#include "media/reader/urlopener.h"
#include "media/reader/wavfile.h"

#include <QDebug>
#include <QIODevice>

namespace Media {

namespace {

struct EncodingRow
{
    int kind;
    int bits;
    AudioEncoding (*encoding)();
};

// 12-bit integer samples get the same encoding as 16-bit ones. The factories are stored as
// pointers and called only for the row that matches.
const EncodingRow encodingRows[] = {
    {Wav::Format::IntegerPcm, 8, &AudioEncoding::pcm8u},     {Wav::Format::IntegerPcm, 12, &AudioEncoding::pcm16le},
    {Wav::Format::IntegerPcm, 16, &AudioEncoding::pcm16le},  {Wav::Format::IntegerPcm, 24, &AudioEncoding::pcm24le},
    {Wav::Format::IntegerPcm, 32, &AudioEncoding::pcm32le},  {Wav::Format::IntegerPcm, 64, &AudioEncoding::pcm64le},
    {Wav::Format::IeeeFloat, 16, &AudioEncoding::pcmf16le},  {Wav::Format::IeeeFloat, 24, &AudioEncoding::pcmf24le},
    {Wav::Format::IeeeFloat, 32, &AudioEncoding::pcmf32le},  {Wav::Format::IeeeFloat, 64, &AudioEncoding::pcmf64le},
    {Wav::Format::ALaw, 8, &AudioEncoding::alaw},            {Wav::Format::MuLaw, 8, &AudioEncoding::mulaw},
};

} // namespace

WavContainer::WavContainer(const OpenSpec &spec)
    : AudioOnlyContainer(spec)
{
}

WavContainer::~WavContainer()
{
    // The stream reads the device; it goes first.
    m_stream.reset();
}

AudioEncoding WavContainer::encodingFor(int kind, int bits)
{
    // Kind and bits must both match exactly: integer PCM of 20 bits has no row, ends as unknown
    // and makes initialize fail.
    for (const EncodingRow &row : encodingRows) {
        if (row.kind == kind && row.bits == bits)
            return row.encoding();
    }
    qWarning() << "WavContainer: unhandled type" << kind << bits;
    return AudioEncoding::unknown();
}

bool WavContainer::initialize()
{
    // The old stream still points at the old device, which the next line replaces, so it has to go
    // first. A failure further down then leaves no stream.
    m_stream.reset();
    m_device = UrlOpener::openUrl(m_spec.primary());
    if (!m_device)
        return false;
    Wav::File file(m_device.get());
    if (!file.read())
        return false;
    // Dereferenced only after read has succeeded.
    const Wav::Format &format = *file.format();
    const AudioEncoding encoding = encodingFor(format.kind(), format.bitsPerSample());
    if (encoding == AudioEncoding::unknown())
        return false;
    // The stream seeks to the data offset itself, so it does not matter where parsing left the
    // device. It keeps the device pointer but nothing of the local file object.
    m_stream = std::make_unique<SingleBlockAudioStream>(encoding, format.sampleRate(), format.channelCount(),
                                                        file.sampleSetCount(), m_device.get(), file.dataOffset());
    m_stream->setLocation(TrackLocation(m_spec.primary(), 0));
    // A text the file lacks becomes a null string, so the getters need no separate sign for
    // absence.
    m_comment = file.comment().value_or(QString());
    m_scene = file.scene().value_or(QString());
    m_take = file.take().value_or(QString());
    m_tape = file.tape().value_or(QString());
    m_project = file.project().value_or(QString());
    return true;
}

int WavContainer::audioStreamCount() const
{
    return 1;
}

AudioStream *WavContainer::audioStream(int)
{
    // The index is ignored, as there is one stream; null until initialize has succeeded.
    return m_stream.get();
}

bool WavContainer::seekAudio(qint64)
{
    qWarning() << "TODO WavContainer::seekAudio";
    return false;
}

QString WavContainer::clipName() const
{
    return QString();
}

QString WavContainer::sourceName() const
{
    // The tape name stands in as the source name.
    return m_tape;
}

QString WavContainer::comment() const
{
    return m_comment;
}

QString WavContainer::scene() const
{
    return m_scene;
}

QString WavContainer::take() const
{
    return m_take;
}

QString WavContainer::projectName() const
{
    return m_project;
}

QDateTime WavContainer::creationDate() const
{
    // An invalid date, since initialize takes none from the file; the same holds for the
    // modification date.
    return QDateTime();
}

QDateTime WavContainer::modificationDate() const
{
    return QDateTime();
}

} // namespace Media
