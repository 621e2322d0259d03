#pragma once

#include "delete/deletableasset.h"

#include <QDialog>

struct DeleteEnvironment;

//! "Delete Assets": the assets and their parts as a checkable tree, grouped by
//! type, location, NLE or clip; the ticked parts are deleted one asset at a time.
class AssetDeleteDialog : public QDialog
{
    Q_OBJECT

public:
    class AssetDeleteDialogPrivate;

    explicit AssetDeleteDialog(QWidget *parent = nullptr, const DeleteEnvironment *environment = nullptr);
    ~AssetDeleteDialog() override;

    void setAssets(const QList<DeletableAsset> &entries, int viewType, int parts);

protected:
    //! While a run deletes, Escape and the window's close stop it as Cancel
    //! does: the record under way is finished, not cut off halfway.
    void reject() override;

private:
    AssetDeleteDialogPrivate *d;
};
