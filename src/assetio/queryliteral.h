#pragma once

#include <QString>

namespace AssetIO {

//! The text as a string literal of an XML query: it ends at its closing quote
//! and means the text, whatever the text holds (quotes, ampersands, braces,
//! line ends). What a file holds enters a query only this way.
QString queryStringLiteral(const QString &text);

} // namespace AssetIO
