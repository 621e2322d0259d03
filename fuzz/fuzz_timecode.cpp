// Text parsers of time values: timecodes in every format, frame rates and
// aspect ratios, and the timecode's stream form. Besides not crashing (or
// overflowing) on any label, a timecode that a parser accepts as valid must count
// within its day, step to its neighbour and survive its own text forms.
#include "media/aspectratio.h"
#include "media/framerate.h"
#include "media/timecode.h"

#include <QDataStream>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using Media::AspectRatio;
using Media::FrameRate;
using Media::Timecode;

namespace {

const FrameRate rates[] = {FrameRate(25, 1, false),      FrameRate(30000, 1001, true),
                           FrameRate(30000, 1001, false), FrameRate(60000, 1001, true),
                           FrameRate(24000, 1001, false), FrameRate(50, 1, false),
                           FrameRate(),                   FrameRate(1000, 1, false)};

void check(const Timecode &t)
{
    for (int format = 0; format <= 8; ++format)
        (void)t.toString(format);
    (void)t.frames();
    (void)t.addSeconds(3601);
    (void)t.convertedTo(FrameRate(50, 1, false), true);
    (void)(t - t);
    (void)Timecode::compare(t, t + 1);
    (void)t.withFrameRate(FrameRate(30000, 1001, true)).frames();
    if (!t.isValid())
        return;
    // isValid() is the frame-count round trip; what it does not look at is
    // checked here: the count lies within the day, the next label follows this
    // one and steps back to it, and the on-screen text reads back.
    const FrameRate &rate = t.frameRate();
    const qint64 day = Timecode(23, 59, 59, rate.nominalFps() - 1, rate).frames() + 1;
    if (t.frames() < 0 || t.frames() >= day)
        abort();
    if (Timecode::compare(t, t + 1) != 1 || (t + 1) - 1 != t)
        abort();
    if (Timecode::fromColonString(t.toString(Timecode::FormatColons), rate) != t)
        abort();
    // The stored text keeps the drop flag only where the rate's text does
    // (30/1 with the flag, which ";" separators give, prints as plain 30/1).
    if (FrameRate::fromRationalString(rate.toRationalString()) == rate) {
        const Timecode back = Timecode::fromString(t.toString(Timecode::FormatWithRate), Timecode::FormatWithRate,
                                                   FrameRate());
        if (back != t)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const FrameRate &rate = rates[selector & 7];

    check(Timecode::parse(text, rate));
    check(Timecode::fromString(text, (selector >> 3) & 7, rate));
    check(Timecode::fromColonString(text, rate));
    {
        // A label from a peer's stream: whatever it reads as is used like any other.
        QDataStream in(QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1)));
        Timecode streamed;
        in >> streamed;
        check(streamed);
    }

    const FrameRate rational = FrameRate::fromRationalString(text);
    if (rational.isValid() && FrameRate::fromRationalString(rational.toRationalString()) != rational)
        abort();
    const FrameRate decimal = FrameRate::fromString(text);
    (void)decimal.toScanString(false);
    if (size >= 9) {
        double fps;
        std::memcpy(&fps, data + 1, sizeof fps);
        (void)FrameRate::fromDouble(fps);
        (void)Timecode::fromSeconds(fps, rate);
    }
    if (size >= 5) {
        uint32_t word;
        std::memcpy(&word, data + 1, sizeof word);
        check(Timecode::fromBcd(word, rate));
    }

    const AspectRatio ratio = AspectRatio::fromString(text, AspectRatio::DisplayAspectRatio);
    if (ratio.isValid() && AspectRatio::fromString(ratio.toRatioString(), AspectRatio::DisplayAspectRatio) != ratio)
        abort();
    (void)ratio.toString();
    return 0;
}
