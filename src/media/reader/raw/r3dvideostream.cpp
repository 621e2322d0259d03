/*
 * Turns the compression ratio text of an R3D clip into an encoding and gives it the reader's
 * decoded size. The text is searched against a fixed table from top to bottom, so the order of the
 * table is part of the logic.
 */
#include "media/reader/raw/r3dvideostream.h"

#include "media/encodings.h"
#include "media/reader/raw/r3dreader.h"

#include <QDebug>

namespace Media {

namespace {

// Two-digit ratios first: "15:1" also holds "5:1".
const struct
{
    const char *ratio;
    Encoding (*encoding)();
} redcodeRatios[] = {
    {"10:1", &Encodings::r3d10to1}, {"11:1", &Encodings::r3d11to1}, {"12:1", &Encodings::r3d12to1},
    {"13:1", &Encodings::r3d13to1}, {"14:1", &Encodings::r3d14to1}, {"15:1", &Encodings::r3d15to1},
    {"16:1", &Encodings::r3d16to1}, {"17:1", &Encodings::r3d17to1}, {"18:1", &Encodings::r3d18to1},
    {"3:1", &Encodings::r3d3to1},   {"4:1", &Encodings::r3d4to1},   {"5:1", &Encodings::r3d5to1},
    {"6:1", &Encodings::r3d6to1},   {"7:1", &Encodings::r3d7to1},   {"8:1", &Encodings::r3d8to1},
    {"9:1", &Encodings::r3d9to1},
};

} // namespace

R3dVideoStream::R3dVideoStream(R3d::Reader *reader, int index)
    : CameraRawVideoStream(reader, index, "R3dVideoStream"), m_reader(reader)
{
}

Encoding R3dVideoStream::encodingForRedcode(const QString &redcode)
{
    if (redcode.isEmpty()) {
        qWarning() << "No REDCODE read from file";
        return Encodings::r3d();
    }
    // The first ratio contained in the text wins: "13:1" is caught by its own entry before "3:1"
    // is tried, while "22:1" matches nothing and ends in the plain encoding.
    for (const auto &entry : redcodeRatios) {
        if (redcode.contains(QLatin1String(entry.ratio)))
            return entry.encoding();
    }
    qWarning().noquote() << "Read REDCODE: " + redcode;
    return Encodings::r3d();
}

bool R3dVideoStream::initEncoding()
{
    m_encoding = encodingForRedcode(m_reader->redcode());
    // The assignment before this replaces the whole encoding, so the geometry can only be set
    // afterwards.
    m_encoding.setGeometry(FrameGeometry::fromSize(m_reader->decodedWidth(), m_reader->decodedHeight()), false);
    return true;
}

} // namespace Media
