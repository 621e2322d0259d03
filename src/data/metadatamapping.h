#pragma once

#include "data/fieldinfodata.h"
#include "data/importexportformat.h"
#include "data/metadatafieldmapping.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUuid>

class QDebug;

namespace Kelm {

//! How the metadata of one kind of source becomes clip fields: the source's base
//! format, which files it applies to (file-name, content and media-space rules),
//! whether it is enabled and offered for manual import, and its field mappings.
//! Stored on the metadata server as JSON.
class MetadataMapping : public FieldInfoData
{
public:
    enum Field {
        IdField = 0, UuidField = 1, NameField = 2, BaseFormatField = 3, FileFormatField = 4,
        ContentMatchRuleField = 5, FileNameMatchRuleField = 6, AllowManualImportField = 7, EnabledField = 8,
        FieldMappingsField = 9, MediaSpaceMatchRuleField = 10, AssociateSidecarField = 11, ImportDataField = 12,
        ImportTypeField = 13, InfoField = 14, ImportStatusField = 15,
    };
    enum ImportType { NoImportType = 0, MappingFile = 1, SampleFile = 2 };

    //! Where an import of the mapping stands; carried, written when present.
    struct ImportStatus
    {
        bool inProgress = false;
        qint32 sharedResourceId = -1;
        qint32 metadataMappingId = -1;
        QString message;

        QVariant toJSON() const;
    };

    MetadataMapping();
    MetadataMapping(const MetadataMapping &) = default;
    MetadataMapping &operator=(const MetadataMapping &) = default;
    ~MetadataMapping() override;

    QVariant toJSON(int flags = 0) const override;
    //! Always true.
    bool fromJSON(const QVariant &json) override;
    //! Builds the mapping from its import data; the translated failure, empty
    //! on success. Here only the checks every kind shares: the kinds of
    //! assetio/ read the data, and AssetIO::importMetadataMapping chooses one.
    virtual QString import(const QStringList &customFieldNames);
    //! Applies the targets of defaultFieldMappings to the field mappings whose
    //! match criteria are its keys.
    virtual void applyDefaultFieldMappings(const QStringList &customFieldNames);
    //! Match criteria → target name (a search-field code or a custom field name);
    //! empty here, filled by the mapping kinds.
    virtual QMap<QString, QString> defaultFieldMappings() const;

    int id() const { return m_id; }
    QUuid uuid() const { return m_uuid; }
    QString name() const { return m_name; }
    AssetIO::ImportExportFormat baseFormat() const { return m_baseFormat; }
    QString fileFormat() const { return m_fileFormat; }
    QString fileNameMatchRule() const { return m_fileNameMatchRule; }
    QString contentMatchRule() const { return m_contentMatchRule; }
    QString mediaSpaceMatchRule() const { return m_mediaSpaceMatchRule; }
    bool allowManualImport() const { return m_allowManualImport; }
    bool enabled() const { return m_enabled; }
    bool associateSidecar() const { return m_associateSidecar; }
    QList<MetadataFieldMapping> fieldMappings() const { return m_fieldMappings; }
    QByteArray importData() const { return m_importData; }
    int importType() const { return m_importType; }
    bool hasImportStatus() const { return m_hasImportStatus; }
    ImportStatus importStatus() const { return m_importStatus; }

    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setUuid(const QUuid &uuid) { setField(m_uuid, uuid, UuidField); }
    //! Also makes it every field mapping's parent (marking field 9, not the id).
    void setId(int id);
    //! Also sets the file-name rule to "*." and the format's suffix.
    void setBaseFormat(AssetIO::ImportExportFormat format);
    void setFieldMappings(const QList<MetadataFieldMapping> &mappings);
    void setImportStatus(const ImportStatus &status);
    void setImportData(const QByteArray &data) { setField(m_importData, data, ImportDataField); }
    void setImportType(int type) { setField(m_importType, type, ImportTypeField); }
    void setBuiltIn(bool builtIn) { m_builtIn = builtIn; }
    bool isBuiltIn() const { return m_builtIn; }

    //! The first field mapping of that custom field, or an empty one.
    const MetadataFieldMapping &fieldMappingFor(const QString &customField) const;
    //! Whether the file name of \a path matches the file-name rule ("*" any text,
    //! "." a dot), case-insensitively.
    bool matchesFileName(const QString &path) const;
    //! False for the base formats whose metadata comes from the media file itself.
    bool usesMetadataFile() const;
    //! The base format of a mapping's map: a key name or a number (checked against
    //! "file_format"); \a found false when there is none.
    static AssetIO::ImportExportFormat readBaseFormat(const QVariantMap &json, bool *found = nullptr);

private:
    //! The content rule a list of field mappings gives: "/" and the root element of
    //! the first absolute path, else the first criteria.
    static QString derivedContentRule(const QList<MetadataFieldMapping> &mappings);

    int m_id = -1;
    QUuid m_uuid;
    QString m_name;
    AssetIO::ImportExportFormat m_baseFormat = AssetIO::ImportExportXML;
    QString m_fileFormat;
    QString m_fileNameMatchRule = QStringLiteral("*.xml");
    QString m_contentMatchRule;
    QString m_mediaSpaceMatchRule = QStringLiteral("*");
    bool m_allowManualImport = true;
    bool m_enabled = true;
    bool m_associateSidecar = false;
    QList<MetadataFieldMapping> m_fieldMappings;
    QByteArray m_importData;
    int m_importType = SampleFile;
    bool m_hasImportStatus = false;
    ImportStatus m_importStatus;
    bool m_builtIn = false;
};

//! The JSON text of the whole mapping.
QDebug operator<<(QDebug debug, const MetadataMapping &mapping);

} // namespace Kelm
