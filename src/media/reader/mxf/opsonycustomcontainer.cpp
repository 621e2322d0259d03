/*
 * Adapts the interleaved container to packets that span many frames. createPacketReader works out
 * the frames per packet from the edit rate and stores it in m_framesPerPacket, and the video and
 * sound streams made afterwards take the same value. Reader and streams must agree on it, or seeks
 * would land on the wrong packet.
 */
#include "media/reader/mxf/opsonycustomcontainer.h"

#include "media/reader/mxf/detailsreader.h"
#include "media/reader/mxf/index.h"
#include "media/reader/mxf/mxfsonycustomvideostream.h"
#include "media/reader/mxf/opsonycustomaudiostream.h"
#include "media/reader/mxf/opsonycustomklvpacketreader.h"

#include <QDebug>

namespace Media {

int OpSonyCustomContainer::framesPerPacket(qint32 rateNumerator, qint32 rateDenominator)
{
    // Only the exact pair 30000/1001 gives 60; 25/1 gives 50, and so does any other way of writing
    // a rate.
    return rateNumerator == 30000 && rateDenominator == 1001 ? 60 : 50;
}

std::unique_ptr<Mxf::Index> OpSonyCustomContainer::createIndex(Mxf::File *file)
{
    return std::make_unique<Mxf::Index>(file, Mxf::Index::SonyCustom);
}

std::unique_ptr<Mxf::PacketReader> OpSonyCustomContainer::createPacketReader(const Mxf::DetailsReader &details,
                                                                             QIODevice *device)
{
    const qint32 duration = details.externalDuration();
    if (duration < 1)
        return nullptr;
    // Has to be set before any stream is created, because the streams copy the number in their
    // constructors.
    m_framesPerPacket = framesPerPacket(details.editRateNumerator(), details.editRateDenominator());
    return std::make_unique<Mxf::OpSonyCustomKlvPacketReader>(device, duration, m_framesPerPacket);
}

std::unique_ptr<MxfVideoStream> OpSonyCustomContainer::newVideoStream(int component)
{
    return std::make_unique<MxfSonyCustomVideoStream>(m_packetReader.get(), component, m_encoding, m_framesPerPacket);
}

void OpSonyCustomContainer::initAudioStreams(const Mxf::DetailsReader &details)
{
    for (const int component : componentsWhere(&Mxf::Key::isSoundElement)) {
        // The encoding is fixed to A-law, so the descriptor's bit depth is not consulted and no
        // component is skipped for it.
        auto stream = std::make_unique<OpSonyCustomAudioStream>(m_packetReader.get(), component,
                                                                int(details.audioChannelCount()),
                                                                details.audioSampleRate(), AudioEncoding::alaw(),
                                                                m_framesPerPacket);
        stream->setLocation(TrackLocation(m_spec.primary(), component));
        m_audioStreams.push_back(std::move(stream));
    }
}

} // namespace Media
