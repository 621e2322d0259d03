// Text parsers of time values: timecodes in every format, frame rates and
// aspect ratios. Besides not crashing, a timecode that a parser accepts as
// valid must survive its own stored text form.
#include "media/aspectratio.h"
#include "media/framerate.h"
#include "media/timecode.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using Media::AspectRatio;
using Media::FrameRate;
using Media::Timecode;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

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
    // The stored text keeps the drop flag only where the rate's text does
    // (30/1 with the flag, which ";" separators give, prints as plain 30/1).
    const FrameRate &rate = t.frameRate();
    if (t.isValid() && FrameRate::fromRationalString(rate.toRationalString()) == rate) {
        const Timecode back = Timecode::fromString(t.toString(Timecode::FormatWithRate), Timecode::FormatWithRate,
                                                   FrameRate());
        if (back != t)
            abort();
        if (Timecode::fromFrames(t.frames(), t.frameRate()) != t)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const FrameRate &rate = rates[selector & 7];

    check(Timecode::parse(text, rate));
    check(Timecode::fromString(text, (selector >> 3) & 7, rate));
    check(Timecode::fromColonString(text, rate));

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
