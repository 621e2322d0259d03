/*
 * Translates between the four-character codes of QuickTime video tracks and the program's
 * encodings, in both directions. A constant table of rows is turned once, on first use, into the
 * list that entries() returns, and both find methods walk that list from the top. Going from code
 * to encoding, a row has to pass filters for depth, frame size, rate and Avid id; going back, only
 * the encoding and the rate count. If several rows fit, the first is returned and the candidates
 * are logged, so the order of the rows is part of the behaviour.
 */
#include "media/reader/mov/movencoding.h"

#include "media/encodings.h"

#include <QDebug>
#include <QStringList>

namespace Media {

namespace {

// One line of the table in a form the compiler can lay out as plain data. The four filters have
// the same type, so a row with two of them swapped still compiles and simply stops matching; new
// rows must keep to the order of the fields.
struct Row
{
    // The code has to be four characters long, so short ones carry a trailing space, as in "raw ",
    // "rle " and "dvc ". Spellings that differ in case have rows of their own, as "jpeg" and
    // "JPEG" do.
    const char *fourcc;
    // A function and not an encoding: nothing is constructed until entries() calls it. Several
    // rows may share one function, as "hvc1" and "hev1" do for HEVC.
    Encoding (*encoding)();
    // Only the "raw " and "rle " rows filter on this. The gray animation rows use the depth plus
    // 32, so 4 grays at 2 bits stand at 34, and 256 grays at 8 bits at 40.
    qint32 depth;
    // Only the "AVdn" rows filter on this, and the size has to agree exactly: 917504 fits, one
    // byte more does not.
    qint32 frameBytes;
    // This is the rounded rate, so the encodings named for 23.976, 29.97 and 59.94 stand at 24, 30
    // and 60. Interlaced rows count frames and not fields: the 1080i50 encodings are listed at 25.
    qint32 nominalFps;
    // For some codes this is the only thing that tells rows apart: "AVmp" at 25 frames per second
    // is IMX 30 for 162, IMX 40 for 161 and IMX 50 for 160.
    qint32 avidResolutionId;
};

// Code, encoding, then the filters (-1 = any): depth, frame bytes, nominal
// frame rate, Avid resolution id. Order matters: the first match wins.
const Row rows[] = {
    {"dvh5", &Encodings::dv100_pal_1080i, -1, -1, -1, -1},
    {"dvh2", &Encodings::dv100_pal_1080p, -1, -1, -1, -1},
    {"dv5p", &Encodings::dv50_pal, -1, -1, -1, -1},
    {"dvpp", &Encodings::dv25_pal_pro, -1, -1, -1, -1},
    {"dvcp", &Encodings::dv25_pal_consumer, -1, -1, -1, -1},
    {"dvh6", &Encodings::dv100_ntsc_1080i, -1, -1, -1, -1},
    {"dvh3", &Encodings::dv100_ntsc_1080p, -1, -1, -1, -1},
    {"dv5n", &Encodings::dv50_ntsc, -1, -1, -1, -1},
    {"dvpn", &Encodings::dv25_ntsc, -1, -1, -1, -1},
    {"dvc ", &Encodings::dv25_ntsc, -1, -1, -1, -1},
    {"dvhq", &Encodings::dv100_pal_720p, -1, -1, -1, -1},
    {"dvhp", &Encodings::dv100_ntsc_720p, -1, -1, 24, -1},
    {"dvhp", &Encodings::dv100_ntsc_720p, -1, -1, -1, -1},
    {"mx3p", &Encodings::imx30_pal, -1, -1, -1, -1},
    {"mx3n", &Encodings::imx30_ntsc, -1, -1, -1, -1},
    {"mx4p", &Encodings::imx40_pal, -1, -1, -1, -1},
    {"mx4n", &Encodings::imx40_ntsc, -1, -1, -1, -1},
    {"mx5p", &Encodings::imx50_pal, -1, -1, -1, -1},
    {"mx5n", &Encodings::imx50_ntsc, -1, -1, -1, -1},
    {"AVmp", &Encodings::imx30_pal, -1, -1, 25, 162},
    {"AVmp", &Encodings::imx30_ntsc, -1, -1, 30, 162},
    {"AVmp", &Encodings::imx40_pal, -1, -1, 25, 161},
    {"AVmp", &Encodings::imx40_ntsc, -1, -1, 30, 161},
    {"AVmp", &Encodings::imx50_pal, -1, -1, 25, 160},
    {"AVmp", &Encodings::imx50_ntsc, -1, -1, 30, 160},
    {"ai5p", &Encodings::avc50_720p, -1, -1, 24, -1},
    {"ai5p", &Encodings::avc50_720p, -1, -1, 30, -1},
    {"ai5p", &Encodings::avc50_720p, -1, -1, 60, -1},
    {"ai5q", &Encodings::avc50_720p, -1, -1, 25, -1},
    {"ai5q", &Encodings::avc50_720p, -1, -1, 50, -1},
    {"ai56", &Encodings::avc50_1080i, -1, -1, 30, -1},
    {"ai55", &Encodings::avc50_1080i, -1, -1, 25, -1},
    {"ai53", &Encodings::avc50_1080p, -1, -1, 24, -1},
    {"ai53", &Encodings::avc50_1080p, -1, -1, 30, -1},
    {"ai53", &Encodings::avc50_1080p, -1, -1, 60, -1},
    {"ai52", &Encodings::avc50_1080p, -1, -1, 25, -1},
    {"ai52", &Encodings::avc50_1080p, -1, -1, 50, -1},
    {"ai1p", &Encodings::avc100_720p, -1, -1, 24, -1},
    {"ai1p", &Encodings::avc100_720p, -1, -1, 30, -1},
    {"ai1p", &Encodings::avc100_720p, -1, -1, 60, -1},
    {"ai1q", &Encodings::avc100_720p, -1, -1, 25, -1},
    {"ai1q", &Encodings::avc100_720p, -1, -1, 50, -1},
    {"ai16", &Encodings::avc100_1080i, -1, -1, 30, -1},
    {"ai15", &Encodings::avc100_1080i, -1, -1, 25, -1},
    {"ai13", &Encodings::avc100_1080p, -1, -1, 24, -1},
    {"ai13", &Encodings::avc100_1080p, -1, -1, 30, -1},
    {"ai13", &Encodings::avc100_1080p, -1, -1, 60, -1},
    {"ai12", &Encodings::avc100_1080p, -1, -1, 25, -1},
    {"ai12", &Encodings::avc100_1080p, -1, -1, 50, -1},
    {"AVin", &Encodings::avc50_720p, -1, -1, 24, 3403},
    {"AVin", &Encodings::avc50_720p, -1, -1, 30, 3401},
    {"AVin", &Encodings::avc50_720p, -1, -1, 60, 3404},
    {"AVin", &Encodings::avc50_720p, -1, -1, 25, 3402},
    {"AVin", &Encodings::avc50_720p, -1, -1, 50, 3400},
    {"AVin", &Encodings::avc50_1080i, -1, -1, 30, 3405},
    {"AVin", &Encodings::avc50_1080i, -1, -1, 25, 3406},
    {"AVin", &Encodings::avc50_1080p, -1, -1, 24, 3409},
    {"AVin", &Encodings::avc50_1080p, -1, -1, 30, 3408},
    {"AVin", &Encodings::avc50_1080p, -1, -1, 25, 3407},
    {"AVin", &Encodings::avc100_720p, -1, -1, 24, 3412},
    {"AVin", &Encodings::avc100_720p, -1, -1, 30, 3411},
    {"AVin", &Encodings::avc100_720p, -1, -1, 60, 3414},
    {"AVin", &Encodings::avc100_720p, -1, -1, 25, 3412},
    {"AVin", &Encodings::avc100_720p, -1, -1, 50, 3410},
    {"AVin", &Encodings::avc100_1080i, -1, -1, 30, 3415},
    {"AVin", &Encodings::avc100_1080i, -1, -1, 25, 3416},
    {"AVin", &Encodings::avc100_1080p, -1, -1, 24, 3419},
    {"AVin", &Encodings::avc100_1080p, -1, -1, 30, 3418},
    {"AVin", &Encodings::avc100_1080p, -1, -1, 25, 3417},
    {"AV1x", &Encodings::avid_uncompressed_pal_sd_interlaced, -1, -1, 25, 170},
    {"AV1x", &Encodings::avid_uncompressed_ntsc_sd_interlaced, -1, -1, 30, 170},
    {"AV1x", &Encodings::avid_uncompressed_pal_sd_progressive, -1, -1, 25, 171},
    {"AV1x", &Encodings::avid_uncompressed_ntsc_sd_progressive, -1, -1, 24, 171},
    {"AV1x", &Encodings::avid_uncompressed_720p, -1, -1, 24, 2127},
    {"AV1x", &Encodings::avid_uncompressed_720p, -1, -1, 25, 2127},
    {"AV1x", &Encodings::avid_uncompressed_720p, -1, -1, 30, 2127},
    {"AV1x", &Encodings::avid_uncompressed_720p, -1, -1, 50, 2127},
    {"AV1x", &Encodings::avid_uncompressed_720p, -1, -1, 60, 2127},
    {"AV1x", &Encodings::avid_uncompressed_1080i, -1, -1, 25, 2125},
    {"AV1x", &Encodings::avid_uncompressed_1080i, -1, -1, 30, 2125},
    {"AV1x", &Encodings::avid_uncompressed_1080p, -1, -1, 25, 2126},
    {"AVup", &Encodings::avid_packed_10_bit_pal_interlaced, -1, -1, -1, 2022},
    {"AVup", &Encodings::avid_packed_10_bit_ntsc_interlaced, -1, -1, 30, 2021},
    {"AVup", &Encodings::avid_packed_10_bit_pal_progressive, -1, -1, -1, 2024},
    {"AVup", &Encodings::avid_packed_10_bit_ntsc_progressive, -1, -1, 24, 2023},
    {"AVup", &Encodings::avid_packed_10_bit_720p, -1, -1, 24, 2004},
    {"AVup", &Encodings::avid_packed_10_bit_720p, -1, -1, 25, 2004},
    {"AVup", &Encodings::avid_packed_10_bit_720p, -1, -1, 30, 2004},
    {"AVup", &Encodings::avid_packed_10_bit_720p, -1, -1, 50, 2004},
    {"AVup", &Encodings::avid_packed_10_bit_720p, -1, -1, 60, 2004},
    {"AVup", &Encodings::avid_packed_10_bit_1080i, -1, -1, 25, 2000},
    {"AVup", &Encodings::avid_packed_10_bit_1080i, -1, -1, 30, 2000},
    {"AVup", &Encodings::avid_packed_10_bit_1080p, -1, -1, 25, 2003},
    {"2vuy", &Encodings::quicktime_uncompressed, -1, -1, -1, -1},
    {"yuy2", &Encodings::quicktime_uncompressed_yuv, -1, -1, -1, -1},
    {"raw ", &Encodings::quicktime_uncompressed_24, 24, -1, -1, -1},
    {"raw ", &Encodings::quicktime_uncompressed_32, 32, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_black_and_white, 1, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_4_gray, 34, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_4_color, 2, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_16_gray, 36, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_16_color, 4, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_256_gray, 40, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_256_color, 8, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_thousands, 16, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_millions, 24, -1, -1, -1},
    {"rle ", &Encodings::quicktime_animation_millions_plus, 32, -1, -1, -1},
    {"AVdn", &Encodings::dnx_185mbit_1080i50, -1, 917504, 25, 1243},
    {"AVdn", &Encodings::dnx_185Xmbit_1080i50, -1, 917504, 25, 1241},
    {"AVdn", &Encodings::dnx_120mbit_1080i50, -1, 606208, 25, 1242},
    {"AVdn", &Encodings::dnx_220mbit_1080i60, -1, 917504, 30, 1243},
    {"AVdn", &Encodings::dnx_220Xmbit_1080i60, -1, 917504, 30, 1241},
    {"AVdn", &Encodings::dnx_145mbit_1080i60, -1, 606208, 30, 1242},
    {"AVdn", &Encodings::dnx_175mbit_1080p23976, -1, 917504, 24, 1238},
    {"AVdn", &Encodings::dnx_175Xmbit_1080p23976, -1, 917504, 24, 1235},
    {"AVdn", &Encodings::dnx_115mbit_1080p23976, -1, 606208, 24, 1237},
    {"AVdn", &Encodings::dnx_36mbit_1080p23976, -1, 188416, 24, 1253},
    {"AVdn", &Encodings::dnx_185mbit_1080p25, -1, 917504, 25, 1238},
    {"AVdn", &Encodings::dnx_185Xmbit_1080p25, -1, 917504, 25, 1235},
    {"AVdn", &Encodings::dnx_120mbit_1080p25, -1, 606208, 25, 1237},
    {"AVdn", &Encodings::dnx_36mbit_1080p25, -1, 188416, 25, 1253},
    {"AVdn", &Encodings::dnx_85mbit_tr_1080p25, -1, 417792, 25, 1259},
    {"AVdn", &Encodings::dnx_440mbit_1080p60, -1, 917504, 60, 1238},
    {"AVdn", &Encodings::dnx_440Xmbit_1080p60, -1, 917504, 60, 1235},
    {"AVdn", &Encodings::dnx_290mbit_1080p60, -1, 606208, 60, 1237},
    {"AVdn", &Encodings::dnx_220mbit_1080p30, -1, 917504, 30, 1238},
    {"AVdn", &Encodings::dnx_220Xmbit_1080p30, -1, 917504, 30, 1235},
    {"AVdn", &Encodings::dnx_145mbit_1080p30, -1, 606208, 30, 1237},
    {"AVdn", &Encodings::dnx_45mbit_1080p30, -1, 188416, 30, 1253},
    {"AVdn", &Encodings::dnx_100mbit_tr_1080p30, -1, 417792, 30, 1259},
    {"AVdn", &Encodings::dnx_90mbit_720p23976, -1, 458752, 24, 1251},
    {"AVdn", &Encodings::dnx_90Xmbit_720p23976, -1, 458752, 24, 1250},
    {"AVdn", &Encodings::dnx_60mbit_720p23976, -1, 303104, 24, 1252},
    {"AVdn", &Encodings::dnx_90mbit_720p25, -1, 458752, 25, 1251},
    {"AVdn", &Encodings::dnx_90Xmbit_720p25, -1, 458752, 25, 1250},
    {"AVdn", &Encodings::dnx_60mbit_720p25, -1, 303104, 25, 1252},
    {"AVdn", &Encodings::dnx_110mbit_720p30, -1, 458752, 30, 1251},
    {"AVdn", &Encodings::dnx_110Xmbit_720p30, -1, 458752, 30, 1250},
    {"AVdn", &Encodings::dnx_75mbit_720p30, -1, 303104, 30, 1252},
    {"AVdn", &Encodings::dnx_240mbit_1080p50, -1, 606208, 50, 1237},
    {"AVdn", &Encodings::dnx_175mbit_720p50, -1, 458752, 50, 1251},
    {"AVdn", &Encodings::dnx_175Xmbit_720p50, -1, 458752, 50, 1250},
    {"AVdn", &Encodings::dnx_165mbit_tr_1080p50, -1, 417792, 50, 1259},
    {"AVdn", &Encodings::dnx_115mbit_720p50, -1, 303104, 50, 1252},
    {"AVdn", &Encodings::dnx_75mbit_1080p50, -1, 188416, 50, 1253},
    {"AVdn", &Encodings::dnx_220mbit_720p60, -1, 458752, 60, 1251},
    {"AVdn", &Encodings::dnx_220Xmbit_720p60, -1, 458752, 60, 1250},
    {"AVdn", &Encodings::dnx_145mbit_720p60, -1, 303104, 60, 1252},
    {"AVdn", &Encodings::dnx_90mbit_1080p60, -1, 188416, 60, 1253},
    {"AVdn", &Encodings::dnx_175Xmbit_1080p24, -1, 917504, 24, 1235},
    {"AVdn", &Encodings::dnx_220Xmbit_1080p2997, -1, 917504, 30, 1235},
    {"AVdn", &Encodings::dnx_110Xmbit_720p2997, -1, 458752, 30, 1250},
    {"AVdn", &Encodings::dnx_220Xmbit_720p5994, -1, 458752, 60, 1250},
    {"AVdn", &Encodings::dnx_145mbit_1080i60, -1, 606208, 60, 1242},
    {"AVdv", &Encodings::misc_dv, -1, -1, -1, -1},
    {"AVd1", &Encodings::misc_dv_100, -1, -1, -1, -1},
    {"v210", &Encodings::quicktime_uncompressed_10_bit, -1, -1, -1, -1},
    {"R10k", &Encodings::aja_uncompressed_rgb_10_bit, -1, -1, -1, -1},
    {"hdv3", &Encodings::xdcam_hd_ex_sp_420_cbr_1080i, -1, -1, 25, -1},
    {"hdv2", &Encodings::xdcam_hd_ex_sp_420_cbr_1080i, -1, -1, 30, -1},
    {"hdv6", &Encodings::xdcam_hd_ex_sp_420_cbr_1080p, -1, -1, 24, -1},
    {"hdv7", &Encodings::xdcam_hd_ex_sp_420_cbr_1080p, -1, -1, 25, -1},
    {"hdv8", &Encodings::xdcam_hd_ex_sp_420_cbr_1080p, -1, -1, 30, -1},
    {"hdv4", &Encodings::xdcam_hd_ex_sp_420_cbr_720p, -1, -1, 24, -1},
    {"hdv5", &Encodings::xdcam_hd_ex_sp_420_cbr_720p, -1, -1, 25, -1},
    {"hdv1", &Encodings::xdcam_hd_ex_sp_420_cbr_720p, -1, -1, 30, -1},
    {"hdva", &Encodings::xdcam_hd_ex_sp_420_cbr_720p, -1, -1, 50, -1},
    {"hdv9", &Encodings::xdcam_hd_ex_sp_420_cbr_720p, -1, -1, 60, -1},
    {"xdv3", &Encodings::xdcam_hd_hq_420_vbr_1080i, -1, -1, 25, -1},
    {"xdv2", &Encodings::xdcam_hd_hq_420_vbr_1080i, -1, -1, 30, -1},
    {"xdv6", &Encodings::xdcam_hd_hq_420_vbr_1080p, -1, -1, 24, -1},
    {"xdv7", &Encodings::xdcam_hd_hq_420_vbr_1080p, -1, -1, 25, -1},
    {"xdv8", &Encodings::xdcam_hd_hq_420_vbr_1080p, -1, -1, 30, -1},
    {"xd5c", &Encodings::xdcam_hd_422_cbr_1080i, -1, -1, 25, -1},
    {"xd5b", &Encodings::xdcam_hd_422_cbr_1080i, -1, -1, 30, -1},
    {"xd5d", &Encodings::xdcam_hd_422_cbr_1080p, -1, -1, 24, -1},
    {"xd5e", &Encodings::xdcam_hd_422_cbr_1080p, -1, -1, 25, -1},
    {"xd5f", &Encodings::xdcam_hd_422_cbr_1080p, -1, -1, 30, -1},
    {"xd5f", &Encodings::xdcam_hd_422_cbr_1080p, -1, -1, 50, -1},
    {"xd54", &Encodings::xdcam_hd_422_cbr_720p, -1, -1, 24, -1},
    {"xd55", &Encodings::xdcam_hd_422_cbr_720p, -1, -1, 25, -1},
    {"xd55", &Encodings::xdcam_hd_422_cbr_720p, -1, -1, 50, -1},
    {"xd51", &Encodings::xdcam_hd_422_cbr_720p, -1, -1, 30, -1},
    {"xd5a", &Encodings::xdcam_hd_422_cbr_720p, -1, -1, 50, -1},
    {"xd59", &Encodings::xdcam_hd_422_cbr_720p, -1, -1, 60, -1},
    {"xdvc", &Encodings::xdcam_ex_hq_420_vbr_1080i, -1, -1, 25, -1},
    {"xdvb", &Encodings::xdcam_ex_hq_420_vbr_1080i, -1, -1, 30, -1},
    {"xdvd", &Encodings::xdcam_ex_hq_420_vbr_1080p, -1, -1, 24, -1},
    {"xdve", &Encodings::xdcam_ex_hq_420_vbr_1080p, -1, -1, 25, -1},
    {"xdvf", &Encodings::xdcam_ex_hq_420_vbr_1080p, -1, -1, 30, -1},
    {"xdv4", &Encodings::xdcam_ex_hq_420_vbr_720p, -1, -1, 24, -1},
    {"xdv5", &Encodings::xdcam_ex_hq_420_vbr_720p, -1, -1, 25, -1},
    {"xdv1", &Encodings::xdcam_ex_hq_420_vbr_720p, -1, -1, 30, -1},
    {"xdva", &Encodings::xdcam_ex_hq_420_vbr_720p, -1, -1, 50, -1},
    {"xdva", &Encodings::xdcam_ex_hq_420_vbr_720p, -1, -1, 25, -1},
    {"xdv9", &Encodings::xdcam_ex_hq_420_vbr_720p, -1, -1, 60, -1},
    {"apch", &Encodings::prores_hq, -1, -1, -1, -1},
    {"apcs", &Encodings::prores_lt, -1, -1, -1, -1},
    {"apcn", &Encodings::prores_vanilla, -1, -1, -1, -1},
    {"apco", &Encodings::prores_proxy, -1, -1, -1, -1},
    {"ap4h", &Encodings::prores_4444, -1, -1, -1, -1},
    {"ap4x", &Encodings::prores_4444_XQ, -1, -1, -1, -1},
    {"avc1", &Encodings::h264, -1, -1, -1, -1},
    {"hvc1", &Encodings::hevc, -1, -1, -1, -1},
    {"hev1", &Encodings::hevc, -1, -1, -1, -1},
    {"aivx", &Encodings::avc_long_high, -1, -1, -1, -1},
    {"SVQ3", &Encodings::misc_svq3, -1, -1, -1, -1},
    {"CFHD", &Encodings::cineform, -1, -1, -1, -1},
    {"mp2v", &Encodings::misc_mpeg2, -1, -1, -1, -1},
    {"m2v1", &Encodings::misc_mpeg2, -1, -1, -1, -1},
    {"jpeg", &Encodings::jpeg_video, -1, -1, -1, -1},
    {"JPEG", &Encodings::jpeg_video, -1, -1, -1, -1},
    {"AVdh", &Encodings::dnxhr_hqx_10bit, -1, -1, -1, 1271},
    {"AVdh", &Encodings::dnxhr_hqx_12bit, -1, -1, -1, 1271},
    {"AVdh", &Encodings::dnxhr_hq, -1, -1, -1, 1272},
    {"AVdh", &Encodings::dnxhr_sq, -1, -1, -1, 1273},
    {"AVdh", &Encodings::dnxhr_lb, -1, -1, -1, 1274},
    {"AVdh", &Encodings::dnxhr_444_10bit, -1, -1, -1, 1270},
    {"AVdh", &Encodings::dnxhr_444_12bit, -1, -1, -1, 1270},
    {"SHQ0", &Encodings::newtek_speedhq0, -1, -1, -1, -1},
    {"SHQ1", &Encodings::newtek_speedhq1, -1, -1, -1, -1},
    {"SHQ2", &Encodings::newtek_speedhq2, -1, -1, -1, -1},
    {"SHQ3", &Encodings::newtek_speedhq3, -1, -1, -1, -1},
    {"SHQ4", &Encodings::newtek_speedhq4, -1, -1, -1, -1},
    {"SHQ5", &Encodings::newtek_speedhq5, -1, -1, -1, -1},
    {"SHQ7", &Encodings::newtek_speedhq7, -1, -1, -1, -1},
    {"SHQ9", &Encodings::newtek_speedhq9, -1, -1, -1, -1},
};

// Both overloads serve the warnings about several matches. They keep the order of the list, so the
// first name in the log is the one the caller returns.
QString names(const QList<Encoding> &encodings)
{
    QStringList list;
    for (const Encoding &encoding : encodings)
        list << encoding.internalName();
    return QLatin1Char('(') + list.join(QLatin1String(", ")) + QLatin1Char(')');
}

QString names(const QList<FourCC> &codes)
{
    QStringList list;
    for (const FourCC &code : codes)
        list << code.toString();
    return QLatin1Char('(') + list.join(QLatin1String(", ")) + QLatin1Char(')');
}

} // namespace

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. The language guarantees that the static is initialised only once, even when threads arrive
// together.
const QList<MovEncoding::Entry> &MovEncoding::entries()
{
    static const QList<Entry> table = [] {
        QList<Entry> list;
        // The size follows from the array itself, so a new row needs no count to be adjusted.
        list.reserve(int(sizeof rows / sizeof rows[0]));
        for (const Row &row : rows) {
            Entry entry(FourCC(row.fourcc), row.encoding());
            // The four filters are copied unchanged, -1 included. The table has no column for the
            // unsafe flag, so this loop leaves it at whatever Entry starts with.
            entry.depth = row.depth;
            entry.frameBytes = row.frameBytes;
            entry.nominalFps = row.nominalFps;
            entry.avidResolutionId = row.avidResolutionId;
            // Appending keeps the order of the rows, on which both find methods depend.
            list.append(entry);
        }
        return list;
    }();
    return table;
}

// Goes through the whole list and collects the rows that pass the filters, instead of stopping at
// the first, so that an ambiguous result can be logged. For example, "AVdn" with 917504 bytes, 25
// frames per second and id 1238 leaves one row, dnx_185mbit_1080p25. If nothing fits, the result
// is a default Encoding.
Encoding MovEncoding::find(const FourCC &fourcc, qint32 depth, qint32 frameBytes, const FrameRate &rate,
                           qint32 avidResolutionId, bool allowUnsafe)
{
    // Rows are compared with this whole number and not with the exact fraction, so a row cannot
    // tell two rates apart that round to the same value.
    const int fps = rate.nominalFps();
    QList<Encoding> matches;
    for (const Entry &entry : entries()) {
        // The code is compared before anything else, so that the warning about unsafe codecs
        // appears only for rows of the requested code.
        if (!(entry.fourcc == fourcc))
            continue;
        // This comes before the filters, so the warning can also concern a row they would have
        // dropped, and it repeats for further such rows. With no other row left, the search ends
        // as unhandled.
        if (entry.unsafe && !allowUnsafe) {
            qWarning() << "Media::MovEncoding: won't allow unsafe codec for" << fourcc;
            continue;
        }
        // The -1 is a wildcard in the row only. A caller that passes -1 for an unknown depth
        // misses the rows that name one: "raw " fits 24 and 32 and has no row for other values.
        if (entry.depth != -1 && entry.depth != depth)
            continue;
        // As with the depth, an unknown size passed in does not widen the search; "AVdn" names a
        // size in all its rows and so needs the real one.
        if (entry.frameBytes != -1 && entry.frameBytes != frameBytes)
            continue;
        // "dvhp" has a row for 24 and one for any rate, both with the same encoding. At 24 both
        // fit and the warning names that encoding twice; at 60 only the second fits.
        if (entry.nominalFps != -1 && entry.nominalFps != fps)
            continue;
        // Unlike the other filters, this one is also skipped when the caller's value is 1 or less.
        // "AVdn" with 917504 bytes at 25 frames per second then fits four rows, with ids 1243,
        // 1241, 1238 and 1235, and the first of them, dnx_185mbit_1080i50, is returned.
        if (avidResolutionId > 1 && entry.avidResolutionId != -1 && entry.avidResolutionId != avidResolutionId)
            continue;
        matches << entry.encoding;
    }
    // Reached when the code is not in the table and also when it is there but a filter or the
    // unsafe check removed its rows, so the warning does not prove that the code is unknown.
    if (matches.isEmpty()) {
        qWarning() << "Media::MovEncoding: unhandled fourcc" << fourcc;
        return Encoding();
    }
    // More than one match is not an error. "AVdh" with id 1271 fits both the 10-bit and the 12-bit
    // HQX row, and no filter here separates them.
    if (matches.size() > 1)
        qWarning().noquote() << "Media::MovEncoding: multiple matches for fourcc" << fourcc.toString() << "\n"
                             << names(matches);
    // For "AVdh" with 1271 this is the 10-bit encoding. A row whose filters repeat those of an
    // earlier one is not returned from here: dnx_175Xmbit_1080p24 stands behind the 1080p23976 row
    // with the same values and serves only the search by encoding.
    return matches.first();
}

// The way back from an encoding to a code. Depth, frame size, Avid id and the unsafe flag play no
// part, so the code alone may not lead back to the same encoding: the animation encodings all give
// "rle ", whose rows differ by depth.
FourCC MovEncoding::find(Encoding encoding, const FrameRate &rate)
{
    qDebug() << "MediaMovEncoding::find:" << encoding << rate;
    const int fps = rate.nominalFps();
    QList<FourCC> matches;
    for (const Entry &entry : entries()) {
        // A row without a rate fits any. For imx30_ntsc at 30, both "mx3n" and "AVmp" are
        // collected; at 25 the "AVmp" row drops out and "mx3n" remains.
        if (entry.encoding == encoding && (entry.nominalFps == -1 || entry.nominalFps == fps))
            matches << entry.fourcc;
    }
    // An encoding that is in the table still ends here if its rows are all tied to other rates.
    // The caller then gets a default FourCC and has to be ready for it.
    if (matches.isEmpty()) {
        qWarning() << "Media::MovEncoding: unhandled encoding" << encoding;
        return FourCC();
    }
    // This is common for encodings that can be stored under several codes, such as HEVC with
    // "hvc1" and "hev1".
    if (matches.size() > 1)
        qWarning().noquote() << "Media::MovEncoding: multiple matches for encoding" << encoding.internalName() << "\n"
                             << names(matches);
    // The upper row decides which code is given: "hvc1" for HEVC, "mp2v" for misc_mpeg2 and "dvpn"
    // for dv25_ntsc. Moving rows about therefore changes this answer even where the search by code
    // stays the same.
    return matches.first();
}

} // namespace Media
