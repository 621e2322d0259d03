#include "support/eventloopgap.h"
#include "support/httpstandin.h"
#include "util/httptlspolicy.h"
#include "util/settings.h"
#include "util/settingsstore.h"
#include "util/httpwrapper.h"
#include "util/wrappablehttp.h"
#include "util/wrappablehttprequest.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;

namespace {

QNetworkRequest requestFor(quint16 port, const QByteArray &path, bool https = false)
{
    return QNetworkRequest(QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                                    .arg(https ? "https" : "http")
                                    .arg(port)
                                    .arg(QString::fromLatin1(path))));
}

struct Client
{
    explicit Client(bool ignoreSslErrors = false, const HttpTlsPolicy *policy = nullptr)
    {
        runner = new WrappableHttp(QStringLiteral("127.0.0.1"), 0, 0, ignoreSslErrors);
        if (policy)
            runner->setTlsPolicy(*policy);
        wrapper = std::make_unique<HttpWrapper>(runner);
    }
    WrappableHttp *runner;
    std::unique_ptr<HttpWrapper> wrapper;
};

} // namespace

class TestHttpWrapper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bodiesAndVerbs_data();
    void bodiesAndVerbs();
    void contentFailureKeepsErrorPage();
    void refusedConnectionCountsAsTimeOut();
    void serverThatNeverAnswers();
    void abortBeforeDispatchIsNotSuccess();
    void waitAgainAfterSuccess();
    void unknownKindEndsAtOnce();
    void destroyingRunnerReleasesCallers();
    void multipartPost();
    void tls_data();
    void tls();
    void caFileAddsToTheSystemRoots();
    void tlsSettingsStayTheMachinesAfterSignIn();

private:
    HttpStandIn m_server;
};

void TestHttpWrapper::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.setHandler([](const TestSupport::HttpStandInRequest &request) {
        HttpStandInReply reply;
        if (request.target == "/missing")
            return HttpStandInReply{ 404, { { "Content-Type", "text/plain" } }, "not here", true, false };
        reply.headers = { { "X-Method", request.method } };
        reply.body = request.method + ":" + request.body;
        return reply;
    });
}

void TestHttpWrapper::bodiesAndVerbs_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("sentAs");

    QTest::newRow("head") << int(WrappableHttpRequest::Head) << QByteArray() << QByteArray() << QByteArray("HEAD");
    QTest::newRow("get") << int(WrappableHttpRequest::Get) << QByteArray() << QByteArray() << QByteArray("GET");
    QTest::newRow("get with body") << int(WrappableHttpRequest::Get) << QByteArray() << QByteArray("{}")
                                   << QByteArray("GET");
    QTest::newRow("put") << int(WrappableHttpRequest::Put) << QByteArray() << QByteArray("p") << QByteArray("PUT");
    QTest::newRow("post") << int(WrappableHttpRequest::Post) << QByteArray() << QByteArray("q") << QByteArray("POST");
    QTest::newRow("delete") << int(WrappableHttpRequest::Delete) << QByteArray() << QByteArray()
                            << QByteArray("DELETE");
    QTest::newRow("delete with body") << int(WrappableHttpRequest::Delete) << QByteArray() << QByteArray("[1]")
                                      << QByteArray("DELETE");
    QTest::newRow("custom") << int(WrappableHttpRequest::Custom) << QByteArray("PATCH") << QByteArray("x")
                            << QByteArray("PATCH");
}

void TestHttpWrapper::bodiesAndVerbs()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, sentAs);

    Client client;
    const int before = m_server.requests().size();
    QNetworkRequest networkRequest = requestFor(m_server.port(), "/echo");
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    WrappableHttpRequest request(kind, networkRequest, body);
    request.setCustomVerb(verb);
    request.setTimeout(5000);
    client.wrapper->call(&request);

    QVERIFY(request.succeeded());
    QCOMPARE(request.statusCode(), 200);
    QVERIFY(request.errorString().isNull());
    const auto received = m_server.requests().mid(before);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().method, sentAs);
    QCOMPARE(received.first().body, body);
    QCOMPARE(request.rawHeader("x-method"), sentAs);
    QCOMPARE(request.replyHeaders().value("X-Method"), sentAs);
    if (sentAs != "HEAD")
        QCOMPARE(request.replyData(), sentAs + ":" + body);
}

void TestHttpWrapper::contentFailureKeepsErrorPage()
{
    Client client;
    WrappableHttpRequest request(WrappableHttpRequest::Get, requestFor(m_server.port(), "/missing"));
    request.setTimeout(5000);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http content failure: 404 ContentNotFoundError"));
    client.wrapper->call(&request);
    QVERIFY(!request.succeeded());
    QVERIFY(!request.timedOut());
    QCOMPARE(request.statusCode(), 404);
    QCOMPARE(request.replyData(), QByteArray("not here"));
    QVERIFY(!request.errorString().isEmpty());
    // Absent header: a warning, because there was a reply.
    QTest::ignoreMessage(QtWarningMsg, "header \"X-None\" not present");
    QCOMPARE(request.rawHeader("X-None"), QByteArray());
}

