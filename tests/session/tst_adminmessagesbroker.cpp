// The administrator's messages as they come: from the broker, through the
// system-message handler, to the admin connection on the window's thread. A
// disconnect naming very many sessions holds the window no time worth telling,
// and a system message is drawn while later messages go on arriving.
#include "data/userdata.h"
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "session/adminserver.h"
#include "support/eventloopgap.h"
#include "support/guiwatchdog.h"
#include "support/messagekeys.h"
#include "support/messagelog.h"
#include "support/rabbitmqnode.h"
#include "support/rabbitmqservices.h"
#include "util/systeminfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using TestSupport::PythonPeer;
using TestSupport::RabbitMqNode;

namespace {

const QString exchangeName = QStringLiteral("kelm_system_messages");
const QString currentUser = QStringLiteral("demo");
const QString afterKey = QStringLiteral("test:after");

// Publishes, as another program of the site does: a disconnect of COUNT
// sessions (argv: exchange, user, app or "*" for an unknown app per session,
// count), or a system message (argv: exchange, "message", recipient, text),
// then a small message of afterKey. Hosts are in 203.0.113.0/24, which no
// interface of a test machine has (checked by the test).
QString publisherScript()
{
    return RabbitMqNode::pikaPrelude() + QStringLiteral(
        "exchange, kind = sys.argv[1], sys.argv[2]\n"
        "if kind == 'message':\n"
        "    value = {'recipient': sys.argv[3], 'message': sys.argv[4]}\n"
        "    key = 'admin:user:message'\n"
        "else:\n"
        "    user, app, count = sys.argv[3], sys.argv[4], int(sys.argv[5])\n"
        "    sessions = [{'app': app if app != '*' else 'app-%d' % i, 'host': '203.0.113.%d' % (i % 250 + 1)}\n"
        "                for i in range(count)]\n"
        "    value = {'username': user, 'reason': 'maintenance', 'sessions': sessions}\n"
        "    key = 'admin:user:disconnect'\n"
        "props = pika.BasicProperties(content_type='application/json', user_id=os.environ['KELM_AMQP_USER'])\n"
        "body = json.dumps({'key': key, 'value': value, 'origin': 'pika'}).encode('utf-8')\n"
        "conn = pika.BlockingConnection(params)\n"
        "ch = conn.channel()\n"
        "ch.basic_publish(exchange, '', body, props)\n"
        "ch.basic_publish(exchange, '', json.dumps({'key': '%1', 'value': 1, 'origin': 'pika'}).encode(), props)\n"
        "conn.close()\n"
        "print(len(body))\n").arg(afterKey);
}

QMessageBox *systemMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == QStringLiteral("System Message"))
            return box;
    }
    return nullptr;
}

// Closes every system message box still open when it fires, so that a box
// that waits inside the broker's read handler ends and the test can fail.
void closeBoxesAfter(int ms, QObject *context)
{
    QTimer::singleShot(ms, context, [] {
        while (QMessageBox *box = systemMessageBox())
            box->done(QMessageBox::Ok);
    });
}

} // namespace

class TstAdminMessagesBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void hugeDisconnectHoldsNoWindow_data();
    void hugeDisconnectHoldsNoWindow();
    void disconnectStillMatches_data();
    void disconnectStillMatches();
    void systemMessageIsDrawnWhileMessagesFlow();
    void systemMessageOpensAfterTheHandlerReturns();

private:
    bool publish(const QStringList &arguments, QByteArray *out = nullptr);

    Admin::Server *m_server = nullptr;
    TestSupport::MessageKeys m_receiver;
};

