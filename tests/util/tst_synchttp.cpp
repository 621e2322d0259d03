/*
 * Drives the blocking client SyncHttp against a local HttpStandIn server and checks both what the
 * calls return and what the server recorded. initTestCase() starts one server for the whole class,
 * and its handler chooses the reply by request path; tests that need silence, TLS or a connection
 * count start their own. m_status is the only value a test passes to that handler, and init()
 * resets it before each test run. A call returns only when it is over, so lastRequest() straight
 * after a successful call is the request of that call.
 */
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "util/synchttp.h"

#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

namespace {

// Names the client's calls, not HTTP methods: the calls with data are listed apart because their
// success rules differ, as a 204 succeeds for Delete but fails for DeleteWithData. Test tables
// store the value as int and cast it back.
enum Verb { Get, GetWithData, Post, Put, Delete, DeleteWithData, Head };

} // namespace

class TestSyncHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void successByStatus_data();
    void successByStatus();
    void verbHeaders_data();
    void verbHeaders();
    void credentials();
    void headOnlyReadsContentLength_data();
    void headOnlyReadsContentLength();
    void unauthorised();
    void pathWithoutSlashStillGoesOut();
    void urls();
    void serverThatNeverAnswers();
    void connectionRefused();
    void keepsOneConnection();
    void secretsNeverLogged();
    void httpsNeedsTrustedCertificate_data();
    void httpsNeedsTrustedCertificate();

private:
    bool run(SyncHttp &client, Verb verb, const QByteArray &path, QByteArray &result,
             const QByteArray &data = QByteArray());
    // Needs at least one recorded request, as last() must not be called on an empty list.
    HttpStandInRequest lastRequest() const { return m_server.requests().last(); }

    HttpStandIn m_server;
    // The handler reads this through its captured this pointer when a request arrives, so a test
    // must set it before the call.
    int m_status = 200;
};

void TestSyncHttp::initTestCase()
{
    QVERIFY(m_server.start());
    // Unknown paths are not errors: they fall through to the last branch, which answers 200 with a
    // fixed body whatever was sent.
    m_server.setHandler([this](const HttpStandInRequest &request) {
        HttpStandInReply reply;
        const QByteArray path = request.target;
        if (path == "/status") {
            reply.status = m_status;
            // A 204 reply has no body in HTTP, so the body is left empty for it.
            if (m_status != 204)
                reply.body = "answer";
        } else if (path == "/private") {
            reply.status = 401;
            reply.headers = { { "WWW-Authenticate", "Basic realm=\"kelm\"" } };
            reply.body = "who are you";
        } else if (path.startsWith("/length/")) {
            reply.status = path.endsWith("/missing") ? 404 : 200;
            // The end of the path picks the length: "/none" gives an empty value, which the client
            // reports as not present, "/bad" gives text that is no number, and the others give
            // 1234. "/missing" therefore sends a good length with its 404, which shows that the
            // status outweighs the length.
            const QByteArray length = path.endsWith("/none") ? "" : path.endsWith("/bad") ? "12ab" : "1234";
            reply.headers = { { "Content-Length", length } };
        } else if (path == "/login") {
            // The cookie and the token are values that secretsNeverLogged() later looks for in the
            // log.
            reply.headers = { { "Set-Cookie", "sid=cookie-value-77" }, { "Content-Type", "application/json" } };
            reply.body = "{\"access_token\":\"reply-token-55\",\"user\":\"ann\"}";
        } else {
            reply.body = "echo";
            reply.headers = { { "X-Echo", "yes" } };
        }
        return reply;
    });
}

void TestSyncHttp::init()
{
    m_status = 200;
}

// Turns a Verb into the matching client call with its default types, so that one table can drive
// them all. Arguments that a call does not take are dropped: data for Get, Delete and Head, and
// result for Head.
bool TestSyncHttp::run(SyncHttp &client, Verb verb, const QByteArray &path, QByteArray &result,
                       const QByteArray &data)
{
    const QString p = QString::fromLatin1(path);
    switch (verb) {
    case Get:
        return client.syncGet(p, result);
    case GetWithData:
        return client.syncGetWithData(p, data, result);
    case Post:
        return client.syncPost(p, data, result);
    case Put:
        return client.syncPut(p, data, result);
    case Delete:
        return client.syncDelete(p, result);
    case DeleteWithData:
        return client.syncDeleteWithData(p, data, result);
    case Head:
        // makeCall() returns a length and not a bool, and all bits set is its failure value.
        return client.makeCall(p) != ~quint64(0);
    }
    // Reached only with a value outside the enum, since each case above returns.
    return false;
}

