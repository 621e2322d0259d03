#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUuid>

class QColor;
class QObject;
class QPen;

namespace Util {

QUuid newUuid();
//! 36 characters, lower case, without braces.
QString uuidString(const QUuid &uuid);
//! The first 16 bytes of the SHA-1 digest of the bytes, as they come.
QUuid nameBasedUuid(const QByteArray &bytes);
//! The RFC 4122 version 5 uuid of a name in a namespace.
QUuid createUuidV5(const QUuid &ns, const QByteArray &name);

//! Connects by signature and reports whether the connection was made.
bool connect(const QObject *sender, const char *signal, const QObject *receiver, const char *method,
             Qt::ConnectionType type = Qt::AutoConnection);

void msleep(unsigned long milliseconds);
void sleep(unsigned long seconds);

//! "1"/"0" per bit, highest index first; a null text for an empty array.
QString bitArrayToString(const QBitArray &bits);
//! "1"/"0" per bit, bit 0 first.
QString bitArrayToIndexString(const QBitArray &bits);
QBitArray bitArrayFromString(const QString &text);
//! The 1-based positions of the set bits, blank-separated ("1 4 5").
QString bitArrayToPositions(const QBitArray &bits);
QBitArray bitArrayFromPositions(const QString &text);

//! The lines that hexDump writes: "%02d - ", the bytes in hex, the bytes as text.
QStringList hexDumpLines(const QByteArray &bytes, quint8 bytesPerLine = 16, const QString &prefix = QString());
//! Writes the hex dump of the bytes to the debug log, one message per line.
void hexDump(const QByteArray &bytes, quint8 bytesPerLine = 16, const QString &prefix = QString());

//! Unit names of system 0 ("B", "KB" ...) or system 1 ("B", "KiB" ...).
QStringList fileSizeUnits(int system = 0);
//! A byte count as "<value> <unit>" with 1024-based units ("1.50 KB").
QString fileSizeText(quint64 bytes, int system = 0, int decimals = 2);
//! The largest power of 1024 that divides the count: (count / multiplier, multiplier).
QPair<quint64, quint64> exactBinaryUnit(quint64 bytes);

//! Replaces the counter markers "%n", "%n(width)" and "%n(width,offset)"
//! (any case) by the number, zero-padded to the width.
QString expandCounter(const QString &text, int number);

//! Outlines the pixmap's rectangle with the pen.
void drawFrame(QPixmap *pixmap, const QPen &pen);
QPixmap pixmapFromPng(const QByteArray &bytes);
//! A copy tinted towards the colour; strength is clamped to 0..1.
QPixmap tintPixmap(const QPixmap &pixmap, const QColor &color, double strength = 1.0);

} // namespace Util
