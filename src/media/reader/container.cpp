/*
 * Supplies the default answers of the container interface, so that a reader for one format
 * overrides just what its files can provide. Descriptive queries come back empty, optional decode
 * modes report no change, and the rate queries fall back on the subclass's frameRate(). The
 * setters for bit depth and audio packing store their value unchecked and report success.
 */
#include "media/reader/container.h"

#include "media/reader/containerchoice.h"

namespace Media {

Container::Container(const OpenSpec &spec)
    : m_spec(spec)
{
}

Container::~Container() = default;

std::unique_ptr<Container> Container::create(const OpenSpec &spec)
{
    return ContainerChoice::create(spec);
}

bool Container::refreshIndex(const std::any &)
{
    return false;
}

ColorTable Container::colorTable() const
{
    return ColorTable();
}

FrameRate Container::frameRateAt(const int &) const
{
    return frameRate();
}

QString Container::scene() const
{
    return QString();
}

QString Container::take() const
{
    return QString();
}

QString Container::projectName() const
{
    return QString();
}

QImage Container::image() const
{
    return QImage();
}

QVariantMap Container::metadata() const
{
    return QVariantMap();
}

int Container::setDecodeResolution(int)
{
    return 0;
}

bool Container::setDraftDecode(bool)
{
    return false;
}

bool Container::setBitDepth(int bits)
{
    m_bitDepth = bits;
    return true;
}

void Container::setApplyStartOffset(bool)
{
}

bool Container::setAudioPacking(const AudioPacking &packing)
{
    m_audioPacking = packing;
    return true;
}

bool Container::hasVariableFrameRate() const
{
    return false;
}

FrameRate Container::averageFrameRate() const
{
    return frameRate();
}

qint64 Container::frameToTime(int frame) const
{
    // With a denominator of 1001, frame 10 gives 10010. Widening the frame first keeps the product
    // from overflowing int.
    return qint64(frame) * frameRate().denominator();
}

int Container::timeToFrame(qint64 time) const
{
    const qint64 denominator = frameRate().denominator();
    if (denominator <= 0)
        return 0;
    // Times within a frame map back to it: with 1001, 10010 to 11010 all give 10. The clamp keeps
    // a huge quotient from wrapping in the cast.
    return int(qBound<qint64>(INT_MIN, time / denominator, INT_MAX));
}

std::optional<VideoDescriptor> Container::videoDescriptor(int) const
{
    return std::nullopt;
}

std::optional<AudioDescriptor> Container::audioDescriptor(int) const
{
    return std::nullopt;
}

bool Container::isXdcam() const
{
    return encoding().family() == 14;
}

} // namespace Media
