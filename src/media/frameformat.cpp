/*
 * Describes a picture format by size, scan, rate and packing, and gives it a name. Both
 * constructors set the size first and then call nameItself(), which looks for a matching row in a
 * table of presets and otherwise composes a name. The table is shared by all formats and filled on
 * the first lookup under a mutex. The rest computes buffer sizes from the packing, names the video
 * standard, and writes and reads the format as a stream, where the display rectangle must be
 * applied after the frame size.
 */
#include "media/frameformat.h"
#include "media/metatype.h"

#include <QDataStream>
#include <QDebug>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace Media {

namespace {

// The constant is there for its initialiser: the registration runs as a side effect of static
// initialisation.
const int registeredFrameFormat = registerStreamableType<FrameFormat>("Media::FrameFormat");

struct PresetRow
{
    const char *name;
    FieldDominance dominance;
    // Goes with dominance in the rows below: 0 for progressive, 1 for top field first, 2 for
    // bottom field first.
    int physicalDominance;
    // One bit per rate, as the row names show: 2 is 2398, 4 is 24, 8 is 25, 16 is 2997, and so on
    // up to 256 for 60.
    int rateCode;
    int width;
    int height;
    int aspectCode;
};

constexpr FieldDominance P = DominanceProgressive;
constexpr FieldDominance T = DominanceTopFieldFirst;
constexpr FieldDominance B = DominanceBottomFieldFirst;

// Ids are the row numbers.
const PresetRow presetRows[] = {
    {"pal", T, 1, 8, 720, 576, 3},           {"ntsc", B, 2, 16, 720, 486, 3},
    {"1080i@25", T, 1, 8, 1920, 1080, 2},    {"1080i@2997", T, 1, 16, 1920, 1080, 2},
    {"1080i@30", T, 1, 32, 1920, 1080, 2},   {"720p@2398", P, 0, 2, 1280, 720, 2},
    {"720p@24", P, 0, 4, 1280, 720, 2},      {"720p@25", P, 0, 8, 1280, 720, 2},
    {"720p@2997", P, 0, 16, 1280, 720, 2},   {"720p@30", P, 0, 32, 1280, 720, 2},
    {"720p@50", P, 0, 64, 1280, 720, 2},     {"720p@5994", P, 0, 128, 1280, 720, 2},
    {"720p@60", P, 0, 256, 1280, 720, 2},    {"1080p@2398", P, 0, 2, 1920, 1080, 2},
    {"1080p@24", P, 0, 4, 1920, 1080, 2},    {"1080p@25", P, 0, 8, 1920, 1080, 2},
    {"1080p@2997", P, 0, 16, 1920, 1080, 2}, {"1080p@30", P, 0, 32, 1920, 1080, 2},
    {"1080p@50", P, 0, 64, 1920, 1080, 2},   {"1080p@5994", P, 0, 128, 1920, 1080, 2},
    {"1080p@60", P, 0, 256, 1920, 1080, 2},  {"2160p@25", P, 0, 8, 3840, 2160, 2},
    {"2160p@2997", P, 0, 16, 3840, 2160, 2}, {"2160p@30", P, 0, 32, 3840, 2160, 2},
    {"2160p@50", P, 0, 64, 3840, 2160, 2},   {"2160p@5994", P, 0, 128, 3840, 2160, 2},
    {"2160p@60", P, 0, 256, 3840, 2160, 2},
};

// Guards the filling of presetTable. Later reads go without it, which works because the table
// isn't changed once it is filled.
QMutex presetMutex;
QMap<int, FrameFormat> presetTable;

// Call with presetMutex held. The formats built here carry a preset id, so their own matchPreset()
// returns before it reaches the mutex; without that early return the thread would lock it a second
// time and hang.
void fillPresetTable()
{
    int id = 0;
    for (const PresetRow &row : presetRows) {
        presetTable.insert(id, FrameFormat(id, QString::fromLatin1(row.name), row.dominance, row.physicalDominance,
                                           row.rateCode, row.width, row.height, AspectRatio(row.aspectCode),
                                           PackingYuv422));
        ++id;
    }
}

// What a format needs before it can have a name; nameItself() and videoStandardName() both ask
// this first.
bool isComplete(int width, int height, const FrameRate &rate, PixelPacking packing)
{
    return width >= 1 && height >= 1 && rate.isValid() && packing != PackingInvalid;
}

} // namespace

