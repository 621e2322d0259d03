#pragma once

#include "delete/deletableasset.h"

#include <QDialog>

struct DeleteEnvironment;

//! "Confirm Deletion": deletes one kind of part (delete mode) of a fixed
//! selection, after showing what will go.
class QuickDeleteDialog : public QDialog
{
    Q_OBJECT

public:
    class QuickDeleteDialogPrivate;

    explicit QuickDeleteDialog(QWidget *parent = nullptr, const DeleteEnvironment *environment = nullptr);
    ~QuickDeleteDialog() override;

    void setAssets(const QList<DeletableAsset> &entries, int mode);

protected:
    //! While a run deletes, Escape and the window's close stop it as Cancel
    //! does: the record under way is finished, not cut off halfway.
    void reject() override;

private:
    QuickDeleteDialogPrivate *d;
};
