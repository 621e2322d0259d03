#pragma once

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "data/ingestenums.h"
#include "media/timecode.h"
#include "media/timecodeperiod.h"

#include <QMetaType>
#include <QUuid>

namespace Zuv {

//! One entry of an archive restore job: the clip (with in and out points),
//! image or file to restore, the backup it comes from and its restore state.
//! Entries are the same when their ids are.
class ZuvJobEntry
{
public:
    ZuvJobEntry() = default;
    explicit ZuvJobEntry(int id);
    //! Warns when the points lie outside a loaded clip.
    ZuvJobEntry(const Kelm::ClipPtr &clip, const Media::Timecode &start, const Media::Timecode &end);
    explicit ZuvJobEntry(const Kelm::FilePtr &file);
    explicit ZuvJobEntry(const Kelm::ImagePtr &image);

    bool operator==(const ZuvJobEntry &other) const { return m_id == other.m_id; }
    bool operator!=(const ZuvJobEntry &other) const { return m_id != other.m_id; }

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    Kelm::ClipPtr clip() const { return m_clip; }
    Kelm::ImagePtr image() const { return m_image; }
    Kelm::FilePtr file() const { return m_file; }
    int backupId() const { return m_backupId; }
    QUuid restoreItemId() const { return m_restoreItemId; }
    JobState state() const { return m_state; }
    int progress() const { return m_progress; }

    void setName(const QString &name);
    void setStartTime(const Media::Timecode &start);
    void setEndTime(const Media::Timecode &end);
    void setBackupId(int id) { m_backupId = id; }
    void setRestoreItemId(const QUuid &id) { m_restoreItemId = id; }
    void setState(JobState state) { m_state = state; }
    void setProgress(int percent) { m_progress = percent; }

    //! The in point, else the loaded clip's start, else an invalid timecode.
    Media::Timecode startTime() const;
    //! The out point, else the loaded clip's end, else an invalid timecode.
    Media::Timecode endTime() const;
    Media::TimecodePeriod period() const;
    //! The own name, else the loaded clip's, image's or file's.
    QString name() const;
    //! An id and a loaded clip, image or file.
    bool isValid() const;

private:
    Kelm::ClipPtr m_clip;
    Kelm::ImagePtr m_image;
    Kelm::FilePtr m_file;
    int m_id = -1;
    QString m_name;
    Media::Timecode m_start;
    Media::Timecode m_end;
    int m_backupId = -1;
    QUuid m_restoreItemId;
    JobState m_state = JobState(0);
    int m_progress = -1;
};

} // namespace Zuv

Q_DECLARE_METATYPE(Zuv::ZuvJobEntry)
