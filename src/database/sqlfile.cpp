/*
 * Reads rows of the files table into file records, finds file ids by hash or asset, and deletes
 * file rows and their assets. Reading is driven by field numbers: allFields lists them, fieldName
 * turns each into a column for the SELECT, and setField converts the returned value and stores it
 * in the record. The asset id takes a separate path, because it is used to load an asset instead
 * of being stored as a plain value.
 */
#include "database/sqlfile.h"

#include "database/databaseutil.h"
#include "database/sqlasset.h"

#include <QDebug>

namespace {
const QString kFilesDatabase = QStringLiteral("quillmere");
// Column number of asset_id within allFields. fieldName knows it but setField does not, so
// getFileData has to pick it out itself.
constexpr int assetIdField = 6;
}

namespace SQL::FileData {

QString fieldName(int field)
{
    switch (field) {
    case Kelm::FileData::CreatedField: return QStringLiteral("created");
    case Kelm::FileData::ModifiedField: return QStringLiteral("modified");
    case Kelm::FileData::OwnerField: return QStringLiteral("owner");
    case Kelm::FileData::TypeField: return QStringLiteral("type");
    case Kelm::FileData::FilesizeField: return QStringLiteral("filesize");
    case Kelm::FileData::HashField: return QStringLiteral("hash");
    case assetIdField: return QStringLiteral("asset_id");
    case Kelm::FileData::PlaceholderField: return QStringLiteral("is_placeholder");
    default:
        qWarning() << "Don't know field name for " << field;
        return QString();
    }
}

// The numbers must stay 0 to 7 in rising order without gaps: getFileData uses a field number
// directly as the index into the returned row, so field 6 is read from position 6.
QList<int> allFields()
{
    return {0, 1, 2, 3, 4, 5, 6, 7};
}

bool setField(const QVariant &value, int field, Kelm::FileData &file)
{
    switch (field) {
    case Kelm::FileData::CreatedField: file.setCreated(DatabaseUtil::markUtc(value.toDateTime())); return true;
    case Kelm::FileData::ModifiedField: file.setModifiedTime(DatabaseUtil::markUtc(value.toDateTime())); return true;
    case Kelm::FileData::OwnerField: file.setOwner(value.toString()); return true;
    case Kelm::FileData::TypeField: {
        const QString suffix = value.toString();
        // An empty suffix leaves the record's default type in place and still counts as handled.
        if (!suffix.isEmpty())
            file.setType(Util::FileType::fromSuffix(suffix));
        return true;
    }
    case Kelm::FileData::FilesizeField: file.setFilesize(value.toLongLong()); return true;
    case Kelm::FileData::HashField: file.setHash(value.toByteArray()); return true;
    case Kelm::FileData::PlaceholderField: file.setPlaceholder(value.toBool()); return true;
    default:
        qWarning() << "Can't convert from database value " << field;
        return false;
    }
}

// A missing row is logged at debug level and a row of the wrong length as a warning; both yield
// the default record. With withAsset false, the asset id that was read is dropped and the record
// keeps its default asset.
Kelm::FileData getFileData(int fileId, bool withAsset, bool typedDefaults)
{
    if (!DatabaseUtil::isValidId(fileId))
        return Kelm::FileData();
    QStringList columns;
    for (int field : allFields())
        columns << fieldName(field);
    const QVariantList values = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT %1 FROM quillmere.files WHERE file_id = '%2'").arg(columns.join(QLatin1Char(',')))
            .arg(fileId),
        kFilesDatabase, columns.size());
    if (values.isEmpty()) {
        qDebug() << "SQL::FileData::getFileData: no file with id" << fileId;
        return Kelm::FileData();
    }
    if (values.size() != columns.size()) {
        qWarning() << "SQL::FileData::getFileData: incorrect number of values";
        return Kelm::FileData();
    }
    Kelm::FileData file;
    file.setFileID(fileId);
    int assetId = -1;
    for (int field : allFields()) {
        // setField would warn about this field and return false, so it must not be sent there.
        if (field == assetIdField)
            assetId = values.at(field).toInt();
        else
            setField(values.at(field), field, file);
    }
    // A placeholder file may carry a made-up hash text, which must not pass for a content hash.
    // The test needs both the flag and the hash, so it waits until the loop has set all fields.
    if (file.isPlaceholder() && file.hash().startsWith("placeholder"))
        file.setHash(QByteArray());
    if (withAsset)
        file.setAsset(SQL::Asset::getAsset(assetId, typedDefaults));
    // The setters above ran only to load stored values, so the marks are cleared last, on the file
    // and on its asset separately.
    file.clearModified();
    file.asset().clearModified();
    return file;
}

// With two arguments the bool means typedDefaults, not withAsset; the asset is always loaded here.
Kelm::FileData getFileData(int fileId, bool typedDefaults)
{
    return getFileData(fileId, true, typedDefaults);
}

} // namespace SQL::FileData

namespace SQL::File {

int fileIdForHash(const Kelm::Hash &hash)
{
    if (!hash.isValid())
        return -1;
    // The hash text comes from files and other clients: it is bound, not pasted.
    const int id = DatabaseUtil::selectSingleInt(QStringLiteral("SELECT file_id FROM quillmere.files WHERE hash = ?"), kFilesDatabase,
                                                 {QString::fromLatin1(hash.toVersionedString())});
    // Folds 0 and negative results into -1, the one value for "no such file" here.
    return id > 0 ? id : -1;
}

QList<int> fileIdsForAsset(int assetId)
{
    return DatabaseUtil::selectIntList(
        QStringLiteral("SELECT file_id FROM quillmere.files WHERE asset_id = '%1'").arg(assetId), kFilesDatabase);
}

// When several files share the asset, this is the first id in whatever order the database returns
// them.
int fileIdForAsset(int assetId)
{
    const QList<int> ids = fileIdsForAsset(assetId);
    return ids.isEmpty() ? -1 : ids.first();
}

bool removeFromDatabase(int fileId)
{
    if (fileId == -1)
        return false;
    const bool ok =
        DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.files WHERE( file_id='%1')").arg(fileId), kFilesDatabase);
    if (!ok)
        qWarning() << "SQL::removeFromDatabase: failed to remove file from quillmere database";
    return ok;
}

bool deleteFileAsset(Kelm::FileData file)
{
    return SQL::Asset::deleteAsset(file.asset().assetID());
}

// Adds three counts of rows that name the file under a different clip. With 0 video, 1 audio and 0
// link rows the sum is 1 and the file is in use; rows of clipId itself are left out by the <>
// test.
bool isUsedByOtherClip(int fileId, int clipId)
{
    const int users = DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT ( SELECT COUNT(*) FROM quillmere.video_essence WHERE file_id = ? AND clip_id <> ? ) + "
                       "( SELECT COUNT(*) FROM quillmere.audio_essence WHERE file_id = ? AND clip_id <> ? ) + "
                       "( SELECT COUNT(*) FROM quillmere.link_files_assets WHERE file_id = ? AND clip_id <> ? )"),
        kFilesDatabase, {fileId, clipId, fileId, clipId, fileId, clipId});
    // A count that failed counts as in use: a file row is never deleted on a guess.
    return users != 0;
}

} // namespace SQL::File
