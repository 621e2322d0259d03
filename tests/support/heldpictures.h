#pragma once

// A files service that holds back the pictures asked of it until the test lets
// them go: the stand-in listens on a free port, and the files service's port and
// the monitor's address for it point the family's clients at it for the test's
// life; both are put back as they were afterwards.

#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "services/servicemonitorinterface.h"
#include "support/httpstandin.h"
#include "util/settings.h"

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
        if (!m_monitor)
            return;
        m_monitor->setStaticHost(ServiceKind::FilesHttp, m_previousHost);
        if (m_previousPort.isValid())
            Settings::instance()->setValue(portKey(), m_previousPort, Settings::LocalStore);
        else
            Settings::instance()->remove(portKey());
    }

    bool start()
    {
        if (m_png.isEmpty() || !m_files.start())
            return false;
        ServiceMonitorInterface *monitor = ServiceMonitor::instance()->primaryMonitor();
        if (!monitor)
            return false;
        m_monitor = monitor;
        m_previousHost = monitor->hostAddress(ServiceKind::FilesHttp);
        m_previousPort = Settings::instance()->value(portKey(), QVariant(), Settings::LocalStore);
        Settings::instance()->setValue(portKey(), m_files.port(), Settings::LocalStore);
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
    static Settings::Key portKey()
    {
        return Settings::Key(QStringLiteral("service-ports/") + ServiceKind::toKey(ServiceKind::FilesHttp));
    }

    HttpStandIn m_files;
    QHostAddress m_previousHost;
    QVariant m_previousPort;
    QByteArray m_png;
    QSemaphore m_answer;
    ServiceMonitorInterface *m_monitor = nullptr;
};

} // namespace TestSupport
