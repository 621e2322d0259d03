#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "util/jsonclient.h"
#include "util/jsonclienttimeout.h"
#include "util/retrydelay.h"
#include "util/settings.h"

#include <QThread>
#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using Util::JSONClient;
using Util::JSONClientLastError;

namespace {

// Passed through the test tables as int and cast back. The loop in noAddressFailsAtOnce_data()
// runs from Get to DeleteWithData, so a new verb belongs between those two to be covered there.
enum Verb { Get, GetWithData, Post, PostReplayable, Put, PutData, Delete, DeleteWithData };

//! A client of the stand-in on 127.0.0.1; a short connection time-out, set through
//! the header hook that runs after the client has set its own, keeps time-out
//! tests fast.
class StandInClient : public JSONClient
{
public:
    StandInClient(quint16 port, int scheme = 0) : JSONClient(QHostAddress::LocalHost, {})
    {
        setPort(port);
        setScheme(scheme);
    }

    void headers(SyncHttp *connection) const override
    {
        // Zero leaves the time-out that the client has set.
        if (m_connectionTimeoutMs > 0)
            connection->setTimeout(m_connectionTimeoutMs);
        // Lets retryPolicy() see that the hook ran for the repeated requests too, not just for the
        // first.
        connection->setHeader(QStringLiteral("X-Client-Hook"), QStringLiteral("called"));
    }

    // In milliseconds, unlike the client's own time-out, which is in seconds.
    int m_connectionTimeoutMs = 0;
};

// Sends one request with a fixed small JSON body where the verb takes one. The scope ends on
// return, but the thread's record outlasts it while the client lives, so callers can read
// lastError() and the rest afterwards. PutData and Delete hand back no body and leave the result
// as it was.
bool run(JSONClient &client, Verb verb, const QString &path, QByteArray &result)
{
    JSONClientLastError scope(&client);
    const QByteArray body = "{\"a\":1}";
    switch (verb) {
    case Get:
        return client.doGet(path, scope, result);
    case GetWithData:
        return client.doGetWithData(path, scope, body, result);
    case Post:
        return client.doPost(path, scope, body, result);
    case PostReplayable:
        // The two empty strings leave content type and accept at their defaults; they are there
        // only to reach the replay argument.
        return client.doPost(path, scope, body, result, QString(), QString(), JSONClient::ReplayAlways);
    case Put:
        return client.doPut(path, scope, body, result);
    case PutData:
        return client.doPutData(path, scope, body);
    case Delete:
        return client.doDelete(path, scope);
    case DeleteWithData:
        return client.doDeleteWithData(path, scope, body, result);
    }
    return false;
}

} // namespace

class TestJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noAddressFailsAtOnce_data();
    void noAddressFailsAtOnce();
    void retryPolicy_data();
    void retryPolicy();
    void timeOuts_data();
    void timeOuts();
    void requestsAsSent();
    void failureRecord_data();
    void failureRecord();
    void recordIsPerThreadAndClearedByClient();
    void secretsMaskedInRecordAndLog();
    void timeoutSettings();
    void connectionsShared_data();
    void connectionsShared();
    void replyHeadersOnSuccessOnly();
    void httpsVerifiesCertificate();
    void replyParsing_data();
    void replyParsing();
    void qvariantReplies();

private:
    // Shared by the tests, except those that count connections or need TLS, which start their own.
    HttpStandIn m_server;
    QMutex m_mutex;
    QList<HttpStandInReply> m_script; // replies of /scripted, in order; then 200 "done"
    QList<quint64> m_pauses;
    // Kept by init() and put back by cleanup().
    Util::RetrySleeper m_previousSleeper;
};

void TestJSONClient::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.setHandler([this](const HttpStandInRequest &request) {
        QMutexLocker lock(&m_mutex);
        // Drops the query, so "/scripted?x=1" is cut at index 9 and still matches "/scripted".
        const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                    : request.target.indexOf('?'));
        if (path == "/scripted") {
            if (!m_script.isEmpty())
                return m_script.takeFirst();
            // With the script used up a request succeeds. A row that lists only failures therefore
            // describes "these, then 200", and the extra header serves
            // replyHeadersOnSuccessOnly().
            return HttpStandInReply{ 200, { { "X-Reply", "yes" } }, "\"done\"", true, false };
        }
        // Gives "/missing" a real 404 without touching the script.
        return HttpStandInReply{ 404, {}, "no such path", true, false };
    });
}

