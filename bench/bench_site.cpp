// The local site's REST side as the client's REST clients meet it, beside nginx
// serving a static copy of the same JSON over the same kind of connection (TLS,
// kept alive): GET of a log entry, and GET of the first page of a cached search.
// The site runs in this program over a throwaway MariaDB server that the program
// starts (tests/support/mariadb-fixture.sh) and stops again; nginx runs as a
// child of this program in one process. The ratio site / nginx is printed last.
#include "clients/json/metadatajsonclient.h"
#include "clients/json/searchjsonclient.h"
#include "data/userdata.h"
#include "search/searchdescription.h"
#include "standin/metadataservice.h"
#include "standin/searchservice.h"
#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "support/mariadbserver.h"
#include "support/httpstandin.h"
#include "support/testsupport.h"
#include "util/settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <memory>

namespace {

// The same pair is registered with the site's access, sent by auth() and given to both clients.
// The nginx configuration asks for no credentials, so there the header is just carried along.
const QString user = QStringLiteral("bench");
const QString password = QStringLiteral("bench-password");
constexpr int logEntries = 500;
// Must not exceed logEntries: firstSearchPage() takes any other number of results for a failure,
// and the empty search has just the entries made in Site::start() to draw from.
constexpr int pageSize = 50;

// One nginx child with its files, key, configuration and logs in a temporary directory of its own.
// The destructor's body runs before the members go, so the process has ended by the time the
// directory is removed.
struct Nginx
{
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    // Path of the PEM file written by start(); Site::start() hands it to the clients through the
    // settings.
    QString caBundle;

