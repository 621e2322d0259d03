#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

//! The texts of dates, times and values that sidecar files carry, read with
//! the value formats of metadata field mappings. A format may write "YY" (a
//! two-digit year from 1970 to 2069) or "UU" (from 2000 to 2099) where Qt has
//! "yy"; "YYYY" and "UUUU" are four-digit years, read as written.
namespace AssetIO {

QDate stringToDate(const QString &text, const QString &format);
QDateTime stringToLocalDateTime(const QString &text, const QString &format);
//! With "Z" in the format the text is UTC; with "+-" the text's zone offset
//! (its last "+", else its last "-") is read with the format's zone part;
//! without either the text is local time. The result is in UTC.
QDateTime stringToDateTime(const QString &text, const QString &format);
QString dateTimeToString(const QDateTime &dateTime, const QString &format);
//! The sample text as a value of the Qt type number; invalid when it does not convert.
QVariant convertSampleText(const QString &text, int type, const QString &format);
QString sampleVariantToString(const QVariant &value, const QString &format);
//! The Qt type number a sample text looks like.
int sampleTextType(const QString &sample, const QString &format);

} // namespace AssetIO
