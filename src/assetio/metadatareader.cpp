/*
 * Picks the reader class for a mapping's base format and guards the calls into it. create makes
 * the choice, metadataReaderFor logs when there is none, and canReadMetaData asks a short-lived
 * reader about a device. readMetaData and readMetaDataFromMap take a reader the caller keeps,
 * check their input, set the base and then run scan or read. A missing reader or unusable device
 * comes back as a message in an otherwise empty result, not as an exception.
 */
#include "assetio/metadatareader.h"

#include "assetio/cachedmetadatacatdvxmlreader.h"
#include "assetio/metadataaafreader.h"
#include "assetio/metadataevsxmlreader.h"
#include "assetio/metadatafcp7xmlreader.h"
#include "assetio/metadatakelmxmlreader.h"
#include "assetio/metadatasportscodexmlreader.h"
#include "assetio/metadatafilenamereader.h"
#include "assetio/metadatafilepathreader.h"
#include "assetio/metadatamapreader.h"
#include "assetio/metadatatranscriptreader.h"

#include "util/secretmask.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>

namespace AssetIO {

MetadataReader::~MetadataReader() = default;

ImportAsset MetadataReader::read(const QVariantMap &, bool) { return ImportAsset(); }

QByteArray MetadataReader::deviceBytes(QIODevice *device)
{
    if (!device)
        return QByteArray();
    // Starts at the beginning wherever an earlier read stopped, and rewinds afterwards so that the
    // next pass over the same device sees the whole content again.
    device->seek(0);
    const QByteArray bytes = device->readAll();
    device->seek(0);
    return bytes;
}

QString MetadataReader::incorrectValueMessage(const QString &value, const Kelm::MetadataFieldMapping &f)
{
    // Type 0 and ids without a registered name leave the type blank in the message; an int target
    // ends it with "int". The texts go into one arg call, so a value that itself contains "%2" is
    // not taken for a placeholder.
    const char *typeName = f.type() ? QMetaType::typeName(f.type()) : nullptr;
    // The report shows the start of a long value, and never a secret one.
    return QCoreApplication::translate("AssetIO", "Incorrect sample value (%1) for %2 - expected value of type %3")
        .arg(Util::maskedExcerpt(value, f.matchCriteria()), f.matchCriteria(),
             typeName ? QString::fromLatin1(typeName) : QString());
}

QSharedPointer<MetadataReader> MetadataReader::create(const Kelm::MetadataMapping &mapping)
{
    // The XML formats get a caching reader, and the four device formats share the one for plain
    // XML. The remaining readers are created without that cache.
    switch (mapping.baseFormat()) {
    case ImportExportXML:
    case ImportExportP2Device:
    case ImportExportCanonXFDevice:
    case ImportExportXDCAMDevice:
    case ImportExportARRIDevice:
        // An import reads one file for many assets with one reader: each
        // keeps what it parsed of the file for the next asset.
        return QSharedPointer<CachedMetadataXMLReader<MetadataXMLReader>>::create(mapping);
    case ImportExportKelmXML:
        return QSharedPointer<CachedMetadataXMLReader<MetadataKelmXMLReader>>::create(mapping);
    case ImportExportFCPXML:
        return QSharedPointer<CachedMetadataXMLReader<MetadataFCP7XMLReader>>::create(mapping);
    case ImportExportCatDVXML:
        return QSharedPointer<CachedMetadataCatDVXMLReader>::create(mapping);
    case ImportExportSportsCodeXML:
        return QSharedPointer<CachedMetadataXMLReader<MetadataSportsCodeXMLReader>>::create(mapping);
    case ImportExportEVSXML:
        return QSharedPointer<CachedMetadataXMLReader<MetadataEVSXMLReader>>::create(mapping);
    case ImportExportAAF:
        return QSharedPointer<MetadataAAFReader>::create(mapping);
    case ImportExportTranscript:
        return QSharedPointer<MetadataTranscriptReader>::create(mapping);
    // These four formats get their values through read, not scan. readMetaDataFromMap repeats the
    // same list, so a format added here must be added there too.
    case ImportExportMXFContainer:
    case ImportExportR3DContainer:
    case ImportExportEXIF:
    case ImportExportXMP:
        return QSharedPointer<MetadataMapReader>::create(mapping);
    case ImportExportFilePath:
        return QSharedPointer<MetadataFilePathReader>::create(mapping);
    case ImportExportFileName:
        return QSharedPointer<MetadataFileNameReader>::create(mapping);
    default:
        // Null is an ordinary answer here, which callers have to test for.
        return nullptr;
    }
}

QSharedPointer<MetadataReader> metadataReaderFor(const Kelm::MetadataMapping &mapping)
{
    QSharedPointer<MetadataReader> reader = MetadataReader::create(mapping);
    if (!reader)
        qWarning() << "Failed to create MetadataReader for mapping" << mapping.name();
    // The warning does not replace a check: null is still passed on to the caller.
    return reader;
}

bool canReadMetaData(const Kelm::MetadataMapping &mapping, QIODevice *device)
{
    // Calls create directly, so probing a mapping that has no reader gives false without a logged
    // warning. The reader lives for this call alone, and nothing it parsed is kept for a later
    // import.
    const QSharedPointer<MetadataReader> reader = MetadataReader::create(mapping);
    return reader && reader->canRead(device);
}

ImportAsset readMetaData(const QSharedPointer<MetadataReader> &reader, QIODevice *device, const ImportAsset &base,
                         bool strict)
{
    ImportAsset result;
    // The checks run from reader to device to its state, and the first that fails gives the
    // message; the null tests must precede the calls on the device.
    if (!reader) {
        result.messages.append(QCoreApplication::translate("AssetIO", "No metadata mapping available"));
        return result;
    }
    if (!device) {
        result.messages.append(QCoreApplication::translate("AssetIO", "No device supplied"));
        return result;
    }
    if (!device->isOpen() || !device->isReadable()) {
        result.messages.append(QCoreApplication::translate("AssetIO", "Device not open for reading"));
        return result;
    }
    // The base has to be set before scan, because one reader serves many assets in turn: without
    // this, an asset would be merged into the data of the one before it.
    reader->setBase(base);
    return reader->scan(device, strict);
}

ImportAsset readMetaDataFromMap(const QSharedPointer<MetadataReader> &reader, const QVariantMap &values,
                                const ImportAsset &base, bool strict)
{
    if (!reader) {
        ImportAsset result;
        result.messages.append(QCoreApplication::translate("AssetIO", "No metadata mapping available"));
        return result;
    }
    // Reads the format from the reader's own mapping, hence the null test above.
    switch (reader->mapping().baseFormat()) {
    case ImportExportMXFContainer:
    case ImportExportR3DContainer:
    case ImportExportEXIF:
    case ImportExportXMP:
        reader->setBase(base);
        return reader->read(values, strict);
    default:
        // A format that does not read from maps gives an empty result without a message, unlike a
        // null reader.
        return ImportAsset();
    }
}

} // namespace AssetIO
