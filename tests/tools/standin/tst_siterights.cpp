// Every route of the site, as the kelm-standin program serves it over real
// sockets on free ports, asked by a caller who did not sign in, by the viewer
// ("browse and log only") and by the demo user (every right, no
// administrator): one table of route, user and answer. HTTP routes answer
// their status; remote calls 200 when answered and 401 when refused with a
// "LoginException".

#include "database/databasetest.h"
#include "support/mariadbserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

#include "rawadmin.h"
#include "rawhttp.h"

using namespace RawHttp;
using TestSupport::MariaDbServer;

namespace {

// Both names are also looked for in the program's start-up output, where their passwords are
// printed.
const QString demoUser = QStringLiteral("demo");
const QString viewer = QStringLiteral("viewer");
//! The demo user's running capture job and the source it records (fixed ids).
const QUuid jobId(QStringLiteral("{5e1d0000-0000-4000-8000-0000000000d1}"));
const QUuid sourceId(QStringLiteral("{5e1d0000-0000-4000-8000-0000000000c1}"));
// The eight bytes of the PNG signature and four filler bytes, 12 in all: it begins like an image
// but holds no picture.
const QByteArray png("\x89PNG\r\n\x1a\n....", 12);

// Writes the values one after another as QDataStream does, which is the body of a remote call. The
// C++ type decides the bytes, so callers cast: qint32(-1) becomes four bytes of ff, while a
// QString carries its length first.
template<typename... T>
QByteArray arguments(const T &...values)
{
    // The braced list makes the writes happen from left to right; as plain function arguments
    // their order would not be fixed.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    (void)std::initializer_list<int>{ ((out << values), 0)... };
    return bytes;
}

} // namespace

// One kelm-standin process answers all rows, and what a row writes stays in its database. Rows
// therefore get records of their own through resolve(), and checks compare counts before and after
// instead of expecting fixed totals.
class TestSiteRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyRoute_data();
    void everyRoute();
    void eventsNeedTheRightOfTheirAct_data();
    void eventsNeedTheRightOfTheirAct();
    void takenUuidsAreRefused_data();
    void takenUuidsAreRefused();
    void sequenceCopyIsAnAssetOfItsOwn();

private:
    // Any name but the viewer's gets the demo user's password, the empty one too, so callers test
    // for an empty user before asking.
    QString password(const QString &user) const { return user == viewer ? m_viewerPassword : m_demoPassword; }
    // An unknown key gives port 0, to which nothing can connect.
    quint16 port(const QString &key) const { return quint16(m_ports.value(key)); }
    //! An HTTPS request to the metadata service as \a user (none when empty).
    RawReply metadata(const QString &user, const QByteArray &method, const QByteArray &path,
                      const QByteArray &body = QByteArray());
    //! Fills the placeholders of a path or body, making the records a row needs.
    QByteArray resolve(QByteArray text);
    // Sends one request to the named service and gives the reply's status. An empty user sends no
    // credentials.
    int http(const QString &service, const QString &user, const QByteArray &method, const QByteArray &path,
             const QByteArray &body);
    // 200 when answered, 401 when refused with a LoginException, 0 when no reply came, -1 when the
    // connection or the sign-in before the call failed. No row expects 0 or -1, so both show up as
    // failures.
    int rpc(const QString &service, const QString &user, qint32 operation, const QByteArray &body);
    //! How many of the site's records hold \a uuid (in any form of its text).
    static int holding(const QUuid &uuid);

    QTemporaryDir m_dir;
    // Null until initTestCase() gets past the database checks; cleanupTestCase() relies on that.
    std::unique_ptr<QProcess> m_site;
    QString m_demoPassword;
    QString m_viewerPassword;
    // Ports by the names the client's settings use for the services, plus "admin-rpc" and
    // "ingest-rpc" for the two remote-call servers.
    QMap<QString, int> m_ports;
    // The certificate authority file named in the client's settings, given to each TLS request.
    QString m_caFile;
};

void TestSiteRights::initTestCase()
{
    QVERIFY(DatabaseTest::connectToServer());
    QVERIFY(DatabaseTest::resetServer());
    // Dropped before the program starts, so that it begins without the records of an earlier run.
    QVERIFY(MariaDbServer::exec(QStringLiteral("DROP DATABASE IF EXISTS kelm_site")));
    QVERIFY(m_dir.isValid());
    // The program is told to write the client's settings here. They are read further down for the
    // ports and the certificate file.
    const QString config = m_dir.filePath(QStringLiteral("join/client.ini"));
    m_site = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment, and the options name just the variable: a command
    // line can be read in the process list.
    environment.insert(QStringLiteral("KELM_RIGHTS_DB_PASSWORD"), MariaDbServer::password());
    m_site->setProcessEnvironment(environment);
    // Errors go straight to the test's own error output, while standard output stays readable here
    // for the password lines.
    m_site->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList options{ QStringLiteral("--data"), m_dir.filePath(QStringLiteral("site")),
                         QStringLiteral("--db-host"), MariaDbServer::host(),
                         QStringLiteral("--db-port"), QString::number(MariaDbServer::port()),
                         QStringLiteral("--db-user"), MariaDbServer::user(),
                         QStringLiteral("--db-password-env"), QStringLiteral("KELM_RIGHTS_DB_PASSWORD"),
                         QStringLiteral("--client-config"), config };
    // Every server on a port of its own choosing: the run's ports come from the
    // client's settings, as a joining client reads them.
    for (const char *option : { "--port", "--rest-port", "--services-port", "--metadata-port", "--search-port",
                                "--files-port", "--ingest-port", "--ingest-rest-port" })
        options << QLatin1String(option) << QStringLiteral("0");
    // The program is taken from the build tree, so it has to be built before the test runs.
    m_site->start(QStringLiteral(KELM_BINARY_DIR "/tools/standin/kelm-standin"), options);
    QVERIFY(m_site->waitForStarted(10000));
    // Both patterns follow the wording the program prints. If that wording changes, the loop below
    // runs until its deadline and no password is found.
    const QRegularExpression demoLine(QStringLiteral("sign in as \"demo\" with the password \"([^\"]+)\""));
    const QRegularExpression viewerLine(QStringLiteral("\"viewer\" with the password \"([^\"]+)\""));
    QByteArray out;
    // Ten minutes for the whole start, shared by all rounds of the loop.
    QDeadlineTimer deadline(600000);
    // Ends when both lines have come, the time is up or the program has stopped. The output is
    // collected and matched as a whole, because one read may end in the middle of a line.
    while (!(demoLine.match(QString::fromUtf8(out)).hasMatch() && viewerLine.match(QString::fromUtf8(out)).hasMatch())
           && !deadline.hasExpired() && m_site->state() == QProcess::Running) {
        // Waits a second at most, so that the deadline and the program's state are looked at again
        // even when nothing is printed.
        m_site->waitForReadyRead(1000);
        out += m_site->readAllStandardOutput();
    }
    // captured(1) is empty without a match, so the check below also covers a timeout and an early
    // exit, and shows what the program had printed.
    m_demoPassword = demoLine.match(QString::fromUtf8(out)).captured(1);
    m_viewerPassword = viewerLine.match(QString::fromUtf8(out)).captured(1);
    QVERIFY2(!m_demoPassword.isEmpty() && !m_viewerPassword.isEmpty(), out.constData());
    // Read without waiting: this counts on the settings being written by the time both passwords
    // are printed.
    QSettings settings(config, QSettings::IniFormat);
    // The two remote-call ports have keys of their own; the others stand together under
    // "service-ports/".
    m_ports.insert(QStringLiteral("admin-rpc"), settings.value(QStringLiteral("admin-qrpc-port")).toInt());
    m_ports.insert(QStringLiteral("ingest-rpc"), settings.value(QStringLiteral("ingest-qrpc-port")).toInt());
    for (const char *kind : { "admin", "daemon", "metadata", "search", "files_http", "ingest" })
        m_ports.insert(QLatin1String(kind), settings.value(QStringLiteral("service-ports/") + QLatin1String(kind)).toInt());
    // A missing or unreadable entry was stored as 0 by toInt(), so this names the service without
    // a port before any route is asked.
    for (auto it = m_ports.cbegin(); it != m_ports.cend(); ++it)
        QVERIFY2(it.value() > 0, qPrintable(it.key()));
    m_caFile = settings.value(QStringLiteral("http/tls-ca-file")).toString();
    QVERIFY(QFile::exists(m_caFile));
}