void TestJSONClient::init()
{
    m_pauses.clear();
    // The longest run of retries would otherwise wait 5 + 10 + 20 + 40 + 80 = 155 seconds.
    m_previousSleeper = Util::setRetrySleeper([this](quint64 seconds) { m_pauses << seconds; });
    // The record belongs to the thread, not to a test, so an earlier failure could still be in it.
    JSONClient::clearLastError();
}

void TestJSONClient::cleanup()
{
    Util::setRetrySleeper(m_previousSleeper);
    QMutexLocker lock(&m_mutex);
    // Some rows queue more replies than the client asks for; what is left would answer the next
    // test.
    m_script.clear();
}

void TestJSONClient::noAddressFailsAtOnce_data()
{
    QTest::addColumn<int>("verb");
    for (int verb = Get; verb <= DeleteWithData; ++verb)
        QTest::addRow("verb %d", verb) << verb;
}

// Without an address there is no connection object, and trying again cannot help: with retry
// switched on the request still fails without a pause. Status 0 stands for "no reply".
void TestJSONClient::noAddressFailsAtOnce()
{
    QFETCH(int, verb);
    JSONClient client;
    client.setRetry(true);
    QByteArray result;
    QVERIFY(!run(client, Verb(verb), QStringLiteral("/scripted"), result));
    QVERIFY(JSONClient::hasError());
    QCOMPARE(JSONClient::lastError(), QStringLiteral("Failed to get http object"));
    QCOMPARE(JSONClient::lastStatusCode(), 0);
    QVERIFY(m_pauses.isEmpty());
    QVERIFY(!client.isReachable(1));
    QVERIFY(client.http() == nullptr);
}

void TestJSONClient::retryPolicy_data()
{
    QTest::addColumn<int>("verb");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("finalStatus");

    // Five failures are as many as the client gets past: the sixth attempt is the last, as the
    // next two rows show from both sides.
    const QList<int> fiveErrors{ 500, 500, 500, 500, 500 };
    QTest::newRow("retry off, 503 once") << int(Get) << false << QList<int>{ 503 } << 1 << false << 503;
    QTest::newRow("500 five times then 200") << int(Get) << true << fiveErrors << 6 << true << 200;
    // Seven errors are queued but six are fetched; cleanup() drops the seventh.
    QTest::newRow("500 for ever") << int(Get) << true << (fiveErrors + QList<int>{ 500, 500 }) << 6 << false << 500;
    QTest::newRow("404 is final") << int(Get) << true << QList<int>{ 404 } << 1 << false << 404;
    QTest::newRow("408 then 200") << int(GetWithData) << true << QList<int>{ 408 } << 2 << true << 200;
    QTest::newRow("put 503 then 200") << int(Put) << true << QList<int>{ 503 } << 2 << true << 200;
    QTest::newRow("put answered 201") << int(Put) << true << QList<int>{ 201 } << 1 << true << 201;
    // A 204 carries no body, which is enough for doPutData() and doDelete(). The row for delete
    // with data shows that the call returning a body counts the same status as a failure.
    QTest::newRow("put data 500 then 204") << int(PutData) << true << QList<int>{ 500, 204 } << 2 << true << 204;
    QTest::newRow("delete 204") << int(Delete) << true << QList<int>{ 204 } << 1 << true << 204;
    QTest::newRow("delete with data 204 fails") << int(DeleteWithData) << true << QList<int>{ 204 } << 1 << false
                                                << 204;
    QTest::newRow("post 201") << int(Post) << true << QList<int>{ 201 } << 1 << true << 201;
    // The server may have stored the record before failing: never sent twice.
    QTest::newRow("post 500 not repeated") << int(Post) << true << QList<int>{ 500 } << 1 << false << 500;
    // Unlike after a 500, a plain POST is sent again after a 503. A caller who passes ReplayAlways
    // gets the repeat after a 500 as well.
    QTest::newRow("post 503 twice then 202") << int(Post) << true << QList<int>{ 503, 503, 202 } << 3 << true << 202;
    QTest::newRow("replayable post 500 then 200") << int(PostReplayable) << true << QList<int>{ 500 } << 2 << true
                                                  << 200;
}

