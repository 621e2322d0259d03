/*
 * Translates ingest enums to and from their wire texts, prints them for debugging and registers
 * them with Qt's meta-type system at load time. Each enum with texts has one table, searched by
 * textOf() for a value and by valueOf() for a text. The parsers differ in strictness: timecode
 * sources and input checks ignore case and warn on unknown text, while job types and job states
 * need the exact case and fall back to 0 silently.
 */
#include "data/ingestenums.h"

#include "media/metatype.h"

namespace {

// One value and its text; the same tables serve parsing and printing, so a changed text affects
// both.
struct EnumText
{
    qint32 value;
    const char *text;
};

// Takes the array by reference so that its length comes from the type. The value must equal an
// entry: a combination such as 3 is not split into 1 and 2 but gives the fallback.
template<size_t N>
QString textOf(const EnumText (&table)[N], qint32 value, const QString &fallback)
{
    for (const EnumText &entry : table) {
        if (entry.value == value)
            return QString::fromLatin1(entry.text);
    }
    return fallback;
}

//! The first entry whose text equals \a text under \a sensitivity; -1 when none does.
template<size_t N>
qint32 valueOf(const EnumText (&table)[N], const QString &text, Qt::CaseSensitivity sensitivity)
{
    for (const EnumText &entry : table) {
        if (text.compare(QLatin1String(entry.text), sensitivity) == 0)
            return entry.value;
    }
    // Cannot be confused with a match, since no table holds a negative value.
    return -1;
}

// Tables in the order in which the parsers compare.
const EnumText kTimecodeSources[] = {
    {1, "vitc"}, {2, "ltc"}, {4, "rs422"}, {16, "timeofday"}, {8, "external"},
};
const EnumText kAudioSources[] = {{0, "nosource"}, {1, "AIV"}, {2, "AES/EBU"}};
const EnumText kFrameSyncModes[] = {
    {0, "frame-sync-none"}, {1, "frame-sync-disabled"}, {2, "frame-sync-repeat"}, {4, "frame-sync-resample"},
};
const EnumText kRs422Ports[] = {
    {0, "none"}, {1, "port1"}, {2, "port2"}, {4, "port3"}, {8, "port4"},
    {16, "port5"}, {32, "port6"}, {64, "port7"}, {128, "port8"},
};
const EnumText kInputChecks[] = {
    {0, "none"}, {1, "timecode-break"}, {2, "timecode-repeat"}, {4, "signal-loss"},
    {8, "crossing-midnight"}, {16, "framerate-change"},
};
// The last entry is the union of the others: 1 + 2 + 4 = 7. A new type needs its bit added there.
const EnumText kJobTypes[] = {{0, "none"}, {1, "user"}, {2, "file ingest"}, {4, "scheduled"}, {7, "any type"}};
// "any state" is likewise the sum of the nine single bits, 1 to 256, which makes 511.
const EnumText kJobStates[] = {
    {1, "configuring"}, {2, "configured"}, {4, "pending"}, {8, "in progress"}, {16, "complete"},
    {32, "failed"}, {256, "stopping"}, {64, "stopped"}, {128, "paused"}, {511, "any state"},
};

const QString kUnknown = QStringLiteral("unknown");

// The saver restores the stream's formatting settings on return, so printing an enum does not
// alter how the caller's next items appear.
QDebug labelled(QDebug debug, const char *label, const QString &text)
{
    QDebugStateSaver saver(debug);
    debug << label << text;
    return debug;
}

} // namespace

