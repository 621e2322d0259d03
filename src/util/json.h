#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

//! JSON text to Qt variants and back, with the handling every caller relies on:
//! bare scalar texts are accepted, JSON null is an invalid variant, and parse
//! failures are logged (the position and a masked excerpt, never the whole text)
//! and reported as an invalid variant. Safe on any thread.
namespace Util::JSON {

//! Why and where a text was refused; offset is -1 when it was not.
struct ParseError
{
    QString message;
    int offset = -1;

    bool failed() const { return offset >= 0; }
};

//! The value the UTF-8 JSON text holds. Text that does not begin with "[" or "{"
//! is read as if bracketed and its first element is returned, so a bare number,
//! string or boolean reply body can be read; an empty array gives an invalid variant.
//! Text with a raw control byte inside a string, or with an object that repeats
//! a name after giving it an object or array value, is refused as a parse error.
QVariant toVariant(const QByteArray &text);
QVariant fromString(const QString &text);
//! As toVariant, without the warning: a refused text fills \a error (its offset
//! counts in \a text) and gives an invalid variant, so "failed" stays apart
//! from JSON null. For callers that word their own warning.
QVariant toVariant(const QByteArray &text, ParseError *error);

//! The offset of the first raw byte below 0x20 inside a string literal of the
//! text, or -1 when there is none. JSON forbids such bytes; Qt's parser takes
//! them and loses memory on every such text, so text from outside is checked
//! here before Qt sees it. Fast enough for every reply: most bytes are passed
//! eight at a time.
int rawControlByteInString(const QByteArray &text);

//! The offset of the first member name that an object repeats after giving
//! it an object or array value, or -1 when there is none. Qt's parser keeps the
//! last value of a repeated name and loses the memory of each earlier object or
//! array value, so a text from outside could grow the process without limit.
//! Names compare as the parser decodes them ("\u0061" is "a"). Linear in the
//! text, also for objects of many names and for broken text.
int repeatedNameAfterContainer(const QByteArray &text);

//! Compact JSON text; an invalid variant is "null", a scalar its bare JSON form.
QByteArray toJson(const QVariant &value);
//! Indented JSON text for logs and people; a scalar keeps its trailing line break.
QString toJsonString(const QVariant &value);

} // namespace Util::JSON
