#pragma once

#include "browser/assetentry.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TimecodeEdit;

//! Makes one new capture of clips recorded in pieces: orders them by start
//! timecode, shows the gaps between them (which block the merge), and merges the
//! clips with their log entries and markers in one database transaction.
class MergeClipsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MergeClipsDialog(QWidget *parent = nullptr);
    ~MergeClipsDialog() override;

    void setEntries(const QList<AssetEntry> &entries);
    QList<AssetEntry> entries() const;
    void init();

    //! What the database calls are, replaceable for a test of the dialog alone.
    struct Database
    {
        std::function<int(int captureId)> logEntryCount;
        std::function<int(int captureId)> markerCount;
        std::function<Kelm::CaptureData(QList<Kelm::ClipData>)> merge;
        //! The picture of a clip that has none yet; none fetched when not set.
        std::function<QImage(const AssetEntry::ThumbnailRequest &)> thumbnail;
    };
    static void setDatabase(const Database &database);

    QTableView *table() const;
    QLabel *message() const;
    QPushButton *createButton() const;
    TimecodeEdit *startTimeEdit() const;
    QLineEdit *sourceEdit() const;
    QLineEdit *projectEdit() const;
    QLineEdit *tapeEdit() const;

public slots:
    void accept() override;
    //! Refused while a merge runs: the capture it makes is shown when it ends.
    void reject() override;

private:
    class MergeClipsDialogPrivate;
    MergeClipsDialogPrivate *d;
};
