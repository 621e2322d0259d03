/*
 * Keeps a track's own items and owns the sequences and loose clips attached to it later. Clip and
 * timecode lookups search the sequences in the order they were added. The pointers returned are
 * borrowed and live no longer than the track.
 */
#include "media/reader/mxf/track.h"

#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"
#include "media/reader/mxf/sequence.h"
#include "media/reader/mxf/sourceclip.h"

namespace Mxf {

Track::Track(const LocalSet &set)
    : m_instanceUid(set.uuidValue(Tags::InstanceUid))
    , m_trackId(set.value<quint32>(Tags::TrackId).value_or(0))
    , m_trackNumber(set.value<quint32>(Tags::TrackNumber).value_or(0))
    , m_name(set.stringValue(Tags::TrackName))
    , m_origin(set.value<qint64>(Tags::Origin).value_or(0))
    , m_sequenceReference(set.uuidValue(Tags::TrackSequence))
{
}

// Defined where Sequence and SourceClip are complete types, as their unique_ptr deleters require.
Track::~Track() = default;

// Null is ignored here, which lets the lookups below dereference every stored sequence without a
// check.
void Track::addSequence(std::unique_ptr<Sequence> sequence)
{
    if (sequence)
        m_sequences.push_back(std::move(sequence));
}

void Track::addSourceClip(std::unique_ptr<SourceClip> clip)
{
    if (clip)
        m_sourceClips.push_back(std::move(clip));
}

QList<Sequence *> Track::sequences() const
{
    QList<Sequence *> list;
    for (const auto &sequence : m_sequences)
        list << sequence.get();
    return list;
}

// The most recently added sequence, or null when there is none.
Sequence *Track::lastSequence() const
{
    return m_sequences.empty() ? nullptr : m_sequences.back().get();
}

SourceClip *Track::sourceClip() const
{
    for (const auto &sequence : m_sequences) {
        if (SourceClip *clip = sequence->sourceClip())
            return clip;
    }
    // Loose clips count only when no sequence has a clip.
    return m_sourceClips.empty() ? nullptr : m_sourceClips.front().get();
}

TimecodeComponent *Track::timecodeComponent() const
{
    for (const auto &sequence : m_sequences) {
        if (TimecodeComponent *component = sequence->timecodeComponent())
            return component;
    }
    return nullptr;
}

} // namespace Mxf
