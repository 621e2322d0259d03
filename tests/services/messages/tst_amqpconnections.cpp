// The publishing and subscribing connections before any broker answers:
// their checks, and the connection URL with its login kept out of the log.
#include "services/messages/amqppublish.h"
#include "services/messages/amqpsubscribe.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtTest>

class TstAmqpConnections : public QObject
{
    Q_OBJECT

private slots:
    void initChecks_data();
    void initChecks();
    void emptyMessageIsSentTrivially();
    void urlKeepsTheLoginOutOfTheLog();
    void defaultLoginComesFromTheSettings();
};

void TstAmqpConnections::initChecks_data()
{
    QTest::addColumn<bool>("subscribe");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QString>("warning");

    for (bool subscribe : {false, true}) {
        const QString name = subscribe ? QStringLiteral("Subscribe") : QStringLiteral("Publish");
        QTest::addRow("%s without host", qPrintable(name))
            << subscribe << QString() << "x" << QStringLiteral("Kelm::AMQP::%1::init() - host not set").arg(name);
        QTest::addRow("%s without exchange", qPrintable(name))
            << subscribe << "127.0.0.1" << "" << QStringLiteral("Kelm::AMQP::%1::init() - exchange not set").arg(name);
        QTest::addRow("%s with an empty host", qPrintable(name)) << subscribe << "" << "x" << QString();
    }
}

void TstAmqpConnections::initChecks()
{
    QFETCH(bool, subscribe);
    QFETCH(QString, host);
    QFETCH(QString, exchange);
    QFETCH(QString, warning);
    TestSupport::MessageLog log;
    Kelm::AMQP::Publish publish;
    Kelm::AMQP::Subscribe sub;
    Kelm::AMQP::Connection &connection = subscribe ? static_cast<Kelm::AMQP::Connection &>(sub) : publish;
    connection.setHost(host);
    connection.setPort(1);
    connection.setExchange(exchange);
    const bool ok = subscribe ? sub.init() : publish.init();
    QCOMPARE(ok, warning.isEmpty());
    if (!ok) {
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
        return;
    }
    // An empty (not null) host passes; the connection then never opens.
    QVERIFY(!connection.isOpen());
    QCOMPARE(subscribe ? sub.init() : publish.init(), false);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("called twice")));
}

void TstAmqpConnections::emptyMessageIsSentTrivially()
{
    Kelm::AMQP::Publish publish;
    TestSupport::MessageLog log;
    QVERIFY(publish.sendMessage(QByteArray(), QStringLiteral("application/json")));
    QVERIFY(publish.sendMessage(QString()));
    QVERIFY(!publish.sendMessage(QByteArray("x"), QStringLiteral("application/json")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Kelm::AMQP::Publish::sendMessage() - called before init")));
}

void TstAmqpConnections::urlKeepsTheLoginOutOfTheLog()
{
    Kelm::AMQP::Subscribe sub;
    sub.setHost(QStringLiteral("broker.local"));
    sub.setPort(5673);
    sub.setCredentials(QStringLiteral("us@er"), QStringLiteral("p:ss/wörd"));
    TestSupport::MessageLog log;
    const QString url = sub.url();
    QCOMPARE(url, QStringLiteral("amqp://us%40er:p%3Ass%2Fw%C3%B6rd@broker.local:5673/"));
    const QUrl parsed(url);
    QCOMPARE(parsed.userName(), QStringLiteral("us@er"));
    QCOMPARE(parsed.password(), QStringLiteral("p:ss/wörd"));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("broker.local:5673")));
    for (const QString &line : log.texts()) {
        QVERIFY2(!line.contains(QLatin1String("p%3Ass")) && !line.contains(QLatin1String("p:ss")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("us%40er")), qPrintable(line));
    }
}

void TstAmqpConnections::defaultLoginComesFromTheSettings()
{
    const Util::Credentials builtIn = Kelm::AMQP::Connection::defaultCredentials();
    QCOMPARE(builtIn.userName, QStringLiteral("kelm"));
    QCOMPARE(builtIn.password, QStringLiteral("tarnpelico"));
    Settings::instance()->setValue(Settings::Key("amqp-password"), QStringLiteral("from-settings"),
                                   Settings::SessionStore);
    QCOMPARE(Kelm::AMQP::Connection::defaultCredentials().password, QStringLiteral("from-settings"));
}

QTEST_GUILESS_MAIN(TstAmqpConnections)
#include "tst_amqpconnections.moc"
