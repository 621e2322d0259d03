/*
 * Runs one metadata file against records taken from the selected entries and later writes the
 * differences to the live objects. create turns each entry into an ImportAsset; run keeps one list
 * as it was, lets the import functions change another and builds the report from the result.
 * import then finds the asset of an entry by name, hands it to apply and drops it from the list.
 * The name from importAssetOf is the key that ties these stages together, so it must come out the
 * same for an entry at each of them.
 */
#include "assetio/metadataimportdefault.h"

#include "assetio/metadatafactory.h"
#include "assetio/metadatamapping.h"
#include "browser/assetentry.h"
#include "widgets/customui/customui.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace AssetIO {

namespace {

// With the default n of -1 a %n in the text is left alone; a count of zero or more replaces it and
// picks the plural form.
QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("AssetIO", text, disambiguation, n);
}

const QString separator = QStringLiteral("\n----------------------------------------------------------------\n");

// Finds an asset by its exact, case-sensitive name, or gives -1. For the names a, b, a a search
// for a gives 2 with last set and 0 without.
int indexNamed(const QList<ImportAsset> &assets, const QString &name, bool last)
{
    if (last) {
        for (int i = assets.size() - 1; i >= 0; --i) {
            if (assets.at(i).name == name)
                return i;
        }
        return -1;
    }
    for (int i = 0; i < assets.size(); ++i) {
        if (assets.at(i).name == name)
            return i;
    }
    return -1;
}

} // namespace

ImportAsset MetaDataImportDefault::importAssetOf(const AssetEntry &entry)
{
    ImportAsset asset;
    if (const Kelm::ClipPtr clip = entry.clip()) {
        asset.clip = clip->clipData();
        asset.name = clip->localVideoFilePath();
        // A clip without a local video path is known by its media file name instead.
        if (asset.name.isEmpty())
            asset.name = clip->mediaFileName();
    } else {
        // Stills and plain files are named by their media file, as catalogues name them.
        asset.name = entry.mainFileLocation().localPath();
    }
    if (const Kelm::AssetPtr live = entry.asset()) {
        if (const Kelm::AssetData *data = live->assetData())
            asset.asset = *data;
    }
    return asset;
}

// The importer is returned even when run fails: its report is then the error text, and
// m_storeFields stays false so that no fields are handed over. The caller's own list of fields
// does not grow, as fields is passed by value.
QSharedPointer<MetaDataImport> MetaDataImportDefault::create(const QString &fileName,
                                                             const Kelm::MetadataMapping &mapping,
                                                             const QList<AssetEntry> &entries,
                                                             QList<Kelm::CustomMetaDataFieldData> fields)
{
    auto importer = QSharedPointer<MetaDataImportDefault>::create();
    QList<ImportAsset> assets;
    for (const AssetEntry &entry : entries)
        assets.append(importAssetOf(entry));
    // The fields' allowed values the file grew are stored when the import is
    // applied, not when it is only previewed (the dialog previews every file
    // it is shown, and may be cancelled).
    importer->m_storeFields = importer->run(fileName, mapping, assets, fields) && !assets.isEmpty();
    return importer;
}

bool MetaDataImportDefault::run(const QString &fileName, const Kelm::MetadataMapping &mapping,
                                const QList<ImportAsset> &assets, QList<Kelm::CustomMetaDataFieldData> &fields)
{
    m_assets = assets;
    // Kept from the untouched list, because apply compares with it to tell which custom values the
    // file set.
    m_before = assets;
    m_fields = fields;
    m_reportText.clear();
    QString error;
    // A single asset is imported without a match function, several are told apart by
    // sameAssetName. With no assets the file is not read and the run succeeds with an empty
    // report.
    if (m_assets.size() == 1) {
        error = importMetaData(fileName, m_assets.first(), fields, mapping);
    } else if (m_assets.size() > 1) {
        QList<Kelm::MetadataMapping> mappings{mapping};
        error = importMetaDataForAssets(fileName, m_assets, fields, mappings, sameAssetName);
    }
    if (!error.isEmpty()) {
        m_reportText = error;
        return false;
    }
    // Must come before the reports: customReport takes its labels from m_fields and would
    // otherwise see the list from before the import.
    m_fields = fields;
    QString text;
    for (ImportAsset &asset : m_assets)
        text += assetReport(asset) + separator;
    text += emptyAssetMessages(m_assets).join(separator);
    m_reportText = text;
    return true;
}

QString MetaDataImportDefault::assetReport(ImportAsset &asset) const
{
    QString text;
    QTextStream stream(&text);
    const QString name = assetName(asset);
    stream << "\n" << tr("File name:\t") << (name.isEmpty() ? QString() : QFileInfo(name).fileName()) << "\n";
    const bool empty = isMetaDataEmpty(asset);
    // The warning is stored in the asset itself, ahead of the check for messages, so an asset
    // without metadata gets the warnings section even if the import left no message.
    if (empty)
        asset.messages.prepend(tr("Failed to import any meta data."));
    if (!asset.messages.isEmpty()) {
        stream << "\n" << tr("Import warnings:\n");
        for (const QString &message : qAsConst(asset.messages))
            stream << message << "\n";
    }
    if (!empty)
        clipReport(asset, stream);
    if (!asset.asset.custom().isEmpty())
        customReport(asset, stream);
    if (!asset.logEntries.isEmpty())
        stream << tr("Read %n log entries.", "%n is number of log entries (1 or more)", asset.logEntries.size())
               << "\n";
    if (!asset.markers.isEmpty())
        stream << tr("Read %n marker(s).", "%n is number of markers (1 or more)", asset.markers.size()) << "\n";
    stream.flush();
    return text;
}

