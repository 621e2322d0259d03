#pragma once

#include "widgets/metadatadialogs.h"

#include <QList>

class AssetEntry;

//! Opens the metadata import, update and export dialogs for the media views
//! and panels (registered through AssetIO::MetadataDialogs at start-up).
class MetaDataDialogOpener : public AssetIO::MetadataDialogs
{
public:
    //! Makes the process-wide opener and registers it.
    static void registerInstance();

    void importMetadata(const QVariantList &assets, QWidget *parent) override;
    void updateMetadata(const QVariantList &assets, QWidget *parent) override;
    void exportMetadata(const QVariantList &assets, const QString &baseName, QWidget *parent) override;

    //! The entries of the live assets of the variants; anything else is left out.
    static QList<AssetEntry> entriesFrom(const QVariantList &assets);
};
