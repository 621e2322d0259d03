/*
 * Deletes an asset's database rows inside one transaction, then tells the live asset that they are
 * gone. The work goes location by location: the link first, then the file's rows, then the
 * location itself if nothing links to it any more; the clip, image or file record follows. Each
 * step's result is checked, and the first failure returns before the commit. The live asset and
 * the caller's message are touched only after the commit has succeeded.
 */
#include "delete/assetrowremover.h"

#include "database/databaseutil.h"
#include "database/sqlclip.h"
#include "database/sqlessence.h"
#include "database/sqlfile.h"
#include "database/sqlfilelinks.h"
#include "database/sqllocation.h"
#include "database/transaction.h"
#include "delete/deletableasset.h"

#include <QDebug>
#include <QSet>
#include <QSqlQuery>

namespace {

// Names the schema for the transaction and the count query; the query text below spells the same
// name out again, so the two must change together.
const QString schema = QStringLiteral("quillmere");

//! -1 when the count could not be read.
int linksOfLocation(int locationId)
{
    // The counts of the three link tables are added up: 2, 0 and 1 give 3. The table name is put
    // into the text because SQL cannot bind it; the id is bound.
    int total = 0;
    for (const char *table : {"files_in_media_spaces", "gone_file_locations", "archive_file_locations"}) {
        bool ok = false;
        QSqlQuery query = DatabaseUtil::executeQuery(
            QStringLiteral("SELECT COUNT(*) FROM quillmere.%1 WHERE media_space_location_id=?").arg(QLatin1String(table)),
            schema, {locationId}, &ok);
        // An unread count must not pass for 0, since 0 lets the caller delete the location.
        if (!ok || !query.next())
            return -1;
        total += query.value(0).toInt();
    }
    return total;
}

} // namespace

bool AssetRowRemover::remove(const DeletableAsset &asset, QVariantMap *message, QString *error)
{
    // Logs the reason, hands it over if the caller wants it, and returns false, so that a failing
    // step can leave in one statement.
    const auto failed = [&](const QString &what) {
        qWarning().noquote() << "AssetRowRemover::remove:" << asset.name() << what;
        if (error)
            *error = what;
        return false;
    };
    if (!asset.isValid())
        return failed(QStringLiteral("the asset is not loaded"));

    Database::Transaction transaction(schema);
    if (!transaction.isValid())
        return failed(QStringLiteral("the asset database cannot be reached"));

    QVariantMap value;
    value.insert(QStringLiteral("asset_id"), asset.assetId());

    QSet<int> doneLocations;
    QSet<int> doneFiles;
    const QList<Kelm::LocationData> all = asset.locations() + asset.goneLocations() + asset.archiveLocations();
    for (const Kelm::LocationData &location : all) {
        const int locationId = location.mediaSpaceLocationID();
        if (doneLocations.contains(locationId))
            continue;
        if (!SQL::MediaSpace::deleteLinks(location))
            return failed(QStringLiteral("the links of file %1 could not be removed").arg(location.fileID()));
        // A file with copies on several locations comes up once for each. With file 7 on locations
        // 3 and 5, both links are deleted but the file's rows only at location 3.
        if (!doneFiles.contains(location.fileID())) {
            if (!SQL::File::removeFromDatabase(location.fileID()))
                return failed(QStringLiteral("file %1 could not be removed").arg(location.fileID()));
            doneFiles.insert(location.fileID());
        }
        // Counted after the link above is deleted, so that this copy does not keep its own
        // location alive.
        const int links = linksOfLocation(locationId);
        if (links < 0)
            return failed(QStringLiteral("the use of location %1 could not be read").arg(locationId));
        if (links == 0 && !SQL::Location::deleteLocation(locationId))
            return failed(QStringLiteral("location %1 could not be removed").arg(locationId));
        doneLocations.insert(locationId);
    }

    const DeletableAsset::Values &v = asset.values();
    switch (asset.kind()) {
    case DeletableAsset::ClipAsset:
        // The id stays -1 unless the clip's video is an image sequence, so other clips skip the
        // frame files.
        if (v.imageSequenceEssenceId > 0) {
            for (int fileId : SQL::ImageSequenceSQL::imageFilesForVideoEssence(v.imageSequenceEssenceId)) {
                if (!SQL::MediaSpace::deleteFileLinks(fileId))
                    return failed(QStringLiteral("the links of frame file %1 could not be removed").arg(fileId));
            }
        }
        if (!SQL::Clip::deleteClip(v.clipRecord))
            return failed(QStringLiteral("clip %1 could not be removed").arg(asset.id()));
        value.insert(QStringLiteral("clip_id"), asset.id());
        break;
    case DeletableAsset::ImageAsset:
        if (!SQL::Image::deleteImage(v.imageRecord))
            return failed(QStringLiteral("image %1 could not be removed").arg(asset.id()));
        value.insert(QStringLiteral("image_id"), asset.id());
        break;
    case DeletableAsset::FileAsset:
        if (!SQL::File::deleteFileAsset(v.fileRecord))
            return failed(QStringLiteral("the asset of file %1 could not be removed").arg(asset.id()));
        value.insert(QStringLiteral("file_id"), asset.id());
        break;
    case DeletableAsset::SequenceAsset:
    case DeletableAsset::NoAsset:
        break;
    }
    if (!transaction.commit())
        return failed(QStringLiteral("the removal could not be committed"));
    // Only now are the rows gone for everybody: the live asset may forget them.
    asset.invalidate();
    // Written last, so a failed removal leaves the caller's map as it was.
    if (message)
        *message = value;
    return true;
}
