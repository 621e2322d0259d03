#pragma once

#include "browser/assetentry.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class ProxyItem;

//! Saves the server proxies of chosen clips to a local folder, one after another,
//! named after the clip or after the proxy. Use: construct, setEntries, init, exec.
class DownloadProxyDialog : public QDialog
{
    Q_OBJECT

public:
    enum State { Idle = 0, Downloading = 1, Stopped = 2, Done = 3 };

    explicit DownloadProxyDialog(QWidget *parent = nullptr);
    ~DownloadProxyDialog() override;

    void setEntries(const QList<AssetEntry> &entries);
    QList<AssetEntry> entries() const;
    void init();

    //! The file name a clip's proxy is saved under: always one path component,
    //! whatever the server calls the clip or its proxy.
    static QString targetFileName(const QString &clipName, const QString &proxyName, bool useOriginalName,
                                  const QString &extension);

    //! How download events reach the clip's history (the metadata service by default).
    using EventPoster = std::function<void(const Kelm::ClipPtr &clip)>;
    static void setEventPoster(EventPoster poster);

    State state() const;
    QList<ProxyItem *> items() const;
    QTableView *table() const;
    QLineEdit *folderEdit() const;
    QPushButton *downloadButton() const;
    QRadioButton *originalNameButton() const;
    QCheckBox *movCheckBox() const;
    QCheckBox *upperCaseCheckBox() const;

public slots:
    void accept() override;

private:
    class DownloadProxyDialogPrivate;
    DownloadProxyDialogPrivate *d;
};