void TestSiteRights::cleanupTestCase()
{
    // Still null when initTestCase() failed on the database, since this slot runs then as well.
    if (m_site) {
        // Asked to stop first, and killed only when it has not ended after twenty seconds. The
        // last wait collects a killed process and returns at once for one that has ended.
        m_site->terminate();
        if (!m_site->waitForFinished(20000))
            m_site->kill();
        m_site->waitForFinished(5000);
    }
}

RawReply TestSiteRights::metadata(const QString &user, const QByteArray &method, const QByteArray &path,
                                  const QByteArray &body)
{
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\n";
    // Without a user the header is left out altogether, since password() would hand an empty name
    // the demo user's password.
    if (!user.isEmpty())
        request += "Authorization: " + basic(user, password(user)) + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // The last argument marks a HEAD request: its reply has no body, even when its headers give a
    // length.
    return tlsRequest(port(QStringLiteral("metadata")), request, m_caFile, method == "HEAD");
}

// Makes a record only for a placeholder the text contains, and makes it as the demo user whoever
// asks later. A caller without the right is thus refused on a record that exists. Target and body
// are resolved by separate calls, so {demoproject} in both would be two projects.
QByteArray TestSiteRights::resolve(QByteArray text)
{
    // The lowest id of a collection, which is the same record each time unless a row deletes it.
    const auto first = [](const char *collection) {
        return MariaDbServer::scalar(QStringLiteral("SELECT MIN(id) FROM kelm_site.records WHERE collection = '%1'")
                                         .arg(QLatin1String(collection)))
            .toByteArray();
    };
    // Searches the stored JSON text. The quotes around the name belong to the pattern, so "demo"
    // does not find a user called "demo2".
    const auto userId = [](const QString &name) {
        return MariaDbServer::scalar(QStringLiteral("SELECT MIN(id) FROM kelm_site.records WHERE collection = 'users' "
                                                    "AND body LIKE '%\"username\":\"%1\"%'")
                                         .arg(name))
            .toByteArray();
    };
    // Made by the demo user for the row: its id, from the answer or the record answered.
    const auto made = [this](const QByteArray &path, const QByteArray &body, const char *key = nullptr) {
        // Some routes answer with the bare id, others with the record. Without a key the trimmed
        // body is the id, "17"; with the key "sequence_id" the answer {"sequence_id":17} gives the
        // same "17".
        const RawReply reply = metadata(demoUser, "POST", path, body);
        if (!key)
            return reply.body.trimmed();
        return QByteArray::number(QJsonDocument::fromJson(reply.body).object().value(QLatin1String(key)).toInt());
    };
    // The rows work on clip 5. takenUuidsAreRefused() takes its foreign uuids from clip 4, so the
    // two must stay different.
    const QByteArray clip = "5";
    // One read serves both: the asset is addressed by its number, the metadata by its uuid.
    if (text.contains("{asset}") || text.contains("{metadata}")) {
        const QJsonObject record = QJsonDocument::fromJson(metadata(demoUser, "GET", "/clips/" + clip).body).object();
        text.replace("{asset}", QByteArray::number(record.value(QStringLiteral("asset")).toObject().value(QStringLiteral("asset_id")).toInt()));
        text.replace("{metadata}", record.value(QStringLiteral("metadata")).toObject().value(QStringLiteral("metadata_uuid")).toString().toLatin1());
    }
    // Made and then locked by the demo user, who is therefore the holder: the viewer's release is
    // answered 409 and the demo user's 200.
    if (text.contains("{lockedsequence}")) {
        const QByteArray id = made("/sequences", "{\"name\":\"Locked\"}", "sequence_id");
        metadata(demoUser, "PUT", "/sequences/" + id + "?acquire=true");
        text.replace("{lockedsequence}", id);
    }
    if (text.contains("{demosequence}"))
        text.replace("{demosequence}", made("/sequences", "{\"name\":\"Made for the row\"}", "sequence_id"));
    if (text.contains("{demoproject}"))
        text.replace("{demoproject}", made("/projects", "{\"name\":\"Made for the row\"}"));
    if (text.contains("{demoentry}"))
        text.replace("{demoentry}", made("/log_entries", "{\"capture_id\":104,\"comment\":\"made for the row\"}"));
    // A marker is made on a sequence entry, here the first one of the site.
    if (text.contains("{demomarker}"))
        text.replace("{demomarker}", made("/sequence_markers/" + first("sequence_entries"), "{\"comment\":\"made\"}"));
    // A subclip made for the row, so that deleting it leaves clip 5 for the rows that read it.
    if (text.contains("{democlip}"))
        text.replace("{democlip}", made("/clips/" + clip + "/subclip", "{\"name\":\"made for the row\"}"));
    if (text.contains("{demofile}"))
        text.replace("{demofile}", made("/files", "{}"));
    if (text.contains("{demoimage}"))
        text.replace("{demoimage}", made("/images", "{}"));
    // The demo user's own event, which makes the 403 expected for changing or deleting it a rule
    // about events and not about another user's records.
    if (text.contains("{event}"))
        text.replace("{event}", made("/asset_events", "{\"event_type\":\"deleted\"}", "event_id"));
    // The search service listens on a port of its own, so metadata() cannot send this. The length
    // 2 is that of the body "{}" and must change with it.
    if (text.contains("{cache}")) {
        QByteArray request = "POST /search/cached HTTP/1.1\r\nAuthorization: " + basic(demoUser, m_demoPassword)
                             + "\r\nContent-Length: 2\r\n\r\n{}";
        const RawReply reply = tlsRequest(port(QStringLiteral("search")), request, m_caFile);
        text.replace("{cache}", QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("cache_id")).toString().toLatin1());
    }
    // Takes the first file found below the proxy directory. Its path is made relative to the media
    // directory, so it still begins with "proxy/", as the files server expects after the slash.
    if (text.contains("{proxy}")) {
        QDirIterator files(m_dir.filePath(QStringLiteral("site/media/proxy")), QDir::Files, QDirIterator::Subdirectories);
        const QString file = files.hasNext() ? files.next() : QString();
        text.replace("{proxy}", QDir(m_dir.filePath(QStringLiteral("site/media"))).relativeFilePath(file).toLatin1());
    }
    // These look up what exists and write nothing, so they run for any text. The braces belong to
    // the names, so {sequence} does not match inside {sequenceentry} or {demosequence}.
    // Placeholders not known here, such as {u} and {own}, stay as they are for the caller to fill.
    text.replace("{project}", first("projects"));
    text.replace("{sequenceentry}", first("sequence_entries"));
    text.replace("{sequence}", first("sequences"));
    text.replace("{viewer}", userId(viewer));
    text.replace("{demo}", userId(demoUser));
    text.replace("{job}", jobId.toString(QUuid::WithoutBraces).toLatin1());
    return text;
}

