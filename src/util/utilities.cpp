/*
 * Independent helpers for ids, waiting, bit arrays as text, hex dumps, file sizes, numbered names
 * and pixmaps. Callers hand in values and get new ones back, except where a frame is painted
 * straight into the given pixmap. Some functions form pairs, such as bit positions to text and
 * back, and share small workers in the unnamed namespaces. The one state that changes between
 * calls is the cache of file size units, which a mutex guards.
 */
#include "util/utilities.h"

#include "util/imageutils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QThread>

namespace Util {

QUuid newUuid()
{
    return QUuid::createUuid();
}

QString uuidString(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

QUuid nameBasedUuid(const QByteArray &bytes)
{
    // A SHA-1 digest has 20 bytes and a UUID 16, so the last four are dropped. The version and
    // variant bits are still plain hash bits here; createUuidV5 sets them.
    return QUuid::fromRfc4122(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).left(16));
}

QUuid createUuidV5(const QUuid &ns, const QByteArray &name)
{
    QUuid uuid = nameBasedUuid(ns.toRfc4122() + name);
    // The top four bits become version 5 and the top two bits of data4[0] the variant 10: 0xABCD
    // turns into 0x5BCD, and 0xFF into 0xBF.
    uuid.data3 = (uuid.data3 & 0x0FFF) | 0x5000;
    uuid.data4[0] = (uuid.data4[0] & 0x3F) | 0x80;
    return uuid;
}

bool connect(const QObject *sender, const char *signal, const QObject *receiver, const char *method,
             Qt::ConnectionType type)
{
    // The connection handle converts to false when Qt could not connect, for example because the
    // signal or method does not exist.
    return bool(QObject::connect(sender, signal, receiver, method, type));
}

void msleep(unsigned long milliseconds)
{
    QThread::msleep(milliseconds);
}

void sleep(unsigned long seconds)
{
    QThread::sleep(seconds);
}

namespace {

QString bitText(const QBitArray &bits, bool highestFirst)
{
    if (bits.isEmpty())
        return QString();
    QString text(bits.size(), QLatin1Char('0'));
    for (int i = 0; i < bits.size(); ++i) {
        // With only bit 0 of four set, highest first gives "0001" and index order "1000".
        if (bits.testBit(i))
            text[highestFirst ? bits.size() - 1 - i : i] = QLatin1Char('1');
    }
    return text;
}

} // namespace

QString bitArrayToString(const QBitArray &bits)
{
    return bitText(bits, true);
}

QString bitArrayToIndexString(const QBitArray &bits)
{
    return bitText(bits, false);
}

// Character i sets bit i, which undoes bitArrayToIndexString; text from bitArrayToString would
// come back reversed. A character other than '1' leaves its bit clear.
QBitArray bitArrayFromString(const QString &text)
{
    QBitArray bits(text.size());
    for (int i = 0; i < text.size(); ++i)
        bits.setBit(i, text.at(i) == QLatin1Char('1'));
    return bits;
}

QString bitArrayToPositions(const QBitArray &bits)
{
    if (bits.isEmpty())
        return QString();
    QStringList positions;
    for (int i = 0; i < bits.size(); ++i) {
        if (bits.testBit(i))
            positions << QString::number(i + 1);
    }
    return positions.join(QLatin1Char(' '));
}

namespace {

// Far above any channel or flag count a record holds.
constexpr int maxBitPosition = 4096;

} // namespace

QBitArray bitArrayFromPositions(const QString &text)
{
    QBitArray bits;
    for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int position = piece.toInt(&ok, 10);
        // A piece that is no number or is below 1 is skipped and the rest still counts: "x 0 2"
        // sets only the second bit.
        if (!ok || position < 1)
            continue;
        // The text comes from records and servers; the array is sized by it.
        if (position > maxBitPosition) {
            qWarning() << "Util::bitArrayFromPositions: ignoring position" << position << "beyond" << maxBitPosition;
            continue;
        }
        // The array ends at the highest position: "1 3" gives three bits, 101. Clear bits after
        // the last set one are not in the text of bitArrayToPositions, so they do not survive the
        // way there and back.
        if (bits.size() < position)
            bits.resize(position);
        bits.setBit(position - 1);
    }
    return bits;
}

