/*
 * Runs a user's mapping over a file or a value map, once for each asset, and extends the value
 * lists of text fields with new texts. read and readMap take their starting assets from
 * assetsToRead and use one reader for all of them, so results keep the order of the assets.
 * updateAllowedValues changes the importer's own field list in place. importMetaData wraps a run
 * for one file and one asset.
 */
#include "assetio/metadatamapping.h"

#include "assetio/importprogress.h"
#include "assetio/metadatareader.h"
#include "util/stoprequest.h"

#include <algorithm>

namespace AssetIO {

QSharedPointer<MetaDataImportBase> MetaDataMapping::create(const Kelm::MetadataMapping &mapping)
{
    return QSharedPointer<MetaDataMapping>::create(mapping);
}

QList<ImportAsset> MetaDataMapping::assetsToRead() const
{
    // The list is never empty: without assets, one default entry makes the file be read once. The
    // loop changes copies, so the importer's own assets keep their database keys.
    QList<ImportAsset> list = assets.isEmpty() ? QList<ImportAsset>{ImportAsset()} : assets;
    for (ImportAsset &asset : list)
        customKeysToNames(*this, asset);
    return list;
}

QList<ImportAsset> MetaDataMapping::read(const QByteArray &bytes)
{
    ImportBuffer device(bytes);
    // Null for a format without a reader; readMetaData then gives each asset a result that holds
    // just a message.
    const QSharedPointer<MetadataReader> reader = metadataReaderFor(m_mapping);
    QList<ImportAsset> result;
    const QList<ImportAsset> toRead = assetsToRead();
    ImportProgress *progress = ImportProgress::current();
    for (const ImportAsset &asset : toRead) {
        // A stop takes effect between two assets, and the throw discards the results gathered so
        // far.
        if (Util::stopRequested())
            throw importStoppedText();
        result.append(readMetaData(reader, &device, asset, true));
        device.seek(0);
        // The first asset's read parsed the file; the rest are asset by asset.
        if (progress && result.size() == 1) {
            device.setReachedCounter(nullptr);
            progress->setStep(ImportProgress::ReadingAssets, toRead.size());
        }
        // Comes after setStep so that the first asset counts towards the new step: with 5 assets,
        // the step begins with 5 and 1 is reported done at once.
        if (progress)
            progress->setDone(result.size());
    }
    return result;
}

QList<ImportAsset> MetaDataMapping::readMap(const QVariantMap &values)
{
    const QSharedPointer<MetadataReader> reader = metadataReaderFor(m_mapping);
    QList<ImportAsset> result;
    for (const ImportAsset &asset : assetsToRead())
        result.append(readMetaDataFromMap(reader, values, asset, true));
    return result;
}

void MetaDataMapping::updateAllowedValues(ImportAsset &asset)
{
    const QVariantMap custom = asset.asset.custom();
    for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
        // A value may be keyed by database key or by name, so both are tried; the first text field
        // of the assets that fits is taken.
        auto field = std::find_if(fields.begin(), fields.end(), [&it](const Kelm::CustomMetaDataFieldData &f) {
            return f.type() == QMetaType::QString && f.extends() == Kelm::CustomMetaDataField::Assets
                && (f.dbKey() == it.key() || f.name() == it.key());
        });
        if (field == fields.end())
            continue;
        const QStringList texts =
            it.value().userType() == QMetaType::QStringList ? it.value().toStringList() : QStringList{it.value().toString()};
        for (const QString &text : texts) {
            // The field grows in place, so for the values A, B, A the second A is already allowed
            // and is not added twice.
            if (!isAllowedValue(text, *field))
                addAllowedValue(text, m_mapping.fieldMappings(), *field);
        }
    }
}

bool isAllowedValue(const QString &text, const Kelm::CustomMetaDataFieldData &field)
{
    // The comparison is exact, including case, and an empty list allows nothing.
    const QList<Kelm::CustomMetaDataFieldValuesDataValue> values = field.allowedValues().values();
    return std::any_of(values.cbegin(), values.cend(),
                       [&text](const Kelm::CustomMetaDataFieldValuesDataValue &v) { return v.value() == text; });
}

bool addAllowedValue(const QString &text, const QList<Kelm::MetadataFieldMapping> &rules,
                     Kelm::CustomMetaDataFieldData &field)
{
    const auto rule = std::find_if(rules.cbegin(), rules.cend(), [&field](const Kelm::MetadataFieldMapping &r) {
        return r.customField() == field.name();
    });
    // The first rule that names the field decides, and 0 is the one setting that lets its list
    // grow. Without such a rule the field stays as it was.
    if (rule == rules.cend() || rule->allowedValuesRule() != 0)
        return false;
    // The new value goes into local copies, which must be set back from the inside out: the list
    // into allowed, then allowed into the field. Duplicates are not checked here; the caller asks
    // isAllowedValue first.
    Kelm::CustomMetaDataFieldValuesData allowed = field.allowedValues();
    QList<Kelm::CustomMetaDataFieldValuesDataValue> values = allowed.values();
    Kelm::CustomMetaDataFieldValuesDataValue value;
    value.setValue(text);
    values.append(value);
    allowed.setValues(values);
    field.setAllowedValues(allowed);
    return true;
}

void customKeysToNames(const MetaDataImportBase &importer, ImportAsset &asset)
{
    const QList<Kelm::CustomMetaDataFieldData> assetFields = importer.fieldsOfKind(Kelm::CustomMetaDataField::Assets);
    QVariantMap named;
    const QVariantMap custom = asset.asset.custom();
    for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
        // Keys are compared with database keys alone, so running this again on a converted asset
        // would drop values whose field name differs from its key.
        const auto field = std::find_if(assetFields.cbegin(), assetFields.cend(),
                                        [&it](const Kelm::CustomMetaDataFieldData &f) { return f.dbKey() == it.key(); });
        if (field != assetFields.cend())
            named.insert(field->name(), it.value());
    }
    asset.asset.setCustom(named);
}

QString importMetaData(const QString &fileName, ImportAsset &asset, QList<Kelm::CustomMetaDataFieldData> &fields,
                       const Kelm::MetadataMapping &mapping)
{
    return importErrorOf([&] {
        const QSharedPointer<MetaDataImportBase> importer = MetaDataMapping::create(mapping);
        QList<ImportAsset> list{asset};
        // The import works on copies, assigned back after importAssets returns, so a throw before
        // that leaves both of the caller's arguments as they were.
        QList<Kelm::CustomMetaDataFieldData> newFields = fields;
        const QByteArray bytes = checkSidecarFile(fileName);
        MetaDataImportBase::importAssets(importer, bytes, list, newFields,
                                         [](const ImportAsset &, const ImportAsset &) { return true; });
        asset = list.first();
        fields = newFields;
    });
}

} // namespace AssetIO
