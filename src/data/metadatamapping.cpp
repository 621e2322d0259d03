#include "data/metadatamapping.h"

#include "data/searchfield.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace Kelm {

namespace {

using Mapping = MetadataMapping;

const QHash<int, QString> &fieldKeys()
{
    static const QHash<int, QString> keys{
        { Mapping::IdField, QStringLiteral("metadata_mapping_id") },
        { Mapping::UuidField, QStringLiteral("metadata_mapping_uuid") },
        { Mapping::NameField, QStringLiteral("name") },
        { Mapping::BaseFormatField, QStringLiteral("base_format") },
        { Mapping::FileFormatField, QStringLiteral("file_format") },
        { Mapping::ContentMatchRuleField, QStringLiteral("content_match_rule") },
        { Mapping::FileNameMatchRuleField, QStringLiteral("file_name_match_rule") },
        { Mapping::AllowManualImportField, QStringLiteral("allow_manual_import") },
        { Mapping::EnabledField, QStringLiteral("enabled") },
        { Mapping::FieldMappingsField, QStringLiteral("field_mappings") },
        { Mapping::MediaSpaceMatchRuleField, QStringLiteral("mediaspace_match_rule") },
        { Mapping::AssociateSidecarField, QStringLiteral("associate_sidecar") },
        { Mapping::ImportDataField, QStringLiteral("import_data") },
        { Mapping::ImportTypeField, QStringLiteral("import_type") },
        { Mapping::InfoField, QStringLiteral("info") },
        { Mapping::ImportStatusField, QStringLiteral("import_status") },
    };
    return keys;
}

const QHash<QString, int> &keyFields()
{
    static const QHash<QString, int> fields = FieldInfoData::invertKeys(fieldKeys());
    return fields;
}

QString key(int field)
{
    return fieldKeys().value(field);
}

QString importTypeText(int type)
{
    switch (type) {
    case Mapping::MappingFile:
        return QStringLiteral("mapping-json-file");
    case Mapping::SampleFile:
        return QStringLiteral("sample-file");
    default:
        return QString();
    }
}

int importTypeFromText(const QString &text)
{
    if (text == QLatin1String("mapping-json-file"))
        return Mapping::MappingFile;
    if (text == QLatin1String("sample-file"))
        return Mapping::SampleFile;
    return Mapping::NoImportType;
}

// Rules come from mapping records: a file name pattern, not a program.
constexpr int maximumMatchRuleLength = 1024;

} // namespace

QVariant MetadataMapping::ImportStatus::toJSON() const
{
    QVariantMap json{ { QStringLiteral("inprogress"), inProgress } };
    if (sharedResourceId > 0)
        json.insert(QStringLiteral("shared_resource_id"), sharedResourceId);
    if (metadataMappingId > 0)
        json.insert(QStringLiteral("metadata_mapping_id"), metadataMappingId);
    if (!message.isEmpty())
        json.insert(QStringLiteral("message"), message);
    return json;
}

MetadataMapping::MetadataMapping() : FieldInfoData(InfoField, fieldKeys(), keyFields()) {}

MetadataMapping::~MetadataMapping() = default;

void MetadataMapping::setId(int id)
{
    if (id == m_id)
        return;
    m_id = id;
    for (MetadataFieldMapping &mapping : m_fieldMappings)
        mapping.setParentMappingId(id);
    markModified(FieldMappingsField);
}

void MetadataMapping::setBaseFormat(AssetIO::ImportExportFormat format)
{
    if (format == m_baseFormat)
        return;
    m_baseFormat = format;
    markModified(BaseFormatField);
    const QString suffix = AssetIO::importExportFormatSuffix(format);
    const QString rule = suffix.isEmpty() ? QStringLiteral("*") : QStringLiteral("*.") + suffix;
    setField(m_fileNameMatchRule, rule, FileNameMatchRuleField);
}

void MetadataMapping::setImportStatus(const ImportStatus &status)
{
    m_importStatus = status;
    m_hasImportStatus = true;
    markModified(ImportStatusField);
}

void MetadataMapping::setFieldMappings(const QList<MetadataFieldMapping> &mappings)
{
    bool same = mappings.size() == m_fieldMappings.size();
    for (int i = 0; same && i < mappings.size(); ++i)
        same = mappings.at(i).toJSON(0) == m_fieldMappings.at(i).toJSON(0);
    if (same)
        return;
    m_fieldMappings = mappings;
    const bool keepIds = m_id != -1 && !m_uuid.isNull();
    for (MetadataFieldMapping &mapping : m_fieldMappings) {
        if (!keepIds || mapping.parentMappingId() != m_id) {
            mapping.setId(-1);
            mapping.setUuid(QUuid());
        }
        mapping.setParentMappingId(m_id);
    }
    if (m_fieldMappings.isEmpty())
        setField(m_contentMatchRule, QString(), ContentMatchRuleField);
    else if (m_contentMatchRule.isEmpty())
        setField(m_contentMatchRule, derivedContentRule(m_fieldMappings), ContentMatchRuleField);
    markModified(FieldMappingsField);
}

