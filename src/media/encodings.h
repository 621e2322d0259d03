/*
 * Declares the functions that build Encoding values, in two layers. The family builders take as
 * arguments what differs between the rows of a family; the factories take none and are declared by
 * expanding one macro list, so a row added there needs no second edit in this header. A row brings
 * just a declaration, and its function still needs a definition to link. The list macro stays
 * defined after the header, so code that includes it can expand the same rows with a macro of its
 * own, for instance to get from an id to its factory.
 */
#pragma once

#include "media/encoding.h"

#include <optional>

// The catalogue of video encodings: one factory per encoding, named after its
// internal name (runs of other characters than letters and digits become one
// underscore; "ratio_" goes before a leading digit). Each builds a new value
// from constants and touches no shared state. The family builders fix what a
// family's rows share.
namespace Media {
namespace Encodings {

// The raster, the field order and the aspect ratio come from the row; there is no parameter for a
// bitrate or a packing. Dominance is a plain qint32 here and in the other builders, so
// FieldDominance values convert to it without a cast, but so does any other integer.
Encoding make_avid_uncompressed(qint32 id, const QString &internalName, const QString &displayName,
                                const FrameGeometry &geometry, qint32 dominance, const AspectRatio &aspectRatio);
// Has the same parameter list as make_avid_uncompressed, so the compiler accepts either name for a
// row. The name of the builder is the one thing that tells the two families apart at the call.
Encoding make_avid_packed(qint32 id, const QString &internalName, const QString &displayName,
                          const FrameGeometry &geometry, qint32 dominance, const AspectRatio &aspectRatio);
// The general form of the family: the row states raster, order, rate and aspect ratio itself.
// Dominance and megabits are neighbours of arithmetic types that convert to each other, so keep to
// the order integer first, then rate.
Encoding make_jfif(qint32 id, const QString &internalName, const QString &displayName, const FrameGeometry &geometry,
                   qint32 dominance, double megabits, const AspectRatio &aspectRatio);
// This and the next three builders take no geometry, dominance or aspect ratio, so a row can't
// vary them; it gives its id, its names and its megabits. A row that needs another raster has to
// go through make_jfif, which takes them all.
Encoding make_jfif_ntsc_interlaced(qint32 id, const QString &internalName, const QString &displayName,
                                   double megabits);
Encoding make_jfif_ntsc_progressive(qint32 id, const QString &internalName, const QString &displayName,
                                    double megabits);
Encoding make_jfif_pal_interlaced(qint32 id, const QString &internalName, const QString &displayName,
                                  double megabits);
Encoding make_jfif_pal_progressive(qint32 id, const QString &internalName, const QString &displayName,
                                   double megabits);
// The rate comes before the geometry here, the other way round from make_jfif. Neither a dominance
// nor an aspect ratio can be passed.
Encoding make_avid_proxy(qint32 id, const QString &internalName, const QString &displayName, double megabits,
                         const FrameGeometry &geometry);
// The three make_dnxhd builders share one parameter list and differ by name alone, so the raster
// and scan of a row are chosen by the function it calls and not by an argument. Megabits is a
// double and frameSampleSize a whole number right behind it; a swap would still convert. The
// family is an argument because it isn't fixed by the builder.
Encoding make_dnxhd_1080i(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                          double megabits, qint32 frameSampleSize, bool thinRaster, PixelPacking packing,
                          Encoding::Family family);
Encoding make_dnxhd_1080p(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                          double megabits, qint32 frameSampleSize, bool thinRaster, PixelPacking packing,
                          Encoding::Family family);
Encoding make_dnxhd_720p(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                         double megabits, qint32 frameSampleSize, bool thinRaster, PixelPacking packing,
                         Encoding::Family family);
// Unlike the make_dnxhd builders this one takes the raster from the row, and it has no parameter
// for a code, a rate or a family. Dominance and frameSampleSize are both qint32 and adjacent, so
// their order must be watched: field order first, size second.
Encoding make_dnxhr(qint32 id, const QString &internalName, const QString &displayName, const FrameGeometry &geometry,
                    PixelPacking packing, qint32 dominance, qint32 frameSampleSize);
// Takes width and height as two plain ints instead of a FrameGeometry, width first. The packing
// between them and the dominance keeps the sizes from running into the field order.
Encoding make_dv(qint32 id, const QString &internalName, const QString &displayName, int width, int height,
                 PixelPacking packing, qint32 dominance, const FourCC &fourcc, double megabits,
                 const AspectRatio &aspectRatio);
// A row gives its code and its rate; raster and field order aren't parameters, hence one builder
// for each of the two standards. In the list the pal rows have the even ids 200, 202 and 204, and
// the ntsc rows the odd ones 201, 203 and 205.
Encoding make_imx_ntsc(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                       double megabits);
Encoding make_imx_pal(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                      double megabits);
// Two codes are passed, at25 before at2997; both have the same type, so the order alone keeps them
// apart. The two optional arguments let a row say that it has no bitrate or no aspect ratio, which
// differs from passing some default value: pass std::nullopt for that.
Encoding make_xdcam(qint32 id, const QString &internalName, const QString &displayName, int width, int height,
                    PixelPacking packing, qint32 dominance, const FourCC &at25, const FourCC &at2997,
                    std::optional<Bitrate> bitrate, std::optional<AspectRatio> aspectRatio);
// Only the code and the packing vary from row to row. There is no raster, rate or field order to
// pass.
Encoding make_prores(qint32 id, const QString &internalName, const QString &displayName, const FourCC &fourcc,
                     PixelPacking packing);
// A row differs from its siblings by id and names alone. In the list the ids from r3d3to1 to
// r3d18to1 follow the number in the name plus 2298: r3d3to1 is 2301, r3d10to1 is 2308 and r3d18to1
// is 2316.
Encoding make_r3d(qint32 id, const QString &internalName, const QString &displayName);
// The one family builder here without a displayName parameter, so a caller can't set that text
// through it. The packing is left to the caller.
Encoding make_cineform(qint32 id, const QString &internalName, PixelPacking packing);
// Takes the family as its first argument, before the id, where the make_dnxhd builders take it
// last. One builder can so serve several families, whose rows need no raster, rate or packing
// argument.
Encoding make_image_format(Encoding::Family family, qint32 id, const QString &internalName,
                           const QString &displayName);

// X(factory name, id) for every encoding that has a factory.
#define KELM_ENCODING_FACTORIES(X) \
    X(avid_uncompressed_pal_sd_interlaced, 801) \
    X(avid_uncompressed_pal_sd_progressive, 802) \
    X(avid_uncompressed_ntsc_sd_interlaced, 803) \
    X(avid_uncompressed_ntsc_sd_progressive, 804) \
    X(avid_uncompressed_720p, 805) \
    X(avid_uncompressed_1080i, 806) \
    X(avid_uncompressed_1080p, 807) \
    X(avid_uncompressed_10_bit_pal_interlaced, 851) \
    X(avid_uncompressed_10_bit_pal_progressive, 852) \
    X(avid_uncompressed_10_bit_ntsc_interlaced, 853) \
    X(avid_uncompressed_10_bit_ntsc_progressive, 854) \
    X(avid_uncompressed_10_bit_720p, 855) \
    X(avid_uncompressed_10_bit_1080i, 856) \
    X(avid_uncompressed_10_bit_1080p, 857) \
    X(uncompressed_16_bit, 2700) \
    X(avid_packed_10_bit_pal_interlaced, 861) \
    X(avid_packed_10_bit_pal_progressive, 862) \
    X(avid_packed_10_bit_ntsc_interlaced, 863) \
    X(avid_packed_10_bit_ntsc_progressive, 864) \
    X(avid_packed_10_bit_720p, 865) \
    X(avid_packed_10_bit_1080i, 866) \
    X(avid_packed_10_bit_1080p, 867) \
    X(ratio_2_to_1_ntsc_interlaced, 1000) \
    X(ratio_2_to_1_pal_interlaced, 1001) \
    X(ratio_3_to_1_ntsc_interlaced, 1002) \
    X(ratio_3_to_1_pal_interlaced, 1003) \
    X(ratio_10_to_1_ntsc_interlaced, 1004) \
    X(ratio_10_to_1_pal_interlaced, 1005) \
    X(ratio_20_to_1_ntsc_interlaced, 1006) \
    X(ratio_20_to_1_pal_interlaced, 1007) \
    X(ratio_15_to_1_ntsc, 1008) \
    X(ratio_15_to_1_pal, 1009) \
    X(ratio_4_to_1_ntsc, 1010) \
    X(ratio_4_to_1_pal, 1011) \
    X(ratio_2_to_1_ntsc, 1012) \
    X(ratio_2_to_1_pal, 1013) \
    X(ratio_28_to_1_ntsc, 1014) \
    X(ratio_28_to_1_pal, 1015) \
    X(ratio_35_to_1_ntsc, 1016) \
    X(ratio_35_to_1_pal, 1017) \
    X(ratio_3_to_1_ntsc, 1018) \
    X(ratio_3_to_1_pal, 1019) \
    X(ratio_14_to_1_ntsc, 1020) \
    X(ratio_14_to_1_pal, 1021) \
    X(jpeg_video, 1910) \
    X(aja_uncompressed_rgb_10_bit, 700) \
    X(dnx_185mbit_1080i50, 901) \
    X(dnx_120mbit_1080i50, 902) \
    X(dnx_220mbit_1080i60, 903) \
    X(dnx_145mbit_1080i60, 904) \
    X(dnx_175mbit_1080p23976, 905) \
    X(dnx_115mbit_1080p23976, 906) \
    X(dnx_36mbit_1080p23976, 907) \
    X(dnx_185mbit_1080p25, 908) \
    X(dnx_120mbit_1080p25, 909) \
    X(dnx_36mbit_1080p25, 910) \
    X(dnx_220mbit_1080p30, 911) \
    X(dnx_145mbit_1080p30, 912) \
    X(dnx_45mbit_1080p30, 913) \
    X(dnx_90mbit_720p23976, 914) \
    X(dnx_60mbit_720p23976, 915) \
    X(dnx_90mbit_720p25, 916) \
    X(dnx_60mbit_720p25, 917) \
    X(dnx_110mbit_720p30, 918) \
    X(dnx_75mbit_720p30, 919) \
    X(dnx_175mbit_720p50, 920) \
    X(dnx_115mbit_720p50, 921) \
    X(dnx_220mbit_720p60, 922) \
    X(dnx_145mbit_720p60, 923) \
    X(dnx_240mbit_1080p50, 924) \
    X(dnx_75mbit_1080p50, 925) \
    X(dnx_90mbit_1080p60, 926) \
    X(dnx_185Xmbit_1080i50, 930) \
    X(dnx_220Xmbit_1080i60, 931) \
    X(dnx_175Xmbit_1080p23976, 932) \
    X(dnx_185Xmbit_1080p25, 933) \
    X(dnx_220Xmbit_1080p30, 934) \
    X(dnx_90Xmbit_720p23976, 935) \
    X(dnx_90Xmbit_720p25, 936) \
    X(dnx_110Xmbit_720p30, 937) \
    X(dnx_175Xmbit_720p50, 938) \
    X(dnx_220Xmbit_720p60, 939) \
    X(dnx_440mbit_1080p60, 940) \
    X(dnx_440Xmbit_1080p60, 941) \
    X(dnx_85mbit_tr_1080p25, 942) \
    X(dnx_100mbit_tr_1080p30, 943) \
    X(dnx_290mbit_1080p60, 944) \
    X(dnx_165mbit_tr_1080p50, 945) \
    X(dnx_200mbit_tr_1080p60, 946) \
    X(dnx_80mbit_tr_1080p23976, 947) \
    X(dnx_85mbit_1080i50, 948) \
    X(dnx_100mbit_1080i60, 949) \
    X(dnx_100mbit_720p60, 950) \
    X(dnx_85mbit_720p50, 951) \
    X(dnx_50mbit_720p30, 952) \
    X(dnx_45mbit_720p25, 953) \
    X(dnx_40mbit_720p23976, 954) \
    X(dnx_175Xmbit_1080p24, 955) \
    X(dnx_220Xmbit_1080p2997, 956) \
    X(dnx_110Xmbit_720p2997, 957) \
    X(dnx_220Xmbit_720p5994, 958) \
    X(dnxhr_lb, 2601) \
    X(dnxhr_sq, 2602) \
    X(dnxhr_hq, 2603) \
    X(dnxhr_hqx_10bit, 2604) \
    X(dnxhr_444_10bit, 2605) \
    X(dnxhr_hqx_12bit, 2606) \
    X(dnxhr_444_12bit, 2607) \
    X(dv25_ntsc, 100) \
    X(dv50_ntsc, 101) \
    X(dv100_ntsc_1080i, 102) \
    X(dv100_ntsc_720p, 103) \
    X(dv25_pal_consumer, 104) \
    X(dv25_pal_pro, 105) \
    X(dv50_pal, 106) \
    X(dv100_pal_1080i, 107) \
    X(dv100_pal_720p, 108) \
    X(dv100_pal_1080p, 109) \
    X(dv100_ntsc_1080p, 110) \
    X(misc_dv, 150) \
    X(misc_dv_100, 151) \
    X(dvcprohd_720p, 152) \
    X(imx50_pal, 200) \
    X(imx50_ntsc, 201) \
    X(imx40_pal, 202) \
    X(imx40_ntsc, 203) \
    X(imx30_pal, 204) \
    X(imx30_ntsc, 205) \
    X(xdcam_hd_ex_sp_420_cbr_1080i, 400) \
    X(xdcam_hd_ex_sp_420_cbr_1080p, 401) \
    X(xdcam_hd_ex_sp_420_cbr_720p, 402) \
    X(xdcam_hd_hq_420_vbr_1080i, 403) \
    X(xdcam_hd_hq_420_vbr_1080p, 404) \
    X(xdcam_hd_422_cbr_1080i, 405) \
    X(xdcam_hd_422_cbr_1080p, 406) \
    X(xdcam_hd_422_cbr_720p, 407) \
    X(xdcam_ex_hq_420_vbr_1080i, 408) \
    X(xdcam_ex_hq_420_vbr_1080p, 409) \
    X(xdcam_ex_hq_420_vbr_720p, 410) \
    X(mpeg2_generic_420_long_gop_pal_sd, 500) \
    X(mpeg2_generic_420_long_gop_ntsc_sd, 501) \
    X(mpeg2_generic_422_long_gop_pal_sd, 502) \
    X(mpeg2_generic_422_long_gop_ntsc_sd, 503) \
    X(misc_mpeg2, 504) \
    X(mpeg2_422I_cbr_1080i, 511) \
    X(mpeg2_422I_cbr_1080p, 512) \
    X(mpeg2_422I_cbr_720p, 513) \
    X(avc50_1080i, 1100) \
    X(avc50_1080p, 1101) \
    X(avc50_720p, 1102) \
    X(avc100_1080i, 1103) \
    X(avc100_1080p, 1104) \
    X(avc100_720p, 1105) \
    X(avc_high, 1106) \
    X(xavclong50_1080i, 1107) \
    X(xavclong50_1080p, 1108) \
    X(avc_long_high, 1109) \
    X(avc_high_444, 1110) \
    X(mpeg4, 1300) \
    X(h264, 1400) \
    X(mpeg1, 2000) \
    X(mpeg4_proxy_pal, 2750) \
    X(mpeg4_proxy_ntsc, 2751) \
    X(mpeg4_proxy, 2752) \
    X(hevc, 2950) \
    X(quicktime_uncompressed, 600) \
    X(quicktime_uncompressed_10_bit, 601) \
    X(quicktime_uncompressed_yuv, 602) \
    X(quicktime_uncompressed_24, 1601) \
    X(quicktime_uncompressed_32, 1602) \
    X(quicktime_animation_black_and_white, 1701) \
    X(quicktime_animation_4_gray, 1702) \
    X(quicktime_animation_4_color, 1703) \
    X(quicktime_animation_16_gray, 1704) \
    X(quicktime_animation_16_color, 1705) \
    X(quicktime_animation_256_gray, 1706) \
    X(quicktime_animation_256_color, 1707) \
    X(quicktime_animation_thousands, 1708) \
    X(quicktime_animation_millions, 1709) \
    X(quicktime_animation_millions_plus, 1710) \
    X(prores_hq, 1200) \
    X(prores_lt, 1201) \
    X(prores_vanilla, 1202) \
    X(prores_proxy, 1203) \
    X(prores_4444, 1204) \
    X(prores_4444_XQ, 1205) \
    X(cineform, 2200) \
    X(r3d, 2300) \
    X(r3d3to1, 2301) \
    X(r3d4to1, 2302) \
    X(r3d5to1, 2303) \
    X(r3d6to1, 2304) \
    X(r3d7to1, 2305) \
    X(r3d8to1, 2306) \
    X(r3d9to1, 2307) \
    X(r3d10to1, 2308) \
    X(r3d11to1, 2309) \
    X(r3d12to1, 2310) \
    X(r3d13to1, 2311) \
    X(r3d14to1, 2312) \
    X(r3d15to1, 2313) \
    X(r3d16to1, 2314) \
    X(r3d17to1, 2315) \
    X(r3d18to1, 2316) \
    X(braw, 2910) \
    X(cineon, 2400) \
    X(dpx_rgb_8, 2401) \
    X(dpx_rgb_10, 2402) \
    X(dpx_rgb_16, 2403) \
    X(dpx_yuv_10, 2404) \
    X(png, 2420) \
    X(bmp, 2421) \
    X(jpeg, 2422) \
    X(tiff, 2423) \
    X(jpeg2000, 2425) \
    X(arri_raw, 2434) \
    X(misc_avcodec, 1500) \
    X(misc_wmv, 1800) \
    X(mjpg, 1900) \
    X(misc_svq3, 2100) \
    X(uncompressed_YUV_420_planar, 2904) \
    X(uncompressed_YUV_422_planar, 2905) \
    X(uncompressed_YUV_444_planar, 2906) \
    X(uncompressed_YUV_444_12_bit_planar, 2908) \
    X(newtek_speedhq0, 2960) \
    X(newtek_speedhq1, 2961) \
    X(newtek_speedhq2, 2962) \
    X(newtek_speedhq3, 2963) \
    X(newtek_speedhq4, 2964) \
    X(newtek_speedhq5, 2965) \
    X(newtek_speedhq7, 2967) \
    X(newtek_speedhq9, 2969)

// Turns a row into a declaration and drops its id: X(dv25_ntsc, 100) becomes "Encoding
// dv25_ntsc();". The semicolon belongs to this macro, which is why the rows are written without
// separators. Since the id is ignored and C++ allows a function to be declared twice, a repeated
// id or name in the list raises no error at this point.
#define KELM_ENCODING_FACTORY_DECLARATION(name, id) Encoding name();
// Expanded inside the namespace, so the functions are Media::Encodings::dv25_ntsc() and so on.
// Code that expands the list elsewhere must not count on sorted or unbroken ids: 2700 stands
// between 857 and 861, 700 follows 1910, and 2966 and 2968 have no row. The helper macro is
// undefined straight after, which leaves its name free.
KELM_ENCODING_FACTORIES(KELM_ENCODING_FACTORY_DECLARATION)
#undef KELM_ENCODING_FACTORY_DECLARATION

} // namespace Encodings
} // namespace Media
