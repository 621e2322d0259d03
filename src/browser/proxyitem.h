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

//! One row of the proxy download dialog: the proxy's URL, its size request and
//! its download into a local file. A download that ends with a network or HTTP
//! error, or with fewer bytes than the server announced, fails and leaves no
//! file behind.
class ProxyItem : public QObject
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, SizeColumn = 1, StateColumn = 2 };
    //! Progress values kept in the state cell: before a download and after it.
    static constexpr int NotStarted = -1;
    static constexpr int Ended = 101;

    ProxyItem(const QString &url, QNetworkAccessManager *manager, QStandardItem *nameItem, QStandardItemModel *model,
              const Kelm::ClipPtr &clip, QObject *parent = nullptr);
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
    QNetworkReply *reply() const { return m_reply; }
    QStandardItemModel *model() const { return m_model; }

    //! Asks the server for the proxy's size (HEAD).
    void requestSize();
    //! Makes the file the download goes to: a free name in the target's folder
    //! from the target's base name and the extension. False with the row's state
    //! set when the folder cannot be made or the file not opened.
    bool openOutput(const QString &targetPath, const QString &extension);
    void startDownload();
    //! Stops the running download; its partial file is removed when it ends.
    void cancel();

signals:
    void finished();

private slots:
    void onReplyMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void onDownLoadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    QString failure() const;
    void discardOutput();

    QString m_url;
    QNetworkAccessManager *m_manager;
    QStandardItem *m_nameItem;
    QPointer<QNetworkReply> m_reply;
    QStandardItemModel *m_model;
    Kelm::ClipPtr m_clip;
    QFile *m_file = nullptr;
    QString m_outputPath;
    bool m_cancelled = false;
    bool m_writeFailed = false;
    qint64 m_written = 0;
};
