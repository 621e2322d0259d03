#pragma once

#include "nle/interchangeformat5to7.h"

namespace NLE::FCP {

//! The xmeml writer of the Premiere editing-system type, for any FCP version.
//! It writes the documents of the FCP 7 writer by the same rules and differs
//! only in its builders: rates give `timebase` before `ntsc`; a media file's
//! video has no `duration` and its sample characteristics start with the rate;
//! the audio of a Premiere-style media file is one `audio` per channel, each
//! carrying the file's whole channel count; and its clip element (used by the
//! clip and project documents) has its own order, names the media file with
//! its rate, and gives each audio item a rate and a source track.
class InterchangeFormatPremiere : public InterchangeFormat5to7
{
public:
    InterchangeFormatPremiere() = default;

    QDomElement createRateElement(QDomDocument &document, QDomElement &parent,
                                  const Media::FrameFormat &format) const override;
    QDomElement createSampleCharacteristicsElement(QDomDocument &document, QDomElement &parent,
                                                   const Media::FrameFormat &format,
                                                   const FCPClipData &clip) const override;
    void createAudioElement(QDomDocument &document, QDomElement &parent, const FCPClipData &clip) const override;

protected:
    bool isPremiereFlavour() const override { return true; }
    QDomElement createFileVideoElement(QDomDocument &document, QDomElement &media, const FCPClipData &clip,
                                       qint64 mediaFrames) const override;
};

} // namespace NLE::FCP