QString MetadataMapping::derivedContentRule(const QList<MetadataFieldMapping> &mappings)
{
    for (const MetadataFieldMapping &mapping : mappings) {
        const QStringList parts = mapping.matchCriteria().split(QLatin1Char('/'));
        if (parts.size() > 1 && parts.at(0).isEmpty() && !parts.at(1).isEmpty())
            return QLatin1Char('/') + parts.at(1);
    }
    for (const MetadataFieldMapping &mapping : mappings) {
        if (!mapping.matchCriteria().isEmpty())
            return mapping.matchCriteria();
    }
    return QString();
}

const MetadataFieldMapping &MetadataMapping::fieldMappingFor(const QString &customField) const
{
    for (const MetadataFieldMapping &mapping : m_fieldMappings) {
        if (mapping.customField() == customField)
            return mapping;
    }
    static const MetadataFieldMapping none;
    return none;
}

bool MetadataMapping::matchesFileName(const QString &path) const
{
    // "." is a dot and "*" any text; every other character keeps its
    // regular-expression meaning, as the rules stored on the server rely on it.
    QString pattern = m_fileNameMatchRule;
    pattern.replace(QLatin1Char('.'), QStringLiteral("[.]"));
    pattern.replace(QLatin1Char('*'), QStringLiteral(".*"));
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    if (m_fileNameMatchRule.size() > maximumMatchRuleLength || !expression.isValid()) {
        qWarning() << "Mapping" << m_name << "has an unusable file name match rule" << m_fileNameMatchRule
                   << expression.errorString();
        return false;
    }
    return expression.match(QFileInfo(path).fileName()).hasMatch();
}

bool MetadataMapping::usesMetadataFile() const
{
    switch (m_baseFormat) {
    case AssetIO::ImportExportMXFContainer:
    case AssetIO::ImportExportR3DContainer:
    case AssetIO::ImportExportP2Device:
    case AssetIO::ImportExportCanonXFDevice:
    case AssetIO::ImportExportXDCAMDevice:
    case AssetIO::ImportExportARRIDevice:
    case AssetIO::ImportExportFilePath:
    case AssetIO::ImportExportEXIF:
    case AssetIO::ImportExportFileName:
        return false;
    default:
        return true;
    }
}

AssetIO::ImportExportFormat MetadataMapping::readBaseFormat(const QVariantMap &json, bool *found)
{
    if (found)
        *found = false;
    const auto it = json.constFind(key(BaseFormatField));
    if (it == json.constEnd())
        return AssetIO::ImportExportInvalid;
    const QString name = json.value(key(NameField)).toString();
    const QString text = it->toString();
    bool known = false;
    AssetIO::ImportExportFormat format = AssetIO::importExportFormatFromEnumName(text, &known);
    if (known) {
        if (found)
            *found = true;
        return format;
    }
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    format = AssetIO::importExportFormatFromInt(number, &known);
    if (!isNumber || !known) {
        qWarning() << "Unable to read base format of mapping" << name;
        return AssetIO::ImportExportInvalid;
    }
    if (found)
        *found = true;
    // Older records store the number; a number that does not fit the file's format
    // is replaced by the first format with that suffix.
    const QString fileFormat = json.value(key(FileFormatField)).toString();
    const QString suffix = AssetIO::importExportFormatSuffix(format);
    if (suffix.compare(fileFormat, Qt::CaseInsensitive) == 0)
        return format;
    qWarning() << "Mapping" << name << "base format" << AssetIO::importExportFormatEnumName(format)
               << "is not compatible with file format" << fileFormat;
    for (AssetIO::ImportExportFormat candidate : AssetIO::importExportFormats()) {
        const QString candidateSuffix = candidate == AssetIO::ImportExportInvalid
                                            || candidate == AssetIO::ImportExportPDF
                                            || candidate == AssetIO::ImportExportR3DDevice
                                            ? QString()
                                            : AssetIO::importExportFormatSuffix(candidate);
        if (!candidateSuffix.isEmpty() && candidateSuffix.compare(fileFormat, Qt::CaseInsensitive) == 0) {
            qWarning() << "Converting mapping format type" << AssetIO::importExportFormatEnumName(format) << "to"
                       << AssetIO::importExportFormatEnumName(candidate);
            return candidate;
        }
    }
    return format;
}