    // Takes response bodies keyed by URL path with a leading slash and returns once the port
    // accepts connections. False at the first step that fails; the caller supplies the message.
    bool start(const QMap<QString, QByteArray> &files)
    {
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            // The key's slash joins the two parts: "/log_entries/7" becomes www/log_entries/7, and
            // www is the root named in the configuration below.
            const QString path = dir.filePath(QStringLiteral("www") + it.key());
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
                return false;
        }
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        if (TestSupport::runProgram(QStringLiteral("openssl"),
                                    { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                      "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                                      "-addext", "subjectAltName=IP:127.0.0.1" })
            != 0)
            return false;
        // The client trusts one CA file: the site's authority and nginx's own certificate.
        caBundle = dir.filePath(QStringLiteral("bundle.pem"));
        QFile bundle(caBundle);
        QFile siteCa(TestSupport::HttpStandIn::certificateFile());
        QFile own(cert);
        if (!bundle.open(QIODevice::WriteOnly) || !siteCa.open(QIODevice::ReadOnly) || !own.open(QIODevice::ReadOnly))
            return false;
        // The newline keeps the END line of one certificate and the BEGIN line of the next apart,
        // even where the first file does not end in one.
        bundle.write(siteCa.readAll() + '\n' + own.readAll());
        bundle.close();
        {
            // Listening without a port number lets the system pick a free one. The inner block
            // closes the probe again, since nginx could not bind the port while it is held.
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost))
                return false;
            port = probe.serverPort();
        }
        const QString conf = dir.filePath(QStringLiteral("nginx.conf"));
        QFile config(conf);
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // With daemon and master process off, the process started below is the server itself, so
        // the destructor's terminate() reaches it. The high keepalive_requests keeps nginx from
        // closing the connection after its much lower default, which would add TLS handshakes to
        // the times. $uri leaves out the query string, so a request with ?custom=false still finds
        // its file. The temporary stream flushes into the file at the end of this statement.
        QTextStream(&config) << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                             << "pid " << dir.filePath(QStringLiteral("nginx.pid")) << ";\n"
                             << "error_log " << dir.filePath(QStringLiteral("error.log")) << ";\n"
                             << "events { worker_connections 64; }\n"
                             << "http {\n access_log off;\n keepalive_requests 100000;\n"
                             << " client_body_temp_path " << dir.path() << ";\n"
                             << " server {\n  listen 127.0.0.1:" << port << " ssl;\n"
                             << "  ssl_certificate " << cert << ";\n  ssl_certificate_key " << key << ";\n"
                             << "  root " << dir.filePath(QStringLiteral("www")) << ";\n"
                             << "  location / { default_type application/json; try_files $uri =404; }\n"
                             << "  location /search/ { default_type application/x-qvariant; try_files $uri =404; }\n"
                             << " }\n}\n";
        config.close();
        process.start(QStringLiteral("nginx"), { QStringLiteral("-p"), dir.path(), QStringLiteral("-c"), conf });
        if (!process.waitForStarted(10000))
            return false;
        // waitForStarted() tells that the program runs, not that it listens yet. Up to 100 tries,
        // each waiting at most 100 ms for the connection and then 50 ms, give it 15 s at the
        // longest.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (probe.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~Nginx()
    {
        // Also reached when start() failed halfway or was never called; then there may be no
        // process to stop. The last wait lets a killed process be reaped before QProcess is
        // destroyed.
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(10000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
};

// The site under test and nginx beside it. Members are destroyed in reverse order, so the order
// here matters: nginx and the two servers go first, then the services, then the access and store
// they were built on, and the database server last.
struct Site
{
    TestSupport::OwnMariaDb database;
    std::unique_ptr<StandIn::SiteDatabase> store;
    StandIn::SiteAccess access;
    std::unique_ptr<StandIn::MetadataService> metadata;
    std::unique_ptr<StandIn::SearchService> search;
    TestSupport::HttpStandIn metadataServer{ TestSupport::HttpStandIn::Tls };
    TestSupport::HttpStandIn searchServer{ TestSupport::HttpStandIn::Tls };
    QTemporaryDir media;
    Nginx nginx;
    // Id that create() returned for the middle entry (i = 250 of 500); both sides are asked for
    // this one.
    int logEntryId = 0;
    QUuid cacheId;
    // Why start() failed, for main() to print.
    QString error;

    // The order is fixed by what each step needs: the store needs the running database, the
    // entries need the metadata service, nginx's files need answers from listening services, and
    // those answers need the user and the entries. Runs once, before any benchmark.
    bool start()
    {
        if (!database.start()) {
            error = QStringLiteral("the MariaDB server did not start");
            return false;
        }
        store = std::make_unique<StandIn::SiteDatabase>(StandIn::SiteDatabase::Server{
            database.value(QStringLiteral("KELM_DB_HOST")), database.value(QStringLiteral("KELM_DB_PORT")).toInt(),
            database.value(QStringLiteral("KELM_DB_USER")), database.value(QStringLiteral("KELM_DB_PASSWORD")) });
        if (!store->prepare(&error))
            return false;
        access.addUser(user, password);
        metadata = std::make_unique<StandIn::MetadataService>(*store, access, nullptr, media.path());
        // The entries differ slightly from each other: capture_id runs through 100 to 109, and the
        // seconds of in_time wrap at 60, so i = 75 gives capture 105 and 10:00:15:00:25/1.
        for (int i = 0; i < logEntries; ++i) {
            QVariantMap entry{ { QStringLiteral("capture_id"), 100 + i % 10 },
                               { QStringLiteral("name"), QStringLiteral("Entry %1").arg(i) },
                               { QStringLiteral("comment"), QStringLiteral("A comment typed by a logger, number %1").arg(i) },
                               { QStringLiteral("in_time"), QStringLiteral("10:00:%1:00:25/1").arg(i % 60, 2, 10, QLatin1Char('0')) },
                               { QStringLiteral("source"), QStringLiteral("logger") } };
            const int id = metadata->create(QStringLiteral("log_entries"), entry);
            if (i == logEntries / 2)
                logEntryId = id;
        }
        search = std::make_unique<StandIn::SearchService>(*store, access);
        metadata->addTo(metadataServer);
        search->addTo(searchServer);
        metadataServer.setKeepRequests(false);
        searchServer.setKeepRequests(false);
        if (!metadataServer.start() || !searchServer.start()) {
            error = QStringLiteral("the site's services did not listen");
            return false;
        }
        // The same answers as static files for nginx.
        QMap<QString, QByteArray> files;
        // The file is stored without the query that the request carries, because nginx looks it up
        // by path alone. fetch() returns the body without its head; nginx writes a head of its
        // own.
        files.insert(QStringLiteral("/log_entries/%1").arg(logEntryId),
                     fetch(metadataServer.port(), QStringLiteral("/log_entries/%1?custom=false").arg(logEntryId)));
        // An empty search, made once. Its id becomes part of nginx's file path and of the clients'
        // requests, so both sides answer for the same cached result.
        QByteArray created = post(searchServer.port(), QStringLiteral("/search/cached"), "{}");
        cacheId = QUuid(QJsonDocument::fromJson(created).object().value(QStringLiteral("cache_id")).toString());
        const QString page = QStringLiteral("/search/cached/%1").arg(cacheId.toString(QUuid::WithoutBraces));
        // The search client reads pages in Qt's stream form where the service offers it.
        files.insert(page, exchange(searchServer.port(), "GET " + page.toUtf8() + "?start=0&max_results="
                                                             + QByteArray::number(pageSize) + " HTTP/1.1\r\n" + auth()
                                                             + "\r\nAccept: application/x-qvariant\r\n\r\n"));
        if (!nginx.start(files)) {
            error = QStringLiteral("nginx did not start (scripts/install-deps.sh installs nginx-light)");
            return false;
        }
        // Has to be set before the benchmarks make their clients, which then accept the
        // certificates of both the site and nginx.
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), nginx.caBundle, Settings::SessionStore);
        return true;
    }