void TstAdminMessagesBroker::initTestCase()
{
    QString why;
    QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
    TestSupport::trustNodeServices();
    QCoreApplication::setApplicationName(QStringLiteral("Logger"));
    Kelm::UserData::setCurrentLogin(currentUser, QStringLiteral("demo-password"));
    SystemMessageHandler *handler = SystemMessageHandler::systemMessages();
    handler->setTiming({20, 2000, 100});
    handler->setProviders({RabbitMqNode::host()}, RabbitMqNode::port());
    // A client of the site: the clients' login, the services' messages from the services' one.
    handler->setCredentials(Util::Credentials(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword()));
    QTRY_VERIFY_WITH_TIMEOUT(handler->isSubscribed(), 20000);
    m_server = new Admin::Server;
    m_server->registerMessageHandler();
    handler->registerHandler(&m_receiver);
    // The sessions' hosts are none of this machine's.
    for (int i = 1; i <= 250; ++i)
        QVERIFY(!SystemInfo::instance()->ownsAddress(QHostAddress(QStringLiteral("203.0.113.%1").arg(i))));
}

void TstAdminMessagesBroker::cleanupTestCase()
{
    SystemMessageHandler::systemMessages()->unregisterHandler(&m_receiver);
    delete m_server;
}

void TstAdminMessagesBroker::init()
{
    m_receiver.keys.clear();
}

bool TstAdminMessagesBroker::publish(const QStringList &arguments, QByteArray *out)
{
    // Run beside the event loop: the client reads while the peer publishes.
    PythonPeer peer(publisherScript(), QStringList{exchangeName} + arguments);
    const bool ok = peer.waitForFinished(120000);
    if (!ok)
        qWarning().noquote() << "publisher failed:" << peer.errors();
    if (out)
        *out = peer.output();
    return ok;
}

void TstAdminMessagesBroker::hugeDisconnectHoldsNoWindow_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("app");
    QTest::addColumn<int>("warnings");
    QTest::newRow("another user") << "ann" << "logger" << 0;
    QTest::newRow("another user, unknown apps") << "ann" << "*" << 0;
    QTest::newRow("this user, other hosts") << currentUser << "logger" << 1;
    QTest::newRow("this user, unknown apps") << currentUser << "*" << 1;
}

// 200,000 sessions (8.4 MB) held the window 12 s: every session's host was
// tested against every interface, read anew each time, before the user was.
void TstAdminMessagesBroker::hugeDisconnectHoldsNoWindow()
{
    QFETCH(QString, user);
    QFETCH(QString, app);
    QFETCH(int, warnings);
    TestSupport::MessageLog log;
    TestSupport::GuiWatchdog watchdog;
    watchdog.setFailing(false);
    TestSupport::EventLoopGap gap;
    QByteArray size;
    QVERIFY(publish({QStringLiteral("disconnect"), user, app, QStringLiteral("200000")}, &size));
    QTRY_VERIFY_WITH_TIMEOUT(m_receiver.keys.contains(afterKey), 60000);
    QCOMPARE(m_receiver.keys.first(), QStringLiteral("admin:user:disconnect"));
    // Beside the log that the test reads: a figure the run's output keeps.
    std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("a disconnect of %1 bytes: the window's longest stall %2 ms, its longest wait %3 ms")
                             .arg(QString::fromLatin1(size.trimmed()))
                             .arg(gap.longest())
                             .arg(watchdog.longestWaitMs())));
    QVERIFY2(gap.longest() < 1000, qPrintable(QString::number(gap.longest())));
    QVERIFY2(watchdog.stalls().isEmpty(), qPrintable(watchdog.stalls().join('\n')));
    // One line for the message, whatever its sessions hold.
    QCOMPARE(log.warnings().size(), warnings);
    QVERIFY(!log.contains(QStringLiteral("matched admin disconnect message")));
}

void TstAdminMessagesBroker::disconnectStillMatches_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("app");
    QTest::addColumn<bool>("ends");
    QTest::newRow("this user, this program") << currentUser << "logger" << true;
    QTest::newRow("another program") << currentUser << "browse" << false;
    QTest::newRow("the user's name in other case") << currentUser.toUpper() << "logger" << false;
}