// Shows the values as they stand after the import, whether the file set them or the entry had them
// already. An empty value still prints its label.
void MetaDataImportDefault::clipReport(const ImportAsset &asset, QTextStream &stream)
{
    stream << "\n";
    stream << "Clip name:\t" << asset.clip.metadata().clipName() << "\n";
    stream << "Comments:\t" << asset.asset.comment() << "\n";
    stream << "Scene:\t" << asset.clip.metadata().scene() << "\n";
    stream << "Take:\t" << asset.clip.metadata().take() << "\n";
    stream << "Project:\t" << asset.clip.capture().project() << "\n";
    stream << "Tape:\t" << asset.clip.capture().tape() << "\n";
}

void MetaDataImportDefault::customReport(const ImportAsset &asset, QTextStream &stream) const
{
    stream << "\n" << tr("Custom Metadata:\n\n");
    QStringList lines;
    const QVariantMap custom = asset.asset.custom();
    for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
        QString label;
        for (const Kelm::CustomMetaDataFieldData &field : m_fields) {
            // Both tests are needed: a log entry or marker field with the same key must not lend
            // its name. Without a match the label stays empty and the line starts with the colon.
            if (field.extends() == Kelm::CustomMetaDataField::Assets && field.dbKey() == it.key()) {
                label = field.name();
                break;
            }
        }
        // QVariant::toString gives an empty string for a list of several strings, so a list of A
        // and B is joined to "A, B" here.
        const QString value = it.value().userType() == QMetaType::QStringList
                                   ? it.value().toStringList().join(QLatin1String(", "))
                                   : it.value().toString();
        lines.append(label + QLatin1String(":\t") + value);
    }
    // The map is ordered by database key; sorting the finished lines orders them by label.
    lines.sort();
    for (const QString &line : qAsConst(lines))
        stream << line << "\n";
}

QStringList MetaDataImportDefault::emptyAssetMessages(const QList<ImportAsset> &assets)
{
    QStringList messages;
    for (const ImportAsset &asset : assets) {
        if (isMetaDataEmpty(asset))
            messages.append(tr("No metadata for asset %1 in imported XML.").arg(assetName(asset)));
    }
    return messages;
}

// Gives a default ImportAsset for an entry that was not part of the run, or whose asset import has
// already taken out.
ImportAsset MetaDataImportDefault::metaDataFor(const AssetEntry &entry) const
{
    const int i = indexNamed(m_assets, importAssetOf(entry).name, true);
    return i < 0 ? ImportAsset() : m_assets.at(i);
}

// Taking the first match and removing it lets entries with the same name use up their assets in
// order: with two assets named a.mov the first call applies index 0, the second call the one left.
// An entry without an asset is skipped silently.
void MetaDataImportDefault::import(const AssetEntry &entry)
{
    if (m_storeFields) {
        // Cleared first, so the fields are handed over once however many entries follow.
        m_storeFields = false;
        // The template lives on the GUI thread; an import applied on a worker
        // hands the fields over to it.
        const QList<Kelm::CustomMetaDataFieldData> fields = m_fields;
        QMetaObject::invokeMethod(CustomUI::instance(), [fields] { CustomUI::instance()->updateFields(fields); });
    }
    const int i = indexNamed(m_assets, importAssetOf(entry).name, false);
    if (i < 0)
        return;
    // apply gets a reference into m_assets, so the removal has to wait until it returns.
    apply(m_assets.at(i), entry);
    m_assets.removeAt(i);
}

void MetaDataImportDefault::apply(const ImportAsset &a, const AssetEntry &entry)
{
    // The mapping import starts from the entry's own values; only what the
    // file set or changed is written back, so an import never resends (and
    // never overwrites with stale copies) the values it did not touch.
    const int before = indexNamed(m_before, a.name, false);
    // Without a record from before, every custom value counts as set by the file.
    const QVariantMap old = before < 0 ? QVariantMap() : m_before.at(before).asset.custom();
    if (const Kelm::AssetPtr live = entry.asset()) {
        if (a.asset.isFieldModified(Kelm::AssetData::CommentField))
            live->setComment(a.asset.comment(), 1);
        const QVariantMap custom = a.asset.custom();
        for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
            // With old values k1=a, k2=b and new ones k1=a, k2=c, k3=d, k2 and k3 are written.
            // contains tells a new key from an old one even if its value is an invalid QVariant. A
            // key missing from the new map is not visited, so its live value stays.
            if (!old.contains(it.key()) || old.value(it.key()) != it.value())
                live->setCustomValue(it.key(), it.value(), 1);
        }
    }
    if (const Kelm::ClipPtr clip = entry.clip()) {
        const Kelm::ClipMetaData &metadata = a.clip.metadata();
        if (metadata.isFieldModified(Kelm::ClipMetaData::ClipNameField))
            clip->setName(metadata.clipName(), 1);
        if (metadata.isFieldModified(Kelm::ClipMetaData::SceneField))
            clip->setScene(metadata.scene(), 1);
        if (metadata.isFieldModified(Kelm::ClipMetaData::TakeField))
            clip->setTake(metadata.take(), 1);
        if (a.clip.capture().isFieldModified(Kelm::CaptureData::ProjectField))
            clip->setProject(a.clip.capture().project(), 1);
        if (a.clip.capture().isFieldModified(Kelm::CaptureData::TapeField))
            clip->setTape(a.clip.capture().tape(), 1);
    }
}

} // namespace AssetIO
