/*
 * Finds the registered encoding that fits the picture of an MXF file. The details are reduced to a
 * Picture, the constructor checks and corrects its size, and match builds a search key from it and
 * looks through the rows for the nominal frame rate. The rows are written as constant tables,
 * turned into entries once and then shared, and the first fitting row wins, so their order
 * matters. What is found may still take its size or scan from the file. When nothing fits, the
 * encoding stays null and MxfContainer::initialize gives up.
 */
#include "media/reader/mxf/mxfencoding.h"

#include "media/encodings.h"
#include "media/reader/mxf/detailsreader.h"
#include "media/reader/mxf/keyname.h"
#include "media/reader/mxf/picturecoding.h"
#include "media/reader/mxf/videoessencedescriptor.h"
#include "media/reader/readnotes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>

#include <iterator>

namespace Media {

namespace {

using C = Mxf::PictureCoding;

// A row without a label: it fits files whose descriptor names no coding.
constexpr C NoLabel = C::Count;
// Short names for the two bits of Row::match, so that a table line can combine them with "|";
// append separates them again.
constexpr unsigned Dominance = MxfEncoding::Dominance;
constexpr unsigned SampleSize = MxfEncoding::SampleSize;

// One line of a table, in plain constants; append turns it into an Entry, with the encoding looked
// up. A zero sets no condition. For example, the Vc3 row "dnx 185mbit 1080p25" asks for that
// label, a depth of 8 bits, and the same scan and frame byte count as the registered encoding.
// Rows with one label, such as the 185 and 120 Mbit ones, are told apart by those last conditions.
struct Row
{
    // Compared without regard to the version. A row with a label does not fit a file without one,
    // nor the other way round.
    C label;
    //! The registered encoding of that internal name...
    const char *encoding;
    //! ...or, where several share the name, the one with this id.
    qint32 encodingId;
    // Works in two ways when it is not 0: the file has to carry the same id, and a file that does
    // may fit even though its label differs. The rows with 1259 in the tables for 50 and 60 use
    // this.
    qint32 avidResolutionId;
    //! 0 = any depth.
    qint32 bitDepth;
    // Dominance compares progressive against interlaced, SampleSize the byte count of a frame.
    // With 0, neither is tested, and label, id, depth and picture size decide.
    unsigned match;
};

// The rows every table ends with: DNxHR by label and depth...
const Row dnxhrRows[] = {
    {C::DnxhrLb_v0D, "dnxhr lb", 0, 0, 8, 0},
    {C::DnxhrLb_v01, "dnxhr lb", 0, 0, 8, 0},
    {C::DnxhrLb_v0A, "dnxhr lb", 0, 0, 8, 0},
    {C::DnxhrSq_v0D, "dnxhr sq", 0, 0, 8, 0},
    {C::DnxhrSq_v01, "dnxhr sq", 0, 0, 8, 0},
    {C::DnxhrSq_v0A, "dnxhr sq", 0, 0, 8, 0},
    {C::DnxhrHq_v0D, "dnxhr hq", 0, 0, 8, 0},
    {C::DnxhrHq_v01, "dnxhr hq", 0, 0, 8, 0},
    {C::DnxhrHq_v0A, "dnxhr hq", 0, 0, 8, 0},
    {C::DnxhrHqx_v0D, "dnxhr hqx 10bit", 0, 0, 10, 0},
    {C::DnxhrHqx_v01, "dnxhr hqx 10bit", 0, 0, 10, 0},
    {C::DnxhrHqx_v0A, "dnxhr hqx 10bit", 0, 0, 10, 0},
    {C::DnxhrHqx_v0D, "dnxhr hqx 12bit", 0, 0, 12, 0},
    {C::DnxhrHqx_v01, "dnxhr hqx 12bit", 0, 0, 12, 0},
    {C::DnxhrHqx_v0A, "dnxhr hqx 12bit", 0, 0, 12, 0},
    // The 12-bit rows come first and ask for that depth: behind the 10-bit
    // rows, which ask for none, they could never be chosen.
    {C::Dnxhr444_v0D, "dnxhr 444 12bit", 0, 0, 12, 0},
    {C::Dnxhr444_v01, "dnxhr 444 12bit", 0, 0, 12, 0},
    {C::Dnxhr444_v0A, "dnxhr 444 12bit", 0, 0, 12, 0},
    {C::Dnxhr444_v0D, "dnxhr 444 10bit", 0, 0, 0, 0},
    {C::Dnxhr444_v01, "dnxhr 444 10bit", 0, 0, 0, 0},
    {C::Dnxhr444_v0A, "dnxhr 444 10bit", 0, 0, 0, 0},
};

// ...the Avid H.263 proxy of the two standard-definition rates...
const Row h263Pal = {C::AvidH263Proxy, "mpeg4", 2750, 0, 0, 0};
// Differs from the 25 fps row only in the id. Both have the internal name "mpeg4", so a lookup by
// name could not tell 2750 from 2751.
const Row h263Ntsc = {C::AvidH263Proxy, "mpeg4", 2751, 0, 0, 0};

// ...and ARRIRAW, JPEG 2000 and ProRes.
const Row finalRows[] = {
    {C::Arriraw, "arri_raw", 0, 0, 0, 0},
    {C::Jpeg2000_7F, "jpeg2000", 0, 0, 0, 0},
    {C::Jpeg2000_02, "jpeg2000", 0, 0, 0, 0},
    {C::AvidProres, "prores vanilla", 0, 0, 0, 0},
    {C::AvidProresHq, "prores hq", 0, 0, 0, 0},
    {C::AvidProresProxy, "prores proxy", 0, 0, 0, 0},
    {C::AvidProresLt, "prores lt", 0, 0, 0, 0},
};

// Nominal rate 24 (then the shared rows).
const Row table24[] = {
    {NoLabel, "avid uncompressed ntsc sd progressive", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed 1080p", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed 720p", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitSd, "avid uncompressed 10-bit ntsc progressive", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 1080p", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 720p", 0, 0, 0, Dominance},
    {C::Dv100Ntsc720pP2, "dv100 ntsc 720p", 0, 0, 0, 0},
    {C::XdcamHd420Cbr, "xdcam-hd/ex sp 420 cbr 1080p", 0, 0, 0, 0},
    {C::XdcamHd420Cbr, "xdcam-hd/ex sp 420 cbr 720p", 0, 0, 0, 0},
    {C::XdcamHd420Vbr, "xdcam-hd hq 420 vbr 1080p", 0, 0, 0, 0},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 1080p", 0, 0, 0, 0},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 720p", 0, 0, 0, 0},
    {C::XdcamHd422, "xdcam-hd 422 cbr 1080p", 0, 0, 0, 0},
    {C::XdcamHd422, "xdcam-hd 422 cbr 720p", 0, 0, 0, 0},
    {C::Vc3, "dnx 175mbit 1080p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 175mbit 1080p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1238, "dnx 175mbit 1080p23976", 0, 0, 0, 0},
    {C::Vc3, "dnx 175Xmbit 1080p23976", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 175Xmbit 1080p23976", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_1080p1235, "dnx 175Xmbit 1080p23976", 0, 0, 0, 0},
    {C::Vc3, "dnx 115mbit 1080p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 115mbit 1080p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1237, "dnx 115mbit 1080p23976", 0, 0, 0, 0},
    {C::Vc3, "dnx 36mbit 1080p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 36mbit 1080p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1253, "dnx 36mbit 1080p23976", 0, 0, 0, 0},
    {C::Vc3, "dnx 80mbit tr 1080p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 80mbit tr 1080p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1259_v0D, "dnx 80mbit tr 1080p23976", 0, 0, 0, 0},
    {C::Vc3, "dnx 90mbit 720p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 90mbit 720p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1251, "dnx 90mbit 720p23976", 0, 0, 0, 0},
    {C::Vc3, "dnx 90Xmbit 720p23976", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 90Xmbit 720p23976", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_720p1250, "dnx 90Xmbit 720p23976", 0, 0, 0, 0},
    {C::Vc3, "dnx 60mbit 720p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 60mbit 720p23976", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1252, "dnx 60mbit 720p23976", 0, 0, 0, 0},
    {C::Vc3, "dnx 175Xmbit 1080p24", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 175Xmbit 1080p24", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_1080p1235, "dnx 175Xmbit 1080p24", 0, 0, 0, 0},
    {C::Vc3, "dnx 220Xmbit 1080p2997", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 220Xmbit 1080p2997", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_1080p1235, "dnx 220Xmbit 1080p2997", 0, 0, 0, 0},
    {C::Vc3, "dnx 110Xmbit 720p2997", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 110Xmbit 720p2997", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_720p1250, "dnx 110Xmbit 720p2997", 0, 0, 0, 0},
    {C::Vc3, "dnx 220Xmbit 720p5994", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 220Xmbit 720p5994", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_720p1250, "dnx 220Xmbit 720p5994", 0, 0, 0, 0},
    {C::Vc3_720p1258, "dnx 40mbit 720p23976", 0, 0, 0, 0},
    {C::AvcIntra50_720p60, "avc50 720p", 0, 0, 0, 0},
    {C::AvcIntra100_720p60, "avc100 720p", 0, 0, 0, 0},
    {C::AvcIntra50_1080p, "avc50 1080p", 0, 0, 0, 0},
    {C::AvcIntra100_1080p, "avc100 1080p", 0, 0, 0, 0},
    {C::XavcLong50_1080, "xavclong50 1080p", 0, 0, 0, 0},
    {C::AvcIntraHigh422, "avc high", 0, 0, 0, 0},
    {C::AvcLongHigh, "avc long high", 0, 0, 0, 0},
    {C::AvcIntraHigh444, "avc high 444", 0, 0, 0, 0},
    {C::AvidH264Proxy, "h264", 0, 0, 0, 0},
};

// Nominal rate 25 (then the shared rows).
const Row table25[] = {
    {NoLabel, "avid uncompressed pal sd interlaced", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed pal sd progressive", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed 1080i", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed 1080p", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed 720p", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitSd, "avid uncompressed 10-bit pal interlaced", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitSd, "avid uncompressed 10-bit pal progressive", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 1080i", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 1080p", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 720p", 0, 0, 0, Dominance},
    {C::Dv25PalIec, "dv25 pal pro", 0, 0, 0, 0},
    {C::Dv25Pal, "dv25 pal pro", 0, 0, 0, 0},
    {C::XdcamDv25Pal, "dv25 pal consumer", 0, 0, 0, 0},
    {C::Dv50Pal, "dv50 pal", 0, 0, 0, 0},
    {C::GenericDv, "misc dv", 0, 0, 0, 0},
    {C::Dv25PalSmpte322, "dv50 pal", 0, 0, 0, 0},
    {C::Dv100Pal1080i, "dv100 pal 1080i", 0, 0, 0, 0},
    {C::Dv100PalKelm, "dv100 pal 1080i", 0, 0, 0, 0},
    {C::Dv100Pal1080p, "dv100 pal 1080p", 0, 0, 0, 0},
    {C::XdcamHd420Cbr, "xdcam-hd/ex sp 420 cbr 1080i", 0, 0, 0, Dominance},
    {C::XdcamHd420Cbr, "xdcam-hd/ex sp 420 cbr 720p", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-hd hq 420 vbr 1080i", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-hd hq 420 vbr 1080p", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 1080i", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 1080p", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 720p", 0, 0, 0, Dominance},
    {C::XdcamHd422, "xdcam-hd 422 cbr 1080i", 0, 0, 0, Dominance},
    {C::XdcamHd422, "xdcam-hd 422 cbr 1080p", 0, 0, 0, Dominance},
    {C::XdcamHd422, "xdcam-hd 422 cbr 720p", 0, 0, 0, Dominance},
    {C::Mpeg2_422iCbr, "mpeg2 422I cbr 1080i", 0, 0, 0, Dominance},
    {C::Mpeg2_422iCbr, "mpeg2 422I cbr 1080p", 0, 0, 0, Dominance},
    {C::Mpeg2Generic420LongGop, "mpeg2 generic 420 long-gop pal sd", 0, 0, 0, 0},
    {C::Mpeg2Generic422LongGop, "mpeg2 generic 422 long-gop pal sd", 0, 0, 0, 0},
    {C::Jfif2To1Pal, "2 to 1 pal interlaced", 0, 0, 0, 0},
    {C::AnotherJfif2To1Pal, "2 to 1 pal", 0, 0, 0, 0},
    {C::Jfif10To1Pal, "10 to 1 pal interlaced", 0, 0, 0, 0},
    {C::Jfif20To1Pal, "20 to 1 pal interlaced", 0, 0, 0, 0},
    {C::Jfif28To1Pal, "28 to 1 pal", 0, 0, 0, 0},
    {C::Jfif35To1Pal, "35 to 1 pal", 0, 0, 0, 0},
    {C::Jfif3To1pPal, "3 to 1 pal", 0, 0, 0, 0},
    {C::Jfif3To1Pal, "3 to 1 pal interlaced", 0, 0, 0, 0},
    {C::Jfif14To1p, "14 to 1 pal", 0, 0, 0, 0},
    {C::Jfif15To1Pal, "15 to 1 pal", 0, 0, 0, 0},
    {C::Jfif4To1Pal, "4 to 1 pal", 0, 0, 0, 0},
    {C::Vc3, "dnx 185mbit 1080i50", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 185mbit 1080i50", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080i1243, "dnx 185mbit 1080i50", 0, 0, 0, 0},
    {C::Vc3, "dnx 185Xmbit 1080i50", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 185Xmbit 1080i50", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_1080i1241, "dnx 185Xmbit 1080i50", 0, 0, 0, 0},
    {C::Vc3_1080i1241, "dnx 185Xmbit 1080i50", 0, 0, 10, SampleSize},
    {C::Vc3, "dnx 120mbit 1080i50", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 120mbit 1080i50", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080i1242, "dnx 120mbit 1080i50", 0, 0, 0, 0},
    {C::Vc3, "dnx 185mbit 1080p25", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 185mbit 1080p25", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1238, "dnx 185mbit 1080p25", 0, 0, 0, 0},
    {C::Vc3, "dnx 185Xmbit 1080p25", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 185Xmbit 1080p25", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_1080p1235, "dnx 185Xmbit 1080p25", 0, 0, 0, 0},
    {C::Vc3, "dnx 120mbit 1080p25", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 120mbit 1080p25", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1237, "dnx 120mbit 1080p25", 0, 0, 0, 0},
    {C::Vc3, "dnx 36mbit 1080p25", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 36mbit 1080p25", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1253, "dnx 36mbit 1080p25", 0, 0, 0, 0},
    {C::Dnxhd, "dnx 85mbit tr 1080p25", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1259, "dnx 85mbit tr 1080p25", 0, 0, 0, 0},
    {C::Vc3, "dnx 90mbit 720p25", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 90mbit 720p25", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1251, "dnx 90mbit 720p25", 0, 0, 0, 0},
    {C::Vc3, "dnx 90Xmbit 720p25", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 90Xmbit 720p25", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_720p1250, "dnx 90Xmbit 720p25", 0, 0, 0, 0},
    {C::Vc3, "dnx 60mbit 720p25", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 60mbit 720p25", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1252, "dnx 60mbit 720p25", 0, 0, 0, 0},
    {C::Vc3_720p1258, "dnx 45mbit 720p25", 0, 0, 0, 0},
    {C::Imx50Pal, "imx50 pal", 0, 0, 0, 0},
    {C::Imx40Pal, "imx40 pal", 0, 0, 0, 0},
    {C::Imx30Pal, "imx30 pal", 0, 0, 0, 0},
    {C::AvcIntra50_720p50, "avc50 720p", 0, 0, 0, 0},
    {C::AvcIntra100_720p50, "avc100 720p", 0, 0, 0, 0},
    {C::AvcIntra50_1080p25, "avc50 1080p", 0, 0, 0, 0},
    {C::AvcIntra100_1080p25, "avc100 1080p", 0, 0, 0, 0},
    {C::AvcIntra50_1080i50, "avc50 1080i", 0, 0, 0, 0},
    {C::AvcIntra100_1080i50, "avc100 1080i", 0, 0, 0, 0},
    {C::XavcLong50_1080, "xavclong50 1080i", 0, 0, 0, 0},
    {C::AvcIntraHigh422, "avc high", 0, 0, 0, 0},
    {C::AvcLongHigh, "avc long high", 0, 0, 0, 0},
    {C::AvcIntraHigh444, "avc high 444", 0, 0, 0, 0},
    {C::AvidH264Proxy, "h264", 0, 0, 0, 0},
};

// Nominal rate 30 (then the shared rows).
const Row table30[] = {
    {NoLabel, "avid uncompressed ntsc sd interlaced", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed ntsc sd progressive", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed 1080i", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed 1080p", 0, 0, 0, Dominance},
    {NoLabel, "avid uncompressed 720p", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitSd, "avid uncompressed 10-bit ntsc interlaced", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitSd, "avid uncompressed 10-bit ntsc progressive", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 1080i", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 1080p", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 720p", 0, 0, 0, Dominance},
    {C::Dv25NtscIec, "dv25 ntsc", 0, 0, 0, 0},
    {C::Dv25Ntsc, "dv25 ntsc", 0, 0, 0, 0},
    {C::XdcamDv25Ntsc, "dv25 ntsc", 0, 0, 0, 0},
    {C::Dv50Ntsc, "dv50 ntsc", 0, 0, 0, 0},
    {C::GenericDv, "misc dv", 0, 0, 0, 0},
    {C::Dv25NtscSmpte322, "dv50 ntsc", 0, 0, 0, 0},
    {C::Dv100Ntsc720pP2, "dv100 ntsc 720p", 0, 0, 0, 0},
    {C::Dv100Ntsc1080i, "dv100 ntsc 1080i", 0, 0, 0, 0},
    {C::Dv100NtscKelm, "dv100 ntsc 1080i", 0, 0, 0, 0},
    {C::XdcamHd420Cbr, "xdcam-hd/ex sp 420 cbr 1080i", 0, 0, 0, Dominance},
    {C::XdcamHd420Cbr, "xdcam-hd/ex sp 420 cbr 720p", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-hd hq 420 vbr 1080i", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-hd hq 420 vbr 1080p", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 1080i", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 1080p", 0, 0, 0, Dominance},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 720p", 0, 0, 0, Dominance},
    {C::XdcamHd422, "xdcam-hd 422 cbr 1080i", 0, 0, 0, Dominance},
    {C::XdcamHd422, "xdcam-hd 422 cbr 1080p", 0, 0, 0, Dominance},
    {C::XdcamHd422, "xdcam-hd 422 cbr 720p", 0, 0, 0, Dominance},
    {C::Mpeg2_422iCbr, "mpeg2 422I cbr 1080i", 0, 0, 0, Dominance},
    {C::Mpeg2_422iCbr, "mpeg2 422I cbr 1080p", 0, 0, 0, Dominance},
    {C::Mpeg2Generic420LongGop, "mpeg2 generic 420 long-gop ntsc sd", 0, 0, 0, 0},
    {C::Mpeg2Generic422LongGop, "mpeg2 generic 422 long-gop ntsc sd", 0, 0, 0, 0},
    {C::Jfif2To1Ntsc, "2 to 1 ntsc interlaced", 0, 0, 0, 0},
    {C::AnotherJfif2To1Ntsc, "2 to 1 ntsc", 0, 0, 0, 0},
    {C::Jfif10To1Ntsc, "10 to 1 ntsc interlaced", 0, 0, 0, 0},
    {C::Jfif20To1Ntsc, "20 to 1 ntsc interlaced", 0, 0, 0, 0},
    {C::Jfif28To1Ntsc, "28 to 1 ntsc", 0, 0, 0, 0},
    {C::Jfif35To1Ntsc, "35 to 1 ntsc", 0, 0, 0, 0},
    {C::Jfif3To1pNtsc, "3 to 1 ntsc", 0, 0, 0, 0},
    {C::Jfif3To1Ntsc, "3 to 1 ntsc interlaced", 0, 0, 0, 0},
    {C::Jfif14To1, "14 to 1 ntsc", 0, 0, 0, 0},
    {C::Jfif15To1Ntsc, "15 to 1 ntsc", 0, 0, 0, 0},
    {C::Jfif4To1Ntsc, "4 to 1 ntsc", 0, 0, 0, 0},
    {C::Vc3, "dnx 220mbit 1080i60", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 220mbit 1080i60", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080i1243, "dnx 220mbit 1080i60", 0, 0, 0, 0},
    {C::Vc3, "dnx 220Xmbit 1080i60", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 220Xmbit 1080i60", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_1080i1241, "dnx 220Xmbit 1080i60", 0, 0, 0, 0},
    {C::Vc3, "dnx 145mbit 1080i60", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 145mbit 1080i60", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080i1242, "dnx 145mbit 1080i60", 0, 0, 0, 0},
    {C::Vc3, "dnx 220mbit 1080p30", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 220mbit 1080p30", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1238, "dnx 220mbit 1080p30", 0, 0, 0, 0},
    {C::Vc3, "dnx 220Xmbit 1080p30", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 220Xmbit 1080p30", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_1080p1235, "dnx 220Xmbit 1080p30", 0, 0, 0, 0},
    {C::Vc3, "dnx 145mbit 1080p30", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 145mbit 1080p30", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1237, "dnx 145mbit 1080p30", 0, 0, 0, 0},
    {C::Vc3, "dnx 45mbit 1080p30", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 45mbit 1080p30", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1253, "dnx 45mbit 1080p30", 0, 0, 0, 0},
    {C::Dnxhd, "dnx 100mbit tr 1080p30", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1259, "dnx 100mbit tr 1080p30", 0, 0, 0, 0},
    {C::Vc3, "dnx 110mbit 720p30", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 110mbit 720p30", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1251, "dnx 110mbit 720p30", 0, 0, 0, 0},
    {C::Vc3, "dnx 110Xmbit 720p30", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 110Xmbit 720p30", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_720p1250, "dnx 110Xmbit 720p30", 0, 0, 0, 0},
    {C::Vc3, "dnx 75mbit 720p30", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 75mbit 720p30", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1252, "dnx 75mbit 720p30", 0, 0, 0, 0},
    {C::Vc3_720p1258, "dnx 50mbit 720p30", 0, 0, 0, 0},
    {C::Imx50Ntsc, "imx50 ntsc", 0, 0, 0, 0},
    {C::Imx40Ntsc, "imx40 ntsc", 0, 0, 0, 0},
    {C::Imx30Ntsc, "imx30 ntsc", 0, 0, 0, 0},
    {C::AvcIntra50_720p60, "avc50 720p", 0, 0, 0, 0},
    {C::AvcIntra100_720p60, "avc100 720p", 0, 0, 0, 0},
    {C::AvcIntra50_1080p, "avc50 1080p", 0, 0, 0, 0},
    {C::AvcIntra100_1080p, "avc100 1080p", 0, 0, 0, 0},
    {C::AvcIntra50_1080i60, "avc50 1080i", 0, 0, 0, 0},
    {C::AvcIntra100_1080i60, "avc100 1080i", 0, 0, 0, 0},
    {C::XavcLong50_1080, "xavclong50 1080p", 0, 0, 0, 0},
    {C::AvcIntraHigh422, "avc high", 0, 0, 0, 0},
    {C::AvcLongHigh, "avc long high", 0, 0, 0, 0},
    {C::AvcIntraHigh444, "avc high 444", 0, 0, 0, 0},
    {C::AvidH264Proxy, "h264", 0, 0, 0, 0},
};

// Nominal rate 50 (then the shared rows).
const Row table50[] = {
    {NoLabel, "avid uncompressed 720p", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 720p", 0, 0, 0, Dominance},
    {C::Dv100Pal720p, "dv100 pal 720p", 0, 0, 0, 0},
    {C::Dv100Pal720pP2, "dv100 pal 720p", 0, 0, 0, 0},
    {C::XdcamHd420Cbr, "xdcam-hd/ex sp 420 cbr 720p", 0, 0, 0, 0},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 720p", 0, 0, 0, 0},
    {C::XdcamHd422, "xdcam-hd 422 cbr 720p", 0, 0, 0, 0},
    {C::Mpeg2_422iCbr, "mpeg2 422I cbr 720p", 0, 0, 0, 0},
    {C::Vc3, "dnx 240mbit 1080p50", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 240mbit 1080p50", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1237, "dnx 240mbit 1080p50", 0, 0, 0, 0},
    {C::Vc3, "dnx 175mbit 720p50", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 175mbit 720p50", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1251, "dnx 175mbit 720p50", 0, 0, 0, 0},
    {C::Vc3, "dnx 175Xmbit 720p50", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 175Xmbit 720p50", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_720p1250, "dnx 175Xmbit 720p50", 0, 0, 0, 0},
    {C::Vc3, "dnx 115mbit 720p50", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 115mbit 720p50", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1252, "dnx 115mbit 720p50", 0, 0, 0, 0},
    {C::Vc3, "dnx 75mbit 1080p50", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 75mbit 1080p50", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1253, "dnx 75mbit 1080p50", 0, 0, 0, 0},
    {C::Dnxhd, "dnx 165mbit tr 1080p50", 0, 1259, 8, Dominance | SampleSize},
    {C::Vc3_1080p1259, "dnx 165mbit tr 1080p50", 0, 0, 0, 0},
    {C::Vc3_720p1258, "dnx 85mbit 720p50", 0, 0, 0, 0},
    {C::AvcIntra50_720p50, "avc50 720p", 0, 0, 0, 0},
    {C::AvcIntra100_720p50, "avc100 720p", 0, 0, 0, 0},
    {C::AvcIntra100_1080p25, "avc100 1080p", 0, 0, 0, 0},
    {C::XavcLong50_1080, "xavclong50 1080p", 0, 0, 0, 0},
    {C::AvcIntraHigh422, "avc high", 0, 0, 0, 0},
    {C::AvcLongHigh, "avc long high", 0, 0, 0, 0},
    {C::AvcIntraHigh444, "avc high 444", 0, 0, 0, 0},
    {C::AvidH264Proxy, "h264", 0, 0, 0, 0},
};

// Nominal rate 60 (then the shared rows).
const Row table60[] = {
    {NoLabel, "avid uncompressed 720p", 0, 0, 0, Dominance},
    {C::AvidUncompressed10BitHd, "avid uncompressed 10-bit 720p", 0, 0, 0, Dominance},
    {C::Dv100Ntsc720p, "dv100 ntsc 720p", 0, 0, 0, 0},
    {C::Dv100Ntsc720pP2, "dv100 ntsc 720p", 0, 0, 0, 0},
    {C::XdcamHd420Cbr, "xdcam-hd/ex sp 420 cbr 720p", 0, 0, 0, 0},
    {C::XdcamHd420Vbr, "xdcam-ex hq 420 vbr 720p", 0, 0, 0, 0},
    {C::XdcamHd422, "xdcam-hd 422 cbr 720p", 0, 0, 0, 0},
    {C::Mpeg2_422iCbr, "mpeg2 422I cbr 720p", 0, 0, 0, 0},
    {C::Vc3, "dnx 220mbit 720p60", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 220mbit 720p60", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1251, "dnx 220mbit 720p60", 0, 0, 0, 0},
    {C::Vc3, "dnx 220Xmbit 720p60", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 220Xmbit 720p60", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_720p1250, "dnx 220Xmbit 720p60", 0, 0, 0, 0},
    {C::Vc3, "dnx 145mbit 720p60", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 145mbit 720p60", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_720p1252, "dnx 145mbit 720p60", 0, 0, 0, 0},
    {C::Vc3, "dnx 290mbit 1080p60", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 290mbit 1080p60", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1237, "dnx 290mbit 1080p60", 0, 0, 0, 0},
    {C::Vc3, "dnx 440mbit 1080p60", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 440mbit 1080p60", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1238, "dnx 440mbit 1080p60", 0, 0, 0, 0},
    {C::Vc3, "dnx 440Xmbit 1080p60", 0, 0, 10, Dominance | SampleSize},
    {C::Dnxhd, "dnx 440Xmbit 1080p60", 0, 0, 10, Dominance | SampleSize},
    {C::Vc3_1080p1235, "dnx 440Xmbit 1080p60", 0, 0, 0, 0},
    {C::Vc3, "dnx 90mbit 1080p60", 0, 0, 8, Dominance | SampleSize},
    {C::Dnxhd, "dnx 90mbit 1080p60", 0, 0, 8, Dominance | SampleSize},
    {C::Vc3_1080p1253, "dnx 90mbit 1080p60", 0, 0, 0, 0},
    {C::Dnxhd, "dnx 200mbit tr 1080p60", 0, 1259, 8, Dominance | SampleSize},
    {C::Vc3_1080p1259_v0D, "dnx 200mbit tr 1080p60", 0, 0, 0, 0},
    {C::Vc3_720p1258, "dnx 100mbit 720p60", 0, 0, 0, 0},
    {C::AvcIntra50_720p60, "avc50 720p", 0, 0, 0, 0},
    {C::AvcIntra100_720p60, "avc100 720p", 0, 0, 0, 0},
    {C::AvcIntra100_1080p, "avc100 1080p", 0, 0, 0, 0},
    {C::XavcLong50_1080, "xavclong50 1080p", 0, 0, 0, 0},
    {C::AvcIntraHigh422, "avc high", 0, 0, 0, 0},
    {C::AvcLongHigh, "avc long high", 0, 0, 0, 0},
    {C::AvcIntraHigh444, "avc high 444", 0, 0, 0, 0},
    {C::AvidH264Proxy, "h264", 0, 0, 0, 0},
};

// Two ways into the same encodings. Both maps are filled together, so an encoding found by name
// can also be found by its id unless another one replaced it there.
struct Known
{
    QHash<QString, Encoding> byName;
    QHash<qint32, Encoding> byId;
};

// Looks an encoding up by id when one is given, else by internal name. For h263Pal the id 2750
// decides and "mpeg4" only appears in the warning; for "dnxhr lb" the id is 0 and the name
// decides. A missing encoding comes back null, and search skips its row.
Encoding registered(const char *name, qint32 id)
{
    // Filled on the first call and kept for the life of the program. It is a snapshot: an encoding
    // registered after that call is not found here.
    static const Known known = [] {
        Known k;
        // The encodings that only a factory makes (JPEG 2000, ARRIRAW, the
        // MPEG-4 proxies, ...)...
#define KELM_MXF_FACTORY_ENCODING(factory, id)                                                                         \
    k.byName.insert(Encodings::factory().internalName(), Encodings::factory());                                        \
    k.byId.insert(id, Encodings::factory());
        // Expands to two insertions for each factory. This has to run before the registry loop,
        // because inserting an existing key replaces its value and the later insertion is the one
        // that stays.
        KELM_ENCODING_FACTORIES(KELM_MXF_FACTORY_ENCODING)
#undef KELM_MXF_FACTORY_ENCODING
        // ...give way to the registry, whose first registration of a name wins.
        const QList<Encoding> all = Encoding::all();
        // Runs backwards for the same reason. If entries 0 and 5 share a name, 5 goes in first and
        // 0 then replaces it, so the earlier registration remains. With an empty registry the loop
        // starts at -1 and does nothing.
        for (int i = all.size() - 1; i >= 0; --i) {
            k.byName.insert(all.at(i).internalName(), all.at(i));
            k.byId.insert(all.at(i).id(), all.at(i));
        }
        return k;
    }();
    const Encoding encoding = id != 0 ? known.byId.value(id) : known.byName.value(QString::fromLatin1(name));
    // Reached while the tables are being built, so a missing encoding is reported once for each
    // row that names it and not again for each file opened.
    if (encoding.isNull())
        qWarning() << "MxfEncoding: no registered encoding" << name << id;
    return encoding;
}

// Adds the rows behind those already in the list and keeps their order, on which search relies.
void append(QList<MxfEncoding::Entry> *entries, const Row *rows, size_t count)
{
    for (const Row *row = rows; row != rows + count; ++row) {
        MxfEncoding::Entry entry;
        // Without a label the entry's own stays empty, which is what fits compares with a file
        // that names no coding. NoLabel is a marker and has no label bytes to fetch.
        if (row->label != NoLabel)
            entry.label = Mxf::pictureCodingLabel(row->label);
        // A null result is stored all the same: the row keeps its place and search passes over it.
        entry.encoding = registered(row->encoding, row->encodingId);
        entry.avidResolutionId = row->avidResolutionId;
        // Zero leaves the depth unset, and fits then does not test it. Stored as 0, it would be
        // compared with the file's depth and refuse an 8-bit picture.
        if (row->bitDepth != 0)
            entry.bitDepth = row->bitDepth;
        // Each masked bit becomes a yes or no: Dominance | SampleSize sets both, 0 sets neither.
        entry.matchDominance = row->match & Dominance;
        entry.matchFrameSampleSize = row->match & SampleSize;
        *entries << entry;
    }
}

// A rate's own rows, then the shared ones.
template<size_t N>
QList<MxfEncoding::Entry> build(const Row (&own)[N], const Row *h263 = nullptr)
{
    // The order below is the order of preference. A rate's own rows come before the shared ones,
    // so a file that fits both gets the encoding written for its rate.
    QList<MxfEncoding::Entry> entries;
    append(&entries, own, N);
    append(&entries, dnxhrRows, std::size(dnxhrRows));
    // Only the tables for 25 and 30 pass a proxy row; the other rates leave the pointer null and
    // get no H.263 entry.
    if (h263)
        append(&entries, h263, 1);
    append(&entries, finalRows, std::size(finalRows));
    return entries;
}

// The first half of the pair says whether a dominance is present, the second is its value. Values
// 1 and 2 count as progressive. An encoding without a dominance counts as not progressive, so a
// row that tests the scan fits it only to interlaced files.
bool isProgressive(const Encoding &encoding)
{
    const QPair<bool, qint32> dominance = encoding.dominance();
    return dominance.first && (dominance.second == 1 || dominance.second == 2);
}

// Turns a pair of presence flag and value into an optional, so that fits can compare it directly
// with the key. Two absent values are equal, while an absent one differs from any number: (true,
// 1000) becomes 1000, and (false, 1000) becomes nothing.
std::optional<int> presentValue(const QPair<bool, qint32> &value)
{
    return value.first ? std::optional<int>(value.second) : std::nullopt;
}

} // namespace

// Returns a list that lives until the program ends, so callers may keep the reference.
const QList<MxfEncoding::Entry> &MxfEncoding::table(int nominalRate)
{
    // The lists are built together on the first call, whatever rate it asks for, and not again.
    // That call therefore pays for the lookups of each rate and prints their warnings.
    static const QList<Entry> rate24 = build(table24);
    static const QList<Entry> rate25 = build(table25, &h263Pal);
    static const QList<Entry> rate30 = build(table30, &h263Ntsc);
    static const QList<Entry> rate50 = build(table50);
    static const QList<Entry> rate60 = build(table60);
    static const QList<Entry> none;
    switch (nominalRate) {
    // Holds rows named for 23976 beside those for 24, as the choice is made by the nominal rate.
    case 24:
        return rate24;
    case 25:
        return rate25;
    case 30:
        return rate30;
    case 50:
        return rate50;
    case 60:
        return rate60;
    default:
        // A rate without a table, such as 48, gets an empty list. The search then finds nothing
        // and the file is reported as not read, like one with an unknown coding.
        return none;
    }
}

// Gathers from the metadata what the search needs, so that matching itself works on plain values.
// A layout or depth that the file lacks stays unset here and is dealt with later, by the
// constructor and by fits.
MxfEncoding::Picture MxfEncoding::pictureOf(const Mxf::DetailsReader &details)
{
    Picture picture;
    picture.label = details.essenceCodingLabel();
    // Made signed to compare with the ids of the rows, which are qint32.
    picture.avidResolutionId = qint32(details.avidResolutionId());
    picture.storedWidth = details.storedWidth();
    picture.storedHeight = details.storedHeight();
    if (const std::optional<Mxf::FrameLayout> layout = details.frameLayout())
        picture.frameLayout = layout->value();
    // The descriptor may be null; the picture then has no depth and cannot fit a row that asks for
    // one.
    if (const Mxf::VideoEssenceDescriptor *video = details.videoEssenceDescriptor()) {
        // Capped before the conversion, as a value like 4294967295 would become -1 as an int. No
        // row asks for 64 bits, so a capped depth simply fails the rows that test it.
        if (const std::optional<quint32> depth = video->componentDepth())
            picture.componentDepth = int(qMin<quint32>(*depth, 64));
    }
    return picture;
}

// Passes everything on to the constructor below, so a file and a hand-made Picture go through the
// same checks.
MxfEncoding::MxfEncoding(const Mxf::DetailsReader &details, const FrameRate &rate, std::optional<int> fixedFrameSize)
    : MxfEncoding(pictureOf(details), rate, fixedFrameSize)
{
}

// Settles layout and frame size before calling match, which reads both along with the rate and the
// fixed frame size. After an early return the encoding is null, which the caller has to test.
MxfEncoding::MxfEncoding(const Picture &picture, const FrameRate &rate, std::optional<int> fixedFrameSize)
    : m_rate(rate)
    , m_fixedFrameSize(fixedFrameSize)
{
    // A missing layout is not an error: the member keeps its initial value and the search goes on.
    if (picture.frameLayout) {
        m_frameLayout = *picture.frameLayout;
    } else {
        qWarning() << "MxfEncoding: don't have a frame layout. defaulting to full frame";
    }
    // Sizes beyond any raster are as unusable as missing ones.
    constexpr qint64 MaxSide = 1 << 16;
    // Tested on the 64-bit values, before they are narrowed to int. A side of 65536 still passes
    // and 65537 does not; even a doubled height of 131072 then fits easily in an int.
    if (picture.storedWidth <= 0 || picture.storedHeight <= 0 || picture.storedWidth > MaxSide
        || picture.storedHeight > MaxSide) {
        qWarning() << "MxfEncoding::require a size in the mxf";
        return;
    }
    int height = int(picture.storedHeight);
    // With these two layouts the stored height is that of one field or segment, while the
    // encodings are registered with the height of the frame: 540 lines become 1080.
    if (m_frameLayout == Mxf::FrameLayout::SeparateFields || m_frameLayout == Mxf::FrameLayout::SegmentedFrame)
        height *= 2;
    // Codecs that work in blocks of 16 lines store 1080 lines as 1088, which is 68 blocks. This
    // comes after the doubling so that fields are covered too: 544 becomes 1088 and then 1080.
    // Left at 1088, the size would equal no 1080-line encoding.
    if (height == 1088)
        height = 1080;
    m_frameSize = FrameSize(int(picture.storedWidth), height);
    match(picture);
}

// Tests one row against the key in everything but picture size, which search handles because it is
// sometimes left out. Each condition can only refuse the row; one that passes them all fits.
bool MxfEncoding::fits(const Entry &row, const SearchKey &key)
{
    // Stays false when just one of the two labels is empty, so a file that names a coding does not
    // fall to the rows without a label.
    bool labelFits = false;
    if (row.label.isEmpty() && key.label.isEmpty())
        labelFits = true;
    else if (!row.label.isEmpty() && !key.label.isEmpty())
        labelFits = row.label.matchesIgnoringVersion(key.label);
    // A differing label is forgiven if the row has a resolution id and the file carries the same
    // one. The conditions after this still apply: an 8-bit file with id 1259 and an unlisted label
    // reaches the 165 Mbit row at rate 50 only if scan and frame byte count agree as well.
    if (!labelFits) {
        if (row.avidResolutionId == 0 || row.avidResolutionId != key.avidResolutionId)
            return false;
        qDebug() << "Mxf encoding key mismatch but matched on Avid resolution id" << row.avidResolutionId;
    }
    // Concerns rows whose label did fit. A Dnxhd file with id 1253 is refused by the row for 1259
    // here, despite the common label.
    if (row.avidResolutionId != 0 && row.avidResolutionId != key.avidResolutionId)
        return false;
    // Separates rows such as "dnx 185mbit 1080i50" and "dnx 185mbit 1080p25", which share label,
    // depth and, by their names, the height of the picture.
    if (row.matchDominance && isProgressive(row.encoding) != key.progressive)
        return false;
    // Compares optionals. A file without a fixed frame size fits such a row only if the encoding
    // has none either, and a file with one needs exactly the same number of bytes.
    if (row.matchFrameSampleSize && presentValue(row.encoding.frameSampleSize()) != key.frameSampleSize)
        return false;
    // A file whose depth is unknown is refused here too, since an unset value does not equal 8, 10
    // or 12.
    if (row.bitDepth && row.bitDepth != key.bitDepth)
        return false;
    return true;
}

// Returns the first row that fits, or a null encoding. Rows further down are not weighed against
// it, so a stricter row has to stand before a looser one with the same label, as the 12-bit DNxHR
// 444 rows do.
Encoding MxfEncoding::search(const QList<Entry> &rows, const SearchKey &key, bool withSize)
{
    for (const Entry &row : rows) {
        // Returning such a row would look like "nothing found" to match and would hide a usable
        // row behind it.
        if (row.encoding.isNull())
            continue;
        if (!fits(row, key))
            continue;
        // An encoding registered without a size accepts any picture. One of 1280x720 is passed
        // over for a 1920x1080 file, unless the caller has switched the size test off.
        if (withSize && !row.encoding.frameSize().isNull() && row.encoding.frameSize() != key.frameSize)
            continue;
        return row.encoding;
    }
    return Encoding();
}

// Searches up to four times, from strict to loose: the file's label with the size, a variant of
// the label with the size, then both again without the size. A later search runs only if those
// before it found nothing, so an agreeing size counts for more than an exact label.
void MxfEncoding::match(const Picture &picture)
{
    SearchKey first;
    first.label = picture.label;
    first.avidResolutionId = picture.avidResolutionId;
    first.frameSize = m_frameSize;
    // Full frames and single fields are searched as progressive, the other layouts as interlaced.
    // The same flag later supplies the scan for encodings that take it from the file.
    first.progressive = m_frameLayout == Mxf::FrameLayout::FullFrame || m_frameLayout == Mxf::FrameLayout::SingleField;
    // Unset when the packet reader knows no constant frame size.
    first.frameSampleSize = m_fixedFrameSize;
    first.bitDepth = picture.componentDepth;
    // Starts as a full copy, so the two keys differ in the label alone.
    SearchKey second = first;
    // Guards the write to byte 13, which needs a label of full length. Without a valid label both
    // keys are the same, and the second search merely repeats the first.
    if (second.label.isValid()) {
        QByteArray bytes = second.label.bytes();
        // Sets the fourteenth byte to 1, so a label that differs from a row's only there can still
        // find it: a file with 7 in that place fits a row with 1. The bytes are a copy and the
        // first key keeps its own label.
        bytes[13] = 0x01;
        second.label = Mxf::Key(bytes);
    }

    const QList<Entry> &rows = table(m_rate.nominalFps());
    Encoding found = search(rows, first, true);
    if (found.isNull())
        found = search(rows, second, true);
    // Skipped for a rate without a table, where dropping the size could not help.
    if (found.isNull() && !rows.isEmpty()) {
        qDebug() << "MxfEncoding: trying to match without size for" << picture.label << m_frameSize;
        // The encoding found here may have another raster than the file. The steps after the
        // search correct that for certain families; the rest keep the registered raster.
        found = search(rows, first, false);
        if (found.isNull())
            found = search(rows, second, false);
    }
    if (found.isNull()) {
        // A named QDebug gathers the pieces and prints them as one message when it is destroyed,
        // here at the return. Separate qWarning() calls would split the frame size from the rest.
        QDebug warning = qWarning();
        warning << "MxfContainer: no encoding for" << m_rate << picture.label << m_frameSize
                << (first.progressive ? "progressive" : "interlaced") << picture.avidResolutionId;
        if (m_fixedFrameSize)
            warning << *m_fixedFrameSize;
        else
            warning << "[not present]";
        const QString known = Mxf::KeyName::nameOf(picture.label);
        // A name that begins with a bracket is not used in the note; the label's hexadecimal
        // digits take its place, so that the coding can still be identified.
        const QString name = known.startsWith(QLatin1Char('[')) ? picture.label.toHex() : known;
        // The message is translated with its placeholder and filled in afterwards. Inserting the
        // name first would give a text that no translation contains.
        ReadNotes::note(QCoreApplication::translate("ReadNotes", "The picture encoding %1 is not read").arg(name));
        return;
    }
    qDebug() << "encoding:" << picture.label << found;
    // Encodings of these families may be registered without full details and then take the picture
    // size of the file. A complete one is left alone, as its own raster is taken to be right.
    static const QList<Encoding::Family> sized = {15, 16, 17, 19, 30, 35, 39, 47};
    if (!found.isComplete() && sized.contains(found.family()))
        found.setGeometry(FrameGeometry(m_frameSize), true);
    // Fills in the scan for two of those families, and only if the encoding has none. The values
    // agree with isProgressive: 1 reads back as progressive, 3 does not.
    if ((found.family() == 30 || found.family() == 39) && !found.dominance().first)
        found.setDominance(first.progressive ? 1 : 3, false);
    // An MPEG-2 stream carries its picture size in its sequence header, and
    // the generic long-GOP and XDCAM rows name a coding, not a raster: a row
    // found without its size (MPEG-2 of another raster than the row's) takes
    // the descriptor's size and scan, as the stream decodes. D-10's rows
    // (IMX) are another family and keep their raster with its VBI lines.
    constexpr Encoding::Family Mpeg2 = 14;
    // Also true for an encoding without a size, which passes the search with any raster. If an
    // MPEG-2 row of 1280x720 was found for an interlaced 1440x1080 file, the result gets 1440x1080
    // and dominance 3, replacing a registered scan as well. When the sizes agree, the encoding
    // keeps its own scan.
    if (found.family() == Mpeg2 && !m_frameSize.isNull() && found.frameSize() != m_frameSize) {
        found.setGeometry(FrameGeometry(m_frameSize), true);
        found.setDominance(first.progressive ? 1 : 3, true);
    }
    // Stored last, with the corrections made. They were applied to a copy, so the shared tables
    // are unchanged for the next file.
    m_encoding = found;
}

} // namespace Media
