/*
 * Builds a metadata mapping from import data, read whole from a mapping file's JSON or gathered by
 * the kind that fits the base format. importMetadataMapping lets a temporary kind object do the
 * reading and assigns the result to the caller's mapping once that has succeeded. The JSON reader
 * checks the text, its syntax and its base format before it loads anything, then validates the
 * field mappings one by one and clears targets found in error. The receiving mapping's id and uuid
 * survive both routes.
 */
#include "assetio/jsonmetadatamapping.h"

#include "assetio/catdvxmlmetadatamapping.h"
#include "assetio/fieldmappingvalidation.h"
#include "assetio/kelmxmlmetadatamapping.h"
#include "assetio/pathmetadatamapping.h"
#include "util/json.h"

#include <QCoreApplication>

#include <memory>

namespace {

// A mapping file's JSON: the object or array the text holds, else an invalid
// variant (also for a text that is not JSON at all, without a warning: the
// import data may be another format).
QVariant mappingJsonDocument(const QByteArray &data)
{
    Util::JSON::ParseError error;
    const QVariant value = Util::JSON::toVariant(data, &error);
    const int type = value.userType();
    return !error.failed() && (type == QMetaType::QVariantMap || type == QMetaType::QVariantList) ? value : QVariant();
}

} // namespace

namespace Kelm {

namespace {

QString mappingText(const char *text)
{
    return QCoreApplication::translate("AssetIO", text);
}

} // namespace

QString JSONMetadataMapping::import(const QStringList &customFieldNames)
{
    const QByteArray data = importData();
    // A plain byte search, made before the cost of parsing; it finds the key at any depth, so the
    // checks below are still needed.
    if (!data.contains("metadata_mapping_id"))
        return mappingText("Unable to load metadata from data - missing metadata mapping id");
    const QVariant document = mappingJsonDocument(data);
    if (!document.isValid())
        return mappingText("Unable to load metadata from data - invalid JSON format");
    // A top-level array counts as valid JSON above but converts to an empty map, which holds no
    // base format to read.
    const QVariantMap json = document.toMap();
    bool found = false;
    const AssetIO::ImportExportFormat format = readBaseFormat(json, &found);
    if (!found)
        return mappingText("Unable to read base format from import data");
    if (format != baseFormat()) {
        return mappingText("Imported Metadata Mapping has incorrect type:%1 expected type:%2")
            .arg(AssetIO::formatName(format), AssetIO::formatName(baseFormat()));
    }
    // Saved here and set again at the end, so that this stays the same record whatever ids the
    // file carries.
    const int keptId = id();
    const QUuid keptUuid = uuid();
    fromJSON(json);
    QList<MetadataFieldMapping> list = fieldMappings();
    // One context serves the whole loop because it carries the targets used so far; a new one for
    // each field mapping would lose sight of a target used twice.
    AssetIO::FieldMappingContext context;
    context.baseFormat = baseFormat();
    context.customFieldNames = customFieldNames;
    for (MetadataFieldMapping &f : list) {
        f.setId(-1);
        f.setUuid(QUuid());
        AssetIO::validateFieldMapping(f, context);
        if (!f.fieldsWithStatus(FieldInfoData::Error).isEmpty()) {
            const QList<int> errors = f.fieldsWithStatus(FieldInfoData::Error);
            // Just the target in error is reset. The field mapping stays in the list with its
            // match criteria, so the user can pick another target.
            if (errors.contains(MetadataFieldMapping::FixedFieldField))
                f.setFixedField(0);
            if (errors.contains(MetadataFieldMapping::CustomFieldField))
                f.setCustomField(QString());
        }
    }
    setFieldMappings(list);
    setId(keptId);
    setUuid(keptUuid);
    return QString();
}

} // namespace Kelm

namespace AssetIO {

namespace {

// A base format without a case here gets null, and importMetadataMapping then returns the base
// class's result unless the data is a JSON mapping file.
std::unique_ptr<Kelm::MetadataMapping> kindFor(ImportExportFormat format)
{
    switch (format) {
    case ImportExportXML:
        return std::make_unique<Kelm::XMLMetadataMapping>();
    case ImportExportKelmXML:
        return std::make_unique<Kelm::KelmXMLMetadataMapping>();
    case ImportExportFCPXML:
        return std::make_unique<Kelm::FCPXMLMetadataMapping>();
    case ImportExportCatDVXML:
        return std::make_unique<Kelm::CatDVXMLMetadataMapping>();
    case ImportExportEVSXML:
        return std::make_unique<Kelm::EVSXMLMetadataMapping>();
    case ImportExportSportsCodeXML:
        return std::make_unique<Kelm::SportsCodeXMLMetadataMapping>();
    case ImportExportDixonSportsXML:
        return std::make_unique<Kelm::DixonSportsXMLMetadataMapping>();
    case ImportExportP2Device:
        return std::make_unique<Kelm::P2DeviceMetadataMapping>();
    case ImportExportCanonXFDevice:
        return std::make_unique<Kelm::CanonXFDeviceMetadataMapping>();
    case ImportExportXDCAMDevice:
        return std::make_unique<Kelm::XDCAMDeviceMetadataMapping>();
    case ImportExportARRIDevice:
        return std::make_unique<Kelm::ARRIDeviceMetadataMapping>();
    case ImportExportMXFContainer:
        return std::make_unique<Kelm::MXFMetadataMapping>();
    case ImportExportR3DContainer:
        return std::make_unique<Kelm::R3DMetadataMapping>();
    case ImportExportFilePath:
        return std::make_unique<Kelm::FilePathMetadataMapping>();
    case ImportExportFileName:
        return std::make_unique<Kelm::FileNameMetadataMapping>();
    default:
        return nullptr;
    }
}

} // namespace

QString importMetadataMapping(Kelm::MetadataMapping &mapping, const QStringList &customFieldNames)
{
    // The qualified name runs the base class's import even when the mapping is of a derived kind.
    // Its result is the answer when there is nothing to read or no kind fits.
    const QString checked = mapping.Kelm::MetadataMapping::import(customFieldNames);
    if (mapping.importData().isEmpty() || mapping.importType() == Kelm::MetadataMapping::NoImportType)
        return checked;
    std::unique_ptr<Kelm::MetadataMapping> kind;
    if (mapping.importType() == Kelm::MetadataMapping::MappingFile
        && mappingJsonDocument(mapping.importData()).isValid())
        kind = std::make_unique<Kelm::JSONMetadataMapping>(mapping.baseFormat());
    else
        kind = kindFor(mapping.baseFormat());
    if (!kind)
        return checked;
    kind->setImportData(mapping.importData());
    const QString failure = kind->import(customFieldNames);
    if (!failure.isEmpty())
        return failure;
    // Has to run on the kind object before the assignment below, which copies the MetadataMapping
    // part alone: anything a derived kind remembers from reading, such as user names, is gone
    // afterwards.
    kind->applyDefaultFieldMappings(customFieldNames);
    // The assignment replaces the whole record, so the caller's identity, name and format are
    // carried over first. The import data is emptied so that the finished mapping does not hold on
    // to the file's bytes.
    kind->setId(mapping.id());
    kind->setUuid(mapping.uuid());
    kind->setName(mapping.name());
    kind->setBaseFormat(mapping.baseFormat());
    kind->setImportData(QByteArray());
    mapping = *kind;
    return QString();
}

} // namespace AssetIO
