/*
 * Looks through a container's audio streams for neighbours that together carry Dolby E, and
 * remembers them for contains() and streams(). The list holds plain pointers to the container's
 * streams and is rebuilt by each initialize().
 */
#include "media/reader/dolbystreams.h"

#include "media/reader/audiostream.h"
#include "media/reader/container.h"

namespace Media {

namespace {

// Little-endian: the bytes 20 87 6F give 0x6F8720.
quint32 word24(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16;
}

// The two sync words of SMPTE 337M, one in each channel, in their 20-bit and 24-bit forms.
bool isPreamble(quint32 a, quint32 b)
{
    return (a == 0x6F8720 && b == 0x54E1F0) || (a == 0x96F872 && b == 0xA54E1F);
}

constexpr int DolbyEDataType = 28;

} // namespace

DolbyStreams::DolbyStreams(Container *container)
    : m_container(container)
{
}

DolbyStreams::~DolbyStreams() = default;

bool DolbyStreams::initialize()
{
    m_dolbyStreams.clear();
    const int count = m_container ? m_container->audioStreamCount() : 0;
    int i = 0;
    while (i < count - 1) {
        AudioStream *a = m_container->audioStream(i);
        AudioStream *b = m_container->audioStream(i + 1);
        if (a && b && isPair(*a, *b)) {
            m_dolbyStreams << a << b;
            // Both are taken, so a stream belongs to one pair at most.
            i += 2;
        } else {
            i += 1;
        }
    }
    m_initialized = true;
    return true;
}

bool DolbyStreams::contains(const AudioStream *stream) const
{
    return m_dolbyStreams.contains(const_cast<AudioStream *>(stream));
}

bool DolbyStreams::isPair(AudioStream &a, AudioStream &b)
{
    if (a.channelCount() != 1 || b.channelCount() != 1)
        return false;
    const Mem::Section packetA = a.getData();
    if (Stream::isEmpty(packetA))
        return false;
    const Mem::Section packetB = b.getData();
    if (Stream::isEmpty(packetB))
        return false;
    const int n = int(qMin<quint32>(1000, qMin(packetA.size(), packetB.size())));
    const AudioEncoding pcm24le = AudioEncoding::pcm24le();
    if (a.encoding() != pcm24le || b.encoding() != pcm24le)
        return false;
    const uchar *pa = packetA.constData();
    const uchar *pb = packetB.constData();
    if (!pa || !pb)
        return false;
    for (int off = 0; off <= n - 6; off += 3) {
        // The word after the sync word in the first channel holds the data type in the low five
        // bits of its middle byte. The loop bound keeps that word inside the packet.
        if (isPreamble(word24(pa + off), word24(pb + off)) && (pa[off + 4] & 0x1F) == DolbyEDataType)
            return true;
    }
    return false;
}

} // namespace Media
