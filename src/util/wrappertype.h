#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace Util {

//! The kind of container media is written or delivered in. The internal names
//! are stored in records; the values are part of stored data too.
namespace WrapperType {

enum Value : qint32 {
    Unknown = 0,
    Avi = 1,
    MxfOpAtom = 2,
    Mov = 3,
    Mp4 = 4,
    Universal = 5,
    Mts = 6,
    NoWrapper = 7,
    MxfOp1a = 8,
    Mxf = 9,
    Wav = 10,
    MatroxOutput = 11,
    R3d = 12,
};

QString name(qint32 value);
QString displayName(qint32 value);
//! Reads the many texts records and users write for a wrapper; anything
//! unknown is Unknown.
Value fromString(const QString &text);
//! One suffix per value, in the set's order, duplicates kept.
QStringList suffixes(const QSet<Value> &values);

} // namespace WrapperType

} // namespace Util
