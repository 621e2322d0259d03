/*
 * Merges the assets an importer reads from a metadata file into those the caller already has.
 * checkSidecarFile vets the file and returns its bytes; importAssets runs the importer on them,
 * and importEntries reads, remaps custom fields to database keys, matches and checks frame rates.
 * Failures that end an import travel as thrown QString texts, which importErrorOf turns into a
 * return value, while doubts about one asset go into its messages. The importer's fields, assets,
 * m_given and matchFunction are replaced by each importEntries call.
 */
#include "assetio/metadataimportbase.h"

#include "assetio/importprogress.h"
#include "util/stoprequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("AssetIO", text); }

// The first video track with a valid rate decides; without one the result is a default rate, which
// callers test with isValid().
Media::FrameRate firstVideoRate(const Kelm::ClipData &clip)
{
    for (const Kelm::VideoEssenceData &video : clip.video()) {
        if (video.frameRate().isValid())
            return video.frameRate();
    }
    return Media::FrameRate();
}

template<typename Record>
void remapRecords(QList<Record> &records, const QList<Kelm::CustomMetaDataFieldData> &fields, const char *message,
                  QStringList &messages)
{
    for (Record &record : records) {
        // Collected afresh for each record, so a key unknown in three records gives three
        // messages.
        QStringList unmatched;
        record.setCustom(AssetIO::remapCustomFields(record.custom(), fields, unmatched));
        for (const QString &key : qAsConst(unmatched))
            messages.append(tr(message).arg(key));
    }
}

} // namespace

namespace AssetIO {

MetaDataImportBase::~MetaDataImportBase() = default;

QList<ImportAsset> MetaDataImportBase::readMap(const QVariantMap &) { return {}; }

void MetaDataImportBase::updateAllowedValues(ImportAsset &) {}

// Null says that no user mapping is involved; importMetaDataForAssets then returns an empty
// mapping list.
Kelm::MetadataMapping *MetaDataImportBase::mapping() { return nullptr; }

QList<Kelm::CustomMetaDataFieldData> MetaDataImportBase::fieldsOfKind(int kind) const
{
    QList<Kelm::CustomMetaDataFieldData> result;
    for (const Kelm::CustomMetaDataFieldData &field : fields) {
        if (int(field.extends()) == kind)
            result.append(field);
    }
    return result;
}

// Compares with m_given, not the merged list, because the merge has already overwritten the given
// clip there. The look-up by name works since importEntries gives a matched asset the name of its
// given one.
void MetaDataImportBase::checkFrameRate(ImportAsset &asset)
{
    for (const ImportAsset &existing : qAsConst(m_given)) {
        if (existing.name != asset.name || existing.asset.assetType() != Kelm::AssetData::Clip)
            continue;
        const Media::FrameRate expected = firstVideoRate(existing.clip);
        if (!expected.isValid()) {
            asset.messages.append(tr("Existing clip has no frame rate set"));
            continue;
        }
        const Media::FrameRate actual = firstVideoRate(asset.clip);
        // An import without a video rate is no mismatch; 25 expected against 24 read is reported,
        // and the asset is kept.
        if (actual.isValid() && actual != expected) {
            asset.messages.append(tr("Frame rates do not match - expected:%1 actual:%2")
                                      .arg(expected.toDisplayString(), actual.toDisplayString()));
        }
    }
}

void MetaDataImportBase::importEntries(QByteArray bytes, QList<ImportAsset> given,
                                       QList<Kelm::CustomMetaDataFieldData> templateFields, MatchFunction match)
{
    matchFunction = std::move(match);
    fields = std::move(templateFields);
    // These members are in place before read() runs, so an override can use them. m_given keeps
    // the state before the merge for checkFrameRate.
    assets = given;
    m_given = given;
    QList<ImportAsset> read = this->read(bytes);
    // Only what was read is remapped; the given assets enter the merge with their custom values
    // untouched.
    for (ImportAsset &asset : read) {
        remapClipCustomFields(*this, asset);
        remapLogEntryCustomFields(*this, asset);
        remapMarkerCustomFields(*this, asset);
    }
    QList<ImportAsset> merged = given;
    // Matching by name is a look-up: a scan of every asset for each one read
    // made an import of many clips grow with the square of their count. The
    // positions of each name stay ascending, so the first match is the same.
    using PlainMatch = bool (*)(const ImportAsset &, const ImportAsset &);
    // target() is null unless the function holds exactly this kind of pointer. A lambda that calls
    // sameAssetName therefore takes the linear scan below, with the same matches.
    const PlainMatch *plain = matchFunction.target<PlainMatch>();
    const bool byName = plain && *plain == &sameAssetName;
    QHash<QString, QList<int>> positions;
    if (byName) {
        for (int i = 0; i < merged.size(); ++i)
            positions[assetName(merged.at(i))].append(i);
    }
    // Matching runs against the list as it grows. With A and B given and B, C, C read, B replaces
    // index 1, the first C is appended at index 2 and the second C replaces it there.
    for (ImportAsset &imported : read) {
        int found = -1;
        if (byName) {
            const auto it = positions.constFind(assetName(imported));
            // removeOne below can leave an empty list under a name, so the key alone does not
            // prove a match.
            if (it != positions.cend() && !it->isEmpty())
                found = it->first();
        } else if (matchFunction) {
            for (int i = 0; i < merged.size() && found < 0; ++i) {
                if (matchFunction(merged.at(i), imported))
                    found = i;
            }
        }
        if (found >= 0) {
            const QString before = byName ? assetName(merged.at(found)) : QString();
            // The read asset replaces the given one whole; only the given name is carried over.
            imported.name = merged.at(found).name;
            merged[found] = imported;
            const QString after = byName ? assetName(merged.at(found)) : QString();
            // The replacement can change the look-up name. If the given clip is called a.mov but
            // its asset name ends in b.mov, an import without a clip name matches as a.mov and is
            // then known as b.mov. The index must follow, or later look-ups would find the wrong
            // entry.
            if (after != before) {
                positions[before].removeOne(found);
                QList<int> &list = positions[after];
                // Inserting at the lower bound keeps the positions ascending, on which first()
                // relies.
                list.insert(std::lower_bound(list.begin(), list.end(), found), found);
            }
        } else {
            imported.messages.append(tr("Unexpected asset %1 in imported XML.").arg(assetName(imported)));
            merged.append(imported);
            found = merged.size() - 1;
            if (byName)
                positions[assetName(merged.at(found))].append(found);
        }
        updateAllowedValues(merged[found]);
        checkFrameRate(merged[found]);
    }
    assets = merged;
}

void MetaDataImportBase::importAssets(const QSharedPointer<MetaDataImportBase> &importer, const QByteArray &bytes,
                                      QList<ImportAsset> &assets, QList<Kelm::CustomMetaDataFieldData> &fields,
                                      const MatchFunction &matchFunction)
{
    // MetaDataFactory returns null when neither a mapping nor a built-in importer fits.
    if (!importer)
        throw tr("Unsupported metadata format");
    importer->importEntries(bytes, assets, fields, matchFunction);
    // Copied back only after importEntries has returned, so a throw from it leaves the caller's
    // lists as they were.
    fields = importer->fields;
    assets = importer->assets;
    // The merge starts from the given assets, so this means that none were given and none were
    // read.
    if (assets.isEmpty())
        throw tr("Failed to import any assets");
}

// An empty result means success, so a text thrown by a step must not be empty.
QString importErrorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const QString &message) {
        return message;
    } catch (...) {
        return tr("Unknown error");
    }
    return QString();
}

