#include "assetio/metadataxmlreader.h"

#include "assetio/metadataimportbase.h"
#include "assetio/queryliteral.h"
#include "assetio/storevalue.h"
#include "util/dom.h"
#include "util/secretmask.h"
#include "util/stoprequest.h"

#include <QAbstractMessageHandler>
#include <QAbstractUriResolver>
#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QSet>
#include <QXmlQuery>
#include <QXmlResultItems>
#include <QXmlStreamReader>

#include <algorithm>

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
//! Stands in the namespaces of a document naming more than a query keeps apart.
QString tooManyNamesMark() { return QStringLiteral(" too many names"); }
//! Stands in the namespaces of a document with an element of too many attributes.
QString tooManyAttributesMark()
{
    return QStringLiteral(" too many attributes");
}

// A query keeps a few thousand names, namespaces and prefixes apart, its own
// and the document's (4095, 511 and 511 codes, a few hundred of them its
// built-in ones); beyond, names share codes and a query finds elements it
// does not name. A document bringing more than these is refused.
constexpr int MaxDocumentNames = 3072;
constexpr int MaxDocumentNamespaces = 256;
constexpr int MaxDocumentPrefixes = 256;

//! The distinct names, namespaces and prefixes of a document, counted until
//! one kind is more than its bound.
class NameCount
{
public:
    void add(const QStringRef &prefix, const QStringRef &namespaceUri, const QStringRef &name)
    {
        if (!prefix.isEmpty())
            m_prefixes.insert(prefix.toString());
        if (!namespaceUri.isEmpty())
            m_namespaces.insert(namespaceUri.toString());
        if (!name.isEmpty())
            m_names.insert(name.toString());
    }
    bool tooMany() const
    {
        return m_names.size() > MaxDocumentNames || m_namespaces.size() > MaxDocumentNamespaces
               || m_prefixes.size() > MaxDocumentPrefixes;
    }

private:
    QSet<QString> m_names;
    QSet<QString> m_namespaces;
    QSet<QString> m_prefixes;
};

// Real namespace URIs are a few dozen characters; a longer one only makes
// every query that declares it costlier to compile.
constexpr int MaxNamespaceUriLength = 8192;

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c.isMark() || c == QLatin1Char('-') || c == QLatin1Char('.')
           || c == QChar(0x00B7);
}

bool isNCName(const QString &text)
{
    return !text.isEmpty() && isNameStart(text.front()) && std::all_of(text.cbegin(), text.cend(), isNameChar);
}

//! The prefixes of the qualified names in a query: each name directly
//! followed by a single colon (a double one is an axis). A name inside a
//! string literal counts too, which declares a namespace the query does not
//! use, and that is harmless.
QSet<QString> prefixesNamedIn(const QString &query)
{
    QSet<QString> prefixes;
    const int size = query.size();
    int i = 0;
    while (i < size) {
        if (!isNameStart(query.at(i)) || (i > 0 && isNameChar(query.at(i - 1)))) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < size && isNameChar(query.at(i)))
            ++i;
        if (i < size && query.at(i) == QLatin1Char(':') && (i + 1 == size || query.at(i + 1) != QLatin1Char(':')))
            prefixes.insert(query.mid(start, i - start));
    }
    return prefixes;
}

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
    // The stream reader would take such an element in one step that grows
    // with the square of its attributes. The bytes are read once for both.
    const QByteArray bytes = device->readAll();
    if (!Util::Dom::attributesWithinBound(bytes)) {
        map.insert(tooManyAttributesMark(), QString());
        return map;
    }
    QXmlStreamReader reader(bytes);
    int depth = 0;
    int ignored = 0;
    NameCount names;
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token == QXmlStreamReader::ProcessingInstruction)
            names.add({}, {}, reader.processingInstructionTarget());
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > Util::Dom::MaxNesting) {
            map.insert(tooDeepMark(), QString());
            break;
        }
        names.add(reader.prefix(), reader.namespaceUri(), reader.name());
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute &a : attributes)
            names.add(a.prefix(), a.namespaceUri(), a.name());
        const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
        for (const QXmlStreamNamespaceDeclaration &d : declarations)
            names.add(d.prefix(), d.namespaceUri(), {});
        if (names.tooMany()) {
            map.insert(tooManyNamesMark(), QString());
            break;
        }
        for (const QXmlStreamNamespaceDeclaration &d : declarations) {
            const QString prefix = d.prefix().toString();
            if ((!prefix.isEmpty() && !isNCName(prefix)) || d.namespaceUri().size() > MaxNamespaceUriLength) {
                ++ignored;
                continue;
            }
            map.insert(prefix, d.namespaceUri().toString());
        }
    }
    if (names.tooMany())
        map.insert(tooManyNamesMark(), QString());
    if (ignored > 0)
        qWarning() << "MetadataXMLReader::documentNamespaces: ignored" << ignored
                   << "namespace declarations whose prefix is not a name or whose URI is longer than"
                   << MaxNamespaceUriLength << "characters";
    return map;
}

