#pragma once

#include <QSemaphore>
#include <QThread>

class WrappableHttp;
class WrappableHttpRequest;

//! A network thread that owns one WrappableHttp and turns its asynchronous requests
//! into blocking calls. Several threads may call one wrapper at once.
class HttpWrapper : public QThread
{
    Q_OBJECT

public:
    //! Takes the runner over and returns once the network thread is ready.
    explicit HttpWrapper(WrappableHttp *runner, QObject *parent = nullptr);
    ~HttpWrapper() override;

    WrappableHttp *runner() const { return m_runner; }

    //! Runs the request and returns when it has ended or has been given up after its
    //! time-out. Once it returns, the network thread no longer touches the request.
    void call(WrappableHttpRequest *request);

signals:
    void makeCall(WrappableHttpRequest *request);

protected:
    void run() override;

private:
    WrappableHttp *m_runner;
    QSemaphore m_started;
    //! Released as run() leaves: the destructor's wait() ends inside Qt, out of a
    //! thread checker's sight, and this shows it that the runner is gone.
    QSemaphore m_ended;
};
