#pragma once

#include "data/essencedata.h"
#include "data/imageessencedata.h"
#include "media/timecode.h"

#include <QSet>

namespace SQL {

namespace Image {
//! Deletes the image's asset, then its row.
bool deleteImage(const Kelm::ImageEssenceData &image);
int imageIdForAsset(int assetId);
} // namespace Image

namespace ImageSequenceSQL {
//! The frame files of an image-sequence video essence.
QSet<int> imageFilesForVideoEssence(int videoEssenceId);
} // namespace ImageSequenceSQL

namespace VideoEssence {
bool deleteVideoEssence(int id);
bool deleteVideoEssence(const Kelm::VideoEssenceData &essence);
//! The start timecode of the clip's first video essence; invalid when none.
Media::Timecode timecodeStartForClip(int clipId);
} // namespace VideoEssence

namespace AudioEssence {
bool deleteAudioEssence(const int &id);
bool deleteAudioEssence(const Kelm::AudioEssenceData &essence);
} // namespace AudioEssence

namespace DataEssence {
bool deleteDataEssence(const int &id);
bool deleteDataEssence(const Kelm::DataEssenceData &essence);
} // namespace DataEssence

namespace ClipMetaData {
//! Deletes a clip metadata row that no clip uses any more.
bool deleteClipMetaData(int clipMetaId);
void updateAssetRevisions(const int &clipMetaId);
} // namespace ClipMetaData

} // namespace SQL