int TestSiteRights::http(const QString &service, const QString &user, const QByteArray &method, const QByteArray &path,
                         const QByteArray &body)
{
    // The metadata service has a helper of its own, which resolve() uses too.
    if (service == QLatin1String("metadata"))
        return metadata(user, method, path, body).status;
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\n";
    if (!user.isEmpty())
        request += "Authorization: " + basic(user, password(user)) + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // From the table's names for the services to the names the client's settings use, which are
    // the keys of m_ports.
    static const QMap<QString, QString> ports{ { QStringLiteral("admin-rest"), QStringLiteral("admin") },
                                               { QStringLiteral("services"), QStringLiteral("daemon") },
                                               { QStringLiteral("search"), QStringLiteral("search") },
                                               { QStringLiteral("files"), QStringLiteral("files_http") },
                                               { QStringLiteral("ingest-rest"), QStringLiteral("ingest") } };
    const quint16 to = port(ports.value(service));
    // The service list and the files are served over plain HTTP; the other services are asked over
    // TLS.
    const bool plain = service == QLatin1String("services") || service == QLatin1String("files");
    return (plain ? plainRequest(to, request, method == "HEAD") : tlsRequest(to, request, m_caFile, method == "HEAD"))
        .status;
}

// Signs the user in where a client would, then makes the call on that connection or, for the
// archive, a capture job or a source's control, on a second one beside it.
int TestSiteRights::rpc(const QString &service, const QString &user, qint32 operation, const QByteArray &body)
{
    const auto answered = [](const RawAdmin::Reply &reply) {
        if (!reply.received)
            return 0;
        // Any other exception counts as answered. The table is about rights, and many rows send an
        // empty body that a call may reject for reasons of its own.
        return reply.status == 1 && reply.exceptionType() == QLatin1String("LoginException") ? 401 : 200;
    };
    // The sign-in a user makes first: on the admin server (the archive's login
    // names that user), or on the ingest server (the job's and the control's
    // links stand for it).
    RawAdmin::RawAdminConnection admin;
    // Both connections live until the function returns, so the sign-in still stands while the
    // second connection makes its call.
    RawAdmin::RawAdminConnection ingest;
    // A caller without a sign-in gets the bare connection to the server the call is for, and none
    // at all for the archive, a job or a control.
    if (user.isEmpty()) {
        if (service == QLatin1String("admin-rpc"))
            admin.open(port(QStringLiteral("admin-rpc")));
        if (service == QLatin1String("ingest-rpc"))
            ingest.open(port(QStringLiteral("ingest-rpc")), "IngestServer");
    } else {
        // The archive shares the admin server's sign-in. A login status other than 0 ends the row
        // with -1, so that a failed sign-in is not mistaken for a refusal of the call.
        if (service == QLatin1String("admin-rpc") || service == QLatin1String("archive")) {
            if (!admin.open(port(QStringLiteral("admin-rpc"))) || admin.login(user, password(user)).status != 0)
                return -1;
        } else {
            // Operation 8 is the ingest server's login, with the user and the password as its
            // arguments.
            if (!ingest.open(port(QStringLiteral("ingest-rpc")), "IngestServer")
                || ingest.call(8, arguments(user, password(user))).status != 0)
                return -1;
        }
    }
    if (service == QLatin1String("admin-rpc"))
        return answered(admin.call(operation, body));
    if (service == QLatin1String("ingest-rpc"))
        return answered(ingest.call(operation, body));
    RawAdmin::RawAdminConnection other;
    // The name given on opening says which server is meant, as several share one port: "ZuvServer"
    // lies on the admin server's, "CaptureJob" and "IngestControl" on the ingest server's.
    const QByteArray name = service == QLatin1String("archive")       ? QByteArrayLiteral("ZuvServer")
                            : service == QLatin1String("capture-job") ? QByteArrayLiteral("CaptureJob")
                                                                      : QByteArrayLiteral("IngestControl");
    const quint16 to = port(service == QLatin1String("archive") ? QStringLiteral("admin-rpc") : QStringLiteral("ingest-rpc"));
    if (!other.open(to, name))
        return -1;
    // The archive's login names the user (the demo user for a caller who did
    // not sign in); the others link first, as the client does.
    const QByteArray login = arguments(user.isEmpty() ? demoUser : user);
    // Operation 4 is the archive's login, so asking for it is the test itself and it is not sent
    // twice. Its argument is a bare user name: a caller who did not sign in names the demo user
    // and must still be refused.
    if (service == QLatin1String("archive")) {
        if (operation == 4)
            return answered(other.call(4, login));
        // The result is left alone on purpose. For a caller without a sign-in this login is
        // refused, and the operation after it has to be refused by itself.
        other.call(4, login);
    } else if (operation != 1) {
        // Operation 1 links the connection to a job or a source by its id; when the row asks for
        // operation 1 it carries that id in its own body. A refused link is not reported here, for
        // the same reason as above.
        other.call(1, arguments(service == QLatin1String("capture-job") ? jobId : sourceId));
    }
    return answered(other.call(operation, body));
}

