#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class AssetEntry;

//! Sets, appends or prepends metadata values on many assets at once: one
//! row per field that can be set, the ticked and edited rows applied asset by
//! asset after a confirmation, each change sent at once through the live
//! assets. The rows are read on the GUI thread when an asset's turn comes; the
//! writing, which waits for the metadata service, runs on a worker.
class MetaDataUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    //! Asks whether to go on: the question and the lines of values to set.
    using Confirmation = std::function<bool(const QString &question, const QString &details)>;

    explicit MetaDataUpdateDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MetaDataUpdateDialog() override;

    //! Takes the entries (an asset selected twice counts once) and builds the rows.
    void setAssets(const QList<AssetEntry> &assets);
    //! Replaces the question box that confirms a run.
    void setConfirmation(Confirmation confirmation);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    class MetaDataUpdateDialogPrivate;
    MetaDataUpdateDialogPrivate *d;
};