// Throws a text for whatever rules the file out. The checks on name, size and suffix come first,
// so that a hopeless file is refused without being opened.
QByteArray checkSidecarFile(const QString &fileName)
{
    if (fileName.isEmpty())
        throw tr("No import file specified.");
    const QFileInfo info(fileName);
    if (!info.exists())
        throw tr("The file %1 does not exist.").arg(fileName);
    if (info.size() > maximumSidecarSize) {
        throw tr("The file %1 is too large to be a sidecar (max=%2).\n\nTry splitting the content.")
            .arg(fileName)
            .arg(maximumSidecarSize);
    }
    const QString suffix = info.suffix().toLower();
    static const QStringList documents{"doc", "docx", "pdf", "rtf", "odf"};
    static const QStringList spreadsheets{"xls", "xlsx", "ods"};
    if (documents.contains(suffix)) {
        throw tr("The file %1 looks like a document.\n\nTry putting the document contents into a txt file and "
                 "re-importing.")
            .arg(fileName);
    }
    if (spreadsheets.contains(suffix)) {
        throw tr("The file %1 looks like a spreadsheet.\n\nTry exporting the contents into a csv file and re-importing.")
            .arg(fileName);
    }
    Util::StoppableDevice<QFile> file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw tr("The file %1 could not be opened.").arg(fileName);
    // Read no more than the limit, even if the file grew since it was measured,
    // and in blocks: a stop is seen between two.
    file.setReadLimit(maximumSidecarSize + 1);
    ImportProgress *progress = ImportProgress::current();
    if (progress) {
        progress->setStep(ImportProgress::ReadingFile, info.size());
        file.setReachedCounter(progress->doneCounter());
    }
    QByteArray bytes;
    bytes.reserve(int(qMin<qint64>(info.size(), maximumSidecarSize + 1)));
    for (;;) {
        const QByteArray block = file.read(4 * 1024 * 1024);
        // The end of the file, a stop and a read error can all end the loop here; the tests after
        // it tell them apart.
        if (block.isEmpty())
            break;
        bytes += block;
    }
    // Tested before the other outcomes, so a stop is not reported as an unreadable or empty file
    // and a partial read is not returned.
    if (Util::stopRequested())
        throw importStoppedText();
    if (file.error() != QFileDevice::NoError)
        throw tr("The file %1 could not be read.").arg(fileName);
    // The read limit lies one byte above the maximum to make growth visible: a file of exactly the
    // maximum passes, one byte more is refused.
    if (bytes.size() > maximumSidecarSize) {
        throw tr("The file %1 is too large to be a sidecar (max=%2).\n\nTry splitting the content.")
            .arg(fileName)
            .arg(maximumSidecarSize);
    }
    if (bytes.isEmpty())
        throw tr("The file %1 was empty.").arg(fileName);
    return bytes;
}

