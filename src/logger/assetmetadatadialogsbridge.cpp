/*
 * Passes metadata requests for asset entries on to the shared metadata dialogs. Each request first
 * reduces the entries to their live assets and does nothing if none remain or there are no
 * dialogs.
 */
#include "logger/assetmetadatadialogsbridge.h"

#include "widgets/metadatadialogs.h"

#include <QApplication>

namespace {

// Entries without an asset are skipped, so the result can be shorter than the input.
QVariantList liveAssets(const QList<AssetEntry> &entries)
{
    QVariantList assets;
    for (const AssetEntry &entry : entries) {
        const Kelm::AssetPtr asset = entry.asset();
        if (asset)
            assets.append(QVariant::fromValue(asset));
    }
    return assets;
}

} // namespace

QList<AssetEntry> AssetMetaDataDialogsBridge::importMetaData(const QList<AssetEntry> &entries)
{
    AssetIO::MetadataDialogs *dialogs = AssetIO::MetadataDialogs::instance();
    const QVariantList assets = liveAssets(entries);
    if (!dialogs || assets.isEmpty())
        return {};
    // The dialog writes what the user accepts into the live assets themselves.
    dialogs->importMetadata(assets, QApplication::activeWindow());
    // Returns all the entries it was given, including those skipped for having no asset; an empty
    // list means no dialog was opened.
    return entries;
}

void AssetMetaDataDialogsBridge::exportMetaData(const QList<AssetEntry> &entries)
{
    AssetIO::MetadataDialogs *dialogs = AssetIO::MetadataDialogs::instance();
    const QVariantList assets = liveAssets(entries);
    if (!dialogs || assets.isEmpty())
        return;
    // Goes by the entries given, not the live ones: two entries with one live asset still give
    // "assets".
    const QString baseName = entries.size() == 1 ? entries.first().name() : QStringLiteral("assets");
    dialogs->exportMetadata(assets, baseName, QApplication::activeWindow());
}

void AssetMetaDataDialogsBridge::exportMarkers(const AssetEntry &entry)
{
    AssetIO::MetadataDialogs *dialogs = AssetIO::MetadataDialogs::instance();
    const QVariantList assets = liveAssets({ entry });
    if (!dialogs || assets.isEmpty())
        return;
    // An entry named "Final" suggests "Final_markers".
    dialogs->exportMetadata(assets, entry.name() + QStringLiteral("_markers"), QApplication::activeWindow());
}

void AssetMetaDataDialogsBridge::updateMetaData(const QList<AssetEntry> &entries)
{
    AssetIO::MetadataDialogs *dialogs = AssetIO::MetadataDialogs::instance();
    const QVariantList assets = liveAssets(entries);
    if (dialogs && !assets.isEmpty())
        dialogs->updateMetadata(assets, QApplication::activeWindow());
}

void AssetMetaDataDialogsBridge::registerInstance()
{
    // Static because only its address is registered, so it must outlive this call; calling again
    // registers the same object.
    static AssetMetaDataDialogsBridge bridge;
    AssetMetaDataDialogs::setInstance(&bridge);
}
