// fuzz-sources: assetio/assetxml.cpp assetio/cachedmetadatacatdvxmlreader.cpp assetio/catdvcatalogueindex.cpp assetio/clipimport.cpp assetio/colournames.cpp assetio/fcpclipdata.cpp assetio/importprogress.cpp assetio/kelmxml.cpp assetio/logentryexport.cpp assetio/logentryimport.cpp assetio/markerimport.cpp assetio/metadataaafreader.cpp assetio/metadatacatdvxmlreader.cpp assetio/metadataevsxmlreader.cpp assetio/metadatafcp7xmlreader.cpp assetio/metadatafilenamereader.cpp assetio/metadatafilepathreader.cpp assetio/metadataimportbase.cpp assetio/metadatakelmxmlreader.cpp assetio/metadatamapreader.cpp assetio/metadatareader.cpp assetio/metadatasportscodexmlreader.cpp assetio/metadatatranscriptreader.cpp assetio/metadataxmlreader.cpp assetio/pathrules.cpp assetio/queryliteral.cpp assetio/samplevalues.cpp assetio/sportscode.cpp assetio/storevalue.cpp assetio/thumbnailurl.cpp assetio/timecodetext.cpp
// fuzz-libs: Qt5::XmlPatterns
// Reads arbitrary bytes as a sidecar document through the XML query readers
// of the metadata mappings: plain XML, KELM XML, FCP 7, CatDV (clip matching
// and the per-clip query rewrite), Sports Code and EVS. The first byte picks
// the format.
#include "assetio/metadatareader.h"
#include "assetio/metadataxmlreader.h"

#include <QBuffer>
#include <QXmlQuery>

#include <algorithm>

#include <cstddef>
#include <cstdint>

namespace {

Kelm::MetadataFieldMapping field(const QString &criteria, const QString &custom, const QString &type)
{
    Kelm::MetadataFieldMapping f;
    f.fromJSON(QVariantMap{{"match_criteria", criteria}, {"custom_field", custom}, {"type", type}});
    return f;
}

//! Text an XML document can hold: a namespace URI read from one is such text.
bool isXmlText(const QString &text)
{
    const QVector<uint> characters = text.toUcs4();
    return std::all_of(characters.cbegin(), characters.cend(), [](uint c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
               || (c >= 0x10000 && c <= 0x10FFFF);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const AssetIO::ImportExportFormat formats[] = {
        AssetIO::ImportExportXML,    AssetIO::ImportExportKelmXML,       AssetIO::ImportExportFCPXML,
        AssetIO::ImportExportCatDVXML, AssetIO::ImportExportSportsCodeXML, AssetIO::ImportExportEVSXML};
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(formats[data[0] % 6]);
    // The prefixed rule comes last: a file that does not declare its prefixes
    // makes its query invalid, which ends the read.
    mapping.setFieldMappings({field("string-join(//CLIP/NOTES, \"; \")", "Notes", "QString"),
                              field("/CLIPS/CLIP/NAME", "Name", "QString"), field("clip:name", "Attr", "QString"),
                              field("string(//count)", "Count", "int"), field("//p", "P", "QString"),
                              field("string(//k:REEL | //p7:CLIP/NOTES)", "Reel", "QString")});
    QVariantMap json = mapping.toJSON().toMap();
    json.insert(QStringLiteral("content_match_rule"), QStringLiteral("//k:REEL | //CLIP"));
    mapping.fromJSON(json);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSharedPointer<AssetIO::MetadataReader> reader = AssetIO::MetadataReader::create(mapping);
    AssetIO::ImportAsset base;
    base.name = QStringLiteral("/media/A001.mov");
    reader->canRead(&buffer);
    AssetIO::readMetaData(reader, &buffer, base, true);
    // Whatever a namespace URI holds, its declaration compiles as one (an
    // empty one undeclares a prefix, and a query cannot name it).
    const QString text = QString::fromUtf8(bytes.left(200));
    if (!text.isEmpty() && isXmlText(text)) {
        QBuffer focus;
        focus.setData("<r/>");
        focus.open(QIODevice::ReadOnly);
        const QSharedPointer<QXmlQuery> query = AssetIO::MetadataXMLReader::confinedQuery();
        query->setFocus(&focus);
        query->setQuery(AssetIO::MetadataXMLReader::namespaceDeclarations(
            QStringLiteral("//k:x"), {{QString(), text}, {QStringLiteral("k"), text}}));
        if (!query->isValid())
            __builtin_trap();
    }
    AssetIO::MetadataXMLReader::pathQuery(QString::fromUtf8(bytes.left(200)));
    AssetIO::MetadataXMLReader::convertMatch(QString::fromUtf8(bytes.left(200)));
    return 0;
}
