#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QThread>
#include <QVariant>

class ServiceLeaderImpl;

//! The leadership of one service through a Consul session: the host whose session
//! holds the lock of the leader key leads. The election runs on a thread of its own
//! (its timer) with passes on Qt's global thread pool; leaderChanged() is emitted
//! whenever this process starts or stops leading, or another host takes over.
class ServiceLeader : public QObject
{
    Q_OBJECT

public:
    struct Configuration
    {
        QString sessionName;
        QString leaderKey;
        //! Stored at the key when this process takes the lock (for the keys the
        //! Consul monitor reads: "machine_id" and "hostname").
        QVariant leaderValue;
        QHostAddress consulAddress;
        int consulPort = 8500;
        int pollInterval = 5;
        int minimumTtl = 10;
    };

    //! The thread the election's timer lives on.
    class ServiceLeaderImplThread : public QThread
    {
    public:
        using QThread::QThread;
    };

    explicit ServiceLeader(const Configuration &configuration, QObject *parent = nullptr);
    //! Stops the election and waits for a pass that still runs.
    ~ServiceLeader() override;

    void setEnabled(bool enabled);
    bool isLeader() const;
    ServiceLeaderImpl *impl() const { return m_impl; }

signals:
    void leaderChanged();

private:
    ServiceLeaderImplThread m_thread;
    ServiceLeaderImpl *m_impl;
};
