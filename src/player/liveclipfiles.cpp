/*
 * Answers from two sources: the essences come from a copy of the clip's record taken in the
 * constructor, so later changes to the clip do not show in them, while file location, paths and
 * name are asked of the clip at each call. A null clip gives no essences and empty values.
 */
#include "player/liveclipfiles.h"

LiveClipFiles::LiveClipFiles(const Kelm::ClipPtr &clip) : m_clip(clip)
{
    if (m_clip)
        m_record = m_clip->clipData();
}

int LiveClipFiles::audioEssenceCount() const
{
    return m_record.audio().size();
}

// An index outside the list gives a default-constructed record, not an error.
Kelm::AudioEssenceData LiveClipFiles::audioEssence(int index) const
{
    return index >= 0 && index < m_record.audio().size() ? m_record.audio().at(index) : Kelm::AudioEssenceData();
}

int LiveClipFiles::dataEssenceCount() const
{
    return m_record.data().size();
}

Kelm::DataEssenceData LiveClipFiles::dataEssence(int index) const
{
    return index >= 0 && index < m_record.data().size() ? m_record.data().at(index) : Kelm::DataEssenceData();
}

Kelm::VideoEssenceData LiveClipFiles::videoEssenceData() const
{
    return m_record.video().isEmpty() ? Kelm::VideoEssenceData() : m_record.video().first();
}

Kelm::FileLocationData LiveClipFiles::mainFileLocation() const
{
    return m_clip ? m_clip->mainFileLocation() : Kelm::FileLocationData();
}

QString LiveClipFiles::localVideoPath() const
{
    return m_clip ? m_clip->localVideoFilePath() : QString();
}

QString LiveClipFiles::localProxyPath() const
{
    return m_clip ? m_clip->localProxyFile() : QString();
}

QString LiveClipFiles::displayName(int options) const
{
    return m_clip ? m_clip->displayName(unsigned(options)) : QString();
}
