#pragma once

#include "delete/deletableasset.h"
#include "widgets/assetdeleter.h"

//! Opens the delete dialogs for the asset browser (registered through
//! Deletion::AssetDeleter at start-up).
class DeleteDialogOpener : public Deletion::AssetDeleter
{
public:
    //! Makes the process-wide opener and registers it.
    static void registerInstance();

    void quickDelete(const QVariantList &assets, int mode) override;
    void advancedDelete(const QVariantList &assets) override;

    //! The live assets of the variants; anything else is left out.
    static QList<DeletableAsset> assetsFrom(const QVariantList &assets);
};