void TestSyncHttp::successByStatus_data()
{
    QTest::addColumn<int>("verb");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("succeeds");

    struct Case
    {
        const char *name;
        Verb verb;
        int status;
        bool succeeds;
    };
    // The verbs differ in which 2xx codes they accept. A 204 fails for get, post and both calls
    // with data, but succeeds for put and plain delete. Post accepts 201 and 202, while get
    // refuses 201.
    const Case cases[] = {
        { "get 200", Get, 200, true },           { "get 204", Get, 204, false },
        { "get 201", Get, 201, false },          { "get with data 200", GetWithData, 200, true },
        { "get with data 204", GetWithData, 204, false }, { "post 200", Post, 200, true },
        { "post 201", Post, 201, true },         { "post 202", Post, 202, true },
        { "post 204", Post, 204, false },        { "put 200", Put, 200, true },
        { "put 204", Put, 204, true },           { "put 201", Put, 201, true },
        { "delete 200", Delete, 200, true },     { "delete 204", Delete, 204, true },
        { "delete with data 200", DeleteWithData, 200, true },
        { "delete with data 204", DeleteWithData, 204, false },
        { "post 500", Post, 500, false },
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << int(c.verb) << c.status << c.succeeds;
}

void TestSyncHttp::successByStatus()
{
    QFETCH(int, verb);
    QFETCH(int, status);
    QFETCH(bool, succeeds);
    m_status = status;
    SyncHttp client(QHostAddress(QHostAddress::LocalHost), m_server.port());
    client.setTimeout(5000);
    // Expected only for the 500 row: in the other rows the message would never come, and an
    // unmatched expectation fails the test.
    if (status >= 500)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^http error: 500 InternalServerError"));
    QByteArray result;
    QCOMPARE(run(client, Verb(verb), "/status", result, "{}"), succeeds);
    QCOMPARE(client.statusCode(), status);
    // The body is handed over even when the call returns false: "get 201" fails and still gives
    // "answer".
    QCOMPARE(result, status == 204 ? QByteArray() : QByteArray("answer"));
    // The return value and the error text follow different rules. A get answered with 201 or 204
    // returns false, yet errorString() stays null, so a caller cannot take a null text as success.
    QCOMPARE(client.errorString().isNull(), status < 300);
    QVERIFY(!client.timedOut());
}

void TestSyncHttp::verbHeaders_data()
{
    QTest::addColumn<int>("verb");
    QTest::addColumn<QString>("contentType"); // the verb's content type argument
    QTest::addColumn<QString>("acceptType");  // the verb's accept type argument
    QTest::addColumn<QStringList>("table");   // header-table entries, name=value
    QTest::addColumn<QByteArray>("sentAccept");
    QTest::addColumn<QByteArray>("sentContentType"); // "-" for absent
    QTest::addColumn<QByteArray>("sentHost");

    // An empty content type falls back to application/json, and an empty accept type falls back to
    // the content type in use. So "post content only" sends text/csv in both headers, while "post
    // accept only" sends text/xml as Accept and keeps application/json as Content-Type.
    QTest::newRow("post defaults") << int(Post) << "" << "" << QStringList() << QByteArray("application/json")
                                   << QByteArray("application/json") << QByteArray("something");
    QTest::newRow("post accept only") << int(Post) << "" << "text/xml" << QStringList() << QByteArray("text/xml")
                                      << QByteArray("application/json") << QByteArray("something");
    QTest::newRow("post content only") << int(Post) << "text/csv" << "" << QStringList() << QByteArray("text/csv")
                                       << QByteArray("text/csv") << QByteArray("something");
    QTest::newRow("get types") << int(Get) << "text/plain" << "text/html" << QStringList()
                               << QByteArray("text/html") << QByteArray("text/plain") << QByteArray("something");
    // The single type argument of this call ends up in Accept, and the request carries no
    // Content-Type although it has a body.
    QTest::newRow("get with data: accept only") << int(GetWithData) << "application/xml" << "" << QStringList()
                                                << QByteArray("application/xml") << QByteArray("-")
                                                << QByteArray("something");
    QTest::newRow("put default") << int(Put) << "" << "" << QStringList() << QByteArray("application/json")
                                 << QByteArray("application/json") << QByteArray("something");
    QTest::newRow("delete with data typed") << int(DeleteWithData) << "text/plain" << "" << QStringList()
                                            << QByteArray("text/plain") << QByteArray("text/plain")
                                            << QByteArray("something");
    // A header set by the caller wins over the value worked out from the types, but leaves the
    // others alone: Content-Type stays application/json here.
    QTest::newRow("table replaces accept") << int(Post) << "" << "" << QStringList{ "Accept=x/y" }
                                           << QByteArray("x/y") << QByteArray("application/json")
                                           << QByteArray("something");
    // An empty expected Accept means that the header is not checked in this row. The Host value
    // "something" seen in the other rows is a default that the table can replace.
    QTest::newRow("table replaces host") << int(Get) << "" << "" << QStringList{ "Host=assets.example" }
                                         << QByteArray() << QByteArray("-") << QByteArray("assets.example");
}

void TestSyncHttp::verbHeaders()
{
    QFETCH(int, verb);
    QFETCH(QString, contentType);
    QFETCH(QString, acceptType);
    QFETCH(QStringList, table);
    QFETCH(QByteArray, sentAccept);
    QFETCH(QByteArray, sentContentType);
    QFETCH(QByteArray, sentHost);

    SyncHttp client(QStringLiteral("127.0.0.1"), m_server.port());
    client.setTimeout(5000);
    // The name is the part before the first '=' and the value is all that follows it, so a value
    // may itself contain '='.
    for (const QString &entry : table)
        client.setHeader(entry.section('=', 0, 0), entry.section('=', 1));
    client.setHeader(QStringLiteral("X-Family"), QStringLiteral("kelm"));
    QByteArray result;
    const QByteArray data("{\"a\":1}");
    // Calls the client directly and not through run(), which passes no types. The argument order
    // differs: syncPost() takes the content type before the accept type, syncGet() the other way
    // round.
    switch (verb) {
    case Post:
        QVERIFY(client.syncPost("/echo", data, result, contentType, acceptType));
        break;
    case Get:
        QVERIFY(client.syncGet("/echo", result, acceptType, contentType));
        break;
    case GetWithData:
        QVERIFY(client.syncGetWithData("/echo", data, result, contentType));
        break;
    case Put:
        QVERIFY(client.syncPut("/echo", data, result, contentType));
        break;
    case DeleteWithData:
        QVERIFY(client.syncDeleteWithData("/echo", data, result, contentType));
        break;
    }
    QCOMPARE(result, QByteArray("echo"));
    QCOMPARE(client.replyHeaders().value("X-Echo"), QByteArray("yes"));
    const HttpStandInRequest sent = lastRequest();
    QCOMPARE(sent.header("Host"), sentHost);
    QCOMPARE(sent.header("X-Family"), QByteArray("kelm"));
    // An empty byte array would also be what a missing header looks like, so the rows use empty
    // for "not checked" here and "-" for "must be absent" below.
    if (!sentAccept.isEmpty())
        QCOMPARE(sent.header("Accept"), sentAccept);
    if (sentContentType == "-")
        QVERIFY(!sent.hasHeader("Content-Type"));
    else
        QCOMPARE(sent.header("Content-Type"), sentContentType);
    // Get is left out because it takes no data.
    if (verb == GetWithData || verb == DeleteWithData || verb == Post || verb == Put)
        QCOMPARE(sent.body, data);
}

void TestSyncHttp::credentials()
{
    SyncHttp client(QStringLiteral("127.0.0.1"), m_server.port());
    client.setTimeout(5000);
    // An empty name with an empty password sets no header at all.
    client.setCredentials(QString(), QString());
    QVERIFY(client.header(QStringLiteral("Authorization")).isEmpty());

    // An empty password keeps the colon, so "ann:" is what gets encoded.
    client.setCredentials(QStringLiteral("ann"), QString());
    QCOMPARE(client.header(QStringLiteral("Authorization")), QByteArray("Basic ") + QByteArray("ann:").toBase64());
    client.setCredentials(QStringLiteral("ann"), QStringLiteral("pässword"));
    // The text is encoded as UTF-8 before base64, so the one letter ä becomes the two bytes c3 a4.
    // The second hex escape ends at the 's', which is not a hex digit.
    const QByteArray expected = "Basic " + QByteArray("ann:p\xc3\xa4ssword").toBase64();
    QCOMPARE(client.header(QStringLiteral("Authorization")), expected);
    // Clearing does not remove what was set.
    client.setCredentials(QString(), QString());
    QCOMPARE(client.header(QStringLiteral("Authorization")), expected);

    QByteArray result;
    // The header belongs to the client and goes out with each request until it is removed, which
    // takes effect from the next call.
    QVERIFY(client.syncGet("/echo", result));
    QCOMPARE(lastRequest().header("Authorization"), expected);
    client.removeHeader(QStringLiteral("Authorization"));
    QVERIFY(client.syncGet("/echo", result));
    QVERIFY(!lastRequest().hasHeader("Authorization"));
}

void TestSyncHttp::headOnlyReadsContentLength_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("200") << QByteArray("/length/ok") << quint64(1234) << QStringList();
    // The server sends 1234 here too, so only the status can cause the failure value. No warning
    // is expected for it.
    QTest::newRow("404") << QByteArray("/length/missing") << ~quint64(0) << QStringList();
    // Two warnings are expected, in this order: the header lookup reports the missing name first,
    // then the call reports that it has no length.
    QTest::newRow("no length") << QByteArray("/length/none") << ~quint64(0)
                               << QStringList{ "header \"Content-Length\" not present",
                                               "SyncHttp - no content length received" };
    QTest::newRow("bad length") << QByteArray("/length/bad") << ~quint64(0)
                                << QStringList{ "SyncHttp - bad content length received \"12ab\"" };
}