QString importStoppedText()
{
    return tr("The import was stopped.");
}

// The clip's own name wins; otherwise the last path component serves, so /media/a.mov gives a.mov.
QString assetName(const ImportAsset &asset)
{
    const QString withExtension = asset.clip.nameWithExtension();
    if (!withExtension.isEmpty())
        return withExtension;
    return QFileInfo(asset.name).fileName();
}

// importEntries recognises this function by its address and replaces it with a hash look-up on
// assetName. The rule here must stay plain equality of those names, or the two would disagree. Two
// assets without any name count as equal.
bool sameAssetName(const ImportAsset &existing, const ImportAsset &imported)
{
    return assetName(existing) == assetName(imported);
}

// An asset that carries only a name, video tracks or messages still counts as empty.
bool isMetaDataEmpty(const ImportAsset &asset)
{
    const Kelm::ClipMetaData &metadata = asset.clip.metadata();
    return metadata.clipName().isEmpty() && metadata.scene().isEmpty() && metadata.take().isEmpty()
           && asset.clip.capture().project().isEmpty() && asset.clip.capture().tape().isEmpty()
           && asset.asset.comment().isEmpty() && asset.asset.custom().isEmpty() && asset.logEntries.isEmpty()
           && asset.markers.isEmpty();
}

// Builds a new map keyed by dbKey, so a value whose name has no field is dropped with a message.
// The first field of a name is used.
void remapClipCustomFields(const MetaDataImportBase &importer, ImportAsset &asset)
{
    const QList<Kelm::CustomMetaDataFieldData> fields = importer.fieldsOfKind(Kelm::CustomMetaDataField::Assets);
    QVariantMap remapped;
    const QVariantMap &values = asset.asset.custom();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto field = std::find_if(fields.cbegin(), fields.cend(),
                                        [&](const Kelm::CustomMetaDataFieldData &f) { return f.name() == it.key(); });
        if (field == fields.cend()) {
            asset.messages.append(tr("No import mapping for field '%1' to KELM custom metadata field.").arg(it.key()));
            continue;
        }
        QVariant value = it.value();
        // Text becomes a real boolean: "false", "0" and an empty text give false, other text gives
        // true.
        if (field->type() == QMetaType::Bool)
            value = QVariant(value.toBool());
        remapped.insert(field->dbKey(), value);
    }
    asset.asset.setCustom(remapped);
    // The clip holds asset data of its own, which must carry the same custom values.
    asset.clip.asset().setCustom(remapped);
}

void remapLogEntryCustomFields(const MetaDataImportBase &importer, ImportAsset &asset)
{
    remapRecords(asset.logEntries, importer.fieldsOfKind(Kelm::CustomMetaDataField::Logs),
                 "No import mapping for field '%1' to KELM custom log entry metadata field.", asset.messages);
}

void remapMarkerCustomFields(const MetaDataImportBase &importer, ImportAsset &asset)
{
    remapRecords(asset.markers, importer.fieldsOfKind(Kelm::CustomMetaDataField::Markers),
                 "No import mapping for field '%1' to KELM custom marker metadata field.", asset.messages);
}

QVariantMap remapCustomFields(const QVariantMap &values, const QList<Kelm::CustomMetaDataFieldData> &fields,
                              QStringList &unmatched)
{
    QVariantMap remapped;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Such a key is skipped with a log line only and does not appear in unmatched.
        if (it.key().startsWith(QLatin1String("field_"))) {
            qWarning() << "remapCustomFields: looks like an internal name instead of a username";
            continue;
        }
        bool matched = false;
        // The loop does not stop at a match: two fields of the same name with different keys both
        // receive the value. Values are passed on without the boolean conversion made for clips.
        for (const Kelm::CustomMetaDataFieldData &field : fields) {
            if (field.name() == it.key()) {
                remapped.insert(field.dbKey(), it.value());
                matched = true;
            }
        }
        if (!matched)
            unmatched.append(it.key());
    }
    return remapped;
}

} // namespace AssetIO
