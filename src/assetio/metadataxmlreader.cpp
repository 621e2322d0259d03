#include "assetio/metadataxmlreader.h"

#include "assetio/metadataimportbase.h"
#include "assetio/storevalue.h"
#include "util/dom.h"
#include "util/secretmask.h"
#include "util/stoprequest.h"

#include <QAbstractMessageHandler>
#include <QAbstractUriResolver>
#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QXmlQuery>
#include <QXmlResultItems>
#include <QXmlStreamReader>

namespace {

// Every URI a query names (doc(), doc-available(), collection(), imports)
// is refused: a default QUrl tells the engine the resource is not to be
// loaded. A sidecar file must not make the import read other local files.
// The one exception is the engine's own name for a device bound in memory,
// which is how the focus document itself is reached.
class RefusingUriResolver : public QAbstractUriResolver
{
public:
    QUrl resolve(const QUrl &relative, const QUrl &) const override
    {
        if (relative.scheme() == QLatin1String("tag")
            && relative.path().startsWith(QLatin1String("trolltech.com,2007:QtXmlPatterns:QIODeviceVariable:")))
            return relative;
        qDebug() << "XML query: refused to load" << relative.scheme() << "resource";
        return QUrl();
    }
};

const RefusingUriResolver *refusingResolver()
{
    static const RefusingUriResolver resolver;
    return &resolver;
}

// The engine's own messages quote the document and the query; the log gets
// only where it went wrong.
class PositionOnlyMessageHandler : public QAbstractMessageHandler
{
protected:
    void handleMessage(QtMsgType type, const QString &, const QUrl &, const QSourceLocation &where) override
    {
        if (type != QtDebugMsg)
            qWarning() << "XML query message at line" << where.line() << "column" << where.column();
    }
};

QAbstractMessageHandler *positionOnlyHandler()
{
    static PositionOnlyMessageHandler handler;
    return &handler;
}

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

//! Stands in the namespaces of a document nested too deeply: no prefix has a space.
QString tooDeepMark() { return QStringLiteral(" nested too deeply"); }

} // namespace

namespace AssetIO {

QSharedPointer<QXmlQuery> MetadataXMLReader::confinedQuery()
{
    auto query = QSharedPointer<QXmlQuery>::create(QXmlQuery::XQuery10);
    query->setUriResolver(refusingResolver());
    query->setMessageHandler(positionOnlyHandler());
    return query;
}

ImportAsset MetadataXMLReader::scan(QIODevice *device, bool strict)
{
    return read(device, strict, base(), mapping());
}

bool MetadataXMLReader::focus(QXmlQuery &query, QIODevice *device)
{
    if (!device)
        return false;
    QString message;
    if (!Util::Dom::nestsWithinBound(device, &message)) {
        qWarning() << "MetadataXMLReader::focus: refused:" << message;
        return false;
    }
    return query.setFocus(device);
}

QSharedPointer<QXmlQuery> MetadataXMLReader::query(QIODevice *device)
{
    // The namespace scan, which reads the whole document anyway, checks its
    // nesting (readWithQuery refuses it): a check here would read it once more.
    QSharedPointer<QXmlQuery> q = confinedQuery();
    if (!device || !q->setFocus(device))
        return nullptr;
    return q;
}

MetadataXMLReader::NamespaceMap MetadataXMLReader::documentNamespaces(QIODevice *device)
{
    NamespaceMap map;
    if (!device)
        return map;
    QXmlStreamReader reader(device);
    int depth = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > Util::Dom::MaxNesting) {
            map.insert(tooDeepMark(), QString());
            break;
        }
        const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
        for (const QXmlStreamNamespaceDeclaration &d : declarations)
            map.insert(d.prefix().toString(), d.namespaceUri().toString());
    }
    return map;
}

QString MetadataXMLReader::namespaceDeclarations(const QString &query, const NamespaceMap &namespaces)
{
    QString prologue;
    for (auto it = namespaces.cbegin(); it != namespaces.cend(); ++it) {
        if (it.key().isEmpty())
            prologue += QStringLiteral("declare default element namespace \"%1\";\n").arg(it.value());
        else
            prologue += QStringLiteral("declare namespace %1 = \"%2\";\n").arg(it.key(), it.value());
    }
    return prologue + query;
}

QString MetadataXMLReader::convertMatch(const QString &matchCriteria)
{
    const QString m = matchCriteria.trimmed();
    if (m.startsWith(QLatin1String("string-join")))
        return m.split(QLatin1Char(',')).first().split(QLatin1Char('(')).last();
    if (m.startsWith(QLatin1String("string")))
        return m.split(QLatin1Char('(')).last().split(QLatin1Char(')')).first();
    if (m.startsWith(QLatin1Char('/')))
        return m;
    return pathQuery(m);
}

QString MetadataXMLReader::pathQuery(const QString &rule)
{
    QString spaced = rule;
    spaced.replace(QLatin1Char(':'), QLatin1Char(' ')).replace(QLatin1Char('='), QLatin1Char(' '));
    const QStringList p = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    switch (p.size()) {
    case 1:
        return QStringLiteral("//%1").arg(p[0]);
    case 2:
        return QStringLiteral("//%1/@%2").arg(p[0], p[1]);
    case 3:
        return QStringLiteral("//%1[@%2=%3]").arg(p[0], p[1], p[2]);
    case 4:
        return QStringLiteral("//%1[@%2=%3]/@%4").arg(p[0], p[2], p[3], p[1]);
    case 5:
        return QStringLiteral("//%1[@%2=%3]/@%4").arg(p[0], p[1], p[2], p[3]);
    default:
        return spaced;
    }
}

