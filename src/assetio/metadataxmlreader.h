#pragma once

#include "assetio/metadatareader.h"

#include <QAbstractXmlReceiver>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>

class QXmlQuery;

namespace AssetIO {

//! Applies a mapping's field mappings to one XML document with XQuery. The
//! queries come from the mapping; the document is outside input, so a query
//! never reaches any resource beyond it (no doc(), no collection(), no
//! network).
class MetadataXMLReader : public MetadataReader
{
public:
    //! Collects the text and attribute values of a query's result.
    class MetadataXmlReceiver : public QAbstractXmlReceiver
    {
    public:
        QStringList texts;
        QStringList attributeValues;

        void atomicValue(const QVariant &) override {}
        void attribute(const QXmlName &, const QStringRef &value) override { attributeValues.append(value.toString()); }
        void characters(const QStringRef &value) override { texts.append(value.toString()); }
        void comment(const QString &) override {}
        void endDocument() override {}
        void endElement() override {}
        void endOfSequence() override {}
        void namespaceBinding(const QXmlName &) override {}
        void processingInstruction(const QXmlName &, const QString &) override {}
        void startDocument() override {}
        void startElement(const QXmlName &) override {}
        void startOfSequence() override {}
    };

    using NamespaceMap = QMap<QString, QString>;

    using MetadataReader::MetadataReader;

    ImportAsset scan(QIODevice *device, bool strict) override;
    //! Whether the mapping's content match rule, as a query, finds anything.
    bool canRead(QIODevice *device) override;
    //! A query focused on the document; null when it cannot be parsed.
    virtual QSharedPointer<QXmlQuery> query(QIODevice *device);
    //! The namespace declarations of the whole document, the device rewound;
    //! a document nested deeper than Util::Dom::MaxNesting, or naming more
    //! names, namespaces or prefixes than a query keeps apart, is marked, and
    //! readWithQuery refuses it. Prefixes that are not names and over-long
    //! URIs are left out with a warning.
    virtual NamespaceMap namespacesOf(QIODevice *device);
    //! What the format's own parser finds in the document, in document order;
    //! plain XML has no parser of its own, only the field mappings read it.
    virtual QList<ImportAsset> clips(QIODevice *device);

    ImportAsset read(QIODevice *device, bool strict, ImportAsset base, const Kelm::MetadataMapping &mapping);
    //! The field mappings run with a query already focused and the
    //! namespaces of the document they are written for.
    static ImportAsset readWithQuery(const QSharedPointer<QXmlQuery> &query, const NamespaceMap &namespaces,
                                     bool strict, ImportAsset base, const Kelm::MetadataMapping &mapping);

    static NamespaceMap documentNamespaces(QIODevice *device);
    //! Whether documentNamespaces marked the document as one not to query,
    //! with a warning saying why.
    static bool refused(const NamespaceMap &namespaces);
    //! The query with the declarations of the namespaces it names, the
    //! document's URIs written as literals.
    static QString namespaceDeclarations(const QString &query, const NamespaceMap &namespaces);
    //! The query with every prefix it names declared, each bound to `uri`:
    //! how a rule is checked before any document is known.
    static QString declaringEveryPrefix(const QString &query, const QString &uri);
    static QString convertMatch(const QString &matchCriteria);
    static QString pathQuery(const QString &rule);
    static QString combineMatches(const QStringList &matches, const QString &matchCriteria);

    //! A query that can load nothing but its focus.
    static QSharedPointer<QXmlQuery> confinedQuery();
    //! Focuses the query on the document, rewound; a document nesting deeper
    //! than Util::Dom::MaxNesting is refused with a warning.
    static bool focus(QXmlQuery &query, QIODevice *device);
};

} // namespace AssetIO
