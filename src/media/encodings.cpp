/*
 * Holds the table of video encodings and the functions that build Encoding values from it or from
 * arguments. A row goes through fromRow, which turns the table's marker values into absent fields;
 * catalogue converts the whole table for the registry, and entry converts the one row that a
 * generated factory asks for by id. The make_ functions do not read the table: they fix what a
 * family has in common, such as field order, top lines or aspect ratio, and take the rest as
 * arguments. Nothing is cached here, so each call returns a fresh value that its caller may
 * complete or change.
 */
#include "media/encodings.h"
#include "media/encodingcatalogue_p.h"

namespace Media {
namespace Encodings {

namespace {

// The same numbers as in the dominance column of the rows below: 1 on progressive rows such as
// 802, 3 on 801 and 4 on 803.
constexpr qint32 Progressive = 1;
constexpr qint32 TopFieldFirst = 3;
constexpr qint32 BottomFieldFirst = 4;
// Goes into the color range of encodings from make_prores; the rows 1200 to 1203 hold the same 2,
// all other rows 0.
constexpr qint32 LimitedRange = 2;

// The same codes as in the aspectCode column: 2 stands on the rows with a 1080-line raster and 3
// on the 720 x 576 rows. The factories below share these two values, while fromRow builds its
// ratio from the row's own code.
const AspectRatio wide = AspectRatio(2);
const AspectRatio standard = AspectRatio(3);

//! One encoding of the catalogue. Raster: width -1 for none, topLines 0 for
//! a whole-frame raster; dominance -1, megabits < 0, frameSampleSize -1 and
//! aspectCode -1 mean absent.
struct Row
{
    // The rows fill this struct by position, so a field added or moved here has to be added or
    // moved in every row. The id is the lookup key, the value written to streams and all that
    // operator== compares. It has to be unique: with a duplicate, entry would return the first row
    // while the registry would keep the last registered one.
    qint32 id;
    // Must not be 0, because isNull tests for family 0. A family can lack a name in the registry:
    // 7, 42, 43, 44 and 48 have rows here but none in the name table, so familyName gives an empty
    // text for them.
    qint32 family;
    // Read as Latin-1 and not unique: 1300, 2750, 2751 and 2752 are all called mpeg4, so the name
    // cannot serve as a key.
    const char *internalName;
    const char *displayName;
    // rasterOf tests just the width, so a row without a raster is recognised by this field and its
    // height is not looked at. A row that has a raster is checked against streams: after a change
    // here, an encoding written earlier with this id reads back as null.
    qint32 width;
    qint32 height;
    // Set to 16 on the 720-wide rows of families 2, 3 and 9, to 8 on the 352-wide rows of family 9
    // and to 32 on the IMX rows.
    qint32 topLines;
    // Cast straight to PixelPacking with no check, so these numbers have to follow the enum:
    // renumbering an enumerator would change the meaning of rows without a compile error.
    qint32 packing;
    // An absent field order leaves room for a reader: setDominance without force accepts the first
    // value on such an encoding, but refuses a different one where the row has fixed it.
    qint32 dominance;
    // In the order default, 25 fps, 29.97 fps. Row 400 holds null, hdv3 and hdv2, so fourcc()
    // gives hdv3 at 25/1, hdv2 at 30000/1001 and the code built from the null pointer at other
    // rates. Codes with three letters, such as raw and rle, carry a trailing space that makes them
    // four characters long.
    const char *fourccs[3];
    // The nominal bitrate. Rows 1000 to 1021 state it as a fraction of 170.0, the figure of the
    // uncompressed rows 801 to 804. It is written as a double so that the division keeps its
    // fraction: 170.0 / 3 is about 56.67, where integers would give 56.
    double megabits;
    // The size of one frame in bytes. It fits the bitrate beside it: 917504 bytes are 7340032
    // bits, which at 30000/1001 frames a second come to about 220 megabits, the figure in row 903.
    // Zero counts as present, so rows 2601 to 2604 report a size of 0, while 2605 with -1 reports
    // none.
    qint32 frameSampleSize;
    // Rows 908 and 942 carry the same code although they store 1920 x 1080 and 1440 x 1080;
    // without it displayAspectRatio would compute a different ratio for each. Rows without a code
    // rely on that computation.
    qint32 aspectCode;
    qint32 colorRange;
    // False keeps the row out of the registry but not out of entry. Encoding::fromId(151) gives
    // the null encoding although entry(151) finds the row, and an encoding with that id does not
    // survive streaming: reading it back finds no registered entry and gives null.
    bool registered;
    // Passed on to CatalogueEntry unchanged. entry does not test it, so it does not decide whether
    // a lookup by id succeeds.
    bool hasFactory;
};

// The encodings only the registry defines (no factory) first, then the
// catalogue family by family.
const Row rows[] = {
    {2500, 7, "matrox uncompressed", "YUV 422", -1, -1, 0, 5, -1, {"yuy2", "yuy2", "yuy2"}, -1.0, -1, -1, 0, true, false},
    {2501, 7, "matrox uncompressed 10 bit", "Matrox Uncompressed 10-bit", -1, -1, 0, 7, -1, {"M102", "M102", "M102"}, -1.0, -1, -1, 0, true, false},
    {900, 12, "dnxhd", "DNxHD", -1, -1, 0, 8, -1, {"AVdn", "AVdn", "AVdn"}, -1.0, -1, 2, 0, true, false},
    {2201, 27, "cineform yuv422", "GoPro CineForm Codec", -1, -1, 0, 5, -1, {"CFHD", "CFHD", "CFHD"}, -1.0, -1, -1, 0, true, false},
    {2202, 27, "cineform rgb", "GoPro CineForm Codec", -1, -1, 0, 14, -1, {"CFHD", "CFHD", "CFHD"}, -1.0, -1, -1, 0, true, false},
    {2203, 27, "cineform rgba", "GoPro CineForm Codec", -1, -1, 0, 16, -1, {"CFHD", "CFHD", "CFHD"}, -1.0, -1, -1, 0, true, false},
    {2204, 27, "cineform bayer", "GoPro CineForm Codec", -1, -1, 0, 26, -1, {"CFHD", "CFHD", "CFHD"}, -1.0, -1, -1, 0, true, false},
    {2410, 33, "dng", "DNG", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, false},
    {2440, 34, "exr", "OpenEXR", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, false},
    {2430, 35, "arri_raw_43", "ArriRaw (4:3)", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, false},
    {2431, 35, "arri_raw_169", "ArriRaw (16:9)", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, false},
    {2432, 35, "arri_raw_open", "ArriRaw (OpenGate)", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, false},
    {2526, 29, "ap_1500_pal", "Avid H.264 Proxy 1500Kb PAL MXF", 352, 288, 0, 3, 1, {nullptr, nullptr, nullptr}, 1.5, -1, -1, 0, true, false},
    {2525, 29, "ap_800_pal", "Avid H.264 Proxy 800Kb PAL MXF", 352, 288, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2528, 29, "ap_1500_ntsc", "Avid H.264 Proxy 1500Kb NTSC MXF", 352, 240, 0, 3, 1, {nullptr, nullptr, nullptr}, 1.5, -1, -1, 0, true, false},
    {2527, 29, "ap_800_ntsc", "Avid H.264 Proxy 800Kb NTSC MXF", 352, 240, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2532, 29, "ap_2000_1080i50", "Avid H.264 Proxy 2000Kb 1080i50 MXF", 480, 270, 0, 3, 1, {nullptr, nullptr, nullptr}, 2.0, -1, -1, 0, true, false},
    {2531, 29, "ap_800_1080i50", "Avid H.264 Proxy 800Kb 1080i50 MXF", 480, 270, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2534, 29, "ap_2000_720p50", "Avid H.264 Proxy 2000Kb 720p50 MXF", 320, 360, 0, 3, 1, {nullptr, nullptr, nullptr}, 2.0, -1, -1, 0, true, false},
    {2533, 29, "ap_800_720p50", "Avid H.264 Proxy 800Kb 720p50 MXF", 320, 180, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2530, 29, "ap_2000_1080i5994", "Avid H.264 Proxy 2000Kb 1080i5994 MXF", 480, 270, 0, 3, 1, {nullptr, nullptr, nullptr}, 2.0, -1, -1, 0, true, false},
    {2529, 29, "ap_800_1080i5994", "Avid H.264 Proxy 800Kb 1080i5994 MXF", 480, 270, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2536, 29, "ap_2000_720p5994", "Avid H.264 Proxy 2000Kb 720p5994 MXF", 320, 360, 0, 3, 1, {nullptr, nullptr, nullptr}, 2.0, -1, -1, 0, true, false},
    {2535, 29, "ap_800_720p5994", "Avid H.264 Proxy 800Kb 720p5994 MXF", 320, 180, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2537, 29, "ap_800_1080p23976", "Avid H.264 Proxy 800Kb 1080p23976 MXF", 480, 270, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2538, 29, "ap_800_1080p25", "Avid H.264 Proxy 800Kb 1080p25 MXF", 480, 270, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2539, 29, "ap_800_1080p2997", "Avid H.264 Proxy 800Kb 1080p2997 MXF", 480, 270, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2540, 29, "ap_800_720p23976", "Avid H.264 Proxy 800Kb 720p23976 MXF", 320, 180, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2541, 29, "ap_800_720p25", "Avid H.264 Proxy 800Kb 720p25 MXF", 320, 180, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {2542, 29, "ap_800_720p2997", "Avid H.264 Proxy 800Kb 720p2997 MXF", 320, 180, 0, 3, 1, {nullptr, nullptr, nullptr}, 0.8, -1, -1, 0, true, false},
    {801, 2, "avid uncompressed pal sd interlaced", "1:1 8bit PAL", 720, 576, 16, 19, 3, {nullptr, nullptr, nullptr}, 170.0, -1, 3, 0, true, true},
    {802, 2, "avid uncompressed pal sd progressive", "1:1p 8bit PAL progressive", 720, 576, 16, 19, 1, {nullptr, nullptr, nullptr}, 170.0, -1, 3, 0, true, true},
    {803, 2, "avid uncompressed ntsc sd interlaced", "1:1 8bit NTSC", 720, 480, 16, 19, 4, {nullptr, nullptr, nullptr}, 170.0, -1, 3, 0, true, true},
    {804, 2, "avid uncompressed ntsc sd progressive", "1:1p 8bit NTSC progressive", 720, 480, 16, 19, 1, {nullptr, nullptr, nullptr}, 170.0, -1, 3, 0, true, true},
    {805, 2, "avid uncompressed 720p", "1:1 8bit 720p", 1280, 720, 0, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {806, 2, "avid uncompressed 1080i", "1:1 8bit 1080i", 1920, 1080, 0, 19, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {807, 2, "avid uncompressed 1080p", "1:1 8bit 1080p", 1920, 1080, 0, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {851, 2, "avid uncompressed 10-bit pal interlaced", "1:1 10bit PAL", 720, 576, 16, 19, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {852, 2, "avid uncompressed 10-bit pal progressive", "1:1 10bit PAL progressive", 720, 576, 16, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {853, 2, "avid uncompressed 10-bit ntsc interlaced", "1:1 10bit NTSC", 720, 480, 16, 19, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {854, 2, "avid uncompressed 10-bit ntsc progressive", "1:1 10bit NTSC progressive", 720, 480, 16, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {855, 2, "avid uncompressed 10-bit 720p", "1:1 10bit 720p", 1280, 720, 0, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {856, 2, "avid uncompressed 10-bit 1080i", "1:1 10bit 1080i", 1920, 1080, 0, 19, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {857, 2, "avid uncompressed 10-bit 1080p", "1:1 10bit 1080p", 1920, 1080, 0, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {2700, 2, "uncompressed 16 bit", "Sony RAW SQ", -1, -1, 0, 30, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {861, 3, "avid packed 10-bit pal interlaced", "Avid Packed Codec PAL", 720, 576, 16, 19, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {862, 3, "avid packed 10-bit pal progressive", "Avid Packed Codec PAL progressive", 720, 576, 16, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {863, 3, "avid packed 10-bit ntsc interlaced", "Avid Packed Codec NTSC", 720, 480, 16, 19, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {864, 3, "avid packed 10-bit ntsc progressive", "Avid Packed Codec NTSC progressive", 720, 480, 16, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {865, 3, "avid packed 10-bit 720p", "Avid Packed Codec 720p", 1280, 720, 0, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {866, 3, "avid packed 10-bit 1080i", "Avid Packed Codec 1080i", 1920, 1080, 0, 19, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {867, 3, "avid packed 10-bit 1080p", "Avid Packed Codec 1080p", 1920, 1080, 0, 19, 1, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, true, true},
    {1000, 9, "2 to 1 ntsc interlaced", "2:1", 720, 480, 16, 14, 4, {nullptr, nullptr, nullptr}, 170.0 / 2, -1, 3, 0, true, true},
    {1001, 9, "2 to 1 pal interlaced", "2:1", 720, 576, 16, 14, 3, {nullptr, nullptr, nullptr}, 170.0 / 2, -1, 3, 0, true, true},
    {1002, 9, "3 to 1 ntsc interlaced", "3:1", 720, 480, 16, 14, 4, {nullptr, nullptr, nullptr}, 170.0 / 3, -1, 3, 0, true, true},
    {1003, 9, "3 to 1 pal interlaced", "3:1", 720, 576, 16, 14, 3, {nullptr, nullptr, nullptr}, 170.0 / 3, -1, 3, 0, true, true},
    {1004, 9, "10 to 1 ntsc interlaced", "10:1", 720, 480, 16, 14, 4, {nullptr, nullptr, nullptr}, 170.0 / 10, -1, 3, 0, true, true},
    {1005, 9, "10 to 1 pal interlaced", "10:1", 720, 576, 16, 14, 3, {nullptr, nullptr, nullptr}, 170.0 / 10, -1, 3, 0, true, true},
    {1006, 9, "20 to 1 ntsc interlaced", "20:1", 720, 480, 16, 14, 4, {nullptr, nullptr, nullptr}, 170.0 / 20, -1, 3, 0, true, true},
    {1007, 9, "20 to 1 pal interlaced", "20:1", 720, 576, 16, 14, 3, {nullptr, nullptr, nullptr}, 170.0 / 20, -1, 3, 0, true, true},
    {1008, 9, "15 to 1 ntsc", "15:1s NTSC", 352, 240, 8, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 15, -1, 3, 0, true, true},
    {1009, 9, "15 to 1 pal", "15:1s PAL", 352, 288, 8, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 15, -1, 3, 0, true, true},
    {1010, 9, "4 to 1 ntsc", "4:1s NTSC", 352, 240, 8, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 4, -1, 3, 0, true, true},
    {1011, 9, "4 to 1 pal", "4:1s PAL", 352, 288, 8, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 4, -1, 3, 0, true, true},
    {1012, 9, "2 to 1 ntsc", "2:1p NTSC", 720, 480, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 2, -1, 3, 0, true, true},
    {1013, 9, "2 to 1 pal", "2:1p PAL", 720, 576, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 2, -1, 3, 0, true, true},
    {1014, 9, "28 to 1 ntsc", "28:1p NTSC", 720, 480, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 28, -1, 3, 0, true, true},
    {1015, 9, "28 to 1 pal", "28:1p PAL", 720, 576, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 28, -1, 3, 0, true, true},
    {1016, 9, "35 to 1 ntsc", "35:1p NTSC", 720, 480, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 35, -1, 3, 0, true, true},
    {1017, 9, "35 to 1 pal", "35:1p PAL", 720, 576, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 35, -1, 3, 0, true, true},
    {1018, 9, "3 to 1 ntsc", "3:1p NTSC", 720, 480, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 3, -1, 3, 0, true, true},
    {1019, 9, "3 to 1 pal", "3:1p PAL", 720, 576, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 3, -1, 3, 0, true, true},
    {1020, 9, "14 to 1 ntsc", "14:1p NTSC", 720, 480, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 14, -1, 3, 0, true, true},
    {1021, 9, "14 to 1 pal", "14:1p PAL", 720, 576, 16, 14, 1, {nullptr, nullptr, nullptr}, 170.0 / 14, -1, 3, 0, true, true},
    {1910, 9, "jpeg_video", "JPEG", -1, -1, 0, 8, 1, {"jpeg", "jpeg", "jpeg"}, -1.0, -1, -1, 0, true, true},
    {700, 6, "aja uncompressed rgb 10 bit", "AJA uncompressed RGB 10-bit", -1, -1, 0, 21, -1, {"R10k", "R10k", "R10k"}, -1.0, -1, -1, 0, true, true},
    {901, 12, "dnx 185mbit 1080i50", "DNxHD 185 1080i", 1920, 1080, 0, 8, 3, {"AVdn", "AVdn", "AVdn"}, 185.0, 917504, 2, 0, true, true},
    {902, 12, "dnx 120mbit 1080i50", "DNxHD 120 1080i", 1920, 1080, 0, 8, 3, {"AVdn", "AVdn", "AVdn"}, 120.0, 606208, 2, 0, true, true},
    {903, 12, "dnx 220mbit 1080i60", "DNxHD 220 1080i", 1920, 1080, 0, 8, 3, {"AVdn", "AVdn", "AVdn"}, 220.0, 917504, 2, 0, true, true},
    {904, 12, "dnx 145mbit 1080i60", "DNxHD 145 1080i", 1920, 1080, 0, 8, 3, {"AVdn", "AVdn", "AVdn"}, 145.0, 606208, 2, 0, true, true},
    {905, 12, "dnx 175mbit 1080p23976", "DNxHD 175 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 175.0, 917504, 2, 0, true, true},
    {906, 12, "dnx 115mbit 1080p23976", "DNxHD 115 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 115.0, 606208, 2, 0, true, true},
    {907, 12, "dnx 36mbit 1080p23976", "DNxHD 36 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 36.0, 188416, 2, 0, true, true},
    {908, 12, "dnx 185mbit 1080p25", "DNxHD 185 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 185.0, 917504, 2, 0, true, true},
    {909, 12, "dnx 120mbit 1080p25", "DNxHD 120 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 120.0, 606208, 2, 0, true, true},
    {910, 12, "dnx 36mbit 1080p25", "DNxHD 36 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 36.0, 188416, 2, 0, true, true},
    {911, 12, "dnx 220mbit 1080p30", "DNxHD 220 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 220.0, 917504, 2, 0, true, true},
    {912, 12, "dnx 145mbit 1080p30", "DNxHD 145 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 145.0, 606208, 2, 0, true, true},
    {913, 12, "dnx 45mbit 1080p30", "DNxHD 45 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 45.0, 188416, 2, 0, true, true},
    {914, 12, "dnx 90mbit 720p23976", "DNxHD 90 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 90.0, 458752, 2, 0, true, true},
    {915, 12, "dnx 60mbit 720p23976", "DNxHD 60 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 60.0, 303104, 2, 0, true, true},
    {916, 12, "dnx 90mbit 720p25", "DNxHD 90 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 90.0, 458752, 2, 0, true, true},
    {917, 12, "dnx 60mbit 720p25", "DNxHD 60 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 60.0, 303104, 2, 0, true, true},
    {918, 12, "dnx 110mbit 720p30", "DNxHD 110 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 110.0, 458752, 2, 0, true, true},
    {919, 12, "dnx 75mbit 720p30", "DNxHD 75 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 75.0, 303104, 2, 0, true, true},
    {920, 12, "dnx 175mbit 720p50", "DNxHD 175 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 175.0, 458752, 2, 0, true, true},
    {921, 12, "dnx 115mbit 720p50", "DNxHD 115 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 115.0, 303104, 2, 0, true, true},
    {922, 12, "dnx 220mbit 720p60", "DNxHD 220 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 220.0, 458752, 2, 0, true, true},
    {923, 12, "dnx 145mbit 720p60", "DNxHD 145 720p", 1280, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 145.0, 303104, 2, 0, true, true},
    {924, 12, "dnx 240mbit 1080p50", "DNxHD 240 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 240.0, 606208, 2, 0, true, true},
    {925, 12, "dnx 75mbit 1080p50", "DNxHD 75 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 75.0, 188416, 2, 0, true, true},
    {926, 12, "dnx 90mbit 1080p60", "DNxHD 90 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 90.0, 188416, 2, 0, true, true},
    {930, 45, "dnx 185Xmbit 1080i50", "DNxHD 185X 10-bit 1080i", 1920, 1080, 0, 20, 3, {"AVdx", "AVdx", "AVdx"}, 185.0, 917504, 2, 0, true, true},
    {931, 45, "dnx 220Xmbit 1080i60", "DNxHD 220X 10-bit 1080i", 1920, 1080, 0, 20, 3, {"AVdx", "AVdx", "AVdx"}, 220.0, 917504, 2, 0, true, true},
    {932, 45, "dnx 175Xmbit 1080p23976", "DNxHD 175X 10-bit 1080p", 1920, 1080, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 175.0, 917504, 2, 0, true, true},
    {933, 45, "dnx 185Xmbit 1080p25", "DNxHD 185X 10-bit 1080p", 1920, 1080, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 185.0, 917504, 2, 0, true, true},
    {934, 45, "dnx 220Xmbit 1080p30", "DNxHD 220X 10-bit 1080p", 1920, 1080, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 220.0, 917504, 2, 0, true, true},
    {935, 45, "dnx 90Xmbit 720p23976", "DNxHD 90X 10-bit 720p", 1280, 720, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 90.0, 458752, 2, 0, true, true},
    {936, 45, "dnx 90Xmbit 720p25", "DNxHD 90X 10-bit 720p", 1280, 720, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 90.0, 458752, 2, 0, true, true},
    {937, 45, "dnx 110Xmbit 720p30", "DNxHD 110X 10-bit 720p", 1280, 720, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 110.0, 458752, 2, 0, true, true},
    {938, 45, "dnx 175Xmbit 720p50", "DNxHD 175X 10-bit 720p", 1280, 720, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 175.0, 458752, 2, 0, true, true},
    {939, 45, "dnx 220Xmbit 720p60", "DNxHD 220X 10-bit 720p", 1280, 720, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 220.0, 458752, 2, 0, true, true},
    {940, 12, "dnx 440mbit 1080p60", "DNxHD 440 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 440.0, 917504, 2, 0, true, true},
    {941, 45, "dnx 440Xmbit 1080p60", "DNxHD 440X 10-bit 1080p", 1920, 1080, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 440.0, 917504, 2, 0, true, true},
    {942, 12, "dnx 85mbit tr 1080p25", "DNxHD 85 TR 1080p", 1440, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 85.0, 417792, 2, 0, true, true},
    {943, 12, "dnx 100mbit tr 1080p30", "DNxHD 100 TR 1080p", 1440, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 100.0, 417792, 2, 0, true, true},
    {944, 12, "dnx 290mbit 1080p60", "DNxHD 290 1080p", 1920, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 290.0, 606208, 2, 0, true, true},
    {945, 12, "dnx 165mbit tr 1080p50", "DNxHD 165 TR 1080p", 1440, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 165.0, 417792, 2, 0, true, true},
    {946, 12, "dnx 200mbit tr 1080p60", "DNxHD 200 TR 1080p", 1440, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 200.0, 417792, 2, 0, true, true},
    {947, 12, "dnx 80mbit tr 1080p23976", "DNxHD 80 TR 1080p", 1440, 1080, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 80.0, 417792, 2, 0, true, true},
    {948, 12, "dnx 85mbit 1080i50", "DNxHD 85 TR 1080i", 1440, 1080, 0, 8, 3, {"AVdn", "AVdn", "AVdn"}, 85.0, 417792, 2, 0, true, true},
    {949, 12, "dnx 100mbit 1080i60", "DNxHD 100 TR 1080i", 1440, 1080, 0, 8, 3, {"AVdn", "AVdn", "AVdn"}, 100.0, 417792, 2, 0, true, true},
    {950, 12, "dnx 100mbit 720p60", "DNxHD 100 TR 720p", 960, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 100.0, 212992, 2, 0, true, true},
    {951, 12, "dnx 85mbit 720p50", "DNxHD 85 TR 720p", 960, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 85.0, 212992, 2, 0, true, true},
    {952, 12, "dnx 50mbit 720p30", "DNxHD 50 TR 720p", 960, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 50.0, 212992, 2, 0, true, true},
    {953, 12, "dnx 45mbit 720p25", "DNxHD 45 TR 720p", 960, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 45.0, 212992, 2, 0, true, true},
    {954, 12, "dnx 40mbit 720p23976", "DNxHD 40 TR 720p", 960, 720, 0, 8, 1, {"AVdn", "AVdn", "AVdn"}, 40.0, 212992, 2, 0, true, true},
    {955, 45, "dnx 175Xmbit 1080p24", "DNxHD 175X 10-bit 1080p", 1920, 1080, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 175.0, 917504, 2, 0, true, true},
    {956, 45, "dnx 220Xmbit 1080p2997", "DNxHD 220X 10-bit 1080p", 1920, 1080, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 220.0, 917504, 2, 0, true, true},
    {957, 45, "dnx 110Xmbit 720p2997", "DNxHD 110X 10-bit 720p", 1280, 720, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 110.0, 458752, 2, 0, true, true},
    {958, 45, "dnx 220Xmbit 720p5994", "DNxHD 220X 10-bit 720p", 1280, 720, 0, 20, 1, {"AVdx", "AVdx", "AVdx"}, 220.0, 458752, 2, 0, true, true},
    {2601, 30, "dnxhr lb", "DNxHR LB", -1, -1, 0, 8, 1, {nullptr, nullptr, nullptr}, -1.0, 0, -1, 0, true, true},
    {2602, 30, "dnxhr sq", "DNxHR SQ", -1, -1, 0, 8, 1, {nullptr, nullptr, nullptr}, -1.0, 0, -1, 0, true, true},
    {2603, 30, "dnxhr hq", "DNxHR HQ", -1, -1, 0, 8, 1, {nullptr, nullptr, nullptr}, -1.0, 0, -1, 0, true, true},
    {2604, 30, "dnxhr hqx 10bit", "DNxHR HQX 10bit", -1, -1, 0, 20, 1, {nullptr, nullptr, nullptr}, -1.0, 0, -1, 0, true, true},
    {2605, 30, "dnxhr 444 10bit", "DNxHR 444 10bit", -1, -1, 0, 37, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2606, 30, "dnxhr hqx 12bit", "DNxHR HQX 12bit", -1, -1, 0, 33, 1, {nullptr, nullptr, nullptr}, -1.0, 0, -1, 0, true, true},
    {2607, 30, "dnxhr 444 12bit", "DNxHR 444 12bit", -1, -1, 0, 38, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {100, 10, "dv25 ntsc", "DVCPRO25 NTSC", 720, 480, 0, 2, 4, {"dvpn", "dvpn", "dvpn"}, 25.0, -1, 3, 0, true, true},
    {101, 10, "dv50 ntsc", "DVCPRO50 NTSC", 720, 480, 0, 8, 4, {"dv5n", "dv5n", "dv5n"}, 50.0, -1, 3, 0, true, true},
    {102, 10, "dv100 ntsc 1080i", "DVCPRO100 1080i", 1280, 1080, 0, 8, 3, {"dvh6", "dvh6", "dvh6"}, 100.0, -1, 2, 0, true, true},
    {103, 10, "dv100 ntsc 720p", "DVCPRO100 720p", 960, 720, 0, 8, 1, {"dvhp", "dvhp", "dvhp"}, 100.0, -1, 2, 0, true, true},
    {104, 10, "dv25 pal consumer", "DV25 4:2:0 PAL", 720, 576, 0, 4, 4, {"dvcp", "dvcp", "dvcp"}, 25.0, -1, 3, 0, true, true},
    {105, 10, "dv25 pal pro", "DVCPRO25 PAL", 720, 576, 0, 2, 4, {"dvpp", "dvpp", "dvpp"}, 25.0, -1, 3, 0, true, true},
    {106, 10, "dv50 pal", "DVCPRO50 PAL", 720, 576, 0, 8, 4, {"dv5p", "dv5p", "dv5p"}, 50.0, -1, 3, 0, true, true},
    {107, 10, "dv100 pal 1080i", "DVCPRO100 1080i", 1440, 1080, 0, 8, 3, {"dvh5", "dvh5", "dvh5"}, 100.0, -1, 2, 0, true, true},
    {108, 10, "dv100 pal 720p", "DVCPRO100 720p", 960, 720, 0, 8, 1, {"dvhq", "dvhq", "dvhq"}, 100.0, -1, 2, 0, true, true},
    {109, 10, "dv100 pal 1080p", "DVCPRO100 1080p", 1440, 1080, 0, 8, 1, {"dvh2", "dvh2", "dvh2"}, 100.0, -1, 2, 0, true, true},
    {110, 10, "dv100 ntsc 1080p", "DVCPRO100 1080p", 1280, 1080, 0, 8, 1, {"dvh3", "dvh3", "dvh3"}, 100.0, -1, 2, 0, true, true},
    {150, 10, "misc dv", "DV", -1, -1, 0, 4, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {151, 10, "misc dv 100", "DV100", -1, -1, 0, 4, -1, {nullptr, nullptr, nullptr}, -1.0, -1, 2, 0, false, true},
    {152, 10, "dvcprohd 720p", "DVCPRO HD 720p", 960, 720, 0, 8, 1, {"dvhp", "dvhp", "dvhp"}, -1.0, -1, 2, 0, true, true},
    {200, 11, "imx50 pal", "IMX50 PAL", 720, 576, 32, 8, 3, {"mx5p", "mx5p", "mx5p"}, 50.0, -1, 3, 0, true, true},
    {201, 11, "imx50 ntsc", "IMX50 NTSC", 720, 480, 32, 8, 3, {"mx5n", "mx5n", "mx5n"}, 50.0, -1, 3, 0, true, true},
    {202, 11, "imx40 pal", "IMX40 PAL", 720, 576, 32, 8, 3, {"mx4p", "mx4p", "mx4p"}, 40.0, -1, 3, 0, true, true},
    {203, 11, "imx40 ntsc", "IMX40 NTSC", 720, 480, 32, 8, 3, {"mx4n", "mx4n", "mx4n"}, 40.0, -1, 3, 0, true, true},
    {204, 11, "imx30 pal", "IMX30 PAL", 720, 576, 32, 8, 3, {"mx3p", "mx3p", "mx3p"}, 30.0, -1, 3, 0, true, true},
    {205, 11, "imx30 ntsc", "IMX30 NTSC", 720, 480, 32, 8, 3, {"mx3n", "mx3n", "mx3n"}, 30.0, -1, 3, 0, true, true},
    {400, 14, "xdcam-hd/ex sp 420 cbr 1080i", "XDCAM-HD/EX 25Mb 1080i", 1440, 1080, 0, 4, 3, {nullptr, "hdv3", "hdv2"}, 25.0, -1, 2, 0, true, true},
    {401, 14, "xdcam-hd/ex sp 420 cbr 1080p", "XDCAM-HD/EX 25Mb 1080p", 1440, 1080, 0, 4, 1, {nullptr, "hdv7", "hdv8"}, 25.0, -1, 2, 0, true, true},
    {402, 14, "xdcam-hd/ex sp 420 cbr 720p", "XDCAM-HD/EX 25Mb 720p", 1280, 720, 0, 4, 1, {nullptr, nullptr, nullptr}, 25.0, -1, 2, 0, true, true},
    {403, 14, "xdcam-hd hq 420 vbr 1080i", "XDCAM-HD 35Mb 1080i", 1440, 1080, 0, 4, 3, {nullptr, "xdv3", "xdv2"}, 35.0, -1, 2, 0, true, true},
    {404, 14, "xdcam-hd hq 420 vbr 1080p", "XDCAM-HD 35Mb 1080p", 1440, 1080, 0, 4, 1, {nullptr, "xdv7", "xdv8"}, 35.0, -1, 2, 0, true, true},
    {405, 14, "xdcam-hd 422 cbr 1080i", "XDCAM-HD 50Mb 1080i", 1920, 1080, 0, 8, 3, {nullptr, "xd5c", "xd5b"}, 50.0, -1, 2, 0, true, true},
    {406, 14, "xdcam-hd 422 cbr 1080p", "XDCAM-HD 50Mb 1080p", 1920, 1080, 0, 8, 1, {nullptr, "xd5e", "xd5f"}, 50.0, -1, 2, 0, true, true},
    {407, 14, "xdcam-hd 422 cbr 720p", "XDCAM-HD 50Mb 720p", 1280, 720, 0, 8, 1, {nullptr, nullptr, nullptr}, 50.0, -1, 2, 0, true, true},
    {408, 14, "xdcam-ex hq 420 vbr 1080i", "XDCAM-EX 35Mb 1080i", 1920, 1080, 0, 4, 3, {nullptr, "xdvc", "xdvb"}, 35.0, -1, 2, 0, true, true},
    {409, 14, "xdcam-ex hq 420 vbr 1080p", "XDCAM-EX 35Mb 1080p", 1920, 1080, 0, 4, 1, {nullptr, "xdve", "xdvf"}, 35.0, -1, 2, 0, true, true},
    {410, 14, "xdcam-ex hq 420 vbr 720p", "XDCAM-EX 35Mb 720p", 1280, 720, 0, 4, 1, {nullptr, nullptr, nullptr}, 35.0, -1, 2, 0, true, true},
    {500, 14, "mpeg2 generic 420 long-gop pal sd", "MPEG2 420 PAL", 720, 576, 0, 4, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {501, 14, "mpeg2 generic 420 long-gop ntsc sd", "MPEG2 420 NTSC", 720, 480, 0, 4, 4, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {502, 14, "mpeg2 generic 422 long-gop pal sd", "MPEG2 422 PAL", 720, 576, 0, 8, 3, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {503, 14, "mpeg2 generic 422 long-gop ntsc sd", "MPEG2 422 NTSC", 720, 480, 0, 8, 4, {nullptr, nullptr, nullptr}, -1.0, -1, 3, 0, true, true},
    {504, 14, "misc mpeg2", "MPEG2", -1, -1, 0, 4, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {511, 14, "mpeg2 422I cbr 1080i", "MPEG-2 I-frame 100Mb 1080i", 1920, 1080, 0, 8, 3, {nullptr, nullptr, nullptr}, 100.0, -1, 2, 0, true, true},
    {512, 14, "mpeg2 422I cbr 1080p", "MPEG-2 I-frame 100Mb 1080p", 1920, 1080, 0, 8, 1, {nullptr, nullptr, nullptr}, 100.0, -1, 2, 0, true, true},
    {513, 14, "mpeg2 422I cbr 720p", "MPEG-2 I-frame 100Mb 720p", 1280, 720, 0, 8, 1, {nullptr, nullptr, nullptr}, 100.0, -1, 2, 0, true, true},
    {1100, 15, "avc50 1080i", "AVC-intra 50Mb 1080i", 1440, 1080, 0, 4, 3, {nullptr, nullptr, nullptr}, 50.0, -1, 2, 0, true, true},
    {1101, 15, "avc50 1080p", "AVC-intra 50Mb 1080p", 1440, 1080, 0, 4, 1, {nullptr, nullptr, nullptr}, 50.0, -1, 2, 0, true, true},
    {1102, 15, "avc50 720p", "AVC-intra 50Mb 720p", 960, 720, 0, 4, 1, {nullptr, nullptr, nullptr}, 50.0, -1, 2, 0, true, true},
    {1103, 15, "avc100 1080i", "AVC-intra 100Mb 1080i", 1920, 1080, 0, 8, 3, {nullptr, nullptr, nullptr}, 100.0, -1, 2, 0, true, true},
    {1104, 15, "avc100 1080p", "AVC-intra 100Mb 1080p", 1920, 1080, 0, 8, 1, {nullptr, nullptr, nullptr}, 100.0, -1, 2, 0, true, true},
    {1105, 15, "avc100 720p", "AVC-intra 100Mb 720p", 1280, 720, 0, 8, 1, {nullptr, nullptr, nullptr}, 100.0, -1, 2, 0, true, true},
    {1106, 15, "avc high", "AVC High 422 Intra", -1, -1, 0, 8, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {1107, 16, "xavclong50 1080i", "AVC High 422 Long 1080i", 1920, 1080, 0, 8, 3, {nullptr, nullptr, nullptr}, 50.0, -1, 2, 0, true, true},
    {1108, 16, "xavclong50 1080p", "AVC High 422 Long 1080p", 1920, 1080, 0, 8, 1, {nullptr, nullptr, nullptr}, 50.0, -1, 2, 0, true, true},
    {1109, 16, "avc long high", "AVC High 420 Long", -1, -1, 0, 4, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {1110, 15, "avc high 444", "AVC High 444 Intra", -1, -1, 0, 11, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {1300, 18, "mpeg4", "MPEG4", -1, -1, 0, 8, 1, {"mp4v", "mp4v", "mp4v"}, -1.0, -1, -1, 0, true, true},
    {1400, 19, "h264", "AVC H264", -1, -1, 0, 8, -1, {"avc1", "avc1", "avc1"}, -1.0, -1, -1, 0, true, true},
    {2000, 13, "mpeg1", "MPEG1", -1, -1, 0, 4, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2750, 42, "mpeg4", "MPEG4 Proxy PAL", 352, 288, 0, 8, 1, {"mp4v", "mp4v", "mp4v"}, -1.0, -1, -1, 0, false, true},
    {2751, 42, "mpeg4", "MPEG4 Proxy NTSC", 352, 240, 0, 8, 1, {"mp4v", "mp4v", "mp4v"}, -1.0, -1, -1, 0, false, true},
    {2752, 42, "mpeg4", "MPEG4 Proxy", -1, -1, 0, 8, 1, {"mp4v", "mp4v", "mp4v"}, -1.0, -1, -1, 0, true, true},
    {2950, 47, "hevc", "HEVC H265", -1, -1, 0, 8, -1, {"hvc1", "hvc1", "hvc1"}, -1.0, -1, -1, 0, true, true},
    {600, 5, "quicktime uncompressed", "Uncompressed UYVY", -1, -1, 0, 19, -1, {"2vuy", "2vuy", "2vuy"}, -1.0, -1, -1, 0, true, true},
    {601, 5, "quicktime uncompressed 10 bit", "uncompressed 10-bit", -1, -1, 0, 20, -1, {"v210", "v210", "v210"}, -1.0, -1, -1, 0, true, true},
    {602, 5, "quicktime uncompressed yuv", "Uncompressed YUV", -1, -1, 0, 5, -1, {"yuy2", "yuy2", "yuy2"}, -1.0, -1, -1, 0, true, true},
    {1601, 5, "quicktime uncompressed 24", "Uncompressed", -1, -1, 0, 14, -1, {"raw ", "raw ", "raw "}, -1.0, -1, -1, 0, true, true},
    {1602, 5, "quicktime uncompressed 32", "Uncompressed", -1, -1, 0, 22, -1, {"raw ", "raw ", "raw "}, -1.0, -1, -1, 0, true, true},
    {1701, 20, "quicktime animation black and white", "Animation (RLE) Black and White", -1, -1, 0, 25, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1702, 20, "quicktime animation 4 gray", "Animation (RLE) 4 Gray", -1, -1, 0, 24, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1703, 20, "quicktime animation 4 color", "Animation (RLE) 4 Color", -1, -1, 0, 24, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1704, 20, "quicktime animation 16 gray", "Animation (RLE) 16 Gray", -1, -1, 0, 24, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1705, 20, "quicktime animation 16 color", "Animation (RLE) 16 Color", -1, -1, 0, 24, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1706, 20, "quicktime animation 256 gray", "Animation (RLE) 256 Gray", -1, -1, 0, 24, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1707, 20, "quicktime animation 256 color", "Animation (RLE) 256 Colors", -1, -1, 0, 24, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1708, 20, "quicktime animation thousands", "Animation (RLE) Thousands", -1, -1, 0, 15, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1709, 20, "quicktime animation millions", "Animation (RLE) Millions", -1, -1, 0, 14, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1710, 20, "quicktime animation millions plus", "Animation (RLE) Millions+", -1, -1, 0, 23, -1, {"rle ", "rle ", "rle "}, -1.0, -1, -1, 0, true, true},
    {1200, 17, "prores hq", "ProRes 422 HQ", -1, -1, 0, 8, -1, {"apch", "apch", "apch"}, -1.0, -1, -1, 2, true, true},
    {1201, 17, "prores lt", "ProRes 422 LT", -1, -1, 0, 8, -1, {"apcs", "apcs", "apcs"}, -1.0, -1, -1, 2, true, true},
    {1202, 17, "prores vanilla", "ProRes 422", -1, -1, 0, 8, -1, {"apcn", "apcn", "apcn"}, -1.0, -1, -1, 2, true, true},
    {1203, 17, "prores proxy", "ProRes 422 Proxy", -1, -1, 0, 8, -1, {"apco", "apco", "apco"}, -1.0, -1, -1, 2, true, true},
    {1204, 17, "prores 4444", "ProRes 4444", -1, -1, 0, 11, -1, {"ap4h", "ap4h", "ap4h"}, -1.0, -1, -1, 0, true, true},
    {1205, 17, "prores 4444 XQ", "ProRes 4444 XQ", -1, -1, 0, 11, -1, {"ap4x", "ap4x", "ap4x"}, -1.0, -1, -1, 0, true, true},
    {2200, 27, "cineform", "GoPro CineForm Codec", -1, -1, 0, 0, -1, {"CFHD", "CFHD", "CFHD"}, -1.0, -1, -1, 0, true, true},
    {2300, 28, "r3d", "Red R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2301, 28, "r3d3to1", "Red 3:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2302, 28, "r3d4to1", "Red 4:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2303, 28, "r3d5to1", "Red 5:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2304, 28, "r3d6to1", "Red 6:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2305, 28, "r3d7to1", "Red 7:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2306, 28, "r3d8to1", "Red 8:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2307, 28, "r3d9to1", "Red 9:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2308, 28, "r3d10to1", "Red 10:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2309, 28, "r3d11to1", "Red 11:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2310, 28, "r3d12to1", "Red 12:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2311, 28, "r3d13to1", "Red 13:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2312, 28, "r3d14to1", "Red 14:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2313, 28, "r3d15to1", "Red 15:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2314, 28, "r3d16to1", "Red 16:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2315, 28, "r3d17to1", "Red 17:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2316, 28, "r3d18to1", "Red 18:1 R3d", -1, -1, 0, 14, 1, {"dred", "dred", "dred"}, -1.0, -1, -1, 0, true, true},
    {2910, 46, "braw", "BRaw", -1, -1, 0, 16, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2400, 31, "cineon", "Cineon", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2401, 32, "dpx_rgb_8", "DPX 8-bit RGB", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2402, 32, "dpx_rgb_10", "DPX 10-bit RGB", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2403, 32, "dpx_rgb_16", "DPX 16-bit RGB", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2404, 32, "dpx_yuv_10", "DPX 10-bit YUV", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2420, 37, "png", "PNG", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2421, 36, "bmp", "BMP", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2422, 38, "jpeg", "JPEG", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2423, 40, "tiff", "TIFF", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2425, 39, "jpeg2000", "JPEG 2000", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, false, true},
    {2434, 35, "arri_raw", "ArriRaw", -1, -1, 0, 0, 1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {1500, 26, "misc avcodec", "Unknown", -1, -1, 0, 0, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {1800, 21, "misc wmv", "Windows Video", -1, -1, 0, 4, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {1900, 24, "mjpg", "MJPG", -1, -1, 0, 8, 1, {"MJPG", "MJPG", "MJPG"}, -1.0, -1, -1, 0, true, true},
    {2100, 25, "misc svq3", "Sorenson Video v3", -1, -1, 0, 4, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, true, true},
    {2904, 48, "uncompressed YUV 420 planar", "uncompressed YUV 420 planar", -1, -1, 0, 4, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, false, true},
    {2905, 43, "uncompressed YUV 422 planar", "uncompressed YUV 422 planar", -1, -1, 0, 8, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, false, true},
    {2906, 44, "uncompressed YUV 444 planar", "uncompressed YUV 444 planar", -1, -1, 0, 11, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, false, true},
    {2908, 44, "uncompressed YUV 444 12 bit planar", "uncompressed YUV 444 12-bit planar", -1, -1, 0, 13, -1, {nullptr, nullptr, nullptr}, -1.0, -1, -1, 0, false, true},
    {2960, 50, "newtek speedhq0", "Newtek SpeedHQ", -1, -1, 0, 4, -1, {"SHQ0", "SHQ0", "SHQ0"}, -1.0, -1, -1, 0, true, true},
    {2961, 50, "newtek speedhq1", "Newtek SpeedHQ", -1, -1, 0, 4, -1, {"SHQ1", "SHQ1", "SHQ1"}, -1.0, -1, -1, 0, true, true},
    {2962, 50, "newtek speedhq2", "Newtek SpeedHQ", -1, -1, 0, 4, -1, {"SHQ2", "SHQ2", "SHQ2"}, -1.0, -1, -1, 0, true, true},
    {2963, 50, "newtek speedhq3", "Newtek SpeedHQ", -1, -1, 0, 4, -1, {"SHQ3", "SHQ3", "SHQ3"}, -1.0, -1, -1, 0, true, true},
    {2964, 50, "newtek speedhq4", "Newtek SpeedHQ", -1, -1, 0, 4, -1, {"SHQ4", "SHQ4", "SHQ4"}, -1.0, -1, -1, 0, true, true},
    {2965, 50, "newtek speedhq5", "Newtek SpeedHQ", -1, -1, 0, 4, -1, {"SHQ5", "SHQ5", "SHQ5"}, -1.0, -1, -1, 0, true, true},
    {2967, 50, "newtek speedhq7", "Newtek SpeedHQ", -1, -1, 0, 4, -1, {"SHQ7", "SHQ7", "SHQ7"}, -1.0, -1, -1, 0, true, true},
    {2969, 50, "newtek speedhq9", "Newtek SpeedHQ", -1, -1, 0, 4, -1, {"SHQ9", "SHQ9", "SHQ9"}, -1.0, -1, -1, 0, true, true},
};

// Turns the three raster columns into a geometry. Row 1200 (width -1) gives a default
// FrameGeometry, row 801 (720, 576, 16) goes to withTopLines and row 901 (1920, 1080, 0) to
// fromSize.
FrameGeometry rasterOf(const Row &row)
{
    // This test has to come first, since a row without a raster also has topLines 0 and would
    // otherwise reach fromSize with -1 by -1. The real size can be set later through setGeometry.
    if (row.width < 0)
        return FrameGeometry();
    if (row.topLines > 0)
        return FrameGeometry::withTopLines(FrameSize(row.width, row.height), row.topLines);
    return FrameGeometry::fromSize(row.width, row.height);
}

// Wraps a table value in an optional, empty when the caller says that the row holds a marker. The
// marker test differs by column, so it stays with the caller, and the template covers qint32,
// Bitrate and AspectRatio alike.
template<typename T>
std::optional<T> unless(bool absent, const T &value)
{
    return absent ? std::nullopt : std::optional<T>(value);
}

// Builds the Encoding for one row. The rate-dependent codes, the frame size in bytes and the color
// range are set after construction, because no constructor takes them. Row 901 becomes family 12
// at 1920 x 1080 with dominance 3, 185 megabits, 917504 bytes a frame and aspect code 2.
Encoding fromRow(const Row &row)
{
    // The eighth argument is a FourCC, which picks the constructor with an aspect ratio and leaves
    // the physical dominance absent for every row. Arguments are evaluated before unless decides,
    // so Bitrate and AspectRatio are also constructed from -1 and then dropped; their constructors
    // have to put up with that.
    Encoding encoding(row.id, row.family, QString::fromLatin1(row.internalName), QString::fromLatin1(row.displayName),
                      rasterOf(row), PixelPacking(row.packing), unless(row.dominance < 0, row.dominance),
                      FourCC(row.fourccs[0]), unless(row.megabits < 0, Bitrate(row.megabits)),
                      unless(row.aspectCode < 0, AspectRatio(row.aspectCode)));
    // The constructor copied the first code into all three slots; this puts the codes for 25 and
    // 29.97 fps in place. For rows that repeat one code, such as 1400 with avc1, nothing changes.
    encoding.setFourccs(FourCC(row.fourccs[0]), FourCC(row.fourccs[1]), FourCC(row.fourccs[2]));
    // The setter always marks the size as present, so it must not be called with -1:
    // frameSampleSize() would then answer true with a negative size.
    if (row.frameSampleSize >= 0)
        encoding.setFrameSampleSize(row.frameSampleSize);
    encoding.setColorRange(row.colorRange);
    return encoding;
}

// Finds a row by id and converts it, which is how the generated factories at the end get their
// values. It uses neither the registry nor its mutex, so it also finds unregistered rows and does
// not depend on the registry having been built.
Encoding entry(qint32 id)
{
    // A linear scan, since the rows are grouped by family and not sorted by id, which rules out a
    // binary search. Just the matching row is converted.
    for (const Row &row : rows) {
        if (row.id == id)
            return fromRow(row);
    }
    // An id without a row gives the null encoding and no warning, so a factory listed with a wrong
    // id shows up at run time, through isNull().
    return Encoding();
}

// Picks the stored width; the height is the same either way. With 1920, 1440 and 1080, thin gives
// 1440 x 1080 as in row 942, and otherwise 1920 x 1080 as in row 908.
FrameGeometry dnxRaster(int fullWidth, int thinWidth, int height, bool thin)
{
    return FrameGeometry::fromSize(thin ? thinWidth : fullWidth, height);
}

// Shared end of the three make_dnxhd_ functions, which settle raster and dominance first. Family
// and packing come in separately and have to match: the rows of family 12 use packing 8, those of
// family 45 packing 20.
Encoding makeDnxhd(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                   double megabits, qint32 frameSampleSize, const FrameGeometry &geometry, qint32 dominance,
                   PixelPacking packing, Encoding::Family family)
{
    // Bitrate(megabits) is passed unconditionally, so unlike in the table a negative figure would
    // be stored as a present bitrate. The ratio is always wide, which gives full and thin rasters
    // the same explicit ratio.
    Encoding encoding(id, family, internalName, displayName, geometry, packing, dominance, fourcc, Bitrate(megabits),
                      wide);
    encoding.setFrameSampleSize(frameSampleSize);
    return encoding;
}

// Shared end of make_imx_ntsc and make_imx_pal. Top lines, packing, field order and ratio are the
// same in both standards; the caller varies size, code and bitrate.
Encoding makeImx(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                 double megabits, const FrameSize &size)
{
    // The 32 top lines and the top field first are also what rows 200 to 205 hold, the NTSC ones
    // included, although other NTSC rows such as 100 start with the bottom field. A raster that
    // differs from the registered row makes exactlyEquals false and stream reading give null, so
    // the two have to be changed together.
    return Encoding(id, 11, internalName, displayName, FrameGeometry::withTopLines(size, 32), PackingYuv422p,
                    TopFieldFirst, fourcc, Bitrate(megabits), standard);
}

} // namespace

// Converts the whole table in row order, unregistered rows included; the registry does the
// filtering with the registered flag. The registry calls this with its mutex held, so nothing on
// this path may call Encoding::fromId or Encoding::all, which would lock the same mutex again.
QVector<CatalogueEntry> catalogue()
{
    QVector<CatalogueEntry> entries;
    // The element count comes from the array itself, so a new row is counted without further
    // change and appending does not reallocate.
    entries.reserve(int(sizeof(rows) / sizeof(rows[0])));
    for (const Row &row : rows)
        entries.append({fromRow(row), row.registered, row.hasFactory});
    return entries;
}

// Family 2. The caller gives raster and field order, since the family covers SD with top lines as
// well as 720 and 1080 rasters. No code and no bitrate are set, so fourcc() gives a default FourCC
// and bitrate() answers false.
Encoding make_avid_uncompressed(qint32 id, const QString &internalName, const QString &displayName,
                                const FrameGeometry &geometry, qint32 dominance, const AspectRatio &aspectRatio)
{
    return Encoding(id, 2, internalName, displayName, geometry, PackingUyvy422, dominance, FourCC(), std::nullopt,
                    aspectRatio);
}

// Differs from make_avid_uncompressed in the family number alone, 3 instead of 2. The packing is
// the same, so code that has to tell the two apart must look at family or id.
Encoding make_avid_packed(qint32 id, const QString &internalName, const QString &displayName,
                          const FrameGeometry &geometry, qint32 dominance, const AspectRatio &aspectRatio)
{
    return Encoding(id, 3, internalName, displayName, geometry, PackingUyvy422, dominance, FourCC(), std::nullopt,
                    aspectRatio);
}

// Base of the four helpers below, which fix raster, field order and ratio. Call it directly for
// what they do not cover, such as the 352 x 240 rasters with 8 top lines in rows 1008 and 1010.
Encoding make_jfif(qint32 id, const QString &internalName, const QString &displayName, const FrameGeometry &geometry,
                   qint32 dominance, double megabits, const AspectRatio &aspectRatio)
{
    // The pictures are described as RGB with no code. The bitrate is always present; following the
    // table, a ratio of 20:1 would be passed as 170.0 / 20, which is 8.5.
    return Encoding(id, 9, internalName, displayName, geometry, PackingRgb, dominance, FourCC(), Bitrate(megabits),
                    aspectRatio);
}

// Interlaced NTSC is the variant with the bottom field first; PAL below has the top field first.
// Rows 1000 and 1001 show the pair with dominance 4 and 3.
Encoding make_jfif_ntsc_interlaced(qint32 id, const QString &internalName, const QString &displayName,
                                   double megabits)
{
    return make_jfif(id, internalName, displayName, FrameGeometry::withTopLines(FrameSize::ntsc(), 16),
                     BottomFieldFirst, megabits, standard);
}

// Same raster as the interlaced variant, 16 top lines included, so the geometry cannot tell the
// two apart; the dominance does.
Encoding make_jfif_ntsc_progressive(qint32 id, const QString &internalName, const QString &displayName,
                                    double megabits)
{
    return make_jfif(id, internalName, displayName, FrameGeometry::withTopLines(FrameSize::ntsc(), 16), Progressive,
                     megabits, standard);
}

// Field order separates this from the NTSC helper as much as the frame size does: with
// BottomFieldFirst here, the two fields of a PAL picture would be taken in the wrong order in
// time.
Encoding make_jfif_pal_interlaced(qint32 id, const QString &internalName, const QString &displayName,
                                  double megabits)
{
    return make_jfif(id, internalName, displayName, FrameGeometry::withTopLines(FrameSize::pal(), 16), TopFieldFirst,
                     megabits, standard);
}

Encoding make_jfif_pal_progressive(qint32 id, const QString &internalName, const QString &displayName,
                                   double megabits)
{
    return make_jfif(id, internalName, displayName, FrameGeometry::withTopLines(FrameSize::pal(), 16), Progressive,
                     megabits, standard);
}

// Family 29. No ratio is passed, so explicitAspectRatio() answers false and displayAspectRatio
// computes one from the active size, for example 16:9 when that is 480 x 270.
Encoding make_avid_proxy(qint32 id, const QString &internalName, const QString &displayName, double megabits,
                         const FrameGeometry &geometry)
{
    // Progressive is fixed, so setDominance with another value needs force, even for a proxy named
    // after an interlaced format such as row 2532.
    return Encoding(id, 29, internalName, displayName, geometry, PackingYuv420, Progressive, FourCC(),
                    Bitrate(megabits));
}

// Interlaced HD with the top field first. The family is an argument, so the same function can
// build families 12 and 45. Row 901 corresponds to 185.0, 917504 and thinRaster false; row 948 to
// 85.0, 417792 and thinRaster true.
Encoding make_dnxhd_1080i(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                          double megabits, qint32 frameSampleSize, bool thinRaster, PixelPacking packing,
                          Encoding::Family family)
{
    return makeDnxhd(id, internalName, displayName, fourcc, megabits, frameSampleSize,
                     dnxRaster(1920, 1440, 1080, thinRaster), TopFieldFirst, packing, family);
}

// Differs from the 1080i function in the field order alone. The frame rate is not stored, so
// encodings for different rates, such as rows 905 and 908, can share raster and frame size in
// bytes and are told apart by id, names and bitrate.
Encoding make_dnxhd_1080p(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                          double megabits, qint32 frameSampleSize, bool thinRaster, PixelPacking packing,
                          Encoding::Family family)
{
    return makeDnxhd(id, internalName, displayName, fourcc, megabits, frameSampleSize,
                     dnxRaster(1920, 1440, 1080, thinRaster), Progressive, packing, family);
}

// Here the thin width is 960, as in row 950, against 1280 in row 922. The 720-line rows of the
// table are all progressive, and the field order is fixed to match.
Encoding make_dnxhd_720p(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                         double megabits, qint32 frameSampleSize, bool thinRaster, PixelPacking packing,
                         Encoding::Family family)
{
    return makeDnxhd(id, internalName, displayName, fourcc, megabits, frameSampleSize,
                     dnxRaster(1280, 960, 720, thinRaster), Progressive, packing, family);
}

// The rows of family 30 have no raster, so the caller passes the geometry, or a default one to be
// completed later. No ratio is stored, which leaves displayAspectRatio to compute it from the
// active size.
Encoding make_dnxhr(qint32 id, const QString &internalName, const QString &displayName, const FrameGeometry &geometry,
                    PixelPacking packing, qint32 dominance, qint32 frameSampleSize)
{
    Encoding encoding(id, 30, internalName, displayName, geometry, packing, dominance, FourCC(), std::nullopt);
    // Called without a test, so any argument becomes a present value: -1 would be reported as a
    // known size, whereas fromRow drops it.
    encoding.setFrameSampleSize(frameSampleSize);
    return encoding;
}

// DV spans SD and HD, so raster, packing, field order and ratio all come from the caller. The
// ratio matters because stored widths vary for one picture shape: rows 102 and 107 hold 1280 x
// 1080 and 1440 x 1080 with the same aspect code.
Encoding make_dv(qint32 id, const QString &internalName, const QString &displayName, int width, int height,
                 PixelPacking packing, qint32 dominance, const FourCC &fourcc, double megabits,
                 const AspectRatio &aspectRatio)
{
    // fromSize gets width and height unchecked, so the table's -1 marker has no meaning here; an
    // encoding without a raster, such as row 150, is built from the table instead.
    return Encoding(id, 10, internalName, displayName, FrameGeometry::fromSize(width, height), packing, dominance,
                    fourcc, Bitrate(megabits), aspectRatio);
}

// NTSC and PAL differ in the frame size handed on; code and bitrate have to be passed as a pair,
// for example mx5n with 50.
Encoding make_imx_ntsc(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                       double megabits)
{
    return makeImx(id, internalName, displayName, fourcc, megabits, FrameSize::ntsc());
}

Encoding make_imx_pal(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                      double megabits)
{
    return makeImx(id, internalName, displayName, fourcc, megabits, FrameSize::pal());
}

// Takes one code for 25 fps and one for 29.97 fps, because the same encoding is labelled
// differently by frame rate. Bitrate and ratio are optional, so encodings like row 500, which
// states no bitrate, can be built with it too.
Encoding make_xdcam(qint32 id, const QString &internalName, const QString &displayName, int width, int height,
                    PixelPacking packing, qint32 dominance, const FourCC &at25, const FourCC &at2997,
                    std::optional<Bitrate> bitrate, std::optional<AspectRatio> aspectRatio)
{
    Encoding encoding(id, 14, internalName, displayName, FrameGeometry::fromSize(width, height), packing, dominance,
                      FourCC(), bitrate, aspectRatio);
    // The default slot stays empty, so at 24 fps fourcc() gives a default FourCC. Swapping the
    // last two arguments would label 25 fps material with the 29.97 fps code and still compile.
    encoding.setFourccs(FourCC(), at25, at2997);
    return encoding;
}

// Raster and field order are left out, as ProRes is not bound to either; they can be filled in
// with setGeometry and setDominance, and until the geometry is there isComplete() is false.
Encoding make_prores(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                     PixelPacking packing)
{
    Encoding encoding(id, 17, internalName, displayName, FrameGeometry(), packing, std::nullopt, fourcc, std::nullopt);
    // Set separately because no constructor takes a color range; without it the range would stay
    // at 0.
    encoding.setColorRange(LimitedRange);
    return encoding;
}

// The rows 2300 to 2316 differ in id and names alone: the code is dred for all compression ratios,
// so the code does not tell 3:1 from 18:1.
Encoding make_r3d(qint32 id, const QString &internalName, const QString &displayName)
{
    // The geometry is empty and can be set once without force, while packing and field order are
    // fixed, so changing those later takes force.
    return Encoding(id, 28, internalName, displayName, FrameGeometry(), PackingRgb, Progressive, FourCCs::dred(),
                    std::nullopt);
}

// The variants share display name and code and differ in id, internal name and packing, as rows
// 2200 to 2204 do. Since CFHD fits all of them, the packing has to be learned from something other
// than the code.
Encoding make_cineform(qint32 id, const QString &internalName, PixelPacking packing)
{
    return Encoding(id, 27, internalName, QStringLiteral("GoPro CineForm Codec"), FrameGeometry(), packing,
                    std::nullopt, FourCCs::CFHD(), std::nullopt);
}

// The family comes before the id here, the other way round from the Encoding constructor. Both are
// qint32, so swapping them compiles and gives an encoding with the wrong id and family.
Encoding make_image_format(Encoding::Family family, qint32 id, const QString &internalName,
                           const QString &displayName)
{
    // Still images have no fields, hence Progressive. Raster and packing are both left open,
    // because they vary from file to file; setGeometry and setPixelPacking then work without
    // force, and isComplete() is false until both are set. When a registered encoding of this kind
    // is read from a stream, the geometry comes from the stream.
    return Encoding(id, family, internalName, displayName, FrameGeometry(), PackingInvalid, Progressive, FourCC(),
                    std::nullopt);
}

// Defines one factory function for a name and id pair, a plain call to entry. The id needs a row
// in the table above, which the compiler does not check.
#define KELM_ENCODING_FACTORY_DEFINITION(name, id) \
    Encoding name() { return entry(id); }
// Expanded inside the namespace so that the functions become members of Encodings and can reach
// entry in the unnamed namespace. The helper macro is removed right after, as it has no further
// use.
KELM_ENCODING_FACTORIES(KELM_ENCODING_FACTORY_DEFINITION)
#undef KELM_ENCODING_FACTORY_DEFINITION

} // namespace Encodings
} // namespace Media
