#pragma once

#include "assets/clip.h"

#include <QObject>
#include <QNetworkReply>
#include <QPointer>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QStandardItem;
class QStandardItemModel;
class QThread;
class ProxyTransfer;

//! One row of the proxy download dialog: the proxy's URL, its size request and
//! its download into a local file. A download that ends with a network or HTTP
//! error, or with fewer bytes than the server announced, fails and leaves no
//! file behind. The transfer itself runs on the dialog's transfer thread; the
//! row hears of it only when its percentage moves and when it ends.
class ProxyItem : public QObject
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, SizeColumn = 1, StateColumn = 2 };
    //! Progress values kept in the state cell: before a download and after it.
    static constexpr int NotStarted = -1;
    static constexpr int Ended = 101;

    //! \a manager asks for sizes; downloads run on \a transferThread (on this
    //! object's thread when null).
    ProxyItem(const QString &url, QNetworkAccessManager *manager, QThread *transferThread, QStandardItem *nameItem,
              QStandardItemModel *model, const Kelm::ClipPtr &clip, QObject *parent = nullptr);
    ~ProxyItem() override;

    //! "http://<first files_http host>:12010/".
    static QString serverUrl();
    //! Another file server than discovery's (a test's stand-in); empty goes back to discovery.
    static void setServerUrl(const QString &url);
    //! How long a transfer may stall before it fails (ms).
    static void setTransferTimeout(int milliseconds);

    QString url() const { return m_url; }
    Kelm::ClipPtr clip() const { return m_clip; }
    int row() const;
    bool isChecked() const;
    QString state() const;
    void setState(const QString &state);
    int progress() const;
    void setProgress(int value);
    QString outputPath() const { return m_outputPath; }
    //! A download was started and has not ended.
    bool isTransferring() const { return m_transfer != nullptr; }
    //! The last download ended with the whole file on disk.
    bool isStored() const { return m_stored; }
    QStandardItemModel *model() const { return m_model; }

    //! Asks the server for the proxy's size (HEAD).
    void requestSize();
    //! Makes the file the download goes to: a free name in the target's folder
    //! from the target's base name and the extension. False with the row's state
    //! set when the folder cannot be made or the file not opened.
    bool openOutput(const QString &targetPath, const QString &extension);
    void startDownload();
    //! Stops the running download: the row says so and the partial file is gone when it returns.
    void cancel();

signals:
    void finished();

private slots:
    void onReplyMetaDataChanged();

private:
    void onTransferProgress(int percent);
    void onTransferFinished(const QString &failure, bool cancelled);
    void discardOutput();

    QString m_url;
    QNetworkAccessManager *m_manager;
    QThread *m_transferThread;
    QStandardItem *m_nameItem;
    QPointer<QNetworkReply> m_reply;
    QStandardItemModel *m_model;
    Kelm::ClipPtr m_clip;
    //! The file opened for the download until the transfer takes it over.
    QFile *m_file = nullptr;
    ProxyTransfer *m_transfer = nullptr;
    QString m_outputPath;
    bool m_stored = false;
};
