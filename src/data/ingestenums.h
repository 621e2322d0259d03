#pragma once

#include <QDataStream>
#include <QDebug>
#include <QFlags>
#include <QList>
#include <QMetaType>
#include <QString>

// The small enumerations with which the ingest and archive servers describe
// inputs, jobs and their states. Each travels as one int32 in RPC messages and
// queued signals; most are single bits so that a flag set can ask for several.
// Every type here has qint32 underneath, so Qt's own data-stream operators for
// enumerations and flag sets write exactly that int32.

namespace Ingest {

enum TimecodeSource : qint32 {
    NoTimecodeSource = 0,
    VitcTimecode = 1,
    LtcTimecode = 2,
    Rs422Timecode = 4,
    ExternalTimecode = 8,
    TimeOfDayTimecode = 16,
};
Q_DECLARE_FLAGS(TimecodeSources, TimecodeSource)

enum AudioSource : qint32 {
    NoAudioSource = 0,
    AivAudio = 1,
    AesEbuAudio = 2,
};
Q_DECLARE_FLAGS(AudioSources, AudioSource)

enum FrameSyncMode : qint32 {
    FrameSyncNone = 0,
    FrameSyncDisabled = 1,
    FrameSyncRepeat = 2,
    FrameSyncResample = 4,
};
Q_DECLARE_FLAGS(FrameSyncModes, FrameSyncMode)

enum Rs422Port : qint32 {
    Rs422None = 0,
    Rs422Port1 = 1,
    Rs422Port2 = 2,
    Rs422Port3 = 4,
    Rs422Port4 = 8,
    Rs422Port5 = 16,
    Rs422Port6 = 32,
    Rs422Port7 = 64,
    Rs422Port8 = 128,
};
Q_DECLARE_FLAGS(Rs422Ports, Rs422Port)

enum InputCheck : qint32 {
    InputCheckNone = 0,
    TimecodeBreakCheck = 1,
    TimecodeRepeatCheck = 2,
    SignalLossCheck = 4,
    CrossingMidnightCheck = 8,
    FramerateChangeCheck = 16,
};
Q_DECLARE_FLAGS(InputChecks, InputCheck)

//! The servers' audio level standards; the client passes them through unread.
enum AudioLevelStandard : qint32 {};
Q_DECLARE_FLAGS(AudioLevelStandards, AudioLevelStandard)

enum JobType : qint32 {
    NoJobType = 0,
    UserJob = 1,
    FileIngestJob = 2,
    ScheduledJob = 4,
    AnyJobType = 7,
};
Q_DECLARE_FLAGS(JobTypes, JobType)

//! In which role a channel holds a source.
enum SourceUse : qint32 {
    SourceNotInUse = 0,
    SourceUsedByClient = 1,
    SourceUsedByServer = 2,
};
using SourceUseList = QList<SourceUse>;

//! Null for 0 and for any value that is not exactly one of the five sources.
QString timecodeSourceToString(TimecodeSource source);
//! Case-insensitive; an unknown text gives 0 with a warning.
TimecodeSource timecodeSourceFromString(const QString &text);
//! Case-insensitive; "none" and an unknown text (with a warning) give 0.
InputCheck inputCheckFromString(const QString &text);
//! "unknown" for a value that is not one port.
QString rs422PortToString(Rs422Port port);
//! Exact comparison; an unknown text gives 0 silently.
JobType jobTypeFromString(const QString &text);
//! Null for a value outside the table.
QString jobTypeToString(JobType type);

QDebug operator<<(QDebug debug, TimecodeSource source);
QDebug operator<<(QDebug debug, AudioSource source);
QDebug operator<<(QDebug debug, FrameSyncMode mode);
QDebug operator<<(QDebug debug, Rs422Port port);
QDebug operator<<(QDebug debug, JobType type);


//! Registers the enumerations, flag sets and the source-use list by name; runs
//! before the entry point, and again harmlessly when called.
void registerEnumMetaTypes();

} // namespace Ingest

//! The state of an ingest capture job, of an archive restore job and of each
//! restore item.
enum JobState : qint32 {
    JobInvalid = 0,
    JobConfiguring = 1,
    JobConfigured = 2,
    JobPending = 4,
    JobInProgress = 8,
    JobComplete = 16,
    JobFailed = 32,
    JobStopped = 64,
    JobPaused = 128,
    JobStopping = 256,
    JobAnyState = 511,
};
Q_DECLARE_FLAGS(JobStates, JobState)

//! Exact comparison; an unknown text gives 0 silently.
JobState jobStateFromString(const QString &text);
//! "invalid" for 0 and every value outside the table.
QString jobStateToString(JobState state);
QDebug operator<<(QDebug debug, JobState state);

Q_DECLARE_OPERATORS_FOR_FLAGS(Ingest::TimecodeSources)
Q_DECLARE_OPERATORS_FOR_FLAGS(Ingest::AudioSources)
Q_DECLARE_OPERATORS_FOR_FLAGS(Ingest::FrameSyncModes)
Q_DECLARE_OPERATORS_FOR_FLAGS(Ingest::Rs422Ports)
Q_DECLARE_OPERATORS_FOR_FLAGS(Ingest::InputChecks)
Q_DECLARE_OPERATORS_FOR_FLAGS(Ingest::AudioLevelStandards)
Q_DECLARE_OPERATORS_FOR_FLAGS(Ingest::JobTypes)
Q_DECLARE_OPERATORS_FOR_FLAGS(JobStates)

Q_DECLARE_METATYPE(Ingest::TimecodeSource)
Q_DECLARE_METATYPE(Ingest::TimecodeSources)
Q_DECLARE_METATYPE(Ingest::AudioSource)
Q_DECLARE_METATYPE(Ingest::AudioSources)
Q_DECLARE_METATYPE(Ingest::FrameSyncMode)
Q_DECLARE_METATYPE(Ingest::FrameSyncModes)
Q_DECLARE_METATYPE(Ingest::Rs422Port)
Q_DECLARE_METATYPE(Ingest::Rs422Ports)
Q_DECLARE_METATYPE(Ingest::InputCheck)
Q_DECLARE_METATYPE(Ingest::InputChecks)
Q_DECLARE_METATYPE(Ingest::AudioLevelStandard)
Q_DECLARE_METATYPE(Ingest::AudioLevelStandards)
Q_DECLARE_METATYPE(Ingest::JobType)
Q_DECLARE_METATYPE(Ingest::JobTypes)
Q_DECLARE_METATYPE(Ingest::SourceUse)
Q_DECLARE_METATYPE(Ingest::SourceUseList)
Q_DECLARE_METATYPE(JobState)
Q_DECLARE_METATYPE(JobStates)
