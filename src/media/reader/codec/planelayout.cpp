/*
 * Maps a pixel format code to the way its bytes lie in memory: strides, plane offsets and total
 * size for a whole picture, and the byte offset of one pixel within its planes. A static table,
 * built on first use, gives a code its chroma format, width granularity and family; the functions
 * look the code up there and switch on the family for the arithmetic. Sums are made in 64 bits and
 * held against the 32-bit limits before success is reported. Both calculating functions return 0
 * on success and 1 on refusal, and a refusal leaves a default layout or zero offsets behind.
 */
#include "media/reader/codec/planelayout.h"

#include <QHash>

#include <cstdlib>
#include <limits>

namespace Media {

namespace {

// Codes of one family share their arithmetic. The number after Packed is the bytes per pixel in
// the single plane; x8 and x16 mean samples of one and two bytes. A new value needs a case in all
// three switches below: without one, planeLayoutFor refuses the format because its total stays 0,
// but planeOffsetsFor would report offsets of 0 as a success.
enum class Family {
    None,
    Packed1,
    Packed2,
    Packed3,
    Packed4,
    Packed6,
    Packed8,
    Packed16,
    Y411,
    V210,
    Planar444x8,
    Planar444x16,
    Pay16,
    Planar422x8,
    Planar422x16,
    Planar420x8,
    Planar420x16,
    Imc13,
    Imc24,
    Nv12,
    Nv24,
    P010,
    P210,
    Yuv9,
    P410,
    P411,
    P211,
};

struct Row
{
    FourCcInfo info;
    Family family;
};

constexpr quint32 code(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte: 'Y', 'V', '1', '2' gives 0x32315659. The uchar
    // casts keep a negative char from setting the bits above its own byte.
    return quint32(uchar(a)) | quint32(uchar(b)) << 8 | quint32(uchar(c)) << 16 | quint32(uchar(d)) << 24;
}

// "W0xx" style codes: a letter, a digit, then a bit count of two digits.
void addDepths(QHash<quint32, Row> &rows, char a, char b, int from, int to, int chroma, int granularity, Family f)
{
    // A depth of 9 is written "09", so 'W', '0' with 9 to 16 gives W009 to W016. The code inside
    // the info is left 0 here; table() fills it in at its end.
    for (int bits = from; bits <= to; ++bits)
        rows.insert(code(a, b, char('0' + bits / 10), char('0' + bits % 10)), {{0, chroma, granularity}, f});
}

const QHash<quint32, Row> &table()
{
    // Built once and constant from then on, so the pointers that row() and fourCcInfo() return
    // into it stay valid while the program runs.
    static const QHash<quint32, Row> rows = [] {
        QHash<quint32, Row> r;
        auto add = [&r](const char (&text)[5], int chroma, int granularity, Family f) {
            r.insert(fourccCode(text), {{fourccCode(text), chroma, granularity}, f});
        };
        auto addCode = [&r](quint32 c, int chroma, int granularity, Family f) {
            r.insert(c, {{c, chroma, granularity}, f});
        };
        add("GRAY", 0, 2, Family::Packed1);
        // These codes begin with a space: " Y09" to " Y16", with two bytes per pixel whatever the
        // depth.
        for (int bits = 9; bits <= 16; ++bits)
            addCode(code(' ', 'Y', char('0' + bits / 10), char('0' + bits % 10)), 0, 2, Family::Packed2);

        // The three share a family, so the layout does not tell in which order the two chroma
        // planes come; the user of planes 1 and 2 must know that from the code.
        for (const char *c : {"YV12", "IYUV", "I420"})
            addCode(code(c[0], c[1], c[2], c[3]), 1, 2, Family::Planar420x8);
        add("NV12", 1, 2, Family::Nv12);
        add("NV21", 1, 2, Family::Nv12);
        add("IMC1", 1, 2, Family::Imc13);
        add("IMC3", 1, 2, Family::Imc13);
        add("IMC2", 1, 2, Family::Imc24);
        add("IMC4", 1, 2, Family::Imc24);
        add("010P", 1, 2, Family::P010);
        add("P010", 1, 2, Family::P010);
        add("P016", 1, 2, Family::P010);
        addDepths(r, 'W', '0', 9, 16, 1, 2, Family::Planar420x16);
        addDepths(r, 'X', '0', 9, 16, 1, 2, Family::Planar420x16);

        for (const char *c : {"YUY2", "YUYV", "YuYv", "UYVY", "UyVy", "YVYU", "VYUY"})
            addCode(code(c[0], c[1], c[2], c[3]), 2, 2, Family::Packed2);
        add("YV16", 2, 2, Family::Planar422x8);
        add("I422", 2, 2, Family::Planar422x8);
        add("v216", 2, 2, Family::Packed4);
        add("Y210", 2, 2, Family::Packed4);
        add("Y216", 2, 2, Family::Packed4);
        add("210P", 2, 2, Family::P210);
        add("P210", 2, 2, Family::P210);
        add("P216", 2, 2, Family::P210);
        addDepths(r, 'W', '2', 9, 16, 2, 2, Family::Planar422x16);
        addDepths(r, 'X', '2', 9, 16, 2, 2, Family::Planar422x16);
        add("v210", 2, 6, Family::V210);

        for (const char *c : {"AYUV", "VUYA", "Y410", "ARGB", "argb", "BGRA", "RGBA", "BGR4", "R32C", "AR10", "AB10"})
            addCode(code(c[0], c[1], c[2], c[3]), 3, 1, Family::Packed4);
        addCode(code('D', 'P', 'X', '\x0a'), 3, 1, Family::Packed4);
        add("YV24", 3, 1, Family::Planar444x8);
        add("I444", 3, 1, Family::Planar444x8);
        add("R24P", 3, 1, Family::Planar444x8);
        addCode(code('P', 'X', 'Y', '\x08'), 3, 1, Family::Planar444x8);
        add("NV24", 3, 1, Family::Nv24);
        add("B32F", 3, 1, Family::Packed16);
        add("Y32F", 3, 1, Family::Packed16);
        add("Y416", 3, 1, Family::Packed8);
        add("b64a", 3, 1, Family::Packed8);
        add("A64L", 3, 1, Family::Packed8);
        addDepths(r, 'W', '4', 9, 16, 3, 1, Family::Planar444x16);
        addDepths(r, 'X', '4', 9, 16, 3, 1, Family::Planar444x16);
        for (const char *c : {"R27P", "R30P", "R33P", "R36P", "R39P", "R42P", "R45P", "R48P"})
            addCode(code(c[0], c[1], c[2], c[3]), 3, 1, Family::Planar444x16);
        // Here the depth is the last byte's value, not two digits. Depth 8 was added above with
        // one-byte samples; 9 to 16 take two bytes each.
        for (int bits = 9; bits <= 16; ++bits)
            addCode(code('P', 'X', 'Y', char(bits)), 3, 1, Family::Planar444x16);
        addCode(code('P', 'A', 'Y', '\x10'), 3, 1, Family::Pay16);
        for (const char *c : {"BGR3", "RGB3", "R24C"})
            addCode(code(c[0], c[1], c[2], c[3]), 3, 1, Family::Packed3);
        addCode(code('X', 'Y', 'Z', '\x08'), 3, 1, Family::Packed3);
        addCode(code('X', 'Y', 'Z', '\x0c'), 3, 1, Family::Packed6);
        add("R565", 3, 1, Family::Packed2);
        add("R555", 3, 1, Family::Packed2);

        add("Y211", 4, 4, Family::Packed1);
        add("211P", 4, 4, Family::P211);
        add("410P", 5, 4, Family::P410);
        add("CLJR", 6, 4, Family::Packed1);
        add("411P", 6, 4, Family::P411);
        add("Y41P", 6, 8, Family::Y411);
        add("Y411", 6, 8, Family::Y411);
        add("YVU9", 7, 4, Family::Yuv9);
        add("YUV9", 7, 4, Family::Yuv9);
        // Sets the code in every info from its key, which the rows from addDepths still need.
        for (auto it = r.begin(); it != r.end(); ++it)
            it->info.fourcc = it.key();
        return r;
    }();
    return rows;
}

const Row *row(quint32 fourcc)
{
    const auto &rows = table();
    const auto it = rows.constFind(fourcc);
    return it == rows.cend() ? nullptr : &it.value();
}

constexpr quint64 Limit = std::numeric_limits<quint32>::max();

} // namespace

const FourCcInfo *fourCcInfo(quint32 fourcc)
{
    const Row *r = row(fourcc);
    return r ? &r->info : nullptr;
}

int planeLayoutFor(PlaneLayout &layout, quint32 width, quint32 height, quint32 fourcc, qint32 stride)
{
    layout = PlaneLayout();
    if (width == 0 || height == 0)
        return 1;
    const Row *r = row(fourcc);
    if (r) {
        const int chroma = r->info.chromaFormat;
        // The families of chroma formats 1 and 5 have H / 2 chroma lines and that of 7 has H / 4,
        // so other heights would lose a part line.
        if ((chroma == 1 || chroma == 5) && height % 2 != 0)
            return 1;
        if (chroma == 7 && height % 4 != 0)
            return 1;
    }
    // The table's granularity of 6 is not applied to v210: 1280 is no multiple of 6 yet must pass,
    // and the default stride has room for the part group at the end.
    if (fourcc == fourccCode("v210")) {
        if (width % 2 != 0)
            return 1;
    } else if (!r || r->info.granularity == 0 || width % quint32(r->info.granularity) != 0) {
        return 1;
    }
    const quint64 W = width, H = height;
    // Reads r when called, not when defined, so the call must stay below the null check.
    auto defaultStride = [&]() -> quint64 {
        switch (r->family) {
        case Family::Packed1: case Family::Planar444x8: case Family::Planar422x8: case Family::Planar420x8:
        case Family::Imc13: case Family::Imc24: case Family::Nv12: case Family::Nv24: case Family::Yuv9:
        case Family::P410: case Family::P411:
            return W;
        case Family::Packed2: case Family::Planar444x16: case Family::Pay16: case Family::Planar422x16:
        case Family::Planar420x16: case Family::P010: case Family::P210:
            return 2 * W;
        case Family::Packed3: return 3 * W;
        case Family::Packed4: return 4 * W;
        case Family::Packed6: return 6 * W;
        case Family::Packed8: return 8 * W;
        case Family::Packed16: return 16 * W;
        // Eight pixels take 12 bytes: a width of 720 gives 1080.
        case Family::Y411: return (W + 7) / 8 * 8 * 3 / 2;
        // 48 pixels take 128 bytes, and a row is rounded up to a multiple of 128: 1280 pixels give
        // 3413, then 3456.
        case Family::V210: return (W * 128 / 48 + 127) / 128 * 128;
        case Family::P211: return W / 2;
        case Family::None: return 0;
        }
        return 0;
    };
    if (!r || r->family == Family::None)
        return 1;
    // A stride of 0 asks for the family's default; any other is used by its magnitude, without a
    // comparison with the width. Widening to 64 bits first matters for the lowest qint32, whose
    // magnitude does not fit 32 bits.
    const quint64 s = stride != 0 ? quint64(std::llabs(qint64(stride))) : defaultStride();
    if (s == 0 || s > Limit)
        return 1;
    quint64 stride1 = 0, stride2 = 0, stride3 = 0, o1 = 0, o2 = 0, o3 = 0, total = 0;
    quint64 lines1 = 0, pixels1 = 0;
    int planes = 1;
    switch (r->family) {
    case Family::Packed1: case Family::Packed2: case Family::Packed3: case Family::Packed4: case Family::Packed6:
    case Family::Packed8: case Family::Packed16: case Family::Y411: case Family::V210:
        total = s * H;
        break;
    case Family::Planar444x8: case Family::Planar444x16:
        planes = 3; stride1 = stride2 = s; lines1 = H; pixels1 = W; o1 = s * H; o2 = 2 * s * H; total = 3 * s * H;
        break;
    case Family::Pay16:
        planes = 4; stride1 = stride2 = stride3 = s; lines1 = H; pixels1 = W;
        o1 = s * H; o2 = 2 * s * H; o3 = 3 * s * H; total = 4 * s * H;
        break;
    case Family::Planar422x8: case Family::Planar422x16:
        planes = 3; stride1 = stride2 = s / 2; lines1 = H; pixels1 = W / 2;
        o1 = s * H; o2 = s * H + (s / 2) * H; total = 2 * s * H;
        break;
    case Family::Planar420x8: case Family::Planar420x16:
        // For 1920x1080 with one-byte samples: the chroma stride is 960 with 540 lines, the planes
        // start at 2073600 and 2592000, and the total is 3110400.
        planes = 3; stride1 = stride2 = s / 2; lines1 = H / 2; pixels1 = W / 2;
        o1 = s * H; o2 = s * H + (s / 2) * (H / 2); total = s * H * 3 / 2;
        break;
    case Family::Imc13: {
        planes = 3; stride1 = stride2 = s; lines1 = H / 2; pixels1 = W / 2;
        // Both chroma planes start on a line that is a multiple of 16. For H = 1080, a is 1088 and
        // b is (1088 + 540 + 15) / 16 * 16 = 1632, so the total is 2172 lines of s bytes.
        const quint64 a = (H + 15) / 16 * 16;
        const quint64 b = (a + H / 2 + 15) / 16 * 16;
        o1 = s * a; o2 = s * b; total = s * (H / 2 + b);
        break;
    }
    case Family::Imc24:
        planes = 3; stride1 = stride2 = s; lines1 = H / 2; pixels1 = W / 2;
        // The chroma planes lie side by side: each line of s bytes holds a line of one in its
        // first half and of the other in its second, hence the full stride and an offset of only s
        // / 2 between them.
        o1 = s * H; o2 = s * H + s / 2; total = s * H * 3 / 2;
        break;
    case Family::Nv12:
        planes = 2; stride1 = s; lines1 = H / 2; pixels1 = W; o1 = s * H; total = s * H * 3 / 2;
        break;
    case Family::Nv24:
        // One chroma pair per pixel makes the second plane twice as wide as the first.
        planes = 2; stride1 = 2 * s; lines1 = H; pixels1 = 2 * W; o1 = s * H; total = 3 * s * H;
        break;
    case Family::P010:
        planes = 2; stride1 = s; lines1 = H / 2; pixels1 = W; o1 = s * H; total = s * H * 3 / 2;
        break;
    case Family::P210:
        planes = 2; stride1 = s; lines1 = H; pixels1 = W; o1 = s * H; total = 2 * s * H;
        break;
    case Family::Yuv9:
        planes = 3; stride1 = stride2 = s / 4; lines1 = H / 4; pixels1 = W / 4;
        // Each chroma plane has a sixteenth of the luma bytes, so both add an eighth. With s = 16
        // and H = 4 the planes start at 64 and 68 and the total is 72.
        o1 = s * H; o2 = s * H + (H / 4) * (s / 4); total = s * H * 9 / 8;
        break;
    case Family::P410:
        planes = 3; stride1 = stride2 = s / 4; lines1 = H / 2; pixels1 = W / 4;
        o1 = s * H; o2 = s * H + (s / 4) * (H / 2); total = (s + s / 4) * H;
        break;
    case Family::P411:
        planes = 3; stride1 = stride2 = s / 4; lines1 = H; pixels1 = W / 4;
        o1 = s * H; o2 = s * H + (s / 4) * H; total = (s + 2 * (s / 4)) * H;
        break;
    case Family::P211:
        planes = 3; stride1 = stride2 = s / 2; lines1 = H; pixels1 = W / 4;
        o1 = s * H; o2 = s * H + (s / 2) * H; total = (s + 2 * (s / 2)) * H;
        break;
    case Family::None:
        return 1;
    }
    // The total must fit the 32-bit totalSize.
    if (total > Limit || total == 0)
        return 1;
    layout.width = width;
    layout.height = height;
    layout.fourcc = fourcc;
    layout.planeCount = quint32(planes);
    layout.stride[0] = qint32(s);
    layout.lines[0] = height;
    layout.pixels[0] = width;
    const quint64 strides[4] = {s, stride1, stride2, stride3};
    const quint64 offsets[4] = {0, o1, o2, o3};
    for (int i = 1; i < planes; ++i) {
        // A total within the limit does not settle this: NV24 at 1073741824x1 totals 3221225472,
        // which fits, but its second stride is 2147483648, one more than a qint32 holds. The
        // layout is partly filled by now, so it is reset before the refusal.
        if (strides[i] > quint64(std::numeric_limits<qint32>::max())) {
            layout = PlaneLayout();
            return 1;
        }
        layout.stride[i] = qint32(strides[i]);
        layout.offset[i] = quint32(offsets[i]);
        layout.lines[i] = quint32(lines1);
        layout.pixels[i] = quint32(pixels1);
    }
    if (s > quint64(std::numeric_limits<qint32>::max())) {
        layout = PlaneLayout();
        return 1;
    }
    layout.totalSize = quint32(total);
    return 0;
}

int planeOffsetsFor(quint32 offsets[4], quint32 x, quint32 y, quint32 fourcc, qint32 stride)
{
    // Zeroed before anything can fail, so that a refusal never leaves old values with the caller.
    for (int i = 0; i < 4; ++i)
        offsets[i] = 0;
    const Row *r = row(fourcc);
    if (!r)
        return 1;
    // Unlike in planeLayoutFor, 0 does not stand for the default stride: y would then add nothing,
    // so the real stride must be passed.
    const quint64 s = quint64(std::llabs(qint64(stride)));
    const quint64 X = x, Y = y;
    quint64 o[4] = {};
    int planes = 1;
    // Each offset counts from the start of its own plane, not of the buffer; the plane's own
    // offset from the layout must be added.
    switch (r->family) {
    case Family::Packed1: o[0] = Y * s + X; break;
    case Family::Packed2: o[0] = Y * s + 2 * X; break;
    case Family::Packed3: o[0] = Y * s + 3 * X; break;
    case Family::Packed4: o[0] = Y * s + 4 * X; break;
    case Family::Packed6: o[0] = Y * s + 6 * X; break;
    case Family::Packed8: o[0] = Y * s + 8 * X; break;
    case Family::Packed16: o[0] = Y * s + 16 * X; break;
    case Family::Planar444x8: planes = 3; o[0] = o[1] = o[2] = Y * s + X; break;
    case Family::Planar444x16: planes = 3; o[0] = o[1] = o[2] = Y * s + 2 * X; break;
    case Family::Pay16: planes = 4; o[0] = o[1] = o[2] = o[3] = Y * s + 2 * X; break;
    case Family::Planar422x8: planes = 3; o[0] = Y * s + X; o[1] = o[2] = Y * (s / 2) + X / 2; break;
    // Two-byte chroma samples at half width: X / 2 samples of 2 bytes come to X for an even X.
    case Family::Planar422x16: planes = 3; o[0] = Y * s + 2 * X; o[1] = o[2] = Y * (s / 2) + X; break;
    // With a stride of 1920, the pixel at x = 100, y = 50 is at 96100 in plane 0 and at 25 * 960 +
    // 50 = 24050 in the chroma planes.
    case Family::Planar420x8: planes = 3; o[0] = Y * s + X; o[1] = o[2] = (Y / 2) * (s / 2) + X / 2; break;
    case Family::Planar420x16: planes = 3; o[0] = Y * s + 2 * X; o[1] = o[2] = (Y / 2) * (s / 2) + X; break;
    case Family::Nv12: planes = 2; o[0] = Y * s + X; o[1] = (Y / 2) * s + X; break;
    // The pair plane doubles both the stride and the bytes per pixel, hence twice the luma offset.
    case Family::Nv24: planes = 2; o[0] = Y * s + X; o[1] = 2 * (Y * s + X); break;
    case Family::P010: planes = 2; o[0] = Y * s + 2 * X; o[1] = (Y / 2) * s + 2 * X; break;
    case Family::P210: planes = 2; o[0] = Y * s + 2 * X; o[1] = Y * s + 2 * X; break;
    case Family::Yuv9: planes = 3; o[0] = Y * s + X; o[1] = o[2] = (Y / 4) * (s / 4) + X / 4; break;
    case Family::P410: planes = 3; o[0] = Y * s + X; o[1] = o[2] = (Y / 2) * (s / 4) + X / 4; break;
    case Family::P411: planes = 3; o[0] = Y * s + X; o[1] = o[2] = Y * (s / 4) + X / 4; break;
    case Family::P211: planes = 3; o[0] = Y * s + X / 2; o[1] = o[2] = Y * (s / 2) + X / 4; break;
    // Grouped layouts: a pixel inside a group has no byte of its own.
    case Family::V210: case Family::Y411: case Family::Imc13: case Family::Imc24: case Family::None:
        return 1;
    }
    // All planes are checked before the first offset is written, so a refusal leaves no partial
    // result.
    for (int i = 0; i < planes; ++i) {
        if (o[i] > Limit)
            return 1;
    }
    for (int i = 0; i < planes; ++i)
        offsets[i] = quint32(o[i]);
    return 0;
}

} // namespace Media
