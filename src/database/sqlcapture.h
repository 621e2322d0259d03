#pragma once

#include "data/chunkgroupdata.h"
#include "data/clipmetadata.h"
#include "media/timecode.h"

#include <QList>

namespace SQL::Capture {

//! Inserts the chain of a capture; the capture's id is -1 when that failed.
bool createCapture(Kelm::CaptureData &capture);
//! Inserts a chunk group row; the group gets its id and stored uuid on success.
bool insertChunkGroup(Kelm::ChunkGroupData &group);
bool linkChunkGroup(int chainId, int chunkGroupId);
//! A copy of the capture with a new chunk group; a default record on failure.
Kelm::CaptureData createCaptureGroup(const Kelm::CaptureData &capture, const QString &source);
bool addClipToCapture(Kelm::CaptureData &capture, int clipId, bool next);
bool removeClipFromCapture(const Kelm::CaptureData &capture, int clipId);
Kelm::CaptureData getCapture(int chainId);
//! Deletes the capture's chunk group and, once it has no chunk group left, its chain.
bool deleteCapture(const Kelm::CaptureData &capture);
bool deleteChain(const Kelm::CaptureData &capture);
QList<int> clipIdsForChain(int chainId);
QList<int> clipIdsForChunk(int chainId, int chunkIndex);
QList<int> clipIdsForChunkGroup(const Kelm::CaptureData &capture);
Media::Timecode startTimecode(int chainId);
bool updateClipRevisions(const int &chainId);

} // namespace SQL::Capture

namespace SQL::Aaf {
//! True when the capture's chunk group has at least two chunks and all their
//! video files belong to one master mob.
bool chunkMasterMobIds(const Kelm::CaptureData &capture);
} // namespace SQL::Aaf