FrameFormat::FrameFormat(FieldDominance dominance, int physicalDominance, const FrameRate &rate, int width,
                         int height, const AspectRatio &aspectRatio, PixelPacking packing)
    : m_dominance(dominance),
      m_physicalDominance(physicalDominance),
      m_rate(rate),
      m_packing(packing),
      m_aspectRatio(aspectRatio)
{
    setFrameSize(FrameSize(width, height));
    // Must follow setFrameSize(), since the name depends on the size.
    nameItself();
}

FrameFormat::FrameFormat(int preset, const QString &name, FieldDominance dominance, int physicalDominance,
                         int rateCode, int width, int height, const AspectRatio &aspectRatio, PixelPacking packing)
    : m_dominance(dominance),
      m_physicalDominance(physicalDominance),
      m_rate(rateCode),
      m_packing(packing),
      m_preset(preset),
      m_aspectRatio(aspectRatio),
      m_name(name)
{
    setFrameSize(FrameSize(width, height));
    // With the preset id already set, a complete format keeps the name passed in; an incomplete
    // one is still renamed "invalid".
    nameItself();
}

void FrameFormat::nameItself()
{
    if (!isComplete(m_width, m_height, m_rate, m_packing)) {
        m_name = QStringLiteral("invalid");
        return;
    }
    if (matchPreset())
        return;
    // The dot is removed to match the preset names: a progressive format 1556 lines high whose
    // rate reads "23.98" becomes "1556p@2398".
    m_name = QString::number(m_height) + (isProgressive() ? QLatin1String("p@") : QLatin1String("i@"))
        + m_rate.toFpsString().remove(QLatin1Char('.'));
}

// Returns true when the format has a preset, taking over its name and id if one is found. Size and
// rate must be equal; packing and aspect ratio aren't compared, so a 10-bit format can match a
// preset listed with PackingYuv422.
bool FrameFormat::matchPreset()
{
    if (m_preset != NoPreset)
        return true;
    {
        QMutexLocker lock(&presetMutex);
        if (presetTable.isEmpty())
            fillPresetTable();
    }
    for (auto it = presetTable.cbegin(); it != presetTable.cend(); ++it) {
        const FrameFormat &preset = it.value();
        if (preset.m_width != m_width || preset.m_height != m_height || preset.m_rate != m_rate)
            continue;
        // One agreeing order is enough, and an unset one (undefined or 0) never agrees. So
        // 1920x1080 at rate code 8 with undefined dominance but physical dominance 1 still becomes
        // "1080i@25".
        const bool dominanceAgrees = m_dominance != DominanceUndefined && m_dominance == preset.m_dominance;
        const bool physicalAgrees = m_physicalDominance != 0 && m_physicalDominance == preset.m_physicalDominance;
        if (dominanceAgrees || physicalAgrees) {
            m_name = preset.m_name;
            m_preset = preset.m_preset;
            return true;
        }
    }
    return false;
}

// Also resets the display rectangle to the whole frame, so a narrower one has to be set after this
// call.
void FrameFormat::setFrameSize(const FrameSize &size)
{
    m_width = size.width();
    m_height = size.height();
    m_displayRect = QRect(QPoint(0, 0), QSize(m_width, m_height));
}

FrameSize FrameFormat::frameSize() const
{
    // Unless both sides are positive the size counts as none, which the equality test and the
    // stream writer rely on.
    if (m_width > 0 && m_height > 0)
        return FrameSize(m_width, m_height);
    return FrameSize();
}

FrameSize FrameFormat::displaySize() const
{
    return FrameSize(m_displayRect.width(), m_displayRect.height());
}

