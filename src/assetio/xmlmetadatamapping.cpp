/*
 * Turns a sample XML document into field mappings. import() streams through the document while
 * startElement() and endElement() keep m_elementPath equal to the open elements, and
 * startElement() and characters() pass each place with its value to addSample(). The collected
 * m_samples become field mappings only once the whole document has been read without an error. The
 * subclasses here add the default targets for known paths.
 */
#include "assetio/xmlmetadatamapping.h"

#include "assetio/queryliteral.h"
#include "assetio/samplefieldmappings.h"
#include "util/dom.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>

namespace Kelm {

namespace {

QString kindText(const char *text)
{
    return QCoreApplication::translate("AssetIO", text);
}

} // namespace

// Returns an empty text on success and otherwise a message for the user; on a failure the field
// mappings set before stay as they are.
QString XMLMetadataMapping::import(const QStringList &)
{
    QBuffer buffer;
    buffer.setData(importData());
    buffer.open(QIODevice::ReadOnly);
    // Each element's sample is named by its whole path: a sample nested
    // thousands deep would take gigabytes in names alone.
    QString refusal;
    if (!Util::Dom::nestsWithinBound(&buffer, &refusal)) {
        qWarning() << "XMLMetadataMapping::import: refused:" << refusal;
        return kindText("XML is nested too deeply.") + QLatin1Char('\n') + refusal;
    }
    m_reader.setDevice(&buffer);
    while (!m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        // Indentation between elements arrives as characters too; kept, it would give a container
        // element a sample of its own.
        case QXmlStreamReader::Characters:
            if (!m_reader.isWhitespace())
                characters();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        default:
            break;
        }
    }
    if (m_reader.hasError()) {
        // The message has to be built first, since setDevice() resets the reader and with it the
        // error and its position.
        const QString error = errorString();
        m_reader.setDevice(nullptr);
        return error;
    }
    // The buffer is local while the reader is a member, so the reader must let go of it before the
    // function returns.
    m_reader.setDevice(nullptr);
    setFieldMappings(AssetIO::fieldMappingsFromSamples(m_samples));
    return QString();
}

// Without an attribute named value or content, each attribute is a sample of its own. With one,
// the other attributes tell which value it is: an element Meta with name Lens and content 35mm
// gives /Meta[@name=...]/@content, with Lens as the literal and 35mm as the sample. Two further
// attributes give two such rules for the same value.
void XMLMetadataMapping::startElement()
{
    m_elementPath.append(m_reader.qualifiedName().toString());
    const QString path = elementPath();
    const QXmlStreamAttributes attributes = m_reader.attributes();
    int valueAttribute = -1;
    // The first match in document order wins; if both names occur, the later one is treated as a
    // describing attribute.
    for (int i = 0; i < attributes.size() && valueAttribute < 0; ++i) {
        const QStringRef name = attributes.at(i).qualifiedName();
        if (name == QLatin1String("value") || name == QLatin1String("content"))
            valueAttribute = i;
    }
    for (int i = 0; i < attributes.size(); ++i) {
        const QXmlStreamAttribute &a = attributes.at(i);
        if (valueAttribute < 0) {
            addSample(QStringLiteral("/%1/@%2").arg(path, a.qualifiedName().toString()), a.value().toString());
        } else if (i != valueAttribute) {
            const QXmlStreamAttribute &value = attributes.at(valueAttribute);
            // The rule is a query: the file's value enters it as a literal.
            addSample(QStringLiteral("/%1[@%2=%3]/@%4")
                          .arg(path, a.qualifiedName().toString(), AssetIO::queryStringLiteral(a.value().toString()),
                               value.qualifiedName().toString()),
                      value.value().toString());
        }
    }
}

void XMLMetadataMapping::endElement()
{
    if (!m_elementPath.isEmpty())
        m_elementPath.removeLast();
}

// Text on both sides of a child element arrives in separate calls with the same path, so
// addSample() marks it as ambiguous.
void XMLMetadataMapping::characters()
{
    addSample(QLatin1Char('/') + elementPath(), m_reader.text().toString());
}

// The result reads, for example, "XML is not well formed.", then on a new line "Line:12 Column:5".
QString XMLMetadataMapping::errorString() const
{
    QString message;
    switch (m_reader.error()) {
    case QXmlStreamReader::NotWellFormedError:
        message = kindText("XML is not well formed.");
        break;
    case QXmlStreamReader::PrematureEndOfDocumentError:
        message = kindText("Premature End Of XML Document.");
        break;
    case QXmlStreamReader::UnexpectedElementError:
        message = kindText("Unexpected XML Element.");
        break;
    default:
        message = kindText("Error Parsing XML");
        break;
    }
    return QStringLiteral("%1\n%2:%3 %4:%5")
        .arg(message, kindText("Line"))
        .arg(m_reader.lineNumber())
        .arg(kindText("Column"))
        .arg(m_reader.columnNumber());
}

// Paths carry no position, so two sibling elements of the same name share one entry; a third hit
// leaves the mark in place.
void XMLMetadataMapping::addSample(const QString &xpath, const QVariant &value)
{
    // A place met twice cannot tell its values apart; the validation says so.
    m_samples.insert(xpath, m_samples.contains(xpath) ? QVariant(kindText("[Ambiguous]")) : value);
}

// The keys are written as characters() writes its paths, with a leading "/" and each element from
// the root down. The path is the key, so several places can share one target, as the six comment
// elements do.
QMap<QString, QString> FCPXMLMetadataMapping::defaultFieldMappings() const
{
    QMap<QString, QString> targets{{"/xmeml/clip/name", "CLIPNAME"},
                                   {"/xmeml/clip/logginginfo/scene", "SCENE"},
                                   {"/xmeml/clip/logginginfo/shottake", "TAKE"}};
    for (const char *comment : {"mastercomment1", "mastercomment2", "mastercomment3", "mastercomment4",
                                "clipcommenta", "clipcommentb"})
        targets.insert(QStringLiteral("/xmeml/clip/comments/%1").arg(QLatin1String(comment)), "COMMENTS");
    return targets;
}

QMap<QString, QString> EVSXMLMetadataMapping::defaultFieldMappings() const
{
    return {{"/EVS_Metadatas/Clips_Infos/Clip/XFile_Clip_Infos/XT_ClipName", "CLIPNAME"}};
}

} // namespace Kelm
