/*
 * Holds the state behind MergeClipsDialog: its widgets, the entries to merge, the table's model
 * and the marks that keep worker results in step. The dialog fills entries, rebuildList() orders
 * and shows them, and createCapture() merges them in that order.
 */
#pragma once

#include "browser/mergeclipsdialog.h"
#include "media/timecode.h"

#include <QObject>

class QDialogButtonBox;
class QStandardItemModel;

class MergeClipsDialog::MergeClipsDialogPrivate : public QObject
{
    Q_OBJECT

public:
    explicit MergeClipsDialogPrivate(MergeClipsDialog *dialog);
    ~MergeClipsDialogPrivate() override;

    void rebuildList();
    void showMessage(const QString &text);
    void createCapture();
    void setBusy(bool busy);
    //! Fetches the pictures of the clips that have none yet.
    void fetchPictures();

    struct Form
    {
        QLabel *label = nullptr;
        TimecodeEdit *startTimeEdit = nullptr;
        QPushButton *pushButton_update = nullptr;
        QLabel *label_3 = nullptr;
        QLineEdit *lineEdit_source = nullptr;
        QLabel *label_4 = nullptr;
        QLineEdit *lineEdit_project = nullptr;
        QLabel *label_5 = nullptr;
        QLineEdit *lineEdit_tape = nullptr;
        QTableView *tableView = nullptr;
        QLabel *message = nullptr;
        QDialogButtonBox *buttonBox = nullptr;
    } ui;
    MergeClipsDialog *dialog;
    QList<AssetEntry> entries;
    // Where the sorted day begins: first the start of the first clip, later what the Sort button
    // reads from the editor.
    Media::Timecode startTimecode;
    // Null until the first rebuildList(), so code that may run earlier has to check it.
    QStandardItemModel *model = nullptr;
    //! Numbers the count of each rebuild: only the newest one's answer is shown.
    quint64 countSerial = 0;
    bool merging = false;

public slots:
    void onUpdateClipList();
};