    // Sends one complete request over a new TLS connection and blocks for the answer; returns the
    // body alone, or nothing when the handshake fails. Used while setting up, never inside a timed
    // loop.
    QByteArray exchange(quint16 port, const QByteArray &request)
    {
        QSslSocket socket;
        QSslConfiguration tls = socket.sslConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(TestSupport::HttpStandIn::certificateFile()));
        socket.setSslConfiguration(tls);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForEncrypted(10000))
            return QByteArray();
        socket.write(request);
        QByteArray buffer;
        int end = -1;
        while ((end = buffer.indexOf("\r\n\r\n")) < 0 && socket.waitForReadyRead(10000))
            buffer += socket.readAll();
        // Header names may come in any case, so the search runs on a lower-case copy, whose
        // offsets also fit the original. 15 is the length of "content-length:". With the header at
        // 20 and its line ending at 38, the 3 characters from 35 are " 42", giving 42. Without the
        // header the length counts as 0.
        const int at = buffer.toLower().indexOf("content-length:");
        const int length = at < 0 ? 0 : buffer.mid(at + 15, buffer.indexOf('\r', at) - at - 15).trimmed().toInt();
        // The body may arrive in several pieces. With the head's end at 100 and a length of 42,
        // reading goes on until 146 bytes are there, 4 of them the blank line's.
        while (buffer.size() < end + 4 + length && socket.waitForReadyRead(10000))
            buffer += socket.readAll();
        return buffer.mid(end + 4);
    }
    // One header line without its line ending: callers add one CRLF to go on with another header,
    // or two to end the head.
    QByteArray auth() const { return "Authorization: Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64(); }
    QByteArray fetch(quint16 port, const QString &path)
    {
        return exchange(port, "GET " + path.toUtf8() + " HTTP/1.1\r\n" + auth() + "\r\n\r\n");
    }
    QByteArray post(quint16 port, const QString &path, const QByteArray &body)
    {
        return exchange(port, "POST " + path.toUtf8() + " HTTP/1.1\r\n" + auth() + "\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
};

// Benchmarks are registered as plain functions before main() runs, so they reach the site through
// this pointer. It is set just while they run; main() owns the object.
Site *site = nullptr;

Metadata::JSONClient *metadataClient(quint16 port)
{
    auto *client = new Metadata::JSONClient(Util::Credentials(user, password));
    client->pointAt(QHostAddress(QHostAddress::LocalHost), port, 1);
    client->setRetry(false);
    return client;
}

// Both sides run the same client code and differ in the port alone, so the ratio compares the
// servers. The client is made outside the loop, which keeps its construction out of the time and
// lets requests share it.
void getLogEntry(benchmark::State &state, bool nginx)
{
    std::unique_ptr<Metadata::JSONClient> client(metadataClient(nginx ? site->nginx.port : site->metadataServer.port()));
    for (auto _ : state) {
        const Kelm::LogEntryData entry = client->getLogEntry(site->logEntryId, false);
        // A failed or foreign answer ends the benchmark with an error instead of being counted as
        // a fast one.
        if (entry.logEntryID() != site->logEntryId) {
            state.SkipWithError("the log entry did not come");
            return;
        }
    }
}

void firstSearchPage(benchmark::State &state, bool nginx)
{
    Kelm::UserData signedIn;
    signedIn.setUsername(user);
    signedIn.setPassword(password);
    Search::JSONClient client(signedIn);
    client.pointAt(QHostAddress(QHostAddress::LocalHost), nginx ? site->nginx.port : site->searchServer.port(), 1);
    client.setRetry(false);
    // nginx serves the page under the path without the service's prefix.
    Search::RangeRequest range;
    range.cacheId = site->cacheId;
    range.count = pageSize;
    for (auto _ : state) {
        bool failed = true;
        const Search::ResultPage page = client.cachedResults(range, failed);
        // 500 entries fill a first page of 50, so a shorter page means that something went wrong.
        if (failed || page.results.size() != pageSize) {
            state.SkipWithError("the page did not come");
            return;
        }
    }
}

// RatioReporter finds the times by these names, "BM_Site" or "BM_Nginx" plus the pair's name; a
// renamed function drops its ratio line without an error.
void BM_SiteGetLogEntry(benchmark::State &state) { getLogEntry(state, false); }
void BM_NginxGetLogEntry(benchmark::State &state) { getLogEntry(state, true); }
void BM_SiteFirstSearchPage(benchmark::State &state) { firstSearchPage(state, false); }
void BM_NginxFirstSearchPage(benchmark::State &state) { firstSearchPage(state, true); }

// The unit has to stay microseconds: the adjusted times come in this unit and the ratio line
// prints them as "us".
BENCHMARK(BM_SiteGetLogEntry)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_NginxGetLogEntry)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SiteFirstSearchPage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_NginxFirstSearchPage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

//! Keeps each pair's times so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            // MinTime adds a suffix to the name, so it is cut at the first slash:
            // "BM_SiteGetLogEntry/min_time:2.000" is kept as "BM_SiteGetLogEntry".
            m_times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *pair : { "GetLogEntry", "FirstSearchPage" }) {
            // A benchmark left out by a filter has no entry; the lookup then yields 0 and the pair
            // is skipped below. Otherwise 300 us against 150 us prints 2.00.
            const double own = m_times[std::string("BM_Site") + pair];
            const double nginx = m_times[std::string("BM_Nginx") + pair];
            if (own > 0 && nginx > 0)
                std::printf("%s: site %.1f us, nginx %.1f us, site / nginx = %.2f\n", pair, own, nginx, own / nginx);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The clients' debug lines and the site's request log would drown the table
    // (nginx runs without its access log).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    // Takes the benchmark library's own flags, such as --benchmark_filter, out of the arguments.
    benchmark::Initialize(&argc, argv);
    // Declared after the application object and so destroyed before it. Leaving main() on either
    // path, a failed start included, stops the servers that did start.
    Site s;
    if (!s.start()) {
        std::fprintf(stderr, "bench_site: %s\n", qPrintable(s.error));
        return 1;
    }
    site = &s;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    site = nullptr;
    return 0;
}