void TestSyncHttp::headOnlyReadsContentLength()
{
    QFETCH(QByteArray, path);
    QFETCH(quint64, length);
    QFETCH(QStringList, warnings);
    SyncHttp client(QStringLiteral("127.0.0.1"), m_server.port());
    client.setTimeout(5000);
    // Must exist before the call, as the whole list of warnings is compared: an extra one, or
    // another order, fails the row.
    TestSupport::MessageLog capture;
    QCOMPARE(client.makeCall(QString::fromLatin1(path)), length);
    QCOMPARE(capture.texts(QtWarningMsg), warnings);
    const HttpStandInRequest sent = lastRequest();
    QCOMPARE(sent.method, QByteArray("HEAD"));
    // Compared in lower case because the value of this header is case-insensitive in HTTP.
    QCOMPARE(sent.header("Connection").toLower(), QByteArray("keep-alive"));
    QCOMPARE(sent.header("Host"), QByteArray("something"));
}

void TestSyncHttp::unauthorised()
{
    SyncHttp client(QStringLiteral("127.0.0.1"), m_server.port());
    client.setTimeout(5000);
    QByteArray result;
    // A 401 is logged at debug level, while the 500 in successByStatus() is logged as a warning.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http content failure: 401 AuthenticationRequiredError"));
    QVERIFY(!client.syncGet("/private", result));
    QCOMPARE(client.statusCode(), 401);
    QVERIFY(!client.timedOut());
    QVERIFY(!client.errorString().isEmpty());
    // The body of the refusal still reaches the caller, next to the false return value.
    QCOMPARE(result, QByteArray("who are you"));
}