QVariant MetadataMapping::toJSON(int flags) const
{
    QVariantMap json;
    if (m_id != -1)
        json.insert(key(IdField), m_id);
    if (!m_uuid.isNull())
        json.insert(key(UuidField), uuidText(m_uuid));
    auto put = [&](int field, const QVariant &value) {
        if (writes(flags, field))
            json.insert(key(field), value);
    };
    put(NameField, m_name);
    put(BaseFormatField, AssetIO::importExportFormatEnumName(m_baseFormat));
    put(FileFormatField, m_fileFormat);
    put(ContentMatchRuleField, m_contentMatchRule);
    put(FileNameMatchRuleField, m_fileNameMatchRule);
    put(MediaSpaceMatchRuleField, m_mediaSpaceMatchRule);
    put(AllowManualImportField, m_allowManualImport);
    put(EnabledField, m_enabled);
    put(AssociateSidecarField, m_associateSidecar);
    put(ImportDataField, QString::fromLatin1(m_importData.toBase64()));
    put(ImportTypeField, importTypeText(m_importType));
    if (writes(flags, FieldMappingsField)) {
        QVariantList list;
        for (const MetadataFieldMapping &mapping : m_fieldMappings)
            list.append(mapping.toJSON(flags & ModifiedOnly));
        json.insert(key(FieldMappingsField), list);
    }
    if (m_hasImportStatus && writes(flags, ImportStatusField))
        json.insert(key(ImportStatusField), m_importStatus.toJSON());
    infoToJSON(json, flags);
    return json;
}

bool MetadataMapping::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    m_id = -1;
    readInt(json, key(IdField), m_id);
    if (json.contains(key(UuidField)))
        m_uuid = QUuid(json.value(key(UuidField)).toString());
    readField(json, key(NameField), m_name, NameField);
    readField(json, key(FileFormatField), m_fileFormat, FileFormatField);
    readField(json, key(ContentMatchRuleField), m_contentMatchRule, ContentMatchRuleField);
    readField(json, key(FileNameMatchRuleField), m_fileNameMatchRule, FileNameMatchRuleField);
    readField(json, key(MediaSpaceMatchRuleField), m_mediaSpaceMatchRule, MediaSpaceMatchRuleField);
    readField(json, key(AllowManualImportField), m_allowManualImport, AllowManualImportField);
    readField(json, key(EnabledField), m_enabled, EnabledField);
    readField(json, key(AssociateSidecarField), m_associateSidecar, AssociateSidecarField);
    if (json.contains(key(ImportDataField))) {
        m_importData = QByteArray::fromBase64(json.value(key(ImportDataField)).toString().toLatin1());
        markModified(ImportDataField);
    }
    if (json.contains(key(ImportTypeField))) {
        m_importType = importTypeFromText(json.value(key(ImportTypeField)).toString());
        markModified(ImportTypeField);
    }
    if (json.contains(key(FieldMappingsField))) {
        m_fieldMappings.clear();
        for (const QVariant &element : json.value(key(FieldMappingsField)).toList()) {
            MetadataFieldMapping mapping;
            mapping.fromJSON(element);
            m_fieldMappings.append(mapping);
        }
        markModified(FieldMappingsField);
    }
    if (json.contains(key(BaseFormatField))) {
        // A number is checked against the file format the mapping holds now,
        // also when it came with an earlier reading.
        QVariantMap format = json;
        format.insert(key(NameField), m_name);
        format.insert(key(FileFormatField), m_fileFormat);
        m_baseFormat = readBaseFormat(format);
        markModified(BaseFormatField);
    }
    infoFromJSON(json);
    return true;
}

QString MetadataMapping::import(const QStringList &)
{
    if (m_importData.isEmpty())
        return QCoreApplication::translate("Kelm::MetadataMapping", "No data to import");
    if (m_importType == NoImportType)
        return QCoreApplication::translate("Kelm::MetadataMapping", "No import type specified");
    return QCoreApplication::translate("Kelm::MetadataMapping", "Import of base format %1 is not supported")
        .arg(AssetIO::formatName(m_baseFormat));
}

void MetadataMapping::applyDefaultFieldMappings(const QStringList &customFieldNames)
{
    const QMap<QString, QString> defaults = defaultFieldMappings();
    if (defaults.isEmpty())
        return;
    QList<MetadataFieldMapping> mappings = m_fieldMappings;
    for (MetadataFieldMapping &mapping : mappings) {
        const auto it = defaults.constFind(mapping.matchCriteria());
        if (it == defaults.constEnd())
            continue;
        const int field = Search::fieldFromString(it.value());
        if (field != Search::NO_FIELD)
            mapping.setFixedField(field);
        else if (customFieldNames.contains(it.value()))
            mapping.setCustomField(it.value());
    }
    setFieldMappings(mappings);
}

QMap<QString, QString> MetadataMapping::defaultFieldMappings() const
{
    return {};
}

QDebug operator<<(QDebug debug, const MetadataMapping &mapping)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << QJsonDocument::fromVariant(mapping.toJSON(0)).toJson(QJsonDocument::Compact);
    return debug;
}

} // namespace Kelm
