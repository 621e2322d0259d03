/*
 * Answers for a restore job entry by falling back: a point or name set on the entry wins,
 * otherwise the valid clip, or for names also the image or file, supplies it. The fallback is
 * looked up at each call, so an entry whose clip becomes valid later gives other answers without
 * being changed.
 */
#include "assets/zuvjobentry.h"

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"

#include <QDebug>

namespace Zuv {

namespace {

// A point counts as given when it carries a frame rate.
bool given(const Media::Timecode &time)
{
    return !time.isNull();
}

} // namespace

ZuvJobEntry::ZuvJobEntry(int id) : m_id(id) {}

// A point outside the clip is only warned about and is kept. No id is set here: it stays -1, and
// isValid() is false until setId() gives one.
ZuvJobEntry::ZuvJobEntry(const Kelm::ClipPtr &clip, const Media::Timecode &start, const Media::Timecode &end)
    : m_clip(clip), m_start(start), m_end(end)
{
    if (!m_clip || !m_clip->isValid())
        return;
    const Media::TimecodePeriod period = m_clip->period();
    if (!period.contains(startTime()))
        qWarning() << "invalid start time for an zuv entry";
    if (!period.contains(endTime()) || endTime() == startTime())
        qWarning() << "invalid end time for an zuv entry";
}

ZuvJobEntry::ZuvJobEntry(const Kelm::FilePtr &file) : m_file(file) {}

ZuvJobEntry::ZuvJobEntry(const Kelm::ImagePtr &image) : m_image(image) {}

void ZuvJobEntry::setName(const QString &name)
{
    if (name != m_name)
        m_name = name;
}

void ZuvJobEntry::setStartTime(const Media::Timecode &start)
{
    if (!(start == m_start))
        m_start = start;
}

void ZuvJobEntry::setEndTime(const Media::Timecode &end)
{
    if (!(end == m_end))
        m_end = end;
}

Media::Timecode ZuvJobEntry::startTime() const
{
    if (given(m_start))
        return m_start;
    if (m_clip && m_clip->isValid())
        return m_clip->startTimecode();
    return {};
}

Media::Timecode ZuvJobEntry::endTime() const
{
    if (given(m_end))
        return m_end;
    if (m_clip && m_clip->isValid())
        return m_clip->endTimecode();
    return {};
}

Media::TimecodePeriod ZuvJobEntry::period() const
{
    // Each end falls back on its own, so a given in point can pair with the clip's own end.
    return Media::TimecodePeriod(startTime(), endTime());
}

QString ZuvJobEntry::name() const
{
    if (!m_name.isEmpty())
        return m_name;
    if (m_clip && m_clip->isValid())
        return m_clip->displayName(0);
    if (m_image && m_image->isValid())
        return m_image->fileLocation().fileName();
    if (m_file && m_file->isValid())
        return m_file->locationData().fileName();
    return QString();
}

bool ZuvJobEntry::isValid() const
{
    // Only -1 means no id; 0 and other negative numbers pass this test.
    if (m_id == -1)
        return false;
    return (m_image && m_image->isValid()) || (m_clip && m_clip->isValid()) || (m_file && m_file->isValid());
}

} // namespace Zuv
