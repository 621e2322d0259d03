/*
 * Chooses the exact DV encoding for a stream from its first packet and the container's label.
 * Initialisation opens the handle and asks for data; the packet's header is then looked up in a
 * table by format class, rate code and scan. The result is weighed against the container's
 * encoding, and the picture is allocated for whichever of the two is chosen.
 */
#include "media/reader/codec/dvdecoder.h"

#include "media/encodings.h"
#include "util/rational.h"

#include <QDebug>

namespace Media {

namespace {

// One combination of header values and the encoding it stands for. The encoding is held as a
// function, so no Encoding is built until a row matches.
struct Row
{
    int formatClass;
    int rateCode;
    int progressive; // 0: any
    Encoding (*encoding)();
};

// The first match wins, so the progressive rows of class 5 must stay ahead of those that accept
// any scan. Class 5, rate 37 gives 1080p when progressive is 1 and otherwise falls through to
// 1080i.
const Row rows[] = {
    {1, 37, 0, Encodings::dv25_pal_consumer}, {1, 48, 0, Encodings::dv25_ntsc},
    {2, 37, 0, Encodings::dv25_pal_pro},      {2, 48, 0, Encodings::dv25_ntsc},
    {3, 37, 0, Encodings::dv50_pal},          {3, 48, 0, Encodings::dv50_ntsc},
    {4, 80, 0, Encodings::dv100_pal_720p},    {4, 37, 0, Encodings::dv100_pal_720p},
    {4, 96, 0, Encodings::dv100_ntsc_720p},   {4, 48, 0, Encodings::dv100_ntsc_720p},
    {4, 36, 0, Encodings::dv100_ntsc_720p},   {5, 37, 1, Encodings::dv100_pal_1080p},
    {5, 48, 1, Encodings::dv100_ntsc_1080p},  {5, 37, 0, Encodings::dv100_pal_1080i},
    {5, 48, 0, Encodings::dv100_ntsc_1080i},
};

// DVCPRO HD 1080 labels that may differ from the essence in scan only.
struct ScanPair
{
    Encoding (*detected)();
    Encoding (*container)();
};
// Each pair is listed in both directions, because the lookup compares the detected side and the
// container side separately.
const ScanPair scanPairs[] = {
    {Encodings::dv100_pal_1080i, Encodings::dv100_pal_1080p},
    {Encodings::dv100_ntsc_1080i, Encodings::dv100_ntsc_1080p},
    {Encodings::dv100_ntsc_1080p, Encodings::dv100_ntsc_1080i},
    {Encodings::dv100_pal_1080p, Encodings::dv100_pal_1080i},
};

} // namespace

DvDecoder::DvDecoder(const Encoding &encoding)
    : PackedFrameDecoder(QStringLiteral("MainConceptDvDecoder"), encoding, CodecFrameDecoder::Dv)
{
}

DvDecoder::~DvDecoder() = default;

int DvDecoder::initialize()
{
    return openHandle() ? NeedsData : Failed;
}

Encoding DvDecoder::encodingFromData(const Mem::Section &packet)
{
    DvInfo info;
    if (dvInfo(packet.constData(), int(qMin<quint32>(packet.size(), quint32(INT_MAX))), info) != 0) {
        qWarning() << "MainConceptDvDecoder: DVGetInfoEx failed";
        return Encoding();
    }
    Encoding encoding;
    for (const Row &row : rows) {
        if (row.formatClass == info.formatClass && row.rateCode == info.rateCode
            && (row.progressive == 0 || row.progressive == info.progressive)) {
            encoding = row.encoding();
            break;
        }
    }
    if (encoding.isNull()) {
        qWarning() << "MainConceptDvDecoder: didn't get encoding" << info.formatClass << info.rateCode;
        return encoding;
    }
    // Only standard definition takes its aspect ratio from the header; an invalid ratio leaves the
    // table's own in place.
    if (encoding.activeSize().isNtsc() || encoding.activeSize().isPal()) {
        const Rational ratio(info.aspectNumerator, info.aspectDenominator, true);
        const AspectRatio aspect(ratio.numerator(), ratio.denominator(), AspectRatio::DisplayAspectRatio);
        if (aspect.isValid())
            encoding.setAspectRatio(aspect);
    }
    return encoding;
}

int DvDecoder::initializeWithData(const Mem::Section &packet, int &)
{
    const Encoding detected = encodingFromData(packet);
    const Encoding container = encoding();
    Encoding chosen = detected;
    // With nothing detected the container's label is the last resort, and initialisation fails
    // when that is null too.
    if (detected.isNull()) {
        if (container.isNull())
            return Failed;
        qDebug() << "failed to get encoding from data.  falling back to container";
        chosen = container;
        // A generic label says nothing about the exact format, so whatever was detected replaces
        // it.
        setEncoding(container);
    } else if (container == Encodings::misc_dv() || container == Encodings::misc_dv_100()) {
        setEncoding(detected);
    } else {
        bool scanOnly = false;
        for (const ScanPair &pair : scanPairs) {
            // Essence detected as 1080i in a container labelled 1080p of the same system is set up
            // as 1080p.
            if (detected.exactlyEquals(pair.detected()) && container.exactlyEquals(pair.container())) {
                chosen = pair.container();
                setEncoding(chosen);
                scanOnly = true;
                break;
            }
        }
        // Any other disagreement is refused here, before a picture is allocated for the wrong
        // format.
        if (!scanOnly && !detected.exactlyEquals(container)) {
            qWarning() << "MainConceptDvDecoder: expected" << container << "got" << detected;
            return Failed;
        }
    }
    return allocatePicture(chosen) ? Ready : Failed;
}

} // namespace Media
