#include "util/httpwrapper.h"

#include "util/wrappablehttp.h"
#include "util/wrappablehttprequest.h"

HttpWrapper::HttpWrapper(WrappableHttp *runner, QObject *parent) : QThread(parent), m_runner(runner)
{
    m_runner->moveToThread(this);
    start(QThread::InheritPriority);
    m_started.acquire();
    m_started.release();
}

HttpWrapper::~HttpWrapper()
{
    quit();
    wait();
    m_ended.tryAcquire(1);
}

void HttpWrapper::run()
{
    m_runner->init();
    connect(this, &HttpWrapper::makeCall, m_runner, &WrappableHttp::addRequest);
    m_started.release();
    exec();
    delete m_runner;
    m_runner = nullptr;
    m_ended.release();
}

void HttpWrapper::call(WrappableHttpRequest *request)
{
    m_runner->queue(request);
    emit makeCall(request);
    if (request->wait())
        return;
    // The reply belongs to the network thread, so the abort runs there; the call
    // returns only after it, when the runner has withdrawn the request. The abort is
    // queued behind makeCall, so it also finds a request that was not started in time.
    WrappableHttp *runner = m_runner;
    QMetaObject::invokeMethod(runner, [runner, request] { runner->abortRequest(request); },
                              QThread::currentThread() == this ? Qt::DirectConnection
                                                               : Qt::BlockingQueuedConnection);
    request->wait();
}