// Bytes of one plane, worked out in bits and shifted down to bytes. A 1920x1080 PackingYuv420p
// frame has 2073600 bytes in plane 0 and ((1920 * 8) >> 1) * 1080 >> 4 = 518400 in each of planes
// 1 and 2. The products are 32-bit, so the largest factor, 32 for the four-channel packings, fits
// for fewer than 2^27 pixels.
quint32 FrameFormat::planeStorageSize(int plane) const
{
    const quint32 w = quint32(m_width);
    const quint32 h = quint32(m_height);
    int planes = 0;
    quint32 luma = 0;
    quint32 chroma = 0;
    switch (m_packing) {
    case PackingYuv411:
    case PackingYuv420:
        planes = 1, luma = (w * h * 8 * 3) >> 4;
        break;
    case PackingYuv422:
        planes = 1, luma = (w * h * 8 * 2) >> 3;
        break;
    case PackingYuv422_10:
    case PackingYuvMatrox422_10:
        planes = 1, luma = 0;
        break;
    case PackingYuv444:
    case PackingRgb:
    case PackingRgbStudio:
    case PackingBgr:
        planes = 1, luma = (w * h * 8 * 3) >> 3;
        break;
    case PackingRgba:
    case PackingRgbaStudio:
        planes = 1, luma = (w * h * 8 * 4) >> 3;
        break;
    case PackingYuv411p:
        planes = 3, luma = (w * h * 8) >> 3, chroma = (((w * 8) >> 2) * h) >> 3;
        break;
    case PackingYuv420p:
        planes = 3, luma = (w * h * 8) >> 3, chroma = (((w * 8) >> 1) * h) >> 4;
        break;
    case PackingYuv422p:
        planes = 3, luma = (w * h * 8) >> 3, chroma = (((w * 8) >> 1) * h) >> 3;
        break;
    case PackingYuv422p10:
        // Ten-bit samples take two bytes each, hence 16 and not 10; the 12-bit packing below does
        // the same.
        planes = 3, luma = (w * h * 16) >> 3, chroma = (((w * 16) >> 1) * h) >> 3;
        break;
    case PackingYuv444p:
        planes = 3, luma = (w * h * 8) >> 3, chroma = luma;
        break;
    case PackingYuv444p10:
    case PackingYuv444p12:
        planes = 3, luma = (w * h * 16) >> 3, chroma = luma;
        break;
    default:
        break;
    }
    // A packing the switch doesn't list leaves planes at 0, so every index is refused with a
    // warning and a size of 0.
    if (plane < 0 || plane >= planes) {
        qWarning() << "FrameFormat::planeStorageSize: invalid plane for packing:" << plane
                   << pixelPackingName(m_packing);
        return 0;
    }
    return plane == 0 ? luma : chroma;
}

// Bytes of the whole frame, all planes together, for the given bits per sample. Pass the stored
// width, not the nominal one: 1920x1080 in PackingYuv422p10 needs 16 to give 8294400, the sum of
// its three planes. Packings not listed give 0 without a warning.
quint32 FrameFormat::storageSize(int bits) const
{
    const quint32 samples = quint32(m_width) * quint32(m_height) * quint32(bits);
    switch (m_packing) {
    case PackingYuv411:
    case PackingYuv411p:
    case PackingYuv420:
    case PackingYuv420p:
        return (samples * 3) >> 4;
    case PackingYuv422:
    case PackingYuv422p:
    case PackingYuv422p10:
    case PackingRgb555le:
        return (samples * 2) >> 3;
    case PackingYuv444:
    case PackingYuv444p:
    case PackingYuv444p10:
    case PackingYuv444p12:
    case PackingRgb:
    case PackingRgbStudio:
    case PackingBgr:
        return (samples * 3) >> 3;
    case PackingRgba:
    case PackingRgbaStudio:
    case PackingBgra:
        return (samples * 4) >> 3;
    case PackingRgbPal8:
        return samples >> 3;
    case PackingMono:
        return samples;
    default:
        return 0;
    }
}

bool FrameFormat::operator==(const FrameFormat &other) const
{
    // Name, preset, physical dominance, aspect ratio and display rectangle don't count. Going
    // through frameSize() makes two formats without a usable size agree on it, whatever their
    // stored numbers.
    return frameSize() == other.frameSize() && m_dominance == other.m_dominance && m_packing == other.m_packing
        && m_rate == other.m_rate;
}