void TestSyncHttp::pathWithoutSlashStillGoesOut()
{
    SyncHttp client(QStringLiteral("127.0.0.1"), m_server.port());
    client.setTimeout(5000);
    // The two warnings come from one createUrl() call: first the missing slash, then the url that
    // results from it. Neither stops the request.
    QTest::ignoreMessage(QtWarningMsg, "SyncHttp::createUrl( path = \"clips\" ) must start with '/'");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SyncHttp::createUrl\\( path = \"clips\" \\) invalid url:"));
    QByteArray result;
    // The server is shared with the other tests, so the count is compared with its value before
    // the call. The result of the call itself is left unchecked.
    const int before = m_server.requests().size();
    client.syncGet(QStringLiteral("clips"), result);
    QCOMPARE(m_server.requests().size(), before + 1);
}

void TestSyncHttp::urls()
{
    // Port 0 leaves the port out of the url. createUrl() sends nothing, so the host name need not
    // exist.
    SyncHttp plain(QStringLiteral("media.example"), 0);
    QCOMPARE(plain.createUrl(QStringLiteral("/a/b?x=1&y=2")).toString(),
             QStringLiteral("http://media.example/a/b?x=1&y=2"));
    // With false as the last argument the url becomes https and takes the second port, 8443; the
    // first port, 1, does not appear.
    SyncHttp secure(QStringLiteral("media.example"), 1, 8443, false);
    QCOMPARE(secure.createUrl(QStringLiteral("/a")).toString(), QStringLiteral("https://media.example:8443/a"));
    // host() gives an IPv6 address bare, and the brackets are added only in the url, where they
    // keep its colons apart from the port.
    SyncHttp address(QHostAddress(QStringLiteral("::1")), 8080);
    QCOMPARE(address.host(), QStringLiteral("::1"));
    QCOMPARE(address.createUrl(QStringLiteral("/")).toString(), QStringLiteral("http://[::1]:8080/"));
}