QStringList hexDumpLines(const QByteArray &bytes, quint8 bytesPerLine, const QString &prefix)
{
    // A width of 0, or one not below the data's length, falls back to 16: for 10 bytes, 8 stays 8
    // but 12 becomes 16.
    const int perLine = bytesPerLine != 0 && bytesPerLine < bytes.size() ? bytesPerLine : 16;
    const QString indent(prefix.size(), QLatin1Char(' '));
    QStringList lines;
    for (int offset = 0; offset < bytes.size(); offset += perLine) {
        QString line = offset == 0 ? prefix : indent;
        line += QString::asprintf("%02d - ", offset);
        QString text;
        for (int i = offset; i < offset + perLine; ++i) {
            if (i < bytes.size()) {
                const auto byte = quint8(bytes.at(i));
                line += QString::asprintf("%02x ", byte);
                text += byte >= 32 && byte <= 126 ? QLatin1Char(char(byte)) : QLatin1Char('.');
            } else {
                // Blanks as wide as a byte keep the text column of a short last line in place.
                line += QLatin1String("   ");
            }
        }
        lines << line + QLatin1Char(' ') + text;
    }
    return lines;
}

void hexDump(const QByteArray &bytes, quint8 bytesPerLine, const QString &prefix)
{
    for (const QString &line : hexDumpLines(bytes, bytesPerLine, prefix))
        qDebug().noquote() << line;
}

QStringList fileSizeUnits(int system)
{
    // Built on first use (translations are installed by then) and kept.
    static QMutex mutex;
    static QMap<int, QStringList> units;
    QMutexLocker lock(&mutex);
    auto it = units.find(system);
    if (it == units.end()) {
        QStringList names;
        // Any number other than 1 gets the KB names, cached under that number.
        if (system == 1) {
            names << QCoreApplication::translate("global", "B") << QCoreApplication::translate("global", "KiB")
                  << QCoreApplication::translate("global", "MiB") << QCoreApplication::translate("global", "GiB")
                  << QCoreApplication::translate("global", "TiB") << QCoreApplication::translate("global", "PiB");
        } else {
            names << QCoreApplication::translate("global", "B") << QCoreApplication::translate("global", "KB")
                  << QCoreApplication::translate("global", "MB") << QCoreApplication::translate("global", "GB")
                  << QCoreApplication::translate("global", "TB") << QCoreApplication::translate("global", "PB");
        }
        it = units.insert(system, names);
    }
    return it.value();
}

QString fileSizeText(quint64 bytes, int system, int decimals)
{
    // Both systems count in powers of 1024, as their unit names say.
    const double divisor = 1024.0;
    const QStringList units = fileSizeUnits(system);
    double value = double(bytes);
    int count = 0;
    // 1536 is divided once, giving 1.5 and count 1, the second unit. From 1024^6 bytes on, six
    // divisions lead past the last of the six units and the result is "[invalid]".
    while (value >= divisor) {
        if (count == units.size())
            break;
        value /= divisor;
        ++count;
    }
    // The field width of 5 pads short numbers with blanks, which simplified() takes off again.
    if (count < units.size())
        return QStringLiteral("%1 %2").arg(value, 5, 'f', decimals).arg(units.at(count)).simplified();
    qWarning() << "File size in excess of petabytes. something's gone wrong ( bytes" << bytes << ", prefix"
               << system << ")";
    return QStringLiteral("[invalid]");
}

QPair<quint64, quint64> exactBinaryUnit(quint64 bytes)
{
    // Zero is divisible by every multiplier and would climb to the largest one, so it is answered
    // here.
    if (bytes == 0)
        return {0, 1};
    quint64 multiplier = 1;
    // Climbs while nothing is left over: 3145728 gives {3, 1048576}, while 1536 stays {1536, 1}.
    // Stopping at 2^60 matters, because the next product, 2^70, would wrap to 0 and the remainder
    // would divide by zero.
    while (multiplier < (quint64(1) << 60) && bytes % (multiplier * 1024) == 0)
        multiplier *= 1024;
    return {bytes / multiplier, multiplier};
}