// The session that names this machine, after one of another machine, ends the
// connection once; another program's or another user's does not.
void TstAdminMessagesBroker::disconnectStillMatches()
{
    QFETCH(QString, user);
    QFETCH(QString, app);
    QFETCH(bool, ends);
    const QList<QHostAddress> own = SystemInfo::instance()->ownAddresses();
    // A machine with no address of its own has no session to end.
    const QString here = own.isEmpty() ? QStringLiteral("203.0.113.9") : own.first().toString();
    TestSupport::MessageLog log;
    Admin::Server server;
    QVERIFY(server.client());
    server.handleMessage(QStringLiteral("admin:user:disconnect"),
                         QVariantMap{{QStringLiteral("username"), user},
                                     {QStringLiteral("reason"), QStringLiteral("maintenance")},
                                     {QStringLiteral("sessions"),
                                      QVariantList{QVariantMap{{QStringLiteral("app"), app},
                                                               {QStringLiteral("host"), QStringLiteral("203.0.113.8")}},
                                                   QVariantMap{{QStringLiteral("app"), app},
                                                               {QStringLiteral("host"), here}}}}});
    const bool ended = ends && !own.isEmpty();
    QCOMPARE(server.client() == nullptr, ended);
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("matched admin disconnect message")), ended);
    QCOMPARE(log.warnings().size(), ended ? 1 : 0);
}

// The box was opened inside the broker connection's read handler: it stayed
// black, and no later message came until it was closed.
void TstAdminMessagesBroker::systemMessageIsDrawnWhileMessagesFlow()
{
    const QString text = QStringLiteral("The server restarts at noon.");
    TestSupport::MessageLog log;
    bool laterWhileOpen = false;
    QImage picture;
    QString label;
    bool okShown = false;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        QMessageBox *box = systemMessageBox();
        if (!box)
            return;
        if (picture.isNull() && box->isVisible()) {
            picture = box->grab().toImage();
            if (auto *shown = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                label = shown->text();
            okShown = box->button(QMessageBox::Ok) && box->button(QMessageBox::Ok)->isVisible();
        }
        if (m_receiver.keys.contains(afterKey))
            laterWhileOpen = true;
    });
    watch.start();
    closeBoxesAfter(20000, this);
    QVERIFY(publish({QStringLiteral("message"), QStringLiteral("ALL"), text}));
    QTRY_VERIFY_WITH_TIMEOUT(laterWhileOpen, 30000);
    watch.stop();
    QCOMPARE(label, text);
    QVERIFY(okShown);
    QVERIFY(!picture.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    }
    // Drawn: a frame, the text and the button, not one flat colour.
    QVERIFY2(colours.size() > 2, qPrintable(QString::number(colours.size())));
    // Closed by the user, it says so in the log, and goes.
    QPointer<QMessageBox> box = systemMessageBox();
    QVERIFY(box);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!box);
    QVERIFY(log.contains(QtDebugMsg, {QStringLiteral("User message: to:"), text}));
}

void TstAdminMessagesBroker::systemMessageOpensAfterTheHandlerReturns()
{
    closeBoxesAfter(5000, this);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_server->handleMessage(QStringLiteral("admin:user:message"),
                                     QVariantMap{{QStringLiteral("recipient"), currentUser.toUpper()},
                                                 {QStringLiteral("message"), QStringLiteral("<b>as typed</b>")}}));
    QVERIFY2(clock.elapsed() < 4000, "the handler waited for the box");
    QVERIFY(!systemMessageBox());
    QTRY_VERIFY(systemMessageBox());
    QMessageBox *box = systemMessageBox();
    QCOMPARE(box->text(), QStringLiteral("<b>as typed</b>"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(box->isModal());
    box->done(QMessageBox::Ok);
    QTRY_VERIFY(!systemMessageBox());
    // Another user's message opens nothing.
    m_server->handleMessage(QStringLiteral("admin:user:message"),
                            QVariantMap{{QStringLiteral("recipient"), QStringLiteral("ann")},
                                        {QStringLiteral("message"), QStringLiteral("not for demo")}});
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!systemMessageBox());
}

QTEST_MAIN(TstAdminMessagesBroker)
#include "tst_adminmessagesbroker.moc"
