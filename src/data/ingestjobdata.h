#pragma once

#include "data/ingestchanneldata.h"
#include "data/ingestenums.h"
#include "data/ingestjobevent.h"
#include "data/ingestjobschedule.h"
#include "data/multicamsequencedata.h"

#include <QDateTime>

namespace Ingest {

//! One recording job of the ingest service's REST interface: what it records on
//! which channels, its schedule, its user, its timecodes, state and progress, the
//! capture it makes and the events the server reported.
class JobData
{
public:
    //! Reads the map without resetting the record first; always true.
    bool fromJSON(const QVariant &json);
    //! A new job (state 0) carries no state, dates, progress, capture or events.
    //! The password travels compressed and Base64-encoded.
    QVariant toJSON() const;

    //! Scheduled with a valid schedule, file ingest when the first channel's first
    //! source is a file ingest, else the stored type.
    JobType effectiveType() const;
    //! Whether an event is at least that severe (0: any event at all).
    bool hasEvents(qint32 minimumSeverity) const;
    void setEvent(const JobEvent &event) { events = { event }; }
    void addChannel(const ChannelData &channel) { channels.append(channel); }

    Media::Timecode requestedStartTimecode() const { return requestedStart; }
    Media::Timecode requestedEndTimecode() const { return requestedEnd; }
    Media::Timecode actualStartTimecode() const { return actualStart; }
    void setActualStartTimecode(const Media::Timecode &timecode) { actualStart = timecode; }
    qint32 captureId() const { return capture; }
    void setCaptureId(qint32 id) { capture = id; }
    qint32 progress() const { return progressValue; }
    void setProgress(qint32 value) { progressValue = value; }
    void setJobId(const QUuid &id) { jobId = id; }
    void setState(JobState value) { state = value; }

    //! The "password" form: qCompress of the UTF-8 text, in Base64.
    static QString encodePassword(const QString &password);
    //! Empty when the text does not decode.
    static QString decodePassword(const QString &text);

    QUuid jobId;
    JobType type = UserJob;
    QString name;
    QString thumbnail;
    QString user;
    QString password;
    QList<ChannelData> channels;
    JobSchedule schedule;
    Media::Timecode requestedStart;
    Media::Timecode requestedEnd;
    Media::Timecode actualStart;
    Media::Timecode actualEnd;
    JobState state = JobInvalid;
    qint32 order = -1;
    QDateTime created;
    QDateTime started;
    QDateTime completed;
    qint32 progressValue = -1;
    qint32 capture = -1;
    QList<JobEvent> events;
    Media::Timecode currentTimecode;
    MulticamSequenceData sequenceData;
    qint32 attempts = 0;
    QString customConfigurationName;
    qint32 customConfigurationId = -1;
    QString stoppedBy;
};

} // namespace Ingest
