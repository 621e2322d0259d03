#pragma once

#include "data/clipdata.h"

#include <QList>

namespace SQL::Capture {

//! Makes one new capture of the clips, in list order, with every log entry and
//! marker of their old captures, and deletes the old captures that are left
//! without clips. All or nothing: on any failure nothing is changed and a
//! default record is returned.
Kelm::CaptureData mergeClipsIntoCapture(QList<Kelm::ClipData> clips);

} // namespace SQL::Capture