QString expandCounter(const QString &text, int number)
{
    if (!text.contains(QLatin1String("%n"), Qt::CaseInsensitive))
        return text;
    static const QRegularExpression marker(QStringLiteral("(%n)(\\([0-9,]+\\))*"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    int from = 0;
    for (QRegularExpressionMatch match = marker.match(result, from); match.hasMatch();
         match = marker.match(result, from)) {
        const QString found = match.captured(0);
        const QString group = match.captured(2);
        int width = 1;
        int offset = 0;
        // The brackets hold a width and, after a comma, an offset: for number 7, "%n(3)" gives
        // "007" and "%n(3,10)" gives "017". A bare "%n" keeps width 1 and offset 0.
        if (group.size() >= 3) {
            const QString inside = group.mid(1, group.size() - 2);
            if (!inside.contains(QLatin1Char(','))) {
                width = inside.toInt();
            } else {
                const QStringList pieces = inside.split(QLatin1Char(','), Qt::SkipEmptyParts);
                if (pieces.size() == 2) {
                    width = pieces.at(0).toInt();
                    offset = pieces.at(1).toInt();
                }
            }
        }
        // A width beyond any sensible name would only build a huge text.
        width = qBound(0, width, 64);
        // The sum is made in 64 bits, so a large offset cannot overflow it. The width is a
        // minimum: 1234 at width 3 stays 1234.
        result.replace(found, QString::number(qint64(number) + offset).rightJustified(width, QLatin1Char('0')));
        from = match.capturedStart();
    }
    return result;
}

void drawFrame(QPixmap *pixmap, const QPen &pen)
{
    if (!pixmap || pixmap->isNull())
        return;
    QPainter painter(pixmap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A one pixel wide outline reaches one pixel beyond the given size, so the 1 taken off keeps
    // the right and bottom edges inside the pixmap.
    painter.drawRect(0, 0, pixmap->width() - 1, pixmap->height() - 1);
}

QPixmap pixmapFromPng(const QByteArray &bytes)
{
    // Data that yields no image, empty data included, ends as a null pixmap.
    const QImage image = bytes.isEmpty() ? QImage() : pictureFromData(bytes, shownPictureBox(), "PNG");
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

namespace {

QRgb tint(QRgb colour, const QColor &with, double strength)
{
    // The weights add up to 32, so the grey stays within 0 to 255.
    const int grey = (11 * qRed(colour) + 16 * qGreen(colour) + 5 * qBlue(colour)) / 32;
    // Grey 128 gives the tint itself, darker greys scale it towards black and lighter ones lift it
    // towards white: a tint channel of 200 becomes 100 at grey 64 and 227 at grey 192.
    auto channel = [&](int old, int c) {
        int tinted;
        if (grey < 128)
            tinted = int(double(c) * grey / 128.0);
        else if (grey == 128)
            tinted = c;
        else
            tinted = int((2.0 - c / 128.0) * (grey - 128) + c - 1);
        // Part strength mixes with the old channel: old 50 and tinted 100 at 0.5 give 75.
        if (strength < 1.0)
            tinted = int(old * (1.0 - strength) + tinted * strength);
        return qBound(0, tinted, 255);
    };
    return qRgba(channel(qRed(colour), with.red()), channel(qGreen(colour), with.green()),
                 channel(qBlue(colour), with.blue()), qAlpha(colour));
}

} // namespace

QPixmap tintPixmap(const QPixmap &pixmap, const QColor &color, double strength)
{
    if (pixmap.isNull())
        return QPixmap();
    strength = qBound(0.0, strength, 1.0);
    QImage image = pixmap.toImage();
    // The pixels of an indexed image point into its colour table, so tinting the entries recolours
    // them without touching pixel data.
    if (image.depth() <= 8) {
        QVector<QRgb> table = image.colorTable();
        for (QRgb &entry : table)
            entry = tint(entry, color, strength);
        image.setColorTable(table);
    } else {
        // The loop below reads each pixel as a plain 32-bit QRgb. Other layouts are converted
        // first; in a premultiplied one the channels are already scaled by alpha and would give a
        // wrong grey.
        if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
            image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = tint(line[x], color, strength);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace Util
