/*
 * Supplies the builders in which the Premiere flavour departs from its base class. The inherited
 * document methods reach them through virtual calls. What mostly changes is order: children are
 * written in the order they are appended, so the base helpers take a flag for it. Nothing is kept
 * between calls.
 */
#include "nle/interchangeformatpremiere.h"

#include "media/audioinfo.h"
#include "media/frameformat.h"
#include "util/dom.h"

namespace NLE::FCP {

using Util::Dom::appendElement;
using Util::Dom::appendNumberElement;

QDomElement InterchangeFormatPremiere::createRateElement(QDomDocument &document, QDomElement &parent,
                                                         const Media::FrameFormat &format) const
{
    return appendRateElement(document, parent, format, true);
}

QDomElement InterchangeFormatPremiere::createSampleCharacteristicsElement(QDomDocument &document,
                                                                          QDomElement &parent,
                                                                          const Media::FrameFormat &format,
                                                                          const FCPClipData &clip) const
{
    QDomElement element = appendElement(document, parent, QStringLiteral("samplecharacteristics"));
    // The virtual call gives the timebase-first rate, and it comes before the picture values
    // because the rate has to open the element.
    createRateElement(document, element, format);
    appendPictureCharacteristics(document, element, format, clip, true);
    return element;
}

void InterchangeFormatPremiere::createAudioElement(QDomDocument &document, QDomElement &parent,
                                                   const FCPClipData &clip) const
{
    // The clip decides here, not the flavour: without this mark it gets the base class's audio
    // layout even in a Premiere document.
    if (!clip.premiereStyle) {
        InterchangeFormat5to7::createAudioElement(document, parent, clip);
        return;
    }
    // One element per channel, each naming the file's channel count: the
    // editing system groups the channels of the file as one source.
    const int channels = clip.audio.channelCount();
    // Two channels give two `audio` elements, each with a `channelcount` of 2; a file without
    // channels gives none.
    for (int n = 1; n <= channels; ++n) {
        QDomElement audio = appendElement(document, parent, QStringLiteral("audio"));
        appendAudioSampleCharacteristics(document, audio, clip.audio);
        appendNumberElement(document, audio, QStringLiteral("channelcount"), channels);
    }
}

QDomElement InterchangeFormatPremiere::createFileVideoElement(QDomDocument &document, QDomElement &media,
                                                              const FCPClipData &clip, qint64 mediaFrames) const
{
    Q_UNUSED(mediaFrames)
    QDomElement video = appendElement(document, media, QStringLiteral("video"));
    createSampleCharacteristicsElement(document, video, clip.format, clip);
    return video;
}

} // namespace NLE::FCP