void TestSiteRights::everyRoute_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QByteArray>("method"); // an HTTP method, or "RPC"
    QTest::addColumn<QByteArray>("target"); // a path, or an operation number
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("answer");
    // One route for the three callers: none, the viewer, the demo user.
    const auto route = [](const char *service, const char *method, const char *target, const QByteArray &body,
                          int none, int byViewer, int byDemo) {
        // Names the rows: the route GET /ping of the metadata service becomes "metadata GET /ping,
        // no sign-in", "metadata GET /ping, viewer" and "metadata GET /ping, demo".
        const QString name = QStringLiteral("%1 %2 %3").arg(QLatin1String(service), QLatin1String(method),
                                                            QLatin1String(target));
        for (const auto &caller : { qMakePair(QString(), none), qMakePair(viewer, byViewer),
                                    qMakePair(demoUser, byDemo) }) {
            QTest::newRow(qPrintable(name + QStringLiteral(", ") + (caller.first.isEmpty() ? QStringLiteral("no sign-in")
                                                                                            : caller.first)))
                << QString::fromLatin1(service) << QByteArray(method) << QByteArray(target) << body << caller.first
                << caller.second;
        }
    };
    // An empty body, not to be confused with the lambda's parameter of this name, which is the
    // status for a caller without a sign-in.
    const QByteArray none;
    // The admin server's remote calls: the sign-in dialog's before a login.
    for (const char *open : { "0", "1", "2", "3", "26", "27", "32" })
        route("admin-rpc", "RPC", open, none, 200, 200, 200);
    // The pattern 401, 200, 200 stands for a call open to any signed-in user, whatever the user's
    // rights.
    for (const char *signedIn : { "8", "10", "18", "19", "20", "21", "22", "23", "24", "30", "33" })
        route("admin-rpc", "RPC", signedIn, none, 401, 200, 200);
    // The archive beside it: versions, then a login of a user signed in to the
    // admin server, then its lists and the deletion of backups.
    for (const char *open : { "1", "2", "3" })
        route("archive", "RPC", open, none, 200, 200, 200);
    route("archive", "RPC", "4", none, 401, 200, 200);
    for (const char *signedIn : { "14", "17", "18" })
        route("archive", "RPC", signedIn, none, 401, 200, 200);
    // The argument is cast to quint32 because the type sets the bytes sent; here they are four
    // zeros.
    route("archive", "RPC", "15", arguments(quint32(0)), 401, 200, 200);
    // The admin service's REST side.
    for (const char *path : { "/users", "/service-details/mysql", "/service-details/mysql?list=true", "/clients",
                              "/mediaspaces", "/mountpoints/servers" })
        route("admin-rest", "GET", path, none, 401, 200, 200);
    // 404 shows that a signed-in caller got past the check of the sign-in and the service found
    // nothing. Without a sign-in the answer is 401, so that caller does not learn what exists.
    route("admin-rest", "GET", "/service-details/amqp", none, 401, 404, 404);
    // The family server's service list: read before signing in (no credentials
    // are sent), the names of services and nothing more.
    route("services", "GET", "/services", none, 200, 200, 200);
    // The metadata service.
    route("metadata", "GET", "/ping", none, 200, 200, 200);
    route("metadata", "GET", "/version", none, 200, 200, 200);
    route("metadata", "GET", "/clips/5", none, 401, 200, 200);
    route("metadata", "HEAD", "/clips/5", none, 401, 200, 200);
    route("metadata", "GET", "/log_entries?capture_id=104", none, 401, 200, 200);
    route("metadata", "GET", "/users?username=demo", none, 401, 200, 200);
    route("metadata", "GET", "/projects?names=true", none, 401, 200, 200);
    route("metadata", "GET", "/projects/{project}?contents=true", none, 401, 200, 200);
    // The path takes a POST further down but is not found for a GET, and a caller without a
    // sign-in is turned away before that shows.
    route("metadata", "GET", "/project_folders", none, 401, 404, 404);
    route("metadata", "GET", "/sequences/{sequence}", none, 401, 200, 200);
    route("metadata", "GET", "/sequences/{sequence}/owner", none, 401, 200, 200);
    route("metadata", "GET", "/sequences/{sequence}/project_entries", none, 401, 200, 200);
    route("metadata", "GET", "/custom_metadata_fields?extends=all", none, 401, 200, 200);
    route("metadata", "GET", "/metadata/mappings", none, 401, 200, 200);
    route("metadata", "GET", "/captures/200/clips", none, 401, 200, 200);
    // Logging: anybody signed in; another's entries and markers are changed with
    // the right to change everyone's metadata.
    route("metadata", "POST", "/log_entries", "{\"capture_id\":104,\"comment\":\"logged\"}", 401, 200, 200);
    // The same request in another user's name: the viewer, who may log for himself, is refused,
    // and the demo user is not. Events are stricter, see below.
    route("metadata", "POST", "/log_entries", "{\"capture_id\":104,\"user\":\"somebody\"}", 401, 403, 200);
    // The entry is made anew for each caller, so the deletion in the next route takes nothing from
    // this one.
    route("metadata", "PUT", "/log_entries/{demoentry}", "{\"comment\":\"changed\"}", 401, 403, 200);
    route("metadata", "DELETE", "/log_entries/{demoentry}", none, 401, 403, 200);
    route("metadata", "POST", "/thumbnail/log_entry/{demoentry}", png, 401, 403, 200);
    route("metadata", "POST", "/sequence_markers/{sequenceentry}", "{\"comment\":\"marked\"}", 401, 200, 200);
    route("metadata", "PUT", "/sequence_markers/{demomarker}", "{\"comment\":\"changed\"}", 401, 403, 200);
    route("metadata", "DELETE", "/sequence_markers/{demomarker}", none, 401, 403, 200);
    // Metadata writes.
    route("metadata", "PUT", "/metadata/{metadata}", "{\"clip_name\":\"Title cards\"}", 401, 403, 200);
    route("metadata", "POST", "/metadata/mappings", "{}", 401, 403, 200);
    route("metadata", "PUT", "/assets/{asset}", "{\"comment\":\"Demo clip made by ffmpeg\"}", 401, 403, 200);
    route("metadata", "POST", "/thumbnail/asset/{asset}", png, 401, 403, 200);
    route("metadata", "PUT", "/clips/5", "{}", 401, 403, 200);
    route("metadata", "POST", "/clips/5/subclip", "{\"name\":\"part\"}", 401, 403, 200);
    route("metadata", "POST", "/files", "{}", 401, 403, 200);
    route("metadata", "POST", "/images", "{}", 401, 403, 200);
    route("metadata", "PUT", "/captures/5e1d0000-0000-4000-8000-0000000000e1", "{}", 401, 403, 200);
    route("metadata", "POST", "/custom_metadata_fields", "{\"name\":\"Made\"}", 401, 403, 200);
    route("metadata", "POST", "/custom_metadata_configurations", "{\"name\":\"Made\"}", 401, 403, 200);
    route("metadata", "POST", "/metadata_mappings", "{}", 401, 403, 200);
    route("metadata", "POST", "/shared_resources", "{\"name\":\"Made\"}", 401, 403, 200);
    route("metadata", "POST", "/sequences", "{\"name\":\"Made\"}", 401, 403, 200);
    route("metadata", "POST", "/sequences?source={sequence}", none, 401, 403, 200);
    route("metadata", "PUT", "/sequences/{demosequence}", "{\"name\":\"Changed\"}", 401, 403, 200);
    route("metadata", "DELETE", "/sequences/{demosequence}", none, 401, 403, 200);
    // The inner placeholder goes with its braces: with sequence 3 the body becomes
    // {"sequence_id":3}.
    route("metadata", "POST", "/sequence_entries", "{\"sequence_id\":{sequence}}", 401, 403, 200);
    route("metadata", "POST", "/thumbnail/sequence/{sequence}", png, 401, 403, 200);
    // A sequence's lock: taken by who may edit it, given back by its holder.
    route("metadata", "PUT", "/sequences/{demosequence}?acquire=true", none, 401, 403, 200);
    // The viewer gets 409 and not 403: the sequence is locked by somebody else, and giving back a
    // lock is a matter of holding it, not of the right to edit.
    route("metadata", "PUT", "/sequences/{lockedsequence}?release=true", none, 401, 409, 200);
    // Deletions of media.
    route("metadata", "DELETE", "/clips/{democlip}", none, 401, 403, 200);
    route("metadata", "DELETE", "/files/{demofile}", none, 401, 403, 200);
    route("metadata", "DELETE", "/images/{demoimage}", none, 401, 403, 200);
    // The demo user has the right and is told that nothing is found at this location, so file 1
    // stays for other rows.
    route("metadata", "DELETE", "/files/1?location_id=999999", none, 401, 403, 404);
    // Projects.
    route("metadata", "POST", "/projects", "{\"name\":\"Made\"}", 401, 403, 200);
    route("metadata", "PUT", "/projects/{demoproject}", "{\"name\":\"Changed\"}", 401, 403, 200);
    // With and without the contents, each time on a project made for that caller alone.
    route("metadata", "DELETE", "/projects/{demoproject}?contents=true", none, 401, 403, 200);
    route("metadata", "DELETE", "/projects/{demoproject}", none, 401, 403, 200);
    // Here the project is named in the body, which everyRoute() resolves as well as the path.
    route("metadata", "POST", "/project_folders", "{\"project_id\":{demoproject},\"name\":\"Made\"}", 401, 403, 200);
    route("metadata", "POST", "/project_entries", "{\"project_id\":{demoproject},\"clip_id\":5}", 401, 403, 200);
    route("metadata", "POST", "/project_clips", "{\"project_id\":{demoproject}}", 401, 403, 200);
    route("metadata", "POST", "/thumbnail/project/{demoproject}", png, 401, 403, 200);
    // Events: the sender's own, a download's with the right to download.
    route("metadata", "POST", "/asset_events", "{\"event_type\":\"comment\"}", 401, 200, 200);
    route("metadata", "POST", "/asset_events", "{\"event_type\":\"deleted\"}", 401, 403, 200);
    route("metadata", "POST", "/assets/{asset}/events", "{\"event_type\":\"comment\"}", 401, 200, 200);
    route("metadata", "POST", "/assets/{asset}/events", "{\"event_type\":\"deleted\"}", 401, 403, 200);
    route("metadata", "POST", "/assets/{asset}/events", "{\"event_type\":\"proxy_download\"}", 401, 403, 200);
    // Nobody sends an event in another's name, not even the demo user, who may write a log entry
    // for somebody else.
    route("metadata", "POST", "/asset_events", "{\"event_type\":\"deleted\",\"user\":\"somebody\"}", 401, 403, 403);
    // The event was made by the demo user, who is refused all the same: once written, an event is
    // not changed or deleted by its sender.
    route("metadata", "PUT", "/asset_events/{event}", "{\"comment\":\"changed\"}", 401, 403, 403);
    route("metadata", "DELETE", "/asset_events/{event}", none, 401, 403, 403);
    // Users: one's own record, the rest an administrator's.
    route("metadata", "PUT", "/users/{viewer}", "{\"fullname\":\"The Viewer\"}", 401, 200, 403);
    route("metadata", "PUT", "/users/{demo}", "{\"fullname\":\"The Demo User\"}", 401, 403, 200);
    // The demo user's own record as in the row before, but this field holds rights. Allowing it
    // would let users give themselves more.
    route("metadata", "PUT", "/users/{demo}", "{\"group_features\":[\"download\"]}", 401, 403, 403);
    route("metadata", "POST", "/users", "{\"username\":\"visitor\"}", 401, 403, 403);
    route("metadata", "DELETE", "/users/{viewer}", none, 401, 403, 403);
    route("metadata", "POST", "/thumbnail/user/{viewer}", png, 401, 200, 403);
    // The search service.
    route("search", "GET", "/ping", none, 200, 200, 200);
    route("search", "POST", "/search/cached", "{}", 401, 200, 200);
    // The cached search was made by the demo user, and the viewer may read it as well: being
    // signed in is enough.
    route("search", "GET", "/search/cached/{cache}?start=0", none, 401, 200, 200);
    route("search", "DELETE", "/search/cached/{cache}", none, 401, 200, 200);
    // The files server: the player reads proxies by plain URL.
    route("files", "GET", "/{proxy}", none, 200, 200, 200);
    route("files", "HEAD", "/{proxy}", none, 200, 200, 200);
    // The ingest server's remote calls: versions, ids and the login before a
    // login, every command after it; a mount is unmounted by its own user.
    for (const char *open : { "1", "2", "3", "4", "5" })
        route("ingest-rpc", "RPC", open, none, 200, 200, 200);
    for (const char *signedIn : { "10", "11", "26", "30", "33" })
        route("ingest-rpc", "RPC", signedIn, none, 401, 200, 200);
    route("ingest-rpc", "RPC", "27", arguments(QStringLiteral("demo@Demo")), 401, 200, 200);
    route("ingest-rpc", "RPC", "31", arguments(QString(), qint32(-1), qint32(-1), qint32(-1)), 401, 200, 200);
    route("ingest-rpc", "RPC", "28", arguments(qint32(0), sourceId, qint32(1)), 401, 200, 200);
    route("ingest-rpc", "RPC", "16", arguments(QStringLiteral("preview"), QString(), QVariant()), 401, 200, 200);
    // The same argument as for operation 27, which answers the viewer too. This one is refused to
    // anyone but the mount's own user, and with 401, because rpc() gives that for any
    // LoginException.
    route("ingest-rpc", "RPC", "24", arguments(QStringLiteral("demo@Demo")), 401, 401, 200);
    // A capture job's connection: followed by any signed-in user (live logging
    // reads its capture and time), started, stopped or chunked by its own user.
    route("capture-job", "RPC", "1", arguments(jobId), 401, 200, 200);
    route("capture-job", "RPC", "5", none, 401, 200, 200);
    route("capture-job", "RPC", "6", none, 401, 200, 200);
    // The viewer's link to the job is accepted, as the rows above show, so the refusal here is
    // about the operation and not about the connection.
    route("capture-job", "RPC", "3", none, 401, 401, 200);
    route("capture-job", "RPC", "4", none, 401, 401, 200);
    route("capture-job", "RPC", "7", none, 401, 401, 200);
    // A source's transport: linked by a signed-in user.
    route("ingest-control", "RPC", "1", arguments(sourceId), 401, 200, 200);
    route("ingest-control", "RPC", "20", none, 401, 200, 200);
    // The ingest server's REST side: the capture view's list and thumbnails
    // come without credentials (its clients have none); jobs are the demo user's.
    route("ingest-rest", "GET", "/getCaptures", none, 200, 200, 200);
    route("ingest-rest", "POST", "/getThumbnail", "{\"job-uuid\":\"{job}\"}", 200, 200, 200);
    // The demo user passes the check and is told there is no such job on this route. The viewer is
    // refused with 401, not with the 403 of the metadata service.
    route("ingest-rest", "GET", "/jobs/{job}", none, 401, 401, 404);
}

