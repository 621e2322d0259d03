#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace TestSupport {

//! Writes the document into the folder, has xmllint check that it is well-formed
//! and runs the Python script (given the file's path) as an independent reader.
//! The script prints one JSON object; its "errors" array names what it found
//! wrong. An empty object when any step fails or an error was reported (each
//! logged as a warning).
//! What xmllint finds wrong in the document (its standard error, or why it
//! did not run); empty when the document is well-formed.
QByteArray xmllintErrors(const QByteArray &document);

QJsonObject readBackXml(const QString &folder, const QByteArray &document, const char *pythonScript);

} // namespace TestSupport
