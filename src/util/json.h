#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

//! JSON text to Qt variants and back, with the handling every caller relies on:
//! bare scalar texts are accepted, JSON null is an invalid variant, and parse
//! failures are logged (the position and a masked excerpt, never the whole text)
//! and reported as an invalid variant. Safe on any thread.
namespace Util::JSON {

//! The value the UTF-8 JSON text holds. Text that does not begin with "[" or "{"
//! is read as if bracketed and its first element is returned, so a bare number,
//! string or boolean reply body can be read; an empty array gives an invalid variant.
//! Text with a raw control byte inside a string is refused as a parse error.
QVariant toVariant(const QByteArray &text);
QVariant fromString(const QString &text);

//! The offset of the first raw byte below 0x20 inside a string literal of the
//! text, or -1 when there is none. JSON forbids such bytes; Qt's parser takes
//! them and loses memory on every such text, so text from outside is checked
//! here before Qt sees it. Fast enough for every reply: most bytes are passed
//! eight at a time.
int rawControlByteInString(const QByteArray &text);

//! Compact JSON text; an invalid variant is "null", a scalar its bare JSON form.
QByteArray toJson(const QVariant &value);
//! Indented JSON text for logs and people; a scalar keeps its trailing line break.
QString toJsonString(const QVariant &value);

} // namespace Util::JSON
