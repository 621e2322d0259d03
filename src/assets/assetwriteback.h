#pragma once

#include <QMutex>

namespace Kelm {

class AssetData;
class CaptureData;
class ClipMetaData;
class SequenceEntryData;

//! Sending the marked part of a live record. The part is copied and its marks
//! cleared under the record's lock, the copy is sent without it, and a failed
//! call puts the marks back, so that an edit made meanwhile is neither lost nor
//! sent twice, and a failure is tried again on the next pass.
namespace AssetWriteBack {

enum Outcome { NothingToSend, Sent, Failed };

Outcome sendAsset(QMutex &lock, AssetData &live);
Outcome sendClipMetaData(QMutex &lock, ClipMetaData &live);
Outcome sendCapture(QMutex &lock, CaptureData &live);

//! Puts the edits still marked in \a unsent onto a record just loaded for the
//! same asset, so that a reload never drops them; they stay marked.
void carryUnsent(const AssetData &unsent, AssetData &loaded);
void carryUnsent(const ClipMetaData &unsent, ClipMetaData &loaded);
void carryUnsent(const CaptureData &unsent, CaptureData &loaded);
void carryUnsent(const SequenceEntryData &unsent, SequenceEntryData &loaded);

} // namespace AssetWriteBack
} // namespace Kelm