void TestJSONClient::retryPolicy()
{
    QFETCH(int, verb);
    QFETCH(bool, retry);
    QFETCH(QList<int>, statuses);
    QFETCH(int, attempts);
    QFETCH(bool, succeeds);
    QFETCH(int, finalStatus);
    {
        // The lock has to go before the request is sent: the handler takes the same mutex, so
        // holding it across run() would leave the request unanswered.
        QMutexLocker lock(&m_mutex);
        for (int status : statuses)
            m_script << HttpStandInReply{ status, {}, status >= 300 ? "\"it failed\"" : "", true, false };
    }
    const int before = m_server.requests().size();
    StandInClient client(m_server.port());
    client.setRetry(retry);
    // Must exist before the request, or the retry messages are missed.
    TestSupport::MessageLog log;
    QByteArray result;
    QCOMPARE(run(client, Verb(verb), QStringLiteral("/scripted"), result), succeeds);

    const QList<HttpStandInRequest> requests = m_server.requests().mid(before);
    QCOMPARE(requests.size(), attempts);
    for (const HttpStandInRequest &request : requests)
        QCOMPARE(request.header("X-Client-Hook"), QByteArray("called"));
    QList<quint64> pauses;
    // The pause starts at 5 seconds and doubles. Three attempts give 5 << 0 and 5 << 1, that is 5
    // and 10; a single attempt gives an empty list. There is no pause after the last attempt.
    for (int n = 1; n < attempts; ++n)
        pauses << (5ull << (n - 1));
    QCOMPARE(m_pauses, pauses);
    // Holds for the 204 that fails too: a status in the 200 range does not by itself mean that no
    // error is recorded.
    QCOMPARE(JSONClient::hasError(), !succeeds);
    QCOMPARE(JSONClient::lastStatusCode(), finalStatus);
    QVERIFY(!JSONClient::lastTimedOut());
    // The failed attempts before a success must leave nothing behind in the record.
    if (succeeds) {
        QVERIFY(JSONClient::lastError().isEmpty());
        QVERIFY(JSONClient::replyDetails().isEmpty());
    }
    if (succeeds && attempts > 1) {
        // The log counts retries, not attempts: a success at the sixth attempt is logged with 5.
        QVERIFY2(log.contains(QtDebugMsg, QStringList{ "() success after", QString::number(attempts - 1), "retries" }),
                 qPrintable(log.texts().join('\n')));
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("() retrying %1").arg(attempts - 1)));
    }
}

// The silent replies come first and the script's default answer follows. Nine of them outlast the
// six attempts, so that row ends in failure, while two are used up and the third attempt gets its
// 200. A timed-out POST may have been carried out by the server, so it is repeated only when the
// caller allows it.
void TestJSONClient::timeOuts_data()
{
    QTest::addColumn<int>("verb");
    QTest::addColumn<int>("silentReplies");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("get times out twice") << int(Get) << 2 << 3 << true;
    QTest::newRow("get times out every time") << int(Get) << 9 << 6 << false;
    QTest::newRow("post that timed out is not sent again") << int(Post) << 1 << 1 << false;
    QTest::newRow("replayable post is") << int(PostReplayable) << 1 << 2 << true;
}

void TestJSONClient::timeOuts()
{
    QFETCH(int, verb);
    QFETCH(int, silentReplies);
    QFETCH(int, attempts);
    QFETCH(bool, succeeds);
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < silentReplies; ++i)
            m_script << HttpStandInReply{ 200, {}, {}, false, false };
    }
    const int before = m_server.requests().size();
    StandInClient client(m_server.port());
    // Applies to each attempt, so the row with six time-outs takes about 6 * 150 = 900 ms.
    client.m_connectionTimeoutMs = 150;
    client.setRetry(true);
    QByteArray result;
    QCOMPARE(run(client, Verb(verb), QStringLiteral("/scripted"), result), succeeds);
    QCOMPARE(m_server.requests().size() - before, attempts);
    QCOMPARE(m_pauses.size(), attempts - 1);
    // The flag describes the final outcome: after two time-outs and then a reply it is false
    // again.
    QCOMPARE(JSONClient::lastTimedOut(), !succeeds);
    if (!succeeds) {
        // Only the start is compared, since the rest holds the network layer's own wording. GET or
        // POST is enough because the rows use no other methods.
        QVERIFY(JSONClient::lastError().startsWith(QStringLiteral("%1 '/scripted' failed., http {")
                                                       .arg(verb == Get ? "GET" : "POST")));
        QCOMPARE(JSONClient::lastStatusCode(), 0);
    }
    QMutexLocker lock(&m_mutex);
    m_script.clear();
}