void TestSiteRights::everyRoute()
{
    QFETCH(QString, service);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QString, user);
    QFETCH(int, answer);
    // Remote calls carry their arguments ready made: the target is an operation number, and no
    // placeholders are filled.
    if (method == "RPC") {
        QCOMPARE(rpc(service, user, target.toInt(), body), answer);
        return;
    }
    // The records a row needs are made here, before its request and with the demo user's rights,
    // so the status compared is that of the request alone.
    const QByteArray path = resolve(target);
    QCOMPARE(http(service, user, method, path, resolve(body)), answer);
}

// The uuid is searched in small letters and without braces in the lowered text, so a body holding
// it in capitals and braces is found too. In the pattern '%%1%' only %1 is replaced, which leaves
// a wildcard on either side. A record holding the uuid twice counts once.
int TestSiteRights::holding(const QUuid &uuid)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM kelm_site.records WHERE LOWER(body) LIKE '%%1%'")
                                     .arg(uuid.toString(QUuid::WithoutBraces)))
        .toInt();
}

void TestSiteRights::eventsNeedTheRightOfTheirAct_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("answer");
    // Every type of event the client knows, with what the viewer (browse and
    // log only) is answered: an event records an act, and only a user who may
    // do the act records it. The demo user may do them all.
    const QList<QPair<const char *, int>> types{
        { "scan", 403 },           { "ingest", 403 },           { "upload", 403 },
        { "sync_create", 403 },    { "transcode_create", 403 }, { "comment", 200 },
        { "sync_update", 403 },    { "import", 403 },           { "sent_to_site", 403 },
        { "deleted", 403 },        { "copied", 403 },           { "moved", 403 },
        { "marker_added", 200 },   { "marker_updated", 200 },   { "marker_deleted", 200 },
        { "log_entry_added", 200 }, { "log_entry_updated", 200 }, { "log_entry_deleted", 200 },
        { "project_added", 403 },  { "project_updated", 403 },  { "project_deleted", 403 },
        { "project_contents_deleted", 403 }, { "project_entry_added", 403 }, { "project_entry_deleted", 403 },
        { "transcode", 403 },      { "playout", 403 },          { "download", 403 },
        { "proxy_download", 403 }, { "sync_read", 403 },        { "backedup", 403 },
        { "restored", 403 },       { "partial_restore", 403 },  { "drag_and_drop", 403 },
        // Types compare without case: a download is a download however it is written.
        { "Download", 403 },       { "PROXY_DOWNLOAD", 403 },   { "Deleted", 403 },
        { "Comment", 200 },
    };
    // The same types are sent to both routes, so an event on a named asset is held to the same
    // rights as one sent without.
    for (const char *path : { "/asset_events", "/assets/{asset}/events" }) {
        const auto row = [path](const QByteArray &body, const QString &user, int answer) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2, %3")
                                         .arg(QLatin1String(path), QString::fromUtf8(body),
                                              user.isEmpty() ? QStringLiteral("no sign-in") : user)))
                << QByteArray(path) << body << user << answer;
        };
        for (const auto &type : types) {
            // The type is sent as it is written in the list, capitals included.
            const QByteArray body = "{\"event_type\":\"" + QByteArray(type.first) + "\"}";
            row(body, QString(), 401);
            row(body, viewer, type.second);
            row(body, demoUser, 200);
        }
        // An event that records no act is no event.
        for (const QByteArray &body : { QByteArray("{}"), QByteArray("{\"event_type\":\"unknown\"}"),
                                        QByteArray("{\"event_type\":\"\"}"), QByteArray("{\"event_type\":\"sacked\"}"),
                                        QByteArray("{\"event_type\":7}") }) {
            // The sign-in is checked before the body: the same bad event is 401 without one and
            // 400 for both users, whatever their rights.
            row(body, QString(), 401);
            row(body, viewer, 400);
            row(body, demoUser, 400);
        }
        // In another user's name: nobody, whatever the act.
        for (const QByteArray &type : { QByteArray("comment"), QByteArray("Download") }) {
            // The demo user may send both types in his own name and the viewer the first, so what
            // is refused here is the name.
            const QByteArray body = "{\"event_type\":\"" + type + "\",\"user\":\"somebody\"}";
            row(body, viewer, 403);
            row(body, demoUser, 403);
        }
    }
}

