#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace TestSupport {

//! A PNG chunk: length, type, data and the CRC of type and data.
inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
                          crc.data());
    return out + typed + crc;
}

//! A PNG of one level in every sample (each byte of a 16-bit sample holds
//! it): small as a file however large it declares itself (20000 x 20000 grey
//! takes about 400 KB, 5792 x 5792 RGBA of 16 bits about 260 KB), but a reader
//! that decodes it whole holds width x height x the declared pixel's bytes or
//! more. `colourType` as the format numbers it: 0 grey, 2 RGB, 4 grey and
//! alpha, 6 RGBA; `interlaced` lays the rows out in the seven passes.
inline QByteArray oversizedPng(int width, int height, int level, int bitDepth, int colourType, bool interlaced = false)
{
    const auto chunk = pngChunk;
    const int samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const int pixelBytes = samples * bitDepth / 8;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = char(colourType);
    header[12] = interlaced ? 1 : 0;
    // Each pass: its rows and columns start at an offset and step by a stride.
    struct Pass { int x0, y0, dx, dy; };
    static const Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const Pass whole[1] = {{0, 0, 1, 1}};
    const Pass *passes = interlaced ? adam7 : whole;
    const int passCount = interlaced ? 7 : 1;
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    QByteArray compressed;
    std::vector<unsigned char> out(1 << 16);
    const auto deflateRow = [&](std::vector<unsigned char> &row, int flush) {
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char *>(out.data()), int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    };
    for (int p = 0; p < passCount; ++p) {
        const Pass &pass = passes[p];
        const int columns = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const int rows = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        if (columns == 0 || rows == 0)
            continue;
        // Each row: filter "none", then the samples.
        std::vector<unsigned char> row(size_t(columns) * size_t(pixelBytes) + 1, static_cast<unsigned char>(level));
        row[0] = 0;
        for (int y = 0; y < rows; ++y)
            deflateRow(row, Z_NO_FLUSH);
    }
    std::vector<unsigned char> none;
    deflateRow(none, Z_FINISH);
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed)
        + chunk("IEND", QByteArray());
}

//! A PNG of one grey level, 8 bits a pixel.
inline QByteArray oversizedPng(int width, int height, int grey = 0x80)
{
    return oversizedPng(width, height, grey, 8, 0);
}

} // namespace TestSupport
