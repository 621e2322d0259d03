/*
 * Opens clips whose tracks lie in separate files. The primary file's packet reader feeds the video
 * stream, while each sound or data URL is opened on its own and its device is handed over to the
 * stream made for it. The frame rate and start offset of the container have to be known before the
 * sound streams are built, since they are positioned by video frames.
 */
#include "media/reader/mxf/opatomcontainer.h"

#include "media/reader/mxf/detailsreader.h"
#include "media/reader/mxf/dumbpacketreader.h"
#include "media/reader/mxf/index.h"
#include "media/reader/mxf/opatomaudiostream.h"
#include "media/reader/mxf/opatomdatastream.h"
#include "media/reader/urlopener.h"

#include <QDebug>
#include <QIODevice>

namespace Media {

std::unique_ptr<Mxf::Index> OpAtomContainer::createIndex(Mxf::File *file)
{
    return std::make_unique<Mxf::Index>(file, Mxf::Index::ClipWrapped);
}

std::unique_ptr<Mxf::PacketReader> OpAtomContainer::createPacketReader(const Mxf::DetailsReader &details,
                                                                       QIODevice *device)
{
    const qint32 frameSize = details.frameSampleSize();
    const qint64 offset = details.firstEssenceOffset();
    const qint64 length = details.firstEssenceLength();
    // The reader works with one frame size for the whole essence, so without a size, a start or a
    // length there is nothing to divide into frames.
    if (frameSize == 0 || offset == 0 || length == 0)
        return nullptr;
    return std::make_unique<Mxf::DumbPacketReader>(device, offset, length, frameSize);
}

void OpAtomContainer::initVideoStreams(const Mxf::DetailsReader &details)
{
    if (!m_packetReader || m_packetReader->componentCount() != 1) {
        qWarning() << "OpAtomContainer: expect only one index component";
        return;
    }
    createVideoStream(0, details);
}

void OpAtomContainer::initAudioStreams(const Mxf::DetailsReader &details)
{
    QList<QUrl> urls = m_spec.audio();
    // A primary file without video is put first in the list, unless it is already named there, so
    // that it is not opened as two tracks.
    if (!details.hasVideo() && !urls.contains(m_spec.primary()))
        urls.prepend(m_spec.primary());
    for (const QUrl &url : qAsConst(urls)) {
        std::unique_ptr<QIODevice> device = UrlOpener::openUrl(url);
        // A file that cannot be opened is left out, and the remaining tracks still load.
        if (!device)
            continue;
        auto stream = std::make_unique<OpAtomAudioStream>(std::move(device), m_frameRate, int(m_spec.audioOffset()));
        stream->setLocation(TrackLocation(url, 0));
        // Kept apart from the audio offset given above; the stream adds both when it seeks.
        stream->setExtraOffset(int(m_startOffset));
        m_audioStreams.push_back(std::move(stream));
    }
}

void OpAtomContainer::initDataStreams(const Mxf::DetailsReader &)
{
    for (const QUrl &url : m_spec.data()) {
        std::unique_ptr<QIODevice> device = UrlOpener::openUrl(url);
        if (!device)
            continue;
        qDebug() << "data stream:;" << url;
        auto stream = std::make_unique<OpAtomDataStream>(std::move(device));
        stream->setLocation(TrackLocation(url, 0));
        m_dataStreams.push_back(std::move(stream));
    }
}

} // namespace Media
