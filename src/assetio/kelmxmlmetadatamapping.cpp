/*
 * Gathers samples from KELM XML so that each custom field with a user name is found by a rule on
 * that name instead of by its attributes. Text is collected while a customfield is open and stored
 * under the rule when it ends; text of other elements goes to the base class.
 * applyDefaultFieldMappings later uses the names noted during reading, so it has to be called on
 * the object that read the file.
 */
#include "assetio/kelmxmlmetadatamapping.h"

#include "assetio/queryliteral.h"

namespace Kelm {

namespace {
const QString customPrefix = QStringLiteral("/kelm/clip/custom/customfield[@username=\"");
}

void KelmXMLMetadataMapping::characters()
{
    if (m_elementPath.isEmpty())
        return;
    const QString text = m_reader.text().toString();
    const QString &innermost = m_elementPath.last();
    if (innermost == QLatin1String("customfield")) {
        m_customValue = text;
    } else if (innermost == QLatin1String("value") && m_elementPath.size() >= 2
               && m_elementPath.at(m_elementPath.size() - 2) == QLatin1String("customfield")) {
        // A list already begun is extended; anything else held so far, such as plain text, gives
        // way to a new list.
        QStringList values = m_customValue.userType() == QMetaType::QStringList ? m_customValue.toStringList()
                                                                                : QStringList();
        values.append(text);
        m_customValue = values;
    } else {
        // The default targets name element texts (clip name, comments): they
        // are recorded as any XML file's are.
        XMLMetadataMapping::characters();
    }
}

void KelmXMLMetadataMapping::endElement()
{
    if (!m_elementPath.isEmpty() && m_elementPath.last() == QLatin1String("customfield")) {
        // The element path must still end in this customfield, so this work precedes the base
        // class's call.
        const QString path = elementPath();
        m_samples.remove(QStringLiteral("/%1/@id").arg(path));
        const QString userName = m_samples.take(QStringLiteral("/%1/@username").arg(path)).toString();
        if (!userName.isEmpty()) {
            const QString rule = QStringLiteral("/%1[@username=%2]").arg(path, AssetIO::queryStringLiteral(userName));
            m_samples.insert(rule, m_customValue);
            m_userNames.insert(rule, userName);
        }
        // Without this reset, a following field with no text would take over this one's value.
        m_customValue = QVariant();
    }
    XMLMetadataMapping::endElement();
}

QMap<QString, QString> KelmXMLMetadataMapping::defaultFieldMappings() const
{
    return {{"/kelm/clip/clipname", "CLIPNAME"},
            {"/kelm/clip/comments", "COMMENTS"},
            {"/kelm/file/comments", "COMMENTS"},
            {"/kelm/image/comments", "COMMENTS"}};
}

void KelmXMLMetadataMapping::applyDefaultFieldMappings(const QStringList &customFieldNames)
{
    XMLMetadataMapping::applyDefaultFieldMappings(customFieldNames);
    QList<MetadataFieldMapping> list = fieldMappings();
    bool changed = false;
    for (MetadataFieldMapping &f : list) {
        if (!f.matchCriteria().startsWith(customPrefix))
            continue;
        // A rule this mapping built names its field as the file wrote it.
        const QString name = m_userNames.value(f.matchCriteria(), f.matchCriteria().section(QLatin1Char('"'), 1, 1));
        // For a rule not noted during reading, the name is the text between its first two quotes.
        // A name the template lacks leaves the target as it was.
        if (customFieldNames.contains(name)) {
            f.setCustomField(name);
            changed = true;
        }
    }
    if (changed)
        setFieldMappings(list);
}

} // namespace Kelm