void TestHttpWrapper::refusedConnectionCountsAsTimeOut()
{
    Client client;
    WrappableHttpRequest request(WrappableHttpRequest::Get, requestFor(HttpStandIn::closedPort(), "/"));
    request.setTimeout(5000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^http error: 0 ConnectionRefusedError"));
    client.wrapper->call(&request);
    QVERIFY(!request.succeeded());
    QVERIFY(request.timedOut());
    QCOMPARE(request.statusCode(), 0);
}

void TestHttpWrapper::serverThatNeverAnswers()
{
    HttpStandIn silent;
    QVERIFY(silent.start());
    silent.setNeverAnswer(true);
    Client client;
    WrappableHttpRequest request(WrappableHttpRequest::Get, requestFor(silent.port(), "/slow?token=s3cr3t"));
    request.setTimeout(150);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^request timed out after 150 ms \"http://127.0.0.1:\\d+/slow\\?token=\\*+\"$"));
    QElapsedTimer clock;
    clock.start();
    client.wrapper->call(&request);
    QVERIFY(clock.elapsed() >= 150);
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(request.aborted());
    QVERIFY(request.timedOut());
    QVERIFY(!request.succeeded());
    QCOMPARE(request.statusCode(), -1);
    QCOMPARE(request.errorString(), QStringLiteral("request timed out after 150 ms"));
    QCOMPARE(client.runner->pendingCount(), 0);
    QTRY_COMPARE(silent.requests().size(), 1);
}

void TestHttpWrapper::abortBeforeDispatchIsNotSuccess()
{
    Client client;
    // Keep the network thread busy past the caller's time-out, so the request is still
    // queued when the caller gives up.
    QSemaphore gate;
    QMetaObject::invokeMethod(client.runner, [&gate] { gate.acquire(); }, Qt::QueuedConnection);
    std::thread opener([&gate] {
        QThread::msleep(300);
        gate.release();
    });

    auto request = std::make_unique<WrappableHttpRequest>(WrappableHttpRequest::Get,
                                                          requestFor(m_server.port(), "/echo"));
    request->setTimeout(50);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^request timed out after 50 ms"));
    client.wrapper->call(request.get());
    opener.join();
    QVERIFY(!request->succeeded());
    QVERIFY(request->timedOut());
    QCOMPARE(request->errorString(), QStringLiteral("request timed out after 50 ms"));
    QCOMPARE(client.runner->pendingCount(), 0);
    request.reset(); // the runner must hold nothing that points at it now

    WrappableHttpRequest next(WrappableHttpRequest::Get, requestFor(m_server.port(), "/echo"));
    next.setTimeout(5000);
    client.wrapper->call(&next);
    QVERIFY(next.succeeded());
    QCOMPARE(next.replyData(), QByteArray("GET:"));
}