void TestSiteRights::eventsNeedTheRightOfTheirAct()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, user);
    QFETCH(int, answer);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM kelm_site.records WHERE collection = 'asset_events'");
    // Counted before the request. The paths used contain no placeholder but {asset}, which only
    // reads a clip, so the one record that can be added in between is the event itself.
    const int before = MariaDbServer::scalar(count).toInt();
    const RawReply reply = metadata(user, "POST", resolve(path), body);
    QCOMPARE(reply.status, answer);
    // Written when answered so, and then in the form the client reads; else nothing.
    QCOMPARE(MariaDbServer::scalar(count).toInt(), before + (answer == 200 ? 1 : 0));
    if (answer != 200)
        return;
    const QJsonObject event = QJsonDocument::fromJson(reply.body).object();
    const QString type = QJsonDocument::fromJson(body).object().value(QStringLiteral("event_type")).toString();
    // Whatever the spelling sent, the answer is in small letters: "PROXY_DOWNLOAD" comes back as
    // "proxy_download".
    QCOMPARE(event.value(QStringLiteral("event_type")).toString(), type.toLower());
    // The body named no user, so the service has filled in the one who signed in.
    QCOMPARE(event.value(QStringLiteral("user")).toString(), user);
    // The record is read from the database by the id in the answer, because the reply alone would
    // not show in which form the type was stored.
    const QString stored =
        MariaDbServer::scalar(QStringLiteral("SELECT body FROM kelm_site.records WHERE collection = 'asset_events' "
                                             "AND id = %1")
                                  .arg(event.value(QStringLiteral("event_id")).toInt()))
            .toString();
    QCOMPARE(QJsonDocument::fromJson(stored.toUtf8()).object().value(QStringLiteral("event_type")).toString(),
             type.toLower());
}

