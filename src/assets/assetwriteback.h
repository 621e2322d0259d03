#pragma once

#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

namespace Kelm {

class AssetData;
class CaptureData;
class ClipMetaData;
class SequenceData;
class SequenceEntryData;

//! Sending the marked part of a live record. The part is copied and its marks
//! cleared under the record's lock, the copy is sent without it, and a failed
//! call puts the sent values back, marked, into every field not edited
//! meanwhile, so that an edit made meanwhile is neither lost nor sent twice, and
//! a failure is tried again on the next pass. A refusal (Util::lastWriteFate)
//! is final: the edit is dropped, for the caller to read the record back and
//! tell the user.
namespace AssetWriteBack {

enum Outcome {
    NothingToSend,
    Sent,
    //! Not taken yet: the edit stays marked for a later try.
    Failed,
    //! Refused for good: the edit is dropped (it is not marked again).
    Refused,
    //! The part names no record the service knows it by: the edit stays marked.
    Unaddressed,
};

//! The text the metadata service knows a part by (empty when it has none yet):
//! the asset and sequence headers and the sequence entries by their ids, the
//! clip metadata and the capture by their uuids (the ids of those may be missing,
//! and tell two records apart where they are not).
QString recordKey(const AssetData &asset);
QString recordKey(const ClipMetaData &metadata);
QString recordKey(const CaptureData &capture);
QString recordKey(const SequenceEntryData &entry);
QString recordKey(const SequenceData &sequence);

//! Why the server refused the calling thread's last Refused send, for the user
//! (the parts sent after it leave their own outcome behind).
QString lastRefusal();
//! How many sends of the calling thread were refused so far: a caller tells a
//! refusal among its own writes by the count before and after them.
int refusalCount();
//! How many sends of the calling thread failed so far (kept marked, to be sent
//! again), counted the same way.
int failureCount();

//! The copies of one live record part that are on their way to the server. A
//! reload that lands while they travel takes their values (carryInFlight), so
//! that neither the view nor a failed send falls back to the server's old value.
//! Used under the record's lock only.
template<typename Part>
class InFlight
{
public:
    int add(const Part &copy)
    {
        m_parts.append(qMakePair(++m_last, copy));
        return m_last;
    }
    void remove(int ticket)
    {
        for (int i = 0; i < m_parts.size(); ++i) {
            if (m_parts.at(i).first == ticket) {
                m_parts.removeAt(i);
                return;
            }
        }
    }
    //! Oldest first.
    QList<Part> parts() const
    {
        QList<Part> all;
        for (const auto &entry : m_parts)
            all.append(entry.second);
        return all;
    }

private:
    QList<QPair<int, Part>> m_parts;
    int m_last = 0;
};

Outcome sendAsset(QMutex &lock, AssetData &live, InFlight<AssetData> *inFlight = nullptr);
Outcome sendClipMetaData(QMutex &lock, ClipMetaData &live, InFlight<ClipMetaData> *inFlight = nullptr);
Outcome sendCapture(QMutex &lock, CaptureData &live, InFlight<CaptureData> *inFlight = nullptr);

//! Puts the edits still marked in \a unsent onto a record just loaded for the
//! same asset, so that a reload never drops them; they stay marked.
void carryUnsent(const AssetData &unsent, AssetData &loaded);
void carryUnsent(const ClipMetaData &unsent, ClipMetaData &loaded);
void carryUnsent(const CaptureData &unsent, CaptureData &loaded);
void carryUnsent(const SequenceEntryData &unsent, SequenceEntryData &loaded);
//! The sequence's own fields; its asset header has its own.
void carryUnsent(const SequenceData &unsent, SequenceData &loaded);

//! Puts the values on their way to the server onto a record just loaded, unmarked:
//! they are sent already, and a failure marks them again. Call before carryUnsent,
//! whose edits are newer.
void carryInFlight(const InFlight<AssetData> &inFlight, AssetData &loaded);
void carryInFlight(const InFlight<ClipMetaData> &inFlight, ClipMetaData &loaded);
void carryInFlight(const InFlight<CaptureData> &inFlight, CaptureData &loaded);

//! Puts older edits (an earlier run's, or those on their way to the server) onto
//! \a live, marked, except in the fields \a live has marked itself: those hold
//! newer values. Nothing happens when the two name different records.
void takeOlder(const AssetData &older, AssetData &live);
void takeOlder(const ClipMetaData &older, ClipMetaData &live);
void takeOlder(const CaptureData &older, CaptureData &live);
void takeOlder(const SequenceEntryData &older, SequenceEntryData &live);
//! The sequence's own fields and its asset header.
void takeOlder(const SequenceData &older, SequenceData &live);

//! The part as the server would hold it once everything unsent is stored: \a live
//! with the values on their way taken in, marked (newest first).
template<typename Part>
Part withInFlight(const Part &live, const InFlight<Part> &inFlight)
{
    Part all = live;
    const QList<Part> parts = inFlight.parts();
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        takeOlder(*it, all);
    return all;
}

} // namespace AssetWriteBack
} // namespace Kelm
