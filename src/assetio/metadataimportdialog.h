#pragma once

#include "assetio/metadataimport.h"

#include <QDialog>
#include <QList>
#include <QSharedPointer>

class AssetEntry;

//! Picks a metadata file and the mapping to read it with, reads it (on a worker
//! thread, with a progress bar and a way to stop), shows the import's report
//! and, on acceptance, hands the importer to the caller, which applies it to the
//! selected entries. The dialog writes nothing to the assets.
class MetaDataImportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MetaDataImportDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MetaDataImportDialog() override;

    //! The entries the import is matched to; runs no preview.
    void setAssets(const QList<AssetEntry> &assets);
    //! The importer of the file now named and the mapping now chosen; null
    //! when none could be made for them, and while they are being read.
    QSharedPointer<AssetIO::MetaDataImport> mapping() const;
    //! Whether the file is being read.
    bool isReading() const;

    //! The kind of metadata file (an AssetIO::ImportExportFormat) its suffix
    //! or its first 1024 bytes tell; 0 when neither does.
    static int detectFormat(const QString &path);

public slots:
    //! Stores the mapping's name and the file's folder, then accepts; while
    //! the file is still being read, once it is.
    void accept() override;
    //! Stops a reading still going.
    void reject() override;

private:
    class MetaDataImportDialogPrivate;
    MetaDataImportDialogPrivate *d;
};