namespace Ingest {

// A value without an entry gives a null string, not "unknown"; ChannelRoleData::toJSON() avoids
// sending one for NoTimecodeSource by skipping the key.
QString timecodeSourceToString(TimecodeSource source)
{
    return textOf(kTimecodeSources, source, QString());
}

TimecodeSource timecodeSourceFromString(const QString &text)
{
    const qint32 value = valueOf(kTimecodeSources, text, Qt::CaseInsensitive);
    if (value < 0) {
        qWarning() << "unknown timecode source:" << text;
        return NoTimecodeSource;
    }
    return TimecodeSource(value);
}

InputCheck inputCheckFromString(const QString &text)
{
    const qint32 value = valueOf(kInputChecks, text, Qt::CaseInsensitive);
    // "none" has value 0 and passes without a warning; only the -1 of a failed search gets here.
    if (value < 0) {
        qWarning() << "Ingest::inputCheckFromString - unknown input check:" << text;
        return InputCheckNone;
    }
    return InputCheck(value);
}

QString rs422PortToString(Rs422Port port)
{
    return textOf(kRs422Ports, port, kUnknown);
}

JobType jobTypeFromString(const QString &text)
{
    // Turns the -1 of a failed search into 0, the value of "none". Case matters, so "User" gives 0
    // while "user" gives 1.
    return JobType(qMax(0, valueOf(kJobTypes, text, Qt::CaseSensitive)));
}

QString jobTypeToString(JobType type)
{
    return textOf(kJobTypes, type, QString());
}

QDebug operator<<(QDebug debug, TimecodeSource source)
{
    return labelled(debug, "Timecode Source:", timecodeSourceToString(source));
}

QDebug operator<<(QDebug debug, AudioSource source)
{
    return labelled(debug, "Audio Source:", textOf(kAudioSources, source, kUnknown));
}

QDebug operator<<(QDebug debug, FrameSyncMode mode)
{
    return labelled(debug, "Frame sync mode:", textOf(kFrameSyncModes, mode, kUnknown));
}

QDebug operator<<(QDebug debug, Rs422Port port)
{
    return labelled(debug, "RS-422 port:", rs422PortToString(port));
}

QDebug operator<<(QDebug debug, JobType type)
{
    return labelled(debug, "Job type:", jobTypeToString(type));
}

void registerEnumMetaTypes()
{
    using Media::registerStreamableType;
    registerStreamableType<TimecodeSource>("Ingest::TimecodeSource");
    registerStreamableType<AudioSource>("Ingest::AudioSource");
    registerStreamableType<FrameSyncMode>("Ingest::FrameSyncMode");
    registerStreamableType<Rs422Port>("Ingest::Rs422Port");
    registerStreamableType<InputCheck>("Ingest::InputCheck");
    registerStreamableType<AudioLevelStandard>("Ingest::AudioLevelStandard");
    registerStreamableType<JobType>("Ingest::JobType");
    registerStreamableType<::JobState>("JobState");
    // The flag sets are C++ types separate from their enums, so each needs its own registration.
    registerStreamableType<TimecodeSources>("Ingest::TimecodeSources");
    registerStreamableType<AudioSources>("Ingest::AudioSources");
    registerStreamableType<FrameSyncModes>("Ingest::FrameSyncModes");
    registerStreamableType<Rs422Ports>("Ingest::Rs422Ports");
    registerStreamableType<InputChecks>("Ingest::InputChecks");
    registerStreamableType<AudioLevelStandards>("Ingest::AudioLevelStandards");
    registerStreamableType<JobTypes>("Ingest::JobTypes");
    registerStreamableType<::JobStates>("JobStates");
    qRegisterMetaType<SourceUse>("Ingest::SourceUse");
    qRegisterMetaType<SourceUseList>("Ingest::SourceUseList");
    // A second name for the type registered just above; lookups by either name find it.
    qRegisterMetaType<SourceUseList>("Ingest::SSourceUseList");
}

namespace {
// The comma expression runs the registration while this constant is initialised, so no explicit
// call is needed.
const int kEnumsRegistered = (registerEnumMetaTypes(), 0);
} // namespace

} // namespace Ingest

// Unknown text gives 0, which has no entry in the table, so jobStateToString() turns it into
// "invalid".
JobState jobStateFromString(const QString &text)
{
    return JobState(qMax(0, valueOf(kJobStates, text, Qt::CaseSensitive)));
}

// Expects a single state or the full mask 511; another combination, such as 3, also reads
// "invalid".
QString jobStateToString(JobState state)
{
    return textOf(kJobStates, state, QStringLiteral("invalid"));
}

QDebug operator<<(QDebug debug, JobState state)
{
    return labelled(debug, "Job state:", jobStateToString(state));
}
