#pragma once

#include "browser/downloadproxydialog.h"

#include <QFileInfo>
#include <QModelIndex>
#include <QObject>

class QDialogButtonBox;
class QLabel;
class QNetworkAccessManager;
class QStandardItemModel;
class QThread;

class DownloadProxyDialog::DownloadProxyDialogPrivate : public QObject
{
    Q_OBJECT

public:
    explicit DownloadProxyDialogPrivate(DownloadProxyDialog *dialog);
    ~DownloadProxyDialogPrivate() override;

    QString extension() const;
    void buildList();
    //! The row's picture: the entry's own, else the one its clip names, fetched.
    void showThumbnail(ProxyItem *item, const AssetEntry &entry);
    void saveOptions();
    void setControlsEnabled(bool enabled);
    //! The download button's text; the Close button beside it shows again.
    void setDownloadButton(const QString &text);
    QString folder() const;
    QFileInfo selectedDownload() const;

    struct Form
    {
        QLabel *label_3 = nullptr;
        QRadioButton *radioButton_fromClip = nullptr;
        QRadioButton *radioButton_Original = nullptr;
        QCheckBox *checkBox_mov = nullptr;
        QCheckBox *checkBox_upper = nullptr;
        QLabel *label_2 = nullptr;
        QTableView *tableView_files = nullptr;
        QLabel *label = nullptr;
        QLineEdit *lineEdit_DownloadPath = nullptr;
        QPushButton *pushButton_DownloadPath = nullptr;
        QDialogButtonBox *buttonBox = nullptr;
    } ui;
    DownloadProxyDialog *dialog;
    QList<AssetEntry> entries;
    int currentIndex = -1;
    QNetworkAccessManager *manager = nullptr;
    //! Where the downloads run: hundreds of megabytes per file stay off the window's thread.
    QThread *transferThread = nullptr;
    QList<ProxyItem *> items;
    QStandardItemModel *model = nullptr;
    State state = Idle;

public slots:
    void startNextDownLoad();
    void onCustomContextMenuRequested(const QPoint &pt);
    void onExploreToProxy();
    void onOpenProxy();
    void onItemClicked(const QModelIndex &idx);
    void onUpdateDisplay();
    void onSelectDownloadPath();
};
