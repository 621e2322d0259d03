/*
 * Reads a sequence's own items from its local set and then takes ownership of the components that
 * callers attach. The component references are only stored here; nothing in this code resolves
 * them.
 */
#include "media/reader/mxf/sequence.h"

#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"
#include "media/reader/mxf/sourceclip.h"
#include "media/reader/mxf/timecodecomponent.h"

#include <QDebug>

namespace Mxf {

Sequence::Sequence(const LocalSet &set)
    : m_instanceUid(set.uuidValue(Tags::InstanceUid))
    , m_dataDefinition(set.keyValue(Tags::DataDefinition))
    , m_duration(set.value<qint64>(Tags::Duration).value_or(0))
    , m_structuralComponents(set.uuidArray(Tags::StructuralComponents))
{
}

// Needs the complete SourceClip and TimecodeComponent types, which the header only
// forward-declares.
Sequence::~Sequence() = default;

// Null clips are dropped, so the pointers handed out by sourceClips() are not null. They stay
// owned by the sequence.
void Sequence::addSourceClip(std::unique_ptr<SourceClip> clip)
{
    if (clip)
        m_sourceClips.push_back(std::move(clip));
}

SourceClip *Sequence::sourceClip() const
{
    return m_sourceClips.empty() ? nullptr : m_sourceClips.front().get();
}

QList<SourceClip *> Sequence::sourceClips() const
{
    QList<SourceClip *> clips;
    for (const auto &clip : m_sourceClips)
        clips << clip.get();
    return clips;
}

// Passing null clears the component; pointers obtained from an earlier timecodeComponent() call
// dangle after a replacement.
void Sequence::setTimecodeComponent(std::unique_ptr<TimecodeComponent> component)
{
    if (m_timecodeComponent)
        qWarning() << "Mxf::Sequence: can't handle more than one timecode component";
    m_timecodeComponent = std::move(component);
}

QDebug operator<<(QDebug debug, const Sequence &sequence)
{
    QDebugStateSaver saver(debug);
    debug << "sequence:"
          << "instance uid" << sequence.instanceUid() << "data def" << sequence.dataDefinition() << "duration"
          << sequence.duration();
    return debug;
}

} // namespace Mxf
