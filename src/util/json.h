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
QVariant toVariant(const QByteArray &text);
QVariant fromString(const QString &text);

//! Compact JSON text; an invalid variant is "null", a scalar its bare JSON form.
QByteArray toJson(const QVariant &value);
//! Indented JSON text for logs and people; a scalar keeps its trailing line break.
QString toJsonString(const QVariant &value);

} // namespace Util::JSON
