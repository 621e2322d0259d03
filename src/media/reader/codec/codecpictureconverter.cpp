/*
 * Converts pictures through a PictureConverter, guarded by a table of served packings and an
 * initialised flag. The static entry point is handed the caller's holder, makes or reuses the
 * converter in it, and passes the pictures on to the member conversion. Initialisation has to
 * succeed before a conversion can, since the flag it sets is tested there. The sizes given at
 * construction take no part in the conversion itself: they serve, with the packings, as the key
 * that decides on reuse.
 */
#include "media/reader/codec/codecpictureconverter.h"

#include "media/conversionplacement.h"
#include "media/ownedpicture.h"

#include <QDebug>

namespace Media {

Q_LOGGING_CATEGORY(lcCodecPictureConverter, "media.pictureConverter.mainconcept", QtInfoMsg)

namespace {

struct CodeRow
{
    PixelPacking packing;
    int code;
};

// 4:2:0 planar is served as well: decoded proxies are mostly 4:2:0.
const CodeRow codes[] = {
    {PackingYuv422, 5},    {PackingYuv422p, 20},  {PackingYuv444p, 14}, {PackingYuv444p10, 16},
    {PackingYuv444p12, 18}, {PackingRgb, 47},      {PackingUyvy422, 4},  {PackingUyvy10, 10},
    {PackingArgb16, 71},   {PackingRgb16p, 51},   {PackingRgb12p, 64},  {PackingYuv420p, 30},
};

FrameSize activeSize(const Picture &picture)
{
    return picture.activeSize();
}

} // namespace

CodecPictureConverter::CodecPictureConverter(const FrameSize &sourceSize, PixelPacking sourcePacking,
                                             const FrameSize &destinationSize, PixelPacking destinationPacking)
    : m_sourceSize(sourceSize)
    , m_sourcePacking(sourcePacking)
    , m_destinationSize(destinationSize)
    , m_destinationPacking(destinationPacking)
{
}

CodecPictureConverter::~CodecPictureConverter()
{
    uninitialize();
}

int CodecPictureConverter::packingCode(PixelPacking packing)
{
    // No row has code 0, so 0 can stand for "not served": PackingUyvy10 gives 10, while
    // PackingYuvMatrox422_10 has no row and gives 0.
    for (const CodeRow &row : codes) {
        if (row.packing == packing)
            return row.code;
    }
    return 0;
}

bool CodecPictureConverter::initialize()
{
    // Both tests are needed: a row in the table does not by itself mean that PictureConverter
    // handles the packing.
    if (packingCode(m_sourcePacking) == 0 || !PictureConverter::handles(m_sourcePacking)) {
        qWarning() << "initialize fails: invalid source pixel packing";
        return false;
    }
    if (packingCode(m_destinationPacking) == 0 || !PictureConverter::handles(m_destinationPacking)) {
        qWarning() << "initialize fails: invalid destination pixel packing";
        return false;
    }
    m_initialized = true;
    return true;
}

bool CodecPictureConverter::uninitialize()
{
    // Only the flag is cleared; m_converter and m_scratch live on until the object is destroyed.
    m_initialized = false;
    return true;
}

bool CodecPictureConverter::convert(const Picture &source, Picture &destination)
{
    // A mismatch is logged but does not end the call; the checks below look at the pictures' own
    // packings.
    if (source.packing() != m_sourcePacking || destination.packing() != m_destinationPacking)
        qCWarning(lcCodecPictureConverter) << "convert: picture pixel packing should match the converter's pixel packing";
    if (packingCode(source.packing()) == 0) {
        qWarning() << "convert fails: invalid source pixel packing";
        return false;
    }
    if (packingCode(destination.packing()) == 0) {
        qWarning() << "convert fails: invalid destination pixel packing";
        return false;
    }
    if (!m_initialized)
        return false;
    const ConversionPlacement placement(source, destination);
    if (!PictureConverter::convert(destination, source, placement, m_converter)) {
        qWarning().noquote() << QStringLiteral("UCC error %1").arg(1);
        return false;
    }
    return true;
}

bool CodecPictureConverter::convertWithConverter(Picture &destination, const Picture &source,
                                                 std::unique_ptr<CodecPictureConverter> &holder)
{
    // PackingYuvMatrox422_10 has no code, so initialize() would refuse it; the converter is
    // therefore keyed on PackingUyvy10, the packing it really reads.
    const bool twoStep = source.packing() == PackingYuvMatrox422_10 && destination.packing() == PackingUyvy10;
    const PixelPacking sourcePacking = twoStep ? PackingUyvy10 : source.packing();
    if (holder && !(holder->sourceSize() == activeSize(source) && holder->sourcePacking() == sourcePacking
                    && holder->destinationSize() == activeSize(destination)
                    && holder->destinationPacking() == destination.packing()))
        holder.reset();
    if (!holder) {
        // Built in a local first, so a failed initialisation leaves the holder empty instead of
        // holding an unusable converter.
        auto converter = std::make_unique<CodecPictureConverter>(activeSize(source), sourcePacking,
                                                                 activeSize(destination), destination.packing());
        if (!converter->initialize())
            return false;
        holder = std::move(converter);
    }
    if (!twoStep)
        return holder->convert(source, destination);
    // The 10-bit Matrox-style lines become "uyvy10" at the source's size first.
    std::unique_ptr<OwnedPicture> &scratch = holder->m_scratch;
    // The scratch belongs to the converter and goes when the holder is reset; with the converter
    // kept, it is remade only when the source's geometry differs.
    if (!scratch || scratch->picture().geometry() != source.geometry()) {
        scratch = std::make_unique<OwnedPicture>(PackingUyvy10, source.dominance(), source.physicalDominance(),
                                                 source.geometry(), ColorTable());
    }
    if (scratch->isNull() || !Picture::convertTo(scratch->picture(), source))
        return false;
    // The scratch is in PackingUyvy10, which matches the converter's source packing.
    return holder->convert(scratch->picture(), destination);
}

} // namespace Media
