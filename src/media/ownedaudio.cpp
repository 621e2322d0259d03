/*
 * Allocates the memory behind audio buffers and keeps the interleaved view in step with it. The
 * base class holds the block and the derived class describes the same bytes through data(), so the
 * block has to be in place before the view is made.
 */
#include "media/ownedaudio.h"

#include <QDebug>

#include <limits>

namespace Media {

namespace {

//! Sizes come from decoders and files: one that no buffer can hold gets no block.
Mem::BlockPtr allocateChecked(qint64 bytes)
{
    if (bytes < 0 || bytes > std::numeric_limits<qint32>::max()) {
        qWarning() << "Media::OwnedAudio: refusing to allocate" << bytes << "bytes";
        return Mem::Section::allocate(0);
    }
    return Mem::Section::allocate(quint32(bytes));
}

} // namespace

OwnedAudio::OwnedAudio(const AudioSpec &spec, int sampleCount) : m_block(allocateChecked(spec.bytesFor(sampleCount)))
{
}

OwnedAudio::~OwnedAudio() = default;

void OwnedAudio::allocate(int bytes)
{
    m_block = allocateChecked(bytes);
}

Mem::Section OwnedAudio::data() const
{
    return m_block ? Mem::Section::whole(m_block) : Mem::Section();
}

// The base is built first, so data() already shows the new block. If that is too small for the
// samples asked for, the view gets 0 samples.
OwnedInterleavedAudio::OwnedInterleavedAudio(const AudioSpec &spec, int sampleCount)
    : OwnedAudio(spec, sampleCount),
      m_audio(spec, qint64(data().size()) >= spec.bytesFor(sampleCount) ? sampleCount : 0, data())
{
}

OwnedInterleavedAudio::OwnedInterleavedAudio(const InterleavedAudio &source)
    : OwnedInterleavedAudio(source.spec(), source.sampleCount())
{
    if (source.sampleCount() > 0)
        m_audio.copyFrom(source);
}

// The view has to be rebuilt, or it would go on describing the replaced block; old samples are not
// carried over.
void OwnedInterleavedAudio::allocate(int bytes)
{
    OwnedAudio::allocate(bytes);
    m_audio = InterleavedAudio(m_audio.spec(), m_audio.sampleCount(), data());
}

} // namespace Media
