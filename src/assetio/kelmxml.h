#pragma once

#include "data/systemdata.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>
#include <QVariantMap>

//! The parts of the KELM XML documents that log entries, markers and assets share.
namespace AssetIO {

//! Appends the root "kelm" with version "2".
QDomElement createRootElement(QDomDocument &document);
//! The root's "version" attribute as an integer; 0 when absent or not a number.
int xmlVersion(const QDomDocument &document);
//! The declaration followed by the document, UTF-8, indented by 4.
QByteArray xmlDocumentBytes(const QDomDocument &document);
//! Appends "custom" with one "customfield" per custom value (nothing when the
//! record has none); \a names maps field names to user-visible names.
void customToXML(QDomDocument &document, QDomElement &parent, const Kelm::CustomSystemData &record,
                 const QMap<QString, QString> &names);
//! The values of every "customfield" below the element, keyed by user-visible name (else id).
QVariantMap customFromXML(const QDomElement &element);
//! The rating rule of every reader: a decimal integer clamped to 1..5; other text gives 3.
int ratingFromText(const QString &text);

} // namespace AssetIO
