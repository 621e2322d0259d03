// The main window's status line against a real broker that lets the client in
// and refuses what it declares: the user is told that live updates are off, and
// told again when the broker allows them.

#include "logger/logger.h"
#include "logger/messagingstatus.h"
#include "services/messages/systemmessagehandler.h"
#include "startupdriver.h"
#include "support/messagelog.h"
#include "support/rabbitmqnode.h"
#include "support/windowwait.h"
#include "windowsettings.h"

#include <QLabel>
#include <QStatusBar>
#include <QTest>

using TestSupport::RabbitMqNode;

namespace {

const QString limitedUser = QStringLiteral("kelm-no-configure");
const QString limitedPassword = QStringLiteral("no-configure-password");

bool permit(const QString &configure)
{
    return RabbitMqNode::ctl({QStringLiteral("set_permissions"), QStringLiteral("-p"), RabbitMqNode::virtualHost(),
                              limitedUser, configure, QStringLiteral(".*"), QStringLiteral(".*")});
}

} // namespace

class TestMessagingStatusBroker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        RabbitMqNode::ctl({QStringLiteral("delete_user"), limitedUser});
        QVERIFY(RabbitMqNode::ctl({QStringLiteral("add_user"), limitedUser, limitedPassword}));
    }

    void cleanupTestCase() { RabbitMqNode::ctl({QStringLiteral("delete_user"), limitedUser}); }

    // The broker takes the login and refuses the exchange and the queue (403):
    // nothing changed elsewhere shows until it allows them.
    void refusedDeclarationsAreTold()
    {
        QVERIFY(permit(QStringLiteral("^$")));
        TestSupport::MessageLog log;
        SystemMessageHandler *handler = SystemMessageHandler::systemMessages();
        handler->setTiming({20, 2000, 100});
        handler->setProviders({RabbitMqNode::host()}, RabbitMqNode::port());
        handler->setCredentials(Util::Credentials(limitedUser, limitedPassword));
        Logger window;
        window.resize(1200, 700);
        window.show();
        QVERIFY(TestSupport::exposed(&window));
        auto *label = window.findChild<QLabel *>(QStringLiteral("messagingStatus"));
        QVERIFY(label);
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 30000);
        QVERIFY2(label->text().contains(QStringLiteral("Live updates off")), qPrintable(label->text()));
        QVERIFY2(label->toolTip().contains(QStringLiteral("ACCESS_REFUSED")), qPrintable(label->toolTip()));
        StartupTest::keepPicture(&window, QStringLiteral("messages-refused-declarations-main-window.png"));
        // Each new attempt is refused in other words (the queue's name is the
        // broker's): the user and the log are told once.
        const int refusals = log.texts(QtWarningMsg).filter(QStringLiteral("ACCESS_REFUSED")).size();
        QTRY_VERIFY_WITH_TIMEOUT(log.texts(QtWarningMsg).filter(QStringLiteral("ACCESS_REFUSED")).size() >= refusals + 4,
                                 30000);
        QCOMPARE(log.texts(QtWarningMsg).filter(QStringLiteral("MessagingStatus::check")).size(), 1);
        QVERIFY(label->isVisible());

        QVERIFY(permit(QStringLiteral(".*")));
        QTRY_VERIFY_WITH_TIMEOUT(handler->isSubscribed(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(label->text().contains(QStringLiteral("Live updates are back")), 30000);
        QVERIFY(label->isVisible());
        StartupTest::keepPicture(&window, QStringLiteral("messages-permitted-main-window.png"));
        handler->setCredentials(Util::Credentials(RabbitMqNode::user(), RabbitMqNode::password()));
    }
};

QTEST_MAIN(TestMessagingStatusBroker)
#include "tst_messagingstatusbroker.moc"