void TestSiteRights::takenUuidsAreRefused_data()
{
    QTest::addColumn<QByteArray>("take"); // "POST <path> <body>" the demo user sends to take {u}; or a clip's uuid
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body"); // {u}: the taken uuid, {U}: in braces and capitals, {own}: the caller's entry
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("answer");
    // One row for each of the three callers, as in everyRoute_data(), with the request that takes
    // the uuid put first.
    const auto row = [](const char *name, const QByteArray &take, const QByteArray &method, const QByteArray &path,
                        const QByteArray &body, int none, int byViewer, int byDemo) {
        for (const auto &caller : { qMakePair(QString(), none), qMakePair(viewer, byViewer), qMakePair(demoUser, byDemo) })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name),
                                                                  caller.first.isEmpty() ? QStringLiteral("no sign-in")
                                                                                         : caller.first)))
                << take << method << path << body << caller.first << caller.second;
    };
    // The demo user sends this to take the uuid, so for the viewer the entry is another user's.
    // The viewer is answered 409 and not 403, as he may write log entries.
    const QByteArray entry = "POST /log_entries {\"capture_id\":104,\"log_entry_uuid\":\"{u}\"}";
    row("another's log entry's uuid", entry, "POST", "/log_entries", "{\"capture_id\":104,\"log_entry_uuid\":\"{u}\"}",
        401, 409, 409);
    // The same uuid in another spelling must count as taken: uuids are compared by value, not as
    // text.
    row("a log entry's uuid in braces and capitals", entry, "POST", "/log_entries",
        "{\"capture_id\":104,\"log_entry_uuid\":\"{U}\"}", 401, 409, 409);
    row("a log entry's uuid, changed to", entry, "PUT", "/log_entries/{own}", "{\"log_entry_uuid\":\"{u}\"}", 401,
        409, 409);
    // An empty text is no uuid at all, hence 400 for a bad request and not 409 for a conflict.
    row("a log entry's uuid, changed to no uuid", entry, "PUT", "/log_entries/{own}", "{\"log_entry_uuid\":\"\"}",
        401, 400, 400);
    const QByteArray marker = "POST /sequence_markers/{sequenceentry} {\"sequence_marker_uuid\":\"{u}\"}";
    row("a marker's uuid", marker, "POST", "/sequence_markers/{sequenceentry}", "{\"sequence_marker_uuid\":\"{U}\"}",
        401, 409, 409);
    // The viewer may not edit sequences and gets 403: the right is checked first, so he does not
    // learn that the uuid is taken.
    const QByteArray sequenceEntry = "POST /sequence_entries {\"sequence_id\":{sequence},\"sequence_entry_uuid\":\"{u}\"}";
    row("a sequence entry's uuid", sequenceEntry, "POST", "/sequence_entries",
        "{\"sequence_id\":{sequence},\"sequence_entry_uuid\":\"{u}\"}", 401, 403, 409);
    const QByteArray sequence = "POST /sequences {\"name\":\"Taken\",\"asset\":{\"uuid\":\"{u}\"}}";
    row("a sequence's asset uuid", sequence, "POST", "/sequences", "{\"name\":\"Twin\",\"asset\":{\"uuid\":\"{U}\"}}",
        401, 403, 409);
    // A uuid is taken across kinds of record: one that a clip's asset holds is refused to a new
    // sequence.
    row("a clip's asset uuid for a sequence", "clip asset", "POST", "/sequences",
        "{\"name\":\"Twin\",\"asset\":{\"uuid\":\"{u}\"}}", 401, 403, 409);
    // The uuid comes from clip 4 while {asset} is clip 5's, so the asset is asked to take
    // another's uuid and not to keep its own.
    row("a clip's asset uuid, changed to", "clip asset", "PUT", "/assets/{asset}", "{\"uuid\":\"{u}\"}", 401, 403, 409);
    row("a clip's metadata uuid, changed to", "clip metadata", "PUT", "/metadata/{metadata}",
        "{\"metadata_uuid\":\"{u}\"}", 401, 403, 409);
    const QByteArray event = "POST /asset_events {\"event_type\":\"comment\",\"event_uuid\":\"{u}\"}";
    row("an event's uuid", event, "POST", "/asset_events", "{\"event_type\":\"comment\",\"event_uuid\":\"{u}\"}", 401,
        409, 409);
    // Taken through /asset_events and then asked for through an asset's own route, in capitals:
    // both routes share one set of uuids.
    row("an event's uuid for an asset", event, "POST", "/assets/{asset}/events",
        "{\"event_type\":\"comment\",\"event_uuid\":\"{U}\"}", 401, 409, 409);
    const QByteArray project = "POST /projects {\"name\":\"Taken\",\"project_uuid\":\"{u}\"}";
    row("a project's uuid", project, "POST", "/projects", "{\"name\":\"Twin\",\"project_uuid\":\"{u}\"}", 401, 403, 409);
    // A uuid nobody holds is the new record's.
    row("a free uuid", "free", "POST", "/log_entries", "{\"capture_id\":104,\"log_entry_uuid\":\"{u}\"}", 401, 200,
        200);
    // The counterpart of the refused changes: a uuid may be changed by the entry's owner as long
    // as nobody holds the new one.
    row("a log entry's uuid, changed to a free one", "free", "PUT", "/log_entries/{own}", "{\"log_entry_uuid\":\"{u}\"}",
        401, 200, 200);
}