QString videoStandardName(const FrameFormat &format)
{
    const int width = format.width();
    const int height = format.height();
    const FrameRate &rate = format.rate();
    if (!isComplete(width, height, rate, format.packing()))
        return QStringLiteral("Invalid");
    if (width <= 720) {
        if (width == 720 && (height == 576 || height == 608) && rate == FrameRate(25, 1, false))
            return QStringLiteral("PAL");
        // Compares the fraction by its parts, so drop-frame and non-drop rates both pass.
        if (width == 720 && (height == 480 || height == 486 || height == 512) && rate.numerator() == 30000
            && rate.denominator() == 1001)
            return QStringLiteral("NTSC");
        return QStringLiteral("Unknown");
    }
    const QString scanAndRate = QLatin1String(format.isProgressive() ? "p" : "i") + rate.toFpsString();
    if (width > 1920) {
        struct Named { int width; int height; const char *name; };
        static const Named sizes[] = {{2048, 1080, "2K"}, {2048, 1152, "2K"},  {2048, 1024, "2K"},
                                      {3072, 1728, "3K"}, {3072, 1536, "3K"},  {3840, 2160, "UHD"},
                                      {4096, 2160, "4K"}, {4096, 2304, "4K"},  {4096, 2048, "4K"},
                                      {4480, 1920, "4o5"}, {5120, 2700, "4o5"}, {7680, 4320, "UHD8K"}};
        // Above 1920 both sides must match a row: progressive 3840x2160 whose rate reads "25"
        // gives "UHDp25".
        for (const Named &named : sizes) {
            if (named.width == width && named.height == height)
                return QLatin1String(named.name) + scanAndRate;
        }
        return QStringLiteral("Unknown");
    }
    // From 721 to 1920 the width is ignored, so 1440x1080 is named like 1920x1080.
    if (height == 1080 || height == 720)
        return QString::number(height) + scanAndRate;
    return QStringLiteral("Unknown");
}

QDataStream &operator<<(QDataStream &stream, const FrameFormat &format)
{
    const FrameSize size = format.frameSize();
    // The leading 1 marks the form with a display rectangle, and -1 stands for no size. The order
    // and widths of the fields must stay in step with the reader below.
    stream << qint32(1) << qint32(size.isNull() ? -1 : size.width()) << qint32(size.isNull() ? -1 : size.height())
           << format.displayRect() << qint32(format.rate().numerator()) << qint32(format.rate().denominator())
           << format.rate().isDropFrame() << qint8(format.dominance()) << qint8(format.packing());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, FrameFormat &format)
{
    qint32 first = 0;
    stream >> first;
    // Any other first number is already the width, in the shorter form that has no display
    // rectangle.
    const bool versioned = first == 1;
    qint32 width = first;
    qint32 height = 0;
    QRect displayRect;
    if (versioned)
        stream >> width >> height >> displayRect;
    else
        stream >> height;
    qint32 numerator = 0;
    qint32 denominator = 0;
    bool drop = false;
    quint8 dominance = 0;
    quint8 packing = 0;
    stream >> numerator >> denominator >> drop >> dominance >> packing;

    format.m_dominance = FieldDominance(dominance);
    format.m_packing = PixelPacking(packing);
    format.m_rate = FrameRate(numerator, denominator, drop);
    // A size of some area replaces the target's; -1 (no size) leaves it as it
    // was. Any other size without area is no size either: made into a null
    // size with a display rectangle of its own, it would write bytes that read
    // back as another format.
    if (width > 0 && height > 0) {
        // Sets a full-frame display rectangle, so it must run before the streamed one is applied
        // below. The shorter form keeps this full rectangle.
        format.setFrameSize(FrameSize(width, height));
    } else if (stream.status() == QDataStream::Ok && (width != -1 || height != -1)) {
        qWarning() << "Media::FrameFormat: a frame size of" << width << "x" << height
                   << "read from a stream is no size; the format keeps its own";
    }
    // Widths in 64 bits: a peer's corner values may lie 2^31 apart.
    if (versioned && displayRect.isValid() && qint64(displayRect.right()) - displayRect.left() + 1 >= 2
        && qint64(displayRect.bottom()) - displayRect.top() + 1 >= 2)
        format.m_displayRect = displayRect;
    return stream;
}

QDebug operator<<(QDebug debug, const FrameFormat &format)
{
    // Restores the caller's stream settings after noquote().
    QDebugStateSaver saver(debug);
    const QRect &rect = format.displayRect();
    debug.noquote() << "FrameFormat:" << static_cast<const void *>(&format) << "\n"
                    << QStringLiteral("size:        (%1, %2)").arg(format.width()).arg(format.height()) << "\n"
                    << QStringLiteral("display: (%1) (%2, %3)").arg(rect.top()).arg(rect.width()).arg(rect.height())
                    << "\n"
                    << fieldDominanceName(format.dominance()) << "\n"
                    << pixelPackingName(format.packing()) << "\n"
                    << format.rate();
    return debug;
}

} // namespace Media