QString MetadataXMLReader::namespaceDeclarations(const QString &query, const NamespaceMap &namespaces)
{
    // The URIs are the file's text, so they enter as literals; and only the
    // prefixes the query names are declared, so that a file's many namespaces
    // cost its queries nothing.
    QString prologue;
    const auto defaultNamespace = namespaces.constFind(QString());
    if (defaultNamespace != namespaces.cend())
        prologue += QStringLiteral("declare default element namespace %1;\n").arg(queryStringLiteral(*defaultNamespace));
    QStringList prefixes = prefixesNamedIn(query).values();
    std::sort(prefixes.begin(), prefixes.end());
    for (const QString &prefix : qAsConst(prefixes)) {
        // Both are bound already, and binding either again is an error.
        if (prefix == QLatin1String("xml") || prefix == QLatin1String("xmlns"))
            continue;
        const auto uri = namespaces.constFind(prefix);
        if (uri != namespaces.cend())
            prologue += QStringLiteral("declare namespace %1 = %2;\n").arg(prefix, queryStringLiteral(*uri));
    }
    return prologue + query;
}

QString MetadataXMLReader::declaringEveryPrefix(const QString &query, const QString &uri)
{
    NamespaceMap namespaces;
    const QSet<QString> prefixes = prefixesNamedIn(query);
    for (const QString &prefix : prefixes)
        namespaces.insert(prefix, uri);
    return namespaceDeclarations(query, namespaces);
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
    // A refused document is not handed to the query's parser, which reads it whole.
    const bool refusing = namespaces.contains(tooDeepMark()) || namespaces.contains(tooManyNamesMark()) ||
                          namespaces.contains(tooManyAttributesMark());
    return readWithQuery(refusing ? nullptr : query(device), namespaces, strict, base, mapping);
}

MetadataXMLReader::NamespaceMap MetadataXMLReader::namespacesOf(QIODevice *device)
{
    device->seek(0);
    const NamespaceMap namespaces = documentNamespaces(device);
    device->seek(0);
    return namespaces;
}

QList<ImportAsset> MetadataXMLReader::clips(QIODevice *) { return {}; }

bool MetadataXMLReader::refused(const NamespaceMap &namespaces)
{
    if (namespaces.contains(tooDeepMark())) {
        qWarning() << "MetadataXMLReader: refused: elements nested deeper than" << Util::Dom::MaxNesting << "levels";
        return true;
    }
    if (namespaces.contains(tooManyAttributesMark())) {
        qWarning() << "MetadataXMLReader: refused: an element with more than" << Util::Dom::MaxAttributes
                   << "attributes";
        return true;
    }
    if (namespaces.contains(tooManyNamesMark())) {
        qWarning() << "MetadataXMLReader: refused: more than" << MaxDocumentNames << "names," << MaxDocumentNamespaces
                   << "namespaces or" << MaxDocumentPrefixes << "prefixes";
        return true;
    }
    return false;
}

ImportAsset MetadataXMLReader::readWithQuery(const QSharedPointer<QXmlQuery> &q, const NamespaceMap &namespaces,
                                             bool strict, ImportAsset base, const Kelm::MetadataMapping &mapping)
{
    const QList<Kelm::MetadataFieldMapping> fieldMappings = mapping.fieldMappings();
    qDebug() << "MetadataXMLReader -" << namespaces.size() << "namespaces";
    if (refused(namespaces)) {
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
        const QString path = convertMatch(f.matchCriteria());
        qDebug() << "MetadataXMLReader converted match:" << path;
        q->setQuery(namespaceDeclarations(path, namespaces));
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
    if (!refused(namespaces) && focus(*q, device)) {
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
