// The media-space browser's scan requests: sent in order on a thread of their
// own while the scan service refuses, keeps silent or is busy, with the client's
// retries on as the product has them (pauses recorded, never slept).

#include "archive/mediaspacescanrequests.h"
#include "clients/json/scanjsonclient.h"
#include "clients/json/standinclients.h"
#include "support/unansweringport.h"

#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using TestSupport::HttpStandIn;

namespace {

const QByteArray scanPath("/scan/mediaspace");
const QByteArray stopPath("/scan/mediaspace/stop");

//! The threads the requests were sent on, one per connection attempt.
struct SentOn
{
    // Guards the list, which the sending threads append to and the test's thread reads.
    QMutex lock;
    QList<QThread *> threads;
};

class RecordingClient : public TestSupport::AtStandIn<Scan::JSONClient>
{
public:
    RecordingClient(quint16 port, const Util::Credentials &credentials, std::shared_ptr<SentOn> sentOn)
        : AtStandIn(port, 0, credentials), m_sentOn(std::move(sentOn))
    {
    }

    // Runs once for each attempt, retries included, which is why outcome() can expect one entry
    // more than there were pauses.
    void headers(SyncHttp *connection) const override
    {
        AtStandIn::headers(connection);
        QMutexLocker locker(&m_sentOn->lock);
        m_sentOn->threads.append(QThread::currentThread());
    }

private:
    std::shared_ptr<SentOn> m_sentOn;
};

// The maker copies the shared pointer, so it stays good after the caller's reference has gone. It
// is called with the credentials given to scan() or stop().
MediaSpaceScanRequests::ClientMaker clientsAt(quint16 port, const std::shared_ptr<SentOn> &sentOn)
{
    return [port, sentOn](const Util::Credentials &credentials) {
        return std::make_unique<RecordingClient>(port, credentials, sentOn);
    };
}

// A body without the key gives an empty list, which shows as a missing name in the comparison.
QStringList spacesOf(const TestSupport::HttpStandInRequest &request)
{
    return TestSupport::jsonBody(request).toMap().value(QStringLiteral("mediaspaces")).toStringList();
}

} // namespace

class TestMediaSpaceScanRequests : public QObject
{
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
    void requestsKeepTheirOrder();
};

// The pauses follow from the attempts: a service that never answers is tried six times, with five
// pauses between; the busy one refuses twice and accepts the third attempt, which makes two.
void TestMediaSpaceScanRequests::outcome_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("pauses");
    QTest::newRow("refusing") << "refusing" << true << 5;
    QTest::newRow("silent") << "silent" << true << 5;
    QTest::newRow("busy, then started") << "busy" << false << 2;
}

// The request returns at once; the service is waited for on another thread, and
// what it answered comes back to the panel's thread.
void TestMediaSpaceScanRequests::outcome()
{
    QFETCH(QString, service);
    QFETCH(bool, fails);
    QFETCH(int, pauses);
    // Made before the requests object, so that no pause of its retries is slept.
    TestSupport::RecordedPauses recorded;
    HttpStandIn standIn;
    TestSupport::UnansweringPort silent(TestSupport::UnansweringPort::AcceptSilently);
    // The "refusing" row keeps this port, on which nothing listens; the other two rows replace it.
    quint16 port = HttpStandIn::closedPort();
    if (service == QLatin1String("silent")) {
        QVERIFY(silent.isValid());
        port = silent.port();
    } else if (service == QLatin1String("busy")) {
        QVERIFY(standIn.start());
        // The answers are given out in turn, one per request: 503, 503, then 201.
        standIn.addRoute("POST", scanPath,
                         { HttpStandIn::json(QStringLiteral("busy"), 503), HttpStandIn::json(QStringLiteral("busy"), 503),
                           HttpStandIn::json(QUuid::createUuid().toString(), 201) });
        port = standIn.port();
    }
    const auto sentOn = std::make_shared<SentOn>();
    MediaSpaceScanRequests requests(nullptr, clientsAt(port, sentOn));
    QSignalSpy waiting(&requests, &MediaSpaceScanRequests::waitingChanged);
    QSignalSpy failed(&requests, &MediaSpaceScanRequests::scanFailed);

    requests.scan(QStringLiteral("News"), 1, true, false, Util::Credentials(QStringLiteral("ann"), QString()));
    // Checked before the event loop runs again: the state and its signal must already be there
    // when scan() returns, and the service cannot have been waited for.
    QVERIFY(requests.isWaiting());
    QCOMPARE(waiting.count(), 1);
    QVERIFY(waiting.first().first().toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!requests.isWaiting(), 30000);
    // One signal for the start and one for the end; the retries between them are not signalled.
    QCOMPARE(waiting.count(), 2);
    QVERIFY(!waiting.last().first().toBool());

    QCOMPARE(failed.count(), fails ? 1 : 0);
    if (fails) {
        // The failure names the space first and then gives a reason, whose wording is left open.
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("News"));
        QVERIFY(!failed.first().at(1).toString().isEmpty());
    }
    QCOMPARE(recorded.pauses().size(), pauses);
    QMutexLocker locker(&sentOn->lock);
    // Five pauses mean six attempts and two mean three, and none of them may have run on the
    // test's own thread.
    QCOMPARE(sentOn->threads.size(), pauses + 1);
    QVERIFY(!sentOn->threads.contains(QThread::currentThread()));
}

// A stop asked after a scan reaches the service after it, however long the
// scan's request takes.
void TestMediaSpaceScanRequests::requestsKeepTheirOrder()
{
    TestSupport::RecordedPauses recorded;
    HttpStandIn standIn;
    QVERIFY(standIn.start());
    // Both scans draw on this one list: the first takes the 503 and, on its retry, the first 201;
    // the scan of "Sport" takes the last answer.
    standIn.addRoute("POST", scanPath,
                     { HttpStandIn::json(QStringLiteral("busy"), 503), HttpStandIn::json(QUuid::createUuid().toString(), 201),
                       HttpStandIn::json(QUuid::createUuid().toString(), 201) });
    standIn.addRoute("POST", stopPath, { HttpStandIn::json(QVariant()) });
    MediaSpaceScanRequests requests(nullptr, clientsAt(standIn.port(), std::make_shared<SentOn>()));
    QSignalSpy waiting(&requests, &MediaSpaceScanRequests::waitingChanged);
    const Util::Credentials ann(QStringLiteral("ann"), QString());
    // All three are asked without a wait between them, so the stop and the second scan are queued
    // while the first is still to be retried.
    requests.scan(QStringLiteral("News"), 0, false, false, ann);
    requests.stop(QStringLiteral("News"), ann);
    requests.scan(QStringLiteral("Sport"), 2, false, false, ann);
    QTRY_VERIFY_WITH_TIMEOUT(!requests.isWaiting(), 30000);
    // Waiting covers the queue as a whole: it begins with the first request and ends after the
    // last, so there are two signals for three requests.
    QCOMPARE(waiting.count(), 2);
    QStringList sent;
    for (const TestSupport::HttpStandInRequest &request : standIn.requests())
        sent << QString::fromLatin1(request.target) + QLatin1Char(' ') + spacesOf(request).join(QLatin1Char(','));
    // "News" appears twice because of its retry, and the stop comes after that retry, not between
    // the two attempts.
    QCOMPARE(sent, (QStringList{ "/scan/mediaspace News", "/scan/mediaspace News", "/scan/mediaspace/stop News",
                                 "/scan/mediaspace Sport" }));
}

QTEST_MAIN(TestMediaSpaceScanRequests)
#include "tst_mediaspacescanrequests.moc"