void TestJSONClient::requestsAsSent()
{
    StandInClient client(m_server.port());
    // The single request sent for each case already carries the credentials, so they go out
    // without waiting for the server to ask.
    client.setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    // An empty accept or contentType expects the header to be missing or empty.
    struct Case
    {
        Verb verb;
        QByteArray method;
        QByteArray accept;
        QByteArray contentType;
        bool hasBody;
    };
    // POST and PUT name JSON for both headers by default. GET and DELETE name neither, even when
    // they carry a body.
    const Case cases[] = {
        { Get, "GET", "", "", false },
        { GetWithData, "GET", "", "", true },
        { Post, "POST", "application/json", "application/json", true },
        { Put, "PUT", "application/json", "application/json", true },
        { Delete, "DELETE", "", "", false },
        { DeleteWithData, "DELETE", "", "", true },
    };
    for (const Case &c : cases) {
        const int before = m_server.requests().size();
        QByteArray result;
        // The result is ignored on purpose, as this loop is about the request alone.
        run(client, c.verb, QStringLiteral("/scripted?x=1"), result);
        const QList<HttpStandInRequest> sent = m_server.requests().mid(before);
        QCOMPARE(sent.size(), 1);
        const HttpStandInRequest &request = sent.first();
        QCOMPARE(request.method, c.method);
        QCOMPARE(request.target, QByteArray("/scripted?x=1"));
        QCOMPARE(request.header("Accept"), c.accept);
        QCOMPARE(request.header("Content-Type"), c.contentType);
        QCOMPARE(request.body, c.hasBody ? QByteArray("{\"a\":1}") : QByteArray());
        QCOMPARE(request.header("Authorization"), QByteArray("Basic ") + QByteArray("ann:pw").toBase64());
        QVERIFY(!request.encrypted);
    }
    // Accept and content type as the caller gives them.
    JSONClientLastError scope(&client);
    QByteArray result;
    const int before = m_server.requests().size();
    // The two calls order their last arguments differently: doGet() takes accept and then content
    // type, doPost() content type and then accept. Swapping them compiles, as both are strings,
    // and only the headers compared below would show it.
    QVERIFY(client.doGet(QStringLiteral("/scripted"), scope, result, QStringLiteral("text/plain"),
                         QStringLiteral("text/csv")));
    QCOMPARE(result, QByteArray("\"done\""));
    QVERIFY(client.doPost(QStringLiteral("/scripted"), scope, "x", result, QStringLiteral("text/csv"),
                          QStringLiteral("text/plain")));
    const QList<HttpStandInRequest> sent = m_server.requests().mid(before);
    QCOMPARE(sent.at(0).header("Accept"), QByteArray("text/plain"));
    QCOMPARE(sent.at(0).header("Content-Type"), QByteArray("text/csv"));
    QCOMPARE(sent.at(1).header("Accept"), QByteArray("text/plain"));
    QCOMPARE(sent.at(1).header("Content-Type"), QByteArray("text/csv"));
}

// The short details are meant for people and the raw ones keep the whole reply. A JSON string
// loses its quotes in both forms; an object gives its "details" entry as the short form, or the
// whole text if it has none. With no body both fall back to a sentence whose end, the network
// error text, is known only at run time and is added in the test.
void TestJSONClient::failureRecord_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("rawDetails");

    QTest::newRow("json string") << QByteArray("\"disk full\"") << "disk full" << "disk full";
    QTest::newRow("details object") << QByteArray("{\"details\":\"no such clip\",\"code\":7}") << "no such clip"
                                    << "{\"details\":\"no such clip\",\"code\":7}";
    QTest::newRow("object without details") << QByteArray("{\"code\":7}") << "{\"code\":7}" << "{\"code\":7}";
    QTest::newRow("no body") << QByteArray() << "GET '/scripted' failed. " << "GET '/scripted' failed. ";
}

