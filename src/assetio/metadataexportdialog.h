#pragma once

#include "assetio/cliplogdata.h"
#include "data/filelocationdata.h"
#include "data/imageessencedata.h"
#include "data/logentrydata.h"

#include <QDialog>

#include <functional>

//! The one dialog through which log entries, markers and asset lists are
//! written to a file, with a live preview of the exact text.
class MetaDataExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MetaDataExportDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MetaDataExportDialog() override;

    void setMarkers(const QList<Kelm::LogEntryData> &markers);
    void setClips(const QList<AssetIO::ClipLogData> &clips);
    void setImages(const QList<Kelm::ImageEssenceData> &images);
    void setFiles(const QList<Kelm::FileLocationData> &files);
    void setFileName(const QString &name);
    //! Where the custom-field names of the current template come from, by
    //! the kind of record they extend (the process-wide template registry
    //! when none is set).
    void setFieldNameSource(std::function<QMap<QString, QString>(int extends)> source);
    //! What writes the file on the worker: the path and the bytes in, why it
    //! could not write out (empty when written). AssetIO::writeExportFile when
    //! none is set.
    void setFileWriter(std::function<QString(const QString &path, const QByteArray &bytes)> writer);
    //! Must run after the setters and before the dialog is shown.
    void updateDefaultFileName();

public slots:
    //! Writes the file on a worker and closes the dialog once it is written;
    //! a file that cannot be written, or nothing to write, is reported in the
    //! dialog, which then stays open.
    void accept() override;

private:
    class MetaDataExportDialogPrivate;
    MetaDataExportDialogPrivate *d;
};
