#pragma once

#include "media/timecode.h"

#include <QString>

//! The tolerant reader of the timecode texts that log-entry and marker documents carry.
namespace AssetIO {

//! The rate a time read without one gets; the import filters replace it with the target's.
Media::FrameRate placeholderRate();
//! The rate of a time written with milliseconds after a comma.
Media::FrameRate millisecondRate();

//! Reads "hh:mm:ss:ff:num/den", "hh:mm:ss:ff" (";" for ":"), shortened forms
//! ("10:00", ":05:00", "01::02:03") and "hh:mm:ss,mmm". A time without a rate
//! gets placeholderRate(); text that says no time gives the default timecode.
Media::Timecode timecodeFromString(const QString &text);
//! Fills the fields a colon-separated text leaves out with "00".
QString normaliseTimecodeString(const QString &text);

} // namespace AssetIO
