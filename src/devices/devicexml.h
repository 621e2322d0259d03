#pragma once

#include "media/framerate.h"

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

//! Reading of the XML files that camera cards keep beside their media. Every
//! function is free of state and never throws: failures give an empty, null or
//! absent result and a warning.
namespace DeviceXML {

using OptionalString = std::optional<QString>;
using OptionalStringList = std::optional<QStringList>;
using OptionalElements = std::optional<QList<QDomElement>>;

//! A parsed query text: "Tag", "Tag:attr" or "Tag key='v' attr".
struct Query
{
    QString element;
    QString matchAttribute;
    QString matchValue;
    QString valueAttribute;
};

//! Whole files larger than this are not read: a card's sidecar files are small.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

//! A null document when the file is missing, unreadable, too large or nested
//! too deeply (Util::Dom::parse); text that does not parse gives a non-null
//! document holding what was parsed, with a warning naming the position.
QDomDocument readClipData(const QString &path);
QDomDocument parse(const QByteArray &bytes, const QString &origin);

QString elementText(const QDomDocument &document, const QString &tag);
QString elementAttribute(const QDomDocument &document, const QString &tag, const QString &attribute, bool quiet);
int elementCount(const QDomDocument &document, const QString &tag);
QDomElement rootElement(const QDomDocument &document, const QString &tag);
QDomElement childElement(const QDomElement &element, const QString &tag);
//! Null unless exactly one element of the tag lies below the element.
QDomElement singleElement(const QDomElement &element, const QString &tag);
OptionalElements childElements(const QDomElement &element, const QString &tag);
int count(const OptionalElements &elements);
OptionalString attribute(const QDomElement &element, const QString &name);
OptionalStringList attributes(const OptionalElements &elements, const QString &name);
OptionalElements withoutAttribute(const OptionalElements &elements, const QString &name);
OptionalElements elements(const OptionalElements &elements);
//! The data of the node's first child when that is character data, else "".
QString text(const QDomNode &node);
OptionalString optionalText(const QDomNode &node);

QDateTime captureDateTime(const QString &text);
Media::FrameRate frameRate(const QString &text, bool dropFrame);

Query parseQuery(const QString &text);
QString value(const QDomDocument &document, const Query &query);
QString value(const QDomDocument &document, const QString &query);
QVariant variantValue(const QDomDocument &document, const Query &query, int type);
QVariant variantValue(const QDomDocument &document, const QString &query, int type);

} // namespace DeviceXML