void TestJSONClient::failureRecord()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, details);
    QFETCH(QString, rawDetails);
    {
        QMutexLocker lock(&m_mutex);
        m_script << HttpStandInReply{ 409, {}, body, true, false };
    }
    StandInClient client(m_server.port());
    QByteArray result;
    QVERIFY(!run(client, Get, QStringLiteral("/scripted"), result));
    // The caller gets the reply body on failure too.
    QCOMPARE(result, body);
    QCOMPARE(JSONClient::lastStatusCode(), 409);
    QString message = QStringLiteral("GET '/scripted' failed., http {");
    // The wording of the error comes from the network library, so it is cut out of the actual
    // message, between " error: " and " status code:", and put into the expected one. The
    // comparison then still covers everything around it: the prefix, the status, the optional data
    // part and the closing brace.
    const QString errorText = JSONClient::lastError().section(QStringLiteral(" error: "), 1).section(
        QStringLiteral(" status code:"), 0, 0);
    QVERIFY2(!errorText.isEmpty(), qPrintable(JSONClient::lastError()));
    message += QStringLiteral(" error: ") + errorText + QStringLiteral(" status code: 409");
    if (!body.isEmpty())
        message += QStringLiteral(" data :") + QString::fromUtf8(body);
    message += QStringLiteral(" }");
    QCOMPARE(JSONClient::lastError(), message);
    // Completes the row's fallback sentence, which ends in a space for this purpose.
    if (body.isEmpty()) {
        details += errorText;
        rawDetails += errorText;
    }
    QCOMPARE(JSONClient::replyDetails(), details);
    QCOMPARE(JSONClient::replyDetails(true), rawDetails);
}

void TestJSONClient::recordIsPerThreadAndClearedByClient()
{
    {
        QMutexLocker lock(&m_mutex);
        // Only one reply is queued: this thread gets the 404, and the other thread, finding the
        // script empty, gets the 200.
        m_script << HttpStandInReply{ 404, {}, "gone", true, false };
    }
    {
        StandInClient client(m_server.port());
        QByteArray result;
        QVERIFY(!run(client, Get, QStringLiteral("/scripted"), result));
        QCOMPARE(JSONClient::lastStatusCode(), 404);

        // A request on another thread, by the same client object, leaves this
        // thread's record alone and finds its own.
        int otherStatus = -1;
        bool otherError = true;
        QThread *thread = QThread::create([&] {
            // The scope is made on the thread that sends, because the record it fills is that
            // thread's.
            JSONClientLastError scope(&client);
            QByteArray reply;
            client.doGet(QStringLiteral("/scripted"), scope, reply);
            otherStatus = JSONClient::lastStatusCode();
            otherError = JSONClient::hasError();
        });
        thread->start();
        // The lambda writes to locals by reference, so they may be read only once the thread has
        // ended.
        QVERIFY(thread->wait(10000));
        delete thread;
        QCOMPARE(otherStatus, 200);
        QVERIFY(!otherError);
        QCOMPARE(JSONClient::lastStatusCode(), 404);
        QVERIFY(JSONClient::hasError());
    }
    // Destroying the client cleared the record.
    QVERIFY(!JSONClient::hasError());
    QCOMPARE(JSONClient::lastStatusCode(), 0);

    // A scope without a client records nothing.
    StandInClient client(m_server.port());
    JSONClientLastError noClient(nullptr);
    QByteArray result;
    // The call still returns false for the 404; only the record stays empty.
    QVERIFY(!client.doGet(QStringLiteral("/missing"), noClient, result));
    QVERIFY(!JSONClient::hasError());
}

