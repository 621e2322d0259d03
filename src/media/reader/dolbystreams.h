#pragma once

#include <QList>

namespace Media {

class AudioStream;
class Container;

//! Finds the pairs of mono 24-bit audio streams of a container that carry a
//! Dolby E bitstream (SMPTE 337M framing), looking at their first packets
//! without consuming them.
class DolbyStreams
{
public:
    explicit DolbyStreams(Container *container);
    virtual ~DolbyStreams();

    //! Walks the container's audio streams; always succeeds.
    bool initialize();
    bool isInitialized() const { return m_initialized; }
    bool contains(const AudioStream *stream) const;
    QList<AudioStream *> streams() const { return m_dolbyStreams; }

    static bool isPair(AudioStream &a, AudioStream &b);

private:
    bool m_initialized = false;
    Container *m_container;
    QList<AudioStream *> m_dolbyStreams;
};

} // namespace Media
