/*
 * Reads the picture type and the progressive flag of one MPEG-2 packet, all within the
 * constructor. The picture header sets frameType first; the loop then looks through the extensions
 * for the picture coding extension, and valid is set only once that has given progressive. An
 * early return leaves valid false.
 */
#include "media/reader/mpeg2pictureinfo.h"

#include "util/bitreader.h"

#include <QDebug>

namespace Mpeg2 {

namespace {

const QByteArray pictureStartCode("\x00\x00\x01\x00", 4);
const QByteArray extensionStartCode("\x00\x00\x01\xb5", 4);
constexpr quint32 PictureCodingExtension = 8;

} // namespace

PictureInfo::PictureInfo(const Mem::Section &packet)
{
    Binary::BitReader reader(packet);
    if (!reader.matchBytes(pictureStartCode)) {
        qWarning() << "Mpeg2: no picture header found";
        return;
    }
    reader.readBits(10); // temporal_reference
    const Binary::Result<quint32> codingType = reader.readBits(3);
    if (!codingType.ok) {
        qWarning() << "Mpeg2: failed to parse picture header";
        return;
    }
    // The stream numbers I, P and B as 1, 2 and 3, but frameType orders them I, B, P, so the last
    // two swap: coding type 2 (P) is stored as 3.
    switch (codingType.value) {
    case 1: frameType = 1; break;
    case 2: frameType = 3; break;
    case 3: frameType = 2; break;
    default:
        qWarning() << "Mpeg2::frameType: unhandled coding type" << codingType.value;
        frameType = 0;
        break;
    }
    while (reader.matchBytes(extensionStartCode)) {
        const Binary::Result<quint32> identifier = reader.readBits(4);
        if (!identifier.ok)
            break;
        // Another kind of extension is passed over, and the search goes on from there.
        if (identifier.value != PictureCodingExtension)
            continue;
        // f_code, intra_dc_precision, picture_structure and eight flags.
        reader.skipBits(16 + 2 + 2 + 8);
        const Binary::Result<quint32> progressiveFrame = reader.readBits(1);
        if (!progressiveFrame.ok) {
            qWarning() << "Mpeg2: no picture coding extension found";
            return;
        }
        progressive = progressiveFrame.value != 0;
        valid = true;
        return;
    }
    qWarning() << "Mpeg2: no picture coding extension found";
}

} // namespace Mpeg2