void TestHttpWrapper::waitAgainAfterSuccess()
{
    Client client;
    WrappableHttpRequest request(WrappableHttpRequest::Get, requestFor(m_server.port(), "/echo"));
    request.setTimeout(5000);
    client.wrapper->call(&request);
    QVERIFY(request.succeeded());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(request.wait());
    QVERIFY(request.wait());
    // Far below the request's time-out (5 s), which a wait that blocked would sit out.
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpWrapper::unknownKindEndsAtOnce()
{
    Client client;
    WrappableHttpRequest request(9, requestFor(m_server.port(), "/echo"));
    request.setTimeout(-1); // would wait for ever if nothing ended it
    QTest::ignoreMessage(QtWarningMsg, "WrappableHttp - unknown request");
    client.wrapper->call(&request);
    QVERIFY(!request.succeeded());
    QCOMPARE(request.statusCode(), -1);
}

void TestHttpWrapper::destroyingRunnerReleasesCallers()
{
    HttpStandIn silent;
    QVERIFY(silent.start());
    silent.setNeverAnswer(true);
    auto client = std::make_unique<Client>();
    WrappableHttpRequest request(WrappableHttpRequest::Get, requestFor(silent.port(), "/"));
    request.setTimeout(-1);
    std::thread caller([&] { client->wrapper->call(&request); });
    QTRY_COMPARE(client->runner->pendingCount(), 1);
    client.reset();
    caller.join();
    QVERIFY(request.aborted());
    QVERIFY(!request.succeeded());
}

void TestHttpWrapper::multipartPost()
{
    Client client;
    QBuffer file;
    file.setData("file bytes");
    file.open(QIODevice::ReadOnly);
    QNetworkRequest networkRequest = requestFor(m_server.port(), "/upload");
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data");
    WrappableHttpRequest request(WrappableHttpRequest::Post, networkRequest);
    request.setMultipart(true);
    request.setFilePart(&file, QStringLiteral("form-data; name=\"file\"; filename=\"a.bin\""));
    request.setParameters("{\"a\":1}");
    request.setTimeout(5000);
    const int before = m_server.requests().size();
    QTest::ignoreMessage(QtWarningMsg, "WrappableHttp - multipart POST request already has 'contentType' header; "
                                       "this request might not work");
    client.wrapper->call(&request);
    QVERIFY(request.succeeded());
    const QByteArray body = m_server.requests().at(before).body;
    QVERIFY(body.contains("filename=\"a.bin\"\r\n\r\nfile bytes\r\n"));
    QVERIFY(body.contains("Content-Disposition: form-data; name=\"params\"\r\n\r\n{\"a\":1}\r\n"));
}

void TestHttpWrapper::tls_data()
{
    QTest::addColumn<bool>("ignoreSslErrors");
    QTest::addColumn<bool>("trustCertificate");
    QTest::addColumn<bool>("verifyPeer");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("warning");

    QTest::newRow("self-signed refused by default") << false << false << true << false
                                                    << "WrappableHttp: ssl errors";
    QTest::newRow("trusted authority") << false << true << true << true << "";
    QTest::newRow("errors ignored on request") << true << false << true << true
                                               << "WrappableHttp: ignoring TLS certificate errors";
    QTest::newRow("verification off") << false << false << false << true
                                      << "WrappableHttp: TLS certificate verification is turned off";
}

void TestHttpWrapper::tls()
{
    QFETCH(bool, ignoreSslErrors);
    QFETCH(bool, trustCertificate);
    QFETCH(bool, verifyPeer);
    QFETCH(bool, succeeds);
    QFETCH(QString, warning);

    QVERIFY2(QSslSocket::supportsSsl(), "Qt found no TLS library: scripts/install-deps.sh installs it");
    HttpStandIn server(HttpStandIn::Tls);
    QVERIFY(server.start());
    server.setReply("/secure", HttpStandInReply{ 200, {}, "over tls", true, false });

    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
    if (!succeeds)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^http error: 0 SslHandshakeFailedError"));
    HttpTlsPolicy policy;
    policy.verifyPeer = verifyPeer;
    if (trustCertificate)
        policy.extraCaCertificates = HttpTlsPolicy::readCaFile(HttpStandIn::certificateFile());
    Client client(ignoreSslErrors, &policy);
    WrappableHttpRequest request(WrappableHttpRequest::Get, requestFor(server.port(), "/secure", true));
    request.setTimeout(5000);
    client.wrapper->call(&request);
    QCOMPARE(request.succeeded(), succeeds);
    QCOMPARE(request.replyData(), succeeds ? QByteArray("over tls") : QByteArray());
    QCOMPARE(server.requests().size(), succeeds ? 1 : 0);
    if (succeeds)
        QVERIFY(server.requests().first().encrypted);
}

// A further authority is trusted beside the system's roots, not instead of them.
void TestHttpWrapper::caFileAddsToTheSystemRoots()
{
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    QVERIFY2(!system.isEmpty(), "the system has no CA certificates (package ca-certificates)");
    HttpTlsPolicy policy;
    policy.extraCaCertificates = HttpTlsPolicy::readCaFile(HttpStandIn::certificateFile());
    QCOMPARE(policy.extraCaCertificates.size(), 1);
    WrappableHttp runner(QStringLiteral("127.0.0.1"), 0, 0, false);
    runner.setTlsPolicy(policy);
    const QList<QSslCertificate> trusted = runner.sslConfiguration().caCertificates();
    QVERIFY(trusted.contains(policy.extraCaCertificates.first()));
    for (const QSslCertificate &root : system)
        QVERIFY2(trusted.contains(root), qPrintable(root.subjectDisplayName()));
}

void TestHttpWrapper::tlsSettingsStayTheMachinesAfterSignIn()
{
    // After sign-in the user's database store is current; the trust set for
    // this machine must still reach every connection made from then on.
    Settings *settings = Settings::instance();
    const Settings::Key caFile("http/tls-ca-file");
    const QVariant before = settings->value(caFile, QVariant(), Settings::LocalStore);
    settings->setValue(caFile, HttpStandIn::certificateFile(), Settings::LocalStore);
    // Outlives the test: the store stays installed (but not current) until exit.
    static QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int current = settings->currentStore();
    settings->setStore(Settings::DatabaseStore,
                       new SettingsStore(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat));
    settings->setCurrentStore(Settings::DatabaseStore);
    const QList<QSslCertificate> ca = HttpTlsPolicy::readCaFile(HttpStandIn::certificateFile());
    WrappableHttp runner(QStringLiteral("127.0.0.1"), 0, 0, false);
    const bool trusted = !ca.isEmpty() && runner.sslConfiguration().caCertificates().contains(ca.first());
    settings->setCurrentStore(current);
    settings->setValue(caFile, before, Settings::LocalStore);
    QVERIFY(trusted);
}

QTEST_GUILESS_MAIN(TestHttpWrapper)
#include "tst_httpwrapper.moc"
