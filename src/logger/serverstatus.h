#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ManagedServer;
class QLabel;
class QStatusBar;

//! Tells the user in the main window's status bar while a server this client
//! keeps a connection to leaves its pings unanswered ("The admin server
//! 10.0.0.5:12100 does not answer; waiting for it"): from the first ping it
//! misses, not only when the keep-alive gives up on it a long while later. The
//! words go when the server answers again.
class ServerStatus : public QObject
{
    Q_OBJECT

public:
    explicit ServerStatus(QStatusBar *bar);

    //! Follows \a server, called \a kind in the words shown ("admin server");
    //! a server already followed, or gone, is left as it is.
    void watch(ManagedServer *server, const QString &kind);
    //! Follows every archive server connection, now and as each is made (the
    //! process-wide one is made on its first use).
    void watchArchiveServers();
    //! What the status bar says now; empty while every server answers.
    QString text() const;

private:
    struct Watched
    {
        QPointer<ManagedServer> server;
        QString kind;
    };

    void update();

    QLabel *m_label;
    QList<Watched> m_servers;
};
