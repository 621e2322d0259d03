#pragma once

#include <QDataStream>
#include <QMetaType>

// Scan value types that travel in variants and data streams; the client only
// registers them.

enum class ScanType : qint32 {};
enum class ScanRepeat : qint32 { Never = 0, First = 1, Second = 2, Third = 3, Fourth = 4 };

QDataStream &operator<<(QDataStream &stream, ScanType type);
QDataStream &operator>>(QDataStream &stream, ScanType &type);
QDataStream &operator<<(QDataStream &stream, ScanRepeat repeat);
//! A value above 4 warns and reads as 0.
QDataStream &operator>>(QDataStream &stream, ScanRepeat &repeat);

Q_DECLARE_METATYPE(ScanType)
Q_DECLARE_METATYPE(ScanRepeat)