QString MetadataXMLReader::combineMatches(const QStringList &matches, const QString &matchCriteria)
{
    if (matches.isEmpty())
        return QString();
    if (matches.size() == 1)
        return matches.first();
    QStringList texts;
    for (const QString &match : matches) {
        if (!isBlank(match))
            texts.append(match);
    }
    const QString m = matchCriteria.trimmed();
    if (m.startsWith(QLatin1String("string-join"))) {
        const QStringList parts = m.split(QLatin1Char('"'));
        if (parts.size() > 2)
            return texts.join(parts.at(parts.size() - 2));
        return QString();
    }
    if (m.startsWith(QLatin1String("string")))
        return texts.join(QString());
    return QString();
}

ImportAsset MetadataXMLReader::read(QIODevice *device, bool strict, ImportAsset base,
                                    const Kelm::MetadataMapping &mapping)
{
    const QList<Kelm::MetadataFieldMapping> fieldMappings = mapping.fieldMappings();
    if (fieldMappings.isEmpty()) {
        qDebug() << "MetadataXMLReader - no field mappings defined";
        return base;
    }
    if (!device)
        return ImportAsset();
    const NamespaceMap namespaces = namespacesOf(device);
    return readWithQuery(query(device), namespaces, strict, base, mapping);
}

MetadataXMLReader::NamespaceMap MetadataXMLReader::namespacesOf(QIODevice *device)
{
    device->seek(0);
    const NamespaceMap namespaces = documentNamespaces(device);
    device->seek(0);
    return namespaces;
}

QList<ImportAsset> MetadataXMLReader::clips(QIODevice *) { return {}; }

ImportAsset MetadataXMLReader::readWithQuery(const QSharedPointer<QXmlQuery> &q, const NamespaceMap &namespaces,
                                             bool strict, ImportAsset base, const Kelm::MetadataMapping &mapping)
{
    const QList<Kelm::MetadataFieldMapping> fieldMappings = mapping.fieldMappings();
    qDebug() << "MetadataXMLReader - namespace:" << namespaces;
    if (namespaces.contains(tooDeepMark())) {
        qWarning() << "MetadataXMLReader: refused: elements nested deeper than" << Util::Dom::MaxNesting << "levels";
        base.messages.append(QCoreApplication::translate("AssetIO", "Unable to parse file"));
        return base;
    }
    if (!q) {
        qWarning() << "MetadataXMLReader::focus failed";
        base.messages.append(QCoreApplication::translate("AssetIO", "Unable to parse file"));
        return base;
    }

    QString failure;
    for (const Kelm::MetadataFieldMapping &f : fieldMappings) {
        qDebug() << "MetadataXMLReader: field mapping:" << f.matchCriteria() << f.customField() << f.fixedField();
        if (!f.hasTarget())
            continue;
        if (Util::stopRequested()) {
            failure = importStoppedText();
            break;
        }
        const QString text = namespaceDeclarations(convertMatch(f.matchCriteria()), namespaces);
        qDebug() << "MetadataXMLReader converted match:" << text;
        q->setQuery(text);
        if (!q->isValid()) {
            failure = QCoreApplication::translate("AssetIO", "Unable to perform query for ") + f.matchCriteria();
            break;
        }
        MetadataXmlReceiver receiver;
        if (!q->evaluateTo(&receiver)) {
            failure = QCoreApplication::translate("AssetIO", "Failed to evaluate Xml Query for ") + f.matchCriteria();
            break;
        }
        const QStringList matches = receiver.texts.isEmpty() ? receiver.attributeValues : receiver.texts;
        const QString value = combineMatches(matches, f.matchCriteria());
        if (matches.isEmpty()) {
            qDebug() << "MetadataXMLReader failed to find match for" << f.matchCriteria();
            continue;
        }
        // A file may match a rule thousands of times, and its values may be
        // long or secret: the log gets their count and the start of the first.
        if (value.isNull()) {
            qWarning() << "MetadataXMLReader failed to combine matches for" << f.matchCriteria() << "-"
                       << matches.size() << "matches, the first:"
                       << Util::maskedExcerpt(matches.first(), f.matchCriteria());
            continue;
        }
        qDebug() << "MetadataXMLReader: setting value of " << f.matchCriteria() << "to"
                 << Util::maskedExcerpt(value, f.matchCriteria());
        if (!storeValue(f, value, base, strict)) {
            failure = incorrectValueMessage(value, f);
            break;
        }
    }
    if (!failure.isEmpty())
        base.messages.append(failure);
    if (!base.messages.isEmpty())
        qDebug() << "MetadataXMLReader warnings:" << base.messages.size() << "- the first:"
                 << Util::maskedExcerpt(base.messages.first());
    if (!failure.isEmpty()) {
        ImportAsset failed;
        failed.messages = base.messages;
        return failed;
    }
    return base;
}

bool MetadataXMLReader::canRead(QIODevice *device)
{
    if (!device)
        return false;
    device->seek(0);
    const NamespaceMap namespaces = documentNamespaces(device);
    device->seek(0);
    const QSharedPointer<QXmlQuery> q = confinedQuery();
    bool found = false;
    if (focus(*q, device)) {
        q->setQuery(namespaceDeclarations(mapping().contentMatchRule(), namespaces));
        if (q->isValid()) {
            QXmlResultItems items;
            q->evaluateTo(&items);
            const QXmlItem first = items.next();
            found = !items.hasError() && !first.isNull();
        }
    }
    device->seek(0);
    return found;
}

} // namespace AssetIO
