#pragma once

#include <QString>

class QDebug;

namespace Media {

//! A four-character code naming a codec in sample descriptions and codec
//! tags. All four bytes zero is the null code.
class FourCC
{
public:
    FourCC() = default;
    //! At most four bytes of the text in the local 8-bit encoding.
    explicit FourCC(const QString &text);
    explicit FourCC(const char *text);

    bool isNull() const { return m_code[0] == 0; }
    //! Compared as C strings of at most four characters.
    bool operator==(const FourCC &other) const;
    bool operator!=(const FourCC &other) const { return !(*this == other); }
    //! Equal, or one of the pairs that name the same codec ("dvc " and "dvpn" ...).
    static bool isEquivalent(const FourCC &a, const FourCC &b);

    //! Little-endian, first character in the lowest byte: the codec tag form.
    quint32 toUInt() const;
    //! Four Latin-1 characters, or empty for a code whose first byte is 0.
    QString toString() const;

private:
    char m_code[4] = {0, 0, 0, 0};
};

QDebug operator<<(QDebug debug, const FourCC &code);

// The codes the encoding tables and readers name. A code that starts with a
// digit gets a leading underscore; a trailing blank is part of the code.
#define KELM_FOURCC_LIST(X) \
    X(R10k, "R10k") \
    X(ai15, "ai15") \
    X(ai16, "ai16") \
    X(ai13, "ai13") \
    X(ai12, "ai12") \
    X(ai1p, "ai1p") \
    X(ai1q, "ai1q") \
    X(ai55, "ai55") \
    X(ai56, "ai56") \
    X(ai53, "ai53") \
    X(ai52, "ai52") \
    X(ai5p, "ai5p") \
    X(ai5q, "ai5q") \
    X(avc1, "avc1") \
    X(AV1x, "AV1x") \
    X(AVin, "AVin") \
    X(AVdn, "AVdn") \
    X(AVdx, "AVdx") \
    X(AVd1, "AVd1") \
    X(AVdv, "AVdv") \
    X(AVmp, "AVmp") \
    X(AVup, "AVup") \
    X(CFHD, "CFHD") \
    X(AVdh, "AVdh") \
    X(dred, "dred") \
    X(dvh2, "dvh2") \
    X(dvh3, "dvh3") \
    X(dvhq, "dvhq") \
    X(dvhp, "dvhp") \
    X(dvh6, "dvh6") \
    X(dvh5, "dvh5") \
    X(dvc_, "dvc ") \
    X(dvpn, "dvpn") \
    X(dvcp, "dvcp") \
    X(dvpp, "dvpp") \
    X(dv5n, "dv5n") \
    X(dv5p, "dv5p") \
    X(hev1, "hev1") \
    X(hvc1, "hvc1") \
    X(mx3n, "mx3n") \
    X(mx3p, "mx3p") \
    X(mx4n, "mx4n") \
    X(mx4p, "mx4p") \
    X(mx5n, "mx5n") \
    X(mx5p, "mx5p") \
    X(JPEG, "JPEG") \
    X(M102, "M102") \
    X(MJPG, "MJPG") \
    X(m2v1, "m2v1") \
    X(mp2v, "mp2v") \
    X(mp4v, "mp4v") \
    X(SHQ0, "SHQ0") \
    X(SHQ1, "SHQ1") \
    X(SHQ2, "SHQ2") \
    X(SHQ3, "SHQ3") \
    X(SHQ4, "SHQ4") \
    X(SHQ5, "SHQ5") \
    X(SHQ7, "SHQ7") \
    X(SHQ9, "SHQ9") \
    X(apch, "apch") \
    X(apcs, "apcs") \
    X(apco, "apco") \
    X(apcn, "apcn") \
    X(ap4h, "ap4h") \
    X(ap4x, "ap4x") \
    X(_2vuy, "2vuy") \
    X(v210, "v210") \
    X(raw_, "raw ") \
    X(rle_, "rle ") \
    X(SVQ3, "SVQ3") \
    X(aivx, "aivx") \
    X(xdvc, "xdvc") \
    X(xdvb, "xdvb") \
    X(xdvd, "xdvd") \
    X(xdve, "xdve") \
    X(xdvf, "xdvf") \
    X(xdv4, "xdv4") \
    X(xdv5, "xdv5") \
    X(xdv1, "xdv1") \
    X(xdva, "xdva") \
    X(xdv9, "xdv9") \
    X(xd5c, "xd5c") \
    X(xd5b, "xd5b") \
    X(xd5d, "xd5d") \
    X(xd5e, "xd5e") \
    X(xd5f, "xd5f") \
    X(xd54, "xd54") \
    X(xd55, "xd55") \
    X(xd51, "xd51") \
    X(xd5a, "xd5a") \
    X(xd59, "xd59") \
    X(xdv3, "xdv3") \
    X(xdv2, "xdv2") \
    X(xdv6, "xdv6") \
    X(xdv7, "xdv7") \
    X(xdv8, "xdv8") \
    X(hdv3, "hdv3") \
    X(hdv2, "hdv2") \
    X(hdv6, "hdv6") \
    X(hdv7, "hdv7") \
    X(hdv8, "hdv8") \
    X(hdv4, "hdv4") \
    X(hdv5, "hdv5") \
    X(hdv1, "hdv1") \
    X(hdva, "hdva") \
    X(hdv9, "hdv9") \
    X(yuy2, "yuy2") \
    X(jpeg, "jpeg")

namespace FourCCs {
#define KELM_FOURCC_FUNCTION(name, text) \
    inline FourCC name() { return FourCC(text); }
KELM_FOURCC_LIST(KELM_FOURCC_FUNCTION)
#undef KELM_FOURCC_FUNCTION
} // namespace FourCCs

} // namespace Media
