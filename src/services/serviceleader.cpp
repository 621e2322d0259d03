#include "services/serviceleader.h"

#include "services/serviceleaderimpl.h"

ServiceLeader::ServiceLeader(const Configuration &configuration, QObject *parent)
    : QObject(parent), m_impl(new ServiceLeaderImpl(this, configuration))
{
    m_impl->moveToThread(&m_thread);
    m_thread.start();
}

ServiceLeader::~ServiceLeader()
{
    QMetaObject::invokeMethod(m_impl, [impl = m_impl] { impl->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_impl;
}

void ServiceLeader::setEnabled(bool enabled)
{
    QMetaObject::invokeMethod(m_impl, [impl = m_impl, enabled] { impl->setEnabled(enabled); },
                              Qt::BlockingQueuedConnection);
}

bool ServiceLeader::isLeader() const
{
    return !m_impl->session().isNull();
}