// Plants one secret in each of four places: the reply body, the credentials, the query and the
// sent body. None may show up in the record, in the raw details or in any log message.
void TestJSONClient::secretsMaskedInRecordAndLog()
{
    {
        QMutexLocker lock(&m_mutex);
        m_script << HttpStandInReply{ 400, {}, "{\"details\":\"refused\",\"password\":\"hunter2-pass\"}", true, false };
    }
    // Created ahead of the client so that messages from its setup are searched too.
    TestSupport::MessageLog log;
    StandInClient client(m_server.port());
    client.setCredentials(QStringLiteral("ann"), QStringLiteral("basic-secret-7"));
    JSONClientLastError scope(&client);
    QByteArray result;
    QVERIFY(!client.doPost(QStringLiteral("/scripted?api_key=query-key-3"), scope, "{\"password\":\"sent-pw-9\"}",
                           result));
    QCOMPARE(JSONClient::replyDetails(), QStringLiteral("refused"));
    const QString record = JSONClient::lastError() + JSONClient::replyDetails(true);
    // The parameter's name stays and its value is masked, which keeps the message useful for
    // finding the request.
    QVERIFY2(record.contains(QLatin1String("api_key=******")), qPrintable(record));
    const QString everything = record + log.texts().join('\n');
    for (const char *secret : { "hunter2-pass", "basic-secret-7", "query-key-3", "sent-pw-9" })
        QVERIFY2(!everything.contains(QLatin1String(secret)), secret);
}

void TestJSONClient::timeoutSettings()
{
    StandInClient client(m_server.port());
    QCOMPARE(client.timeout(), 60);
    // Zero and negative values mean the default of 60 seconds, not "no time-out". The client
    // counts seconds and its connection milliseconds, hence 7 and 7000 further down.
    client.setTimeout(0);
    QCOMPARE(client.http()->timeout(), 60000);
    client.setTimeout(-3);
    QCOMPARE(client.http()->timeout(), 60000);
    client.setTimeout(7);
    QCOMPARE(client.http()->timeout(), 7000);
    {
        Util::JSONClientTimeout longer(&client, 300);
        QCOMPARE(client.timeout(), 300);
        QCOMPARE(client.http()->timeout(), 300000);
        // A time-out of 0 changes nothing. The two objects are destroyed in reverse order, this
        // one first, and the client must then be back at 7.
        Util::JSONClientTimeout nothing(&client, 0);
        QCOMPARE(client.timeout(), 300);
    }
    QCOMPARE(client.timeout(), 7);
    // A null client is accepted, when the object is made and when it is destroyed.
    Util::JSONClientTimeout noClient(nullptr, 5);
    // Huge values are held at the largest time-out that fits, not wrapped.
    client.setTimeout(std::numeric_limits<int>::max());
    // An int holds at most 2147483647 milliseconds, about 2147483 seconds. The bound lies just
    // below that, so a capped value passes and a wrapped one does not.
    QVERIFY(client.timeout() > 2000000);
}

void TestJSONClient::connectionsShared_data()
{
    QTest::addColumn<bool>("globalPool");
    QTest::addColumn<int>("connections");
    QTest::newRow("thread pool shared by clients") << true << 1;
    QTest::newRow("own pool per client") << false << 2;
}

void TestJSONClient::connectionsShared()
{
    QFETCH(bool, globalPool);
    QFETCH(int, connections);
    // Set before the clients are made, as they choose their pool from it.
    Settings::instance()->setValue(Settings::Key("client/global-pool"), globalPool, Settings::SessionStore);
    // A server of its own, so that its connection count starts at zero.
    HttpStandIn server;
    QVERIFY(server.start());
    server.setReply("/ping", HttpStandInReply{ 200, {}, "1", true, false });
    {
        StandInClient first(server.port());
        StandInClient second(server.port());
        QCOMPARE(first.usesGlobalPool(), globalPool);
        QCOMPARE(first.http() == second.http(), globalPool);
        QByteArray result;
        // The order first, second, first matters: with separate pools the third request must reuse
        // the first client's connection, which gives 2 connections and not 3.
        QVERIFY(run(first, Get, QStringLiteral("/ping"), result));
        QVERIFY(run(second, Get, QStringLiteral("/ping"), result));
        QVERIFY(run(first, Get, QStringLiteral("/ping"), result));
    }
    // An invalid value takes the session setting away. This comes before the last comparison,
    // which leaves the function when it fails.
    Settings::instance()->setValue(Settings::Key("client/global-pool"), QVariant(), Settings::SessionStore);
    QCOMPARE(server.connectionCount(), connections);
}

