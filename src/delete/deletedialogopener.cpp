/*
 * Turns the browser's variants into deletable assets and shows them in the quick or the advanced
 * dialog. Both calls block until the dialog is closed.
 */
#include "delete/deletedialogopener.h"

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "delete/assetdeletedialog.h"
#include "delete/assetdeletemodel.h"
#include "delete/quickdeletedialog.h"

#include <QDebug>

void DeleteDialogOpener::registerInstance()
{
    // A function-local static outlives this call, so the registered pointer stays good, and
    // calling again registers the same object.
    static DeleteDialogOpener opener;
    Deletion::AssetDeleter::setInstance(&opener);
}

QList<DeletableAsset> DeleteDialogOpener::assetsFrom(const QVariantList &assets)
{
    QList<DeletableAsset> list;
    for (const QVariant &value : assets) {
        // A variant that holds no asset pointer gives null here; every cast of null fails, so it
        // ends in the warning. The others keep their order.
        const Kelm::AssetPtr asset = value.value<Kelm::AssetPtr>();
        if (auto *clip = qobject_cast<Kelm::Clip *>(asset.data()))
            list << DeletableAsset::fromClip(Kelm::ClipPtr(clip));
        else if (auto *image = qobject_cast<Kelm::Image *>(asset.data()))
            list << DeletableAsset::fromImage(Kelm::ImagePtr(image));
        else if (auto *file = qobject_cast<Kelm::File *>(asset.data()))
            list << DeletableAsset::fromFile(Kelm::FilePtr(file));
        else if (auto *sequence = qobject_cast<Kelm::Sequence *>(asset.data()))
            list << DeletableAsset::fromSequence(sequence);
        else
            qWarning() << "DeleteDialogOpener: an asset of no known kind is left out";
    }
    return list;
}

void DeleteDialogOpener::quickDelete(const QVariantList &assets, int mode)
{
    QuickDeleteDialog dialog;
    dialog.setAssets(assetsFrom(assets), mode);
    dialog.exec();
}

void DeleteDialogOpener::advancedDelete(const QVariantList &assets)
{
    AssetDeleteDialog dialog;
    dialog.setAssets(assetsFrom(assets), AssetDeleteModel::TypeView, 15);
    dialog.exec();
}
