#pragma once

#include <QVariantList>

namespace Deletion {

//! Where the asset browser opens the delete dialogs. The deletion registers
//! itself at start-up; until then nothing is offered. Each asset is a QVariant
//! holding the live asset's shared pointer (Kelm::AssetPtr).
class AssetDeleter
{
public:
    virtual ~AssetDeleter() = default;
    //! The confirmation of one kind of part (1 metadata, 2 proxies, 4 online
    //! files, 8 backups, 15 all), then the deletion.
    virtual void quickDelete(const QVariantList &assets, int mode) = 0;
    //! The tree of everything that could go, grouped by type.
    virtual void advancedDelete(const QVariantList &assets) = 0;

    //! The registered deleter, or null. Not owned.
    static AssetDeleter *instance();
    static void setInstance(AssetDeleter *deleter);
};

} // namespace Deletion