void TestJSONClient::replyHeadersOnSuccessOnly()
{
    StandInClient client(m_server.port());
    JSONClientLastError scope(&client);
    QByteArray result;
    // The entry put in beforehand tells the two cases apart: a failed request leaves the map
    // untouched, a successful one replaces its contents instead of adding to them.
    QMap<QByteArray, QByteArray> headers{ { "Before", "kept" } };
    QVERIFY(!client.doGet(QStringLiteral("/missing"), scope, result, QString(), QString(), headers));
    QCOMPARE(headers.value("Before"), QByteArray("kept"));
    QVERIFY(client.doGet(QStringLiteral("/scripted"), scope, result, QString(), QString(), headers));
    QCOMPARE(headers.value("X-Reply"), QByteArray("yes"));
    QVERIFY(!headers.contains("Before"));
}

// The two servers are set up alike; what differs is whether the certificate file has been named as
// a CA. Without it the request must fail before anything is sent, and with it the same kind of
// request goes through.
void TestJSONClient::httpsVerifiesCertificate()
{
    // Connections keep the certificate policy they were made with: one server each.
    HttpStandIn untrusted(HttpStandIn::Tls);
    HttpStandIn trusted(HttpStandIn::Tls);
    QVERIFY(untrusted.start());
    QVERIFY(trusted.start());
    trusted.setReply("/secure", HttpStandInReply{ 200, {}, "\"over tls\"", true, false });
    QByteArray result;
    {
        StandInClient client(untrusted.port(), 1);
        // Retry is on to show that a refused certificate counts as final: no pause is noted.
        client.setRetry(true);
        QVERIFY(!run(client, Get, QStringLiteral("/secure"), result));
        QVERIFY(JSONClient::hasError());
        QVERIFY(m_pauses.isEmpty());
    }
    // The handshake failed, so no HTTP request reached the server.
    QCOMPARE(untrusted.requests().size(), 0);

    Settings *settings = Settings::instance();
    // Has to be in place before the second client connects.
    settings->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(), Settings::SessionStore);
    {
        StandInClient client(trusted.port(), 1);
        QVERIFY(run(client, Get, QStringLiteral("/secure"), result));
    }
    settings->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
    QCOMPARE(result, QByteArray("\"over tls\""));
    QCOMPARE(trusted.requests().size(), 1);
    QVERIFY(trusted.requests().first().encrypted);
}

// A reply that is not a list becomes a list of one element, while an empty list stays empty. As an
// integer, a quoted "12" is converted to 12, but a list or an object gives 0.
void TestJSONClient::replyParsing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("integer");
    QTest::addColumn<int>("listSize");

    QTest::newRow("number") << QByteArray("5") << 5 << 1;
    QTest::newRow("list") << QByteArray("[1,2]") << 0 << 2;
    QTest::newRow("empty list") << QByteArray("[]") << 0 << 0;
    QTest::newRow("object") << QByteArray("{\"a\":1}") << 0 << 1;
    QTest::newRow("text") << QByteArray("\"12\"") << 12 << 1;
}

void TestJSONClient::replyParsing()
{
    QFETCH(QByteArray, body);
    QFETCH(int, integer);
    QFETCH(int, listSize);
    QCOMPARE(JSONClient::replyInt(body), integer);
    QCOMPARE(JSONClient::parseList(body).size(), listSize);
    // An empty content type is read as JSON.
    QCOMPARE(JSONClient::fromDataStream(body, QStringLiteral("application/json")),
             JSONClient::fromDataStream(body, QString()));
}

void TestJSONClient::qvariantReplies()
{
    const QVariantMap value{ { "name", "clip" }, { "ids", QVariantList{ 1, 2, 3 } } };
    QByteArray bytes;
    {
        // The stream is closed by the end of the block, before its bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant(value);
    }
    QCOMPARE(JSONClient::fromDataStream(bytes, JSONClient::qvariantType()), QVariant(value));

    TestSupport::MessageLog log;
    // Cutting off the last three bytes stands for a stream that cannot be read to its end. The
    // result must be an invalid value plus a warning, not a partly filled map.
    QVERIFY(!JSONClient::fromDataStream(bytes.left(bytes.size() - 3), JSONClient::qvariantType()).isValid());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("possible mismatch of client and server Qt versions")));
}

// No GUI is needed, only a core application. The .moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJSONClient)
#include "tst_jsonclient.moc"
