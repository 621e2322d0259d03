/*
 * Writes and reads the parts of KELM XML that several records have in common: the versioned root,
 * the custom values and the rating. customToXML writes each value under its field name and, if
 * known, its user-visible name, and customFromXML prefers the latter as the key. The way back is
 * therefore not exact: keys may change, and values return as text or lists of text.
 */
#include "assetio/kelmxml.h"

#include "util/dom.h"

#include <QDebug>

namespace AssetIO {

QDomElement createRootElement(QDomDocument &document)
{
    QDomElement root = Util::Dom::appendElement(document, document, QStringLiteral("kelm"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("2"));
    return root;
}

int xmlVersion(const QDomDocument &document)
{
    bool ok = false;
    const int version = document.documentElement().attribute(QStringLiteral("version")).toInt(&ok);
    return ok ? version : 0;
}

QByteArray xmlDocumentBytes(const QDomDocument &document)
{
    return Util::Dom::toXmlBytesWithEncoding(document, QStringLiteral("UTF-8"));
}

void customToXML(QDomDocument &document, QDomElement &parent, const Kelm::CustomSystemData &record,
                 const QMap<QString, QString> &names)
{
    const QVariantMap &values = record.custom();
    if (values.isEmpty())
        return;
    QDomElement custom = Util::Dom::appendElement(document, parent, QStringLiteral("custom"));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QDomElement field = Util::Dom::appendAttributeElement(document, custom, QStringLiteral("customfield"),
                                                              QStringLiteral("id"), it.key());
        const auto name = names.constFind(it.key());
        if (name != names.constEnd())
            field.setAttribute(QStringLiteral("username"), name.value());
        else
            qWarning() << "AssetIO::customToXML: no custom field name supplied for" << it.key();
        const QVariant &value = it.value();
        const int type = value.userType();
        if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
            const QVariantList items = value.toList();
            // A list of one is written like a plain value and so reads back as a string. With two
            // items, "a" and "b", the field gets two value elements instead.
            if (items.size() == 1) {
                Util::Dom::appendText(document, field, items.first().toString());
            } else if (items.isEmpty()) {
                Util::Dom::appendText(document, field, QString());
            } else {
                for (const QVariant &item : items)
                    Util::Dom::appendTextElement(document, field, QStringLiteral("value"), item.toString());
            }
        } else {
            Util::Dom::appendText(document, field, value.toString());
        }
    }
}

QVariantMap customFromXML(const QDomElement &element)
{
    QVariantMap values;
    // The search goes through all depths, so an element that holds several records would have
    // their fields merged into one map.
    const QDomNodeList fields = element.elementsByTagName(QStringLiteral("customfield"));
    for (int i = 0; i < fields.size(); ++i) {
        const QDomElement field = fields.at(i).toElement();
        QString key = field.attribute(QStringLiteral("username"));
        if (key.isEmpty())
            key = field.attribute(QStringLiteral("id"));
        if (key.isEmpty())
            continue;
        // The full text goes in first and is replaced below if there are value elements: for "a"
        // and "b" it is "ab" until the list takes its place. Of two fields with the same key, the
        // later wins.
        values.insert(key, field.text());
        QStringList items;
        const QDomNodeList valueElements = field.elementsByTagName(QStringLiteral("value"));
        for (int j = 0; j < valueElements.size(); ++j) {
            const QString text = valueElements.at(j).toElement().text();
            // Empty items are dropped, so a list can come back shorter than it was written.
            if (!text.isEmpty())
                items.append(text);
        }
        if (!items.isEmpty())
            values.insert(key, items);
    }
    return values;
}

int ratingFromText(const QString &text)
{
    bool ok = false;
    const int rating = text.trimmed().toInt(&ok, 10);
    // So "0" gives 1, "9" gives 5, and "4.5", not being an integer, gives 3.
    return ok ? qBound(1, rating, 5) : 3;
}

} // namespace AssetIO
