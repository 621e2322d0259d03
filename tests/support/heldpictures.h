#pragma once

// A files service that holds back the pictures asked of it until the test lets
// them go: the stand-in listens on a free port, and the service list and the
// monitor point the family's clients at it for the test's life.

#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "services/servicemonitorinterface.h"
#include "support/httpstandin.h"
#include "support/serviceports.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSemaphore>
#include <QThreadPool>

namespace TestSupport {

class HeldPictures
{
public:
    //! Every picture asked for is a small image of \a colour.
    explicit HeldPictures(const QColor &colour)
    {
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(colour);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }

    ~HeldPictures()
    {
        release(1000);
        QThreadPool::globalInstance()->waitForDone(60000);
        if (m_monitor)
            m_monitor->setStaticHost(ServiceKind::FilesHttp, QHostAddress());
    }

    bool start()
    {
        if (m_png.isEmpty() || !m_files.start())
            return false;
        setServicePorts({ { ServiceKind::toKey(ServiceKind::FilesHttp), m_files.port() } });
        m_monitor = ServiceMonitor::instance()->primaryMonitor();
        if (!m_monitor)
            return false;
        m_monitor->setStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost));
        m_files.setHandler([this](const HttpStandInRequest &) {
            m_answer.tryAcquire(1, 30000);
            HttpStandInReply reply;
            reply.headers << qMakePair(QByteArray("Content-Type"), QByteArray("image/png"));
            reply.body = m_png;
            return reply;
        });
        return true;
    }

    //! Lets \a count pictures go.
    void release(int count = 1) { m_answer.release(count); }
    int asked() const { return m_files.requests().size(); }

private:
    HttpStandIn m_files;
    QByteArray m_png;
    QSemaphore m_answer;
    ServiceMonitorInterface *m_monitor = nullptr;
};

} // namespace TestSupport