void TestSyncHttp::serverThatNeverAnswers()
{
    HttpStandIn silent;
    QVERIFY(silent.start());
    silent.setNeverAnswer(true);
    SyncHttp client(QStringLiteral("127.0.0.1"), silent.port());
    // Short on purpose of the limit being reached: the server stays silent, so the call can end
    // only through this timeout.
    client.setTimeout(200);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^request timed out after 200 ms"));
    QElapsedTimer clock;
    clock.start();
    // Filled beforehand to show that a call without an answer empties the result and does not
    // leave old data in it.
    QByteArray result = "stale";
    QVERIFY(!client.syncPost(QStringLiteral("/ingest"), "{}", result));
    // The upper bound is 2 * 200 + 1000 = 1400 ms. It is loose, and only catches a call that
    // ignores the limit.
    QVERIFY(clock.elapsed() < 2 * 200 + 1000);
    QVERIFY(client.timedOut());
    // timedOut() is also true for a refused connection, so the status tells the two apart: -1 for
    // no answer in time, 0 for a refusal.
    QCOMPARE(client.statusCode(), -1);
    QCOMPARE(client.errorString(), QStringLiteral("request timed out after 200 ms"));
    QVERIFY(result.isEmpty());
    QVERIFY(client.replyHeaders().isEmpty());
}

