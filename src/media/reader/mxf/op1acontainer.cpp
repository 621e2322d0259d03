/*
 * Sets up reading of files whose picture, sound and data share each edit unit. One packet reader
 * serves the whole file, and componentsWhere sorts its components by key so that the init methods
 * can build a stream for each usable one. These streams borrow m_packetReader as a raw pointer, so
 * it has to exist before they are made and outlive them.
 */
#include "media/reader/mxf/op1acontainer.h"

#include "media/reader/mxf/detailsreader.h"
#include "media/reader/mxf/dumbklvpacketreader.h"
#include "media/reader/mxf/index.h"
#include "media/reader/mxf/op1aaudiostream.h"
#include "media/reader/mxf/op1adatastream.h"

#include <QDebug>

namespace Media {

namespace {

constexpr Encoding::Family ImxFamily = 11;

} // namespace

AudioEncoding Op1aContainer::audioEncodingFor(Encoding::Family videoFamily, quint32 bitsPerSample)
{
    if (videoFamily == ImxFamily) {
        if (bitsPerSample == 16) {
            qDebug() << "Op1aContainer::initAudioStreams IMX aes3_16EightChannel";
            return AudioEncoding::aes316();
        }
        if (bitsPerSample == 24) {
            qDebug() << "Op1aContainer::initAudioStreams IMX aes3_24EightChannel";
            return AudioEncoding::aes324();
        }
        // Other depths fall back to 16 bits, so beside IMX video this function does not return
        // unknown and the sound track is kept.
        qWarning() << "Op1aContainer::initAudioStreams unexpected bit depth for IMX audio" << bitsPerSample;
        return AudioEncoding::aes316();
    }
    switch (bitsPerSample) {
    case 16:
        return AudioEncoding::pcm16le();
    case 24:
        return AudioEncoding::pcm24le();
    case 32:
        return AudioEncoding::pcm32le();
    default:
        return AudioEncoding::unknown();
    }
}

std::unique_ptr<Mxf::Index> Op1aContainer::createIndex(Mxf::File *file)
{
    return std::make_unique<Mxf::Index>(file, Mxf::Index::FrameWrapped);
}

std::unique_ptr<Mxf::PacketReader> Op1aContainer::createPacketReader(const Mxf::DetailsReader &details,
                                                                     QIODevice *device)
{
    // Without an index the reader has to be told the clip's length, so a duration below 1 gives no
    // reader, even where unindexed reading is allowed.
    const qint32 duration = details.externalDuration();
    if (duration < 1)
        return nullptr;
    if (!allowUnindexed()) {
        qWarning() << "Op1aContainer: not allowing reading of unindexed file";
        return nullptr;
    }
    return std::make_unique<Mxf::DumbKlvPacketReader>(device, duration);
}

QList<int> Op1aContainer::componentsWhere(bool (Mxf::Key::*test)() const) const
{
    QList<int> components;
    // No reader means an empty list, which makes the sound and data loops do nothing.
    if (!m_packetReader)
        return components;
    for (int i = 0; i < m_packetReader->componentCount(); ++i) {
        if ((m_packetReader->componentKey(i).*test)())
            components << i;
    }
    return components;
}

void Op1aContainer::initVideoStreams(const Mxf::DetailsReader &details)
{
    const QList<int> pictures = componentsWhere(&Mxf::Key::isPictureElement);
    if (pictures.isEmpty()) {
        qWarning() << "Op1aContainer: expected one video component";
        return;
    }
    // Only the first picture component becomes a stream; further ones are ignored.
    createVideoStream(pictures.first(), details);
}

void Op1aContainer::initAudioStreams(const Mxf::DetailsReader &details)
{
    for (const int component : componentsWhere(&Mxf::Key::isSoundElement)) {
        // Nothing here depends on the component, so all sound components get the same encoding,
        // and an unsupported depth such as 20 bits beside non-IMX video skips them all. m_encoding
        // must already describe the video.
        const AudioEncoding encoding = audioEncodingFor(m_encoding.family(), details.audioQuantizationBits());
        if (encoding.id() == AudioEncoding::unknown().id()) {
            qWarning() << "Op1aContainer::initAudioStreams() found an unsupported audio quantization";
            continue;
        }
        auto stream = std::make_unique<Op1aAudioStream>(m_packetReader.get(), component,
                                                        int(details.audioChannelCount()), details.audioSampleRate(),
                                                        encoding);
        stream->setLocation(TrackLocation(m_spec.primary(), component));
        // The track's origin becomes the stream's start offset, taken per component because each
        // track can have its own.
        stream->setStartOffset(details.sourcePackageTrackOrigin(component));
        m_audioStreams.push_back(std::move(stream));
    }
}

void Op1aContainer::initDataStreams(const Mxf::DetailsReader &details)
{
    for (const int component : componentsWhere(&Mxf::Key::isDataElement)) {
        auto stream = std::make_unique<Op1aDataStream>(m_packetReader.get(), component);
        stream->setLocation(TrackLocation(m_spec.primary(), component));
        const qint64 origin = details.sourcePackageTrackOrigin(component);
        qDebug() << "Op1aContainer::initDataStreams() track " << component << " origin " << origin;
        stream->setStartOffset(origin);
        m_dataStreams.push_back(std::move(stream));
    }
}

} // namespace Media
