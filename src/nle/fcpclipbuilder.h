#pragma once

#include "assetio/fcpclipdata.h"
#include "assets/clip.h"
#include "data/customfielddata.h"
#include "nle/nledragentry.h"

#include <QList>

class QVariant;

//! The FCP clip record of a live clip: where its media is, what it is called,
//! its codec as FCP names it, format, audio layout, times, logging texts,
//! markers and the custom values the template maps onto FCP's logging fields.
//! Callers adjust the name, times and markers after.

namespace NLE::FCP {

FCPClipData createSubClip(const Kelm::ClipPtr &clip, const QList<Kelm::CustomMetaDataFieldData> &fields);
void createFCPClipData(const Kelm::ClipPtr &clip, Media::AudioInfo &audio, QList<quint32> &tracks);
//! With the template's asset fields.
FCPClipData createFCPClipDataForClip(const Kelm::ClipPtr &clip);
//! A master clip when the entry's times are the clip's own, else a subclip
//! with the entry's times and text; markers from the capture's log entries.
FCPClipData createFCPClipDataForEntry(const NleDragEntry &entry);

//! The code FCP expects for a clip's own FourCC at a nominal rate, frame
//! height and data rate (kbit/s).
Media::FourCC fcpFourCC(const Media::FourCC &stored, int fps, int height, int dataRate);
//! Puts the value into every logging field whose keyword the match criteria
//! of the template's mapping names.
void applyMappedValue(FCPClipData &clip, const QString &matchCriteria, const QVariant &value);
//! Small frames are anamorphic when the setting says so or the picture is 16:9.
bool isAnamorphic(int width, bool anamorphicSetting, const Media::AspectRatio &aspect);

} // namespace NLE::FCP