void TestSyncHttp::connectionRefused()
{
    SyncHttp client(QStringLiteral("127.0.0.1"), HttpStandIn::closedPort());
    client.setTimeout(5000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^http error: 0 ConnectionRefusedError"));
    QByteArray result;
    QVERIFY(!client.syncGet(QStringLiteral("/"), result));
    // True although the refusal does not use up the 5000 ms: here timedOut() covers a server that
    // could not be reached.
    QVERIFY(client.timedOut());
    QCOMPARE(client.statusCode(), 0);
    // An expectation is used up by one message, so the second call needs its own.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^http error: 0 ConnectionRefusedError"));
    QCOMPARE(client.makeCall(QStringLiteral("/")), ~quint64(0));
}

void TestSyncHttp::keepsOneConnection()
{
    // A server of its own, so that both counts start at zero: three requests over one connection
    // show that the client reuses it.
    HttpStandIn server;
    QVERIFY(server.start());
    server.setReply("/a", HttpStandInReply{ 200, {}, "a", true, false });
    SyncHttp client(QStringLiteral("127.0.0.1"), server.port());
    client.setTimeout(5000);
    QByteArray result;
    for (int i = 0; i < 3; ++i)
        QVERIFY(client.syncGet(QStringLiteral("/a"), result));
    QCOMPARE(server.requests().size(), 3);
    QCOMPARE(server.connectionCount(), 1);
}

void TestSyncHttp::secretsNeverLogged()
{
    // Turns on the client's debug lines, as a log without them would hold no secret whatever the
    // client did.
    QLoggingCategory::setFilterRules(QStringLiteral("http.sync.debug=true"));
    SyncHttp client(QStringLiteral("127.0.0.1"), m_server.port());
    client.setTimeout(5000);
    client.setCredentials(QStringLiteral("ann"), QStringLiteral("hunter2-pass"));
    client.setHeader(QStringLiteral("Cookie"), QStringLiteral("sid=request-cookie-99"));
    QByteArray result;
    // Held by pointer so that the capture can be ended by reset() before the checks, whose own
    // messages then go the normal way.
    auto capture = std::make_unique<TestSupport::MessageLog>();
    {
        QVERIFY(client.syncPost(QStringLiteral("/login"), "{\"user\":\"ann\",\"password\":\"hunter2-pass\"}", result));
        QVERIFY(client.syncGetWithData(QStringLiteral("/login"), "user=ann&api_key=form-key-31", result));
    }
    QLoggingCategory::setFilterRules(QString());
    const auto sent = m_server.requests();
    // Two calls were made, so size() - 2 is the post. The server got the real cookie, which shows
    // that values are masked in the log and not in the request.
    QCOMPARE(sent.at(sent.size() - 2).header("Cookie"), QByteArray("sid=request-cookie-99"));

    const QString log = capture->texts().join('\n');
    capture.reset();
    // These three checks show that the calls were logged and that masks stand in place of the
    // values. Without them an empty log would pass the search below.
    QVERIFY2(log.contains("SyncHttp::syncPost( path = \"/login\""), qPrintable(log));
    QVERIFY(log.contains("user=ann&api_key=******"));
    QVERIFY(log.contains("\"Set-Cookie\", \"******\""));
    // The list mixes values sent in headers and bodies with values that came back from /login, so
    // both directions are covered.
    for (const char *secret : { "hunter2-pass", "request-cookie-99", "cookie-value-77", "reply-token-55",
                                "form-key-31", "YW5uOmh1bnRlcjItcGFzcw==" })
        QVERIFY2(!log.contains(QLatin1String(secret)), secret);
}

void TestSyncHttp::httpsNeedsTrustedCertificate_data()
{
    QTest::addColumn<QVariant>("caFile");
    QTest::addColumn<QVariant>("verifyPeer");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("warning");

    // An invalid QVariant stands for a setting that is not made, so this row shows the default:
    // the server's certificate is refused.
    QTest::newRow("untrusted by default") << QVariant() << QVariant() << false << "WrappableHttp: ssl errors";
    QTest::newRow("authority from the settings") << QVariant(HttpStandIn::certificateFile()) << QVariant() << true
                                                 << "";
    QTest::newRow("verification off in the settings")
        << QVariant() << QVariant(false) << true << "WrappableHttp: TLS certificate verification is turned off";
    // A file that cannot be read does not loosen the check: the call fails as it does without a
    // setting.
    QTest::newRow("unreadable authority file") << QVariant("/nonexistent/ca.pem") << QVariant() << false
                                               << "HttpTlsPolicy::readCaFile - cannot open";
}

void TestSyncHttp::httpsNeedsTrustedCertificate()
{
    QFETCH(QVariant, caFile);
    QFETCH(QVariant, verifyPeer);
    QFETCH(bool, succeeds);
    QFETCH(QString, warning);
    QVERIFY2(QSslSocket::supportsSsl(), "Qt found no TLS library: scripts/install-deps.sh installs it");
    HttpStandIn server(HttpStandIn::Tls);
    QVERIFY(server.start());
    server.setReply("/secure", HttpStandInReply{ 200, {}, "over tls", true, false });

    Settings *settings = Settings::instance();
    // Both settings are in place before the client is built. They go to the session store of an
    // object shared by the whole program.
    settings->setValue(Settings::Key("http/tls-ca-file"), caFile, Settings::SessionStore);
    settings->setValue(Settings::Key("http/tls-verify-peer"), verifyPeer, Settings::SessionStore);
    TestSupport::MessageLog capture;
    // The last argument selects https and the second port, so port 1 is never contacted.
    SyncHttp client(QStringLiteral("127.0.0.1"), 1, server.port(), false);
    client.setTimeout(5000);
    QByteArray result;
    QCOMPARE(client.syncGet(QStringLiteral("/secure"), result), succeeds);
    // Puts the settings back before the checks below, because each of those returns from the
    // function when it fails.
    settings->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
    settings->setValue(Settings::Key("http/tls-verify-peer"), QVariant(), Settings::SessionStore);

    QCOMPARE(result, succeeds ? QByteArray("over tls") : QByteArray());
    // A refused certificate ends the call before any request is sent, so the server must have
    // recorded none.
    QCOMPARE(server.requests().size(), succeeds ? 1 : 0);
    if (!warning.isEmpty())
        QVERIFY2(capture.contains(QtWarningMsg, warning), qPrintable(capture.texts().join('\n')));
    else
        QVERIFY2(capture.texts(QtWarningMsg).isEmpty(), qPrintable(capture.texts().join('\n')));
}

// Supplies a main() with a QCoreApplication, which gives an event loop without needing a display.
QTEST_GUILESS_MAIN(TestSyncHttp)
#include "tst_synchttp.moc"
