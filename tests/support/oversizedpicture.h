#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace TestSupport {

//! A PNG of one grey level, 8 bits a pixel: small as a file however large it
//! declares itself (20000 x 20000 takes about 400 KB), but a reader that
//! decodes it whole holds width x height bytes or more.
inline QByteArray oversizedPng(int width, int height, int grey = 0x80)
{
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray typed = QByteArray(type, 4) + data;
        out += typed;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
                              crc.data());
        return out + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8; // bits
    header[9] = 0; // grey
    // Each row: filter "none", then the pixels.
    std::vector<unsigned char> row(size_t(width) + 1, static_cast<unsigned char>(grey));
    row[0] = 0;
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    QByteArray compressed;
    std::vector<unsigned char> out(1 << 16);
    for (int y = 0; y < height; ++y) {
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char *>(out.data()), int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed)
        + chunk("IEND", QByteArray());
}

} // namespace TestSupport