void TestSiteRights::takenUuidsAreRefused()
{
    QFETCH(QByteArray, take);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, user);
    QFETCH(int, answer);
    // Random, and so held by no record yet. It stays in use unless the row takes a clip's uuid.
    QUuid uuid = QUuid::createUuid();
    if (take == "clip asset" || take == "clip metadata") {
        // Clip 4's, while the row names clip 5's.
        const QJsonObject clip = QJsonDocument::fromJson(metadata(demoUser, "GET", "/clips/4").body).object();
        // "clip asset" reads the uuid inside the clip's asset, "clip metadata" the metadata_uuid
        // inside its metadata.
        uuid = QUuid(clip.value(QLatin1String(take == "clip asset" ? "asset" : "metadata"))
                         .toObject()
                         .value(QLatin1String(take == "clip asset" ? "uuid" : "metadata_uuid"))
                         .toString());
        // A missing field gives a null uuid, and the row would then test nothing of what it names.
        QVERIFY(!uuid.isNull());
    } else if (take != "free") {
        const QList<QByteArray> parts = take.split(' ');
        // The body is what follows the method, the path and the two spaces, and may contain spaces
        // itself. For "POST /projects {...}" it starts at 4 + 9 + 2 = 15.
        const QByteArray taken = take.mid(parts.at(0).size() + parts.at(1).size() + 2);
        // {u} is filled after resolve(), which does not know it and leaves it in place.
        const RawReply made = metadata(demoUser, parts.at(0), resolve(parts.at(1)),
                                       resolve(taken).replace("{u}", uuid.toString(QUuid::WithoutBraces).toLatin1()));
        QCOMPARE(made.status, 200);
    }
    const int held = holding(uuid);
    // Makes sure of the starting point: one record holds a taken uuid and none a free one.
    // Otherwise the answer below could have another cause.
    QCOMPARE(held, take == "free" ? 0 : 1);
    QByteArray own;
    if (path.contains("{own}")) {
        // The entry belongs to the caller, so a refusal is about the uuid and not about changing
        // another's entry. A caller without a sign-in cannot make one, so the demo user's stands
        // in.
        own = metadata(user.isEmpty() ? demoUser : user, "POST", "/log_entries",
                       "{\"capture_id\":104,\"comment\":\"the caller's own\"}")
                  .body.trimmed();
        QVERIFY(own.toInt() > 0);
    }
    // Without an entry of its own the row asks for id 0 here; the text read is then not used, as
    // the last check is skipped.
    const QString ownBody = QStringLiteral("SELECT body FROM kelm_site.records WHERE collection = 'log_entries' AND id = %1")
                                .arg(own.toInt());
    const QString ownBefore = MariaDbServer::scalar(ownBody).toString();
    QByteArray sent = resolve(body);
    sent.replace("{u}", uuid.toString(QUuid::WithoutBraces).toLatin1());
    // Same uuid, other text: in braces and capitals. The replacement minds the case, so {u} and
    // {U} are two placeholders.
    sent.replace("{U}", uuid.toString(QUuid::WithBraces).toUpper().toLatin1());
    // {own} is filled first and resolve() then sees to the rest, such as {asset} or
    // {sequenceentry}.
    QCOMPARE(metadata(user, method, resolve(QByteArray(path).replace("{own}", own)), sent).status, answer);
    // Refused: no second record under the uuid, and the record named unchanged.
    QCOMPARE(holding(uuid), answer == 200 ? 1 : held);
    // A refused change must leave the caller's entry as it was, compared as the whole stored text,
    // so a change to any other field would show too.
    if (!own.isEmpty() && answer != 200)
        QCOMPARE(MariaDbServer::scalar(ownBody).toString(), ownBefore);
}

// Copies a sequence by the "source" parameter and compares the two assets: the copy needs an id
// and a uuid of its own.
void TestSiteRights::sequenceCopyIsAnAssetOfItsOwn()
{
    const QByteArray source = resolve("{sequence}");
    const RawReply copied = metadata(demoUser, "POST", "/sequences?source=" + source);
    QCOMPARE(copied.status, 200);
    const QJsonObject copy = QJsonDocument::fromJson(copied.body).object().value(QStringLiteral("asset")).toObject();
    const QJsonObject original = QJsonDocument::fromJson(metadata(demoUser, "GET", "/sequences/" + source).body)
                                     .object()
                                     .value(QStringLiteral("asset"))
                                     .toObject();
    // A missing field reads as 0, so both ids are checked before they are compared; two missing
    // ids would not count as different, but one would.
    QVERIFY(original.value(QStringLiteral("asset_id")).toInt() > 0);
    QVERIFY(copy.value(QStringLiteral("asset_id")).toInt() > 0);
    QVERIFY(copy.value(QStringLiteral("asset_id")).toInt() != original.value(QStringLiteral("asset_id")).toInt());
    QVERIFY(!QUuid(copy.value(QStringLiteral("uuid")).toString()).isNull());
    // The original's uuid still stands in one record alone, so the copy has not carried it along
    // anywhere in its body.
    QCOMPARE(holding(QUuid(original.value(QStringLiteral("uuid")).toString())), 1);
}

QTEST_GUILESS_MAIN(TestSiteRights)
#include "tst_siterights.moc"
