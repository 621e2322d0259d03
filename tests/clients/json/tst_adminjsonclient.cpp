#include "clients/json/adminjsonclient.h"
#include "clients/json/locationpath.h"
#include "clients/json/mountnames.h"
#include "services/servicekind.h"
#include "standinclients.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtTest>

using TestSupport::AtStandIn;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::MessageLog;

namespace {

using Client = AtStandIn<Admin::JSONClient>;

// The id is appended to the uuid text, so it must be a single digit to complete the last group: id
// 4 ends it in 4. An id of 0 gives an entry the client is expected to discard.
QVariantMap mediaSpace(int id, const QString &name, const QString &password)
{
    return QVariantMap{ { "mediaspace_id", id },
                        { "uuid", "0f0e0d0c-0b0a-4900-8000-00000000000" + QString::number(id) },
                        { "name", name },
                        { "mount_type", "smb" },
                        { "credentials", QVariantMap{ { "smb_user", "smbuser" }, { "smb_pass", password } } } };
}

// The name is fixed to "Media", which is why every name expected by mountNames() ends in "@Media".
// Only the mount type and the credentials vary.
Kelm::MediaSpaceData space(const QString &kind, const QVariantMap &credentials)
{
    Kelm::MediaSpaceData data;
    data.fromJSON(QVariantMap{ { "mediaspace_id", 3 }, { "name", "Media" }, { "mount_type", kind },
                               { "credentials", credentials } });
    return data;
}

} // namespace

class TestAdminJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void clientBuilds();
    void clientBuildsFromHost();
    void mediaSpacesKeepValidOnes();
    void mediaSpacesUnreadableReply_data();
    void mediaSpacesUnreadableReply();
    void lists_data();
    void lists();
    void serviceDetailsFromHost();
    void mountNames_data();
    void mountNames();
    void pathsForUser_data();
    void pathsForUser();

private:
    HttpStandIn m_server;
};

void TestAdminJSONClient::initTestCase()
{
    QVERIFY(m_server.start());
}

// Qt Test runs this after each test function and after each data row. Without it,
// requests().first() in a later row would still return the request of an earlier one, and old
// routes would go on answering.
void TestAdminJSONClient::cleanup()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void TestAdminJSONClient::clientBuilds()
{
    // The two replies are used in order: the first call gets the list, the second the 404. The
    // second entry has a product and nothing else, so it must come back as an invalid item, not
    // vanish from the list.
    m_server.addRoute("GET", "/clients",
                      { HttpStandIn::json(QVariantList{ QVariantMap{ { "product", "logger" },
                                                                     { "version", "5.2.1" },
                                                                     { "filename", "logger.msi" },
                                                                     { "local_url", "http://a/logger.msi" } },
                                                        QVariantMap{ { "product", "nothing" } } }),
                        HttpStandIn::json("down", 404) });
    Client client(m_server.port(), 0, QStringLiteral("ann"), QStringLiteral("pw"));
    QList<Admin::ClientDownloadInfo> builds;
    MessageLog log;
    QVERIFY(client.getClients(builds));
    QCOMPARE(builds.size(), 2); // none is dropped
    QCOMPARE(builds.at(0).version, Version(5, 2, 1));
    QCOMPARE(builds.at(0).fileName, QStringLiteral("logger.msi"));
    QVERIFY(!builds.at(1).isValid());
    // A failed call empties the caller's list, so the two builds read before are gone.
    // getUserMediaSpaces() differs here: it leaves the list untouched on failure.
    QVERIFY(!client.getClients(builds));
    QVERIFY(builds.isEmpty());
}

void TestAdminJSONClient::clientBuildsFromHost()
{
    // The host variant asks that host directly over HTTPS, once, without prefix.
    HttpStandIn tls(HttpStandIn::Tls);
    QVERIFY(tls.start());
    tls.addRoute("GET", "/clients", { HttpStandIn::json(QVariantList{}) });
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(),
                                   Settings::SessionStore);
    Admin::JSONClient client(QStringLiteral("ann"), QStringLiteral("pw"));
    client.pointAt(QHostAddress(), tls.port(), 1);
    QList<Admin::ClientDownloadInfo> builds;
    QVERIFY(client.getClients(builds, QHostAddress(QHostAddress::LocalHost)));
    QCOMPARE(tls.requests().size(), 1);
    QCOMPARE(tls.requests().first().header("Authorization"), "Basic " + QByteArray("ann:pw").toBase64());
    tls.addRoute("GET", "/clients", { HttpStandIn::json("no", 500) });
    MessageLog log;
    QVERIFY(!client.getClients(builds, QHostAddress(QHostAddress::LocalHost)));
    // One request from the successful call plus one from the failed call makes 2. A retry after
    // the 500 would make it 3 or more.
    QCOMPARE(tls.requests().size(), 2); // no retries
    QVERIFY(log.contains(QtWarningMsg, { "get:", "/clients", "failed" }));
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
}

void TestAdminJSONClient::mediaSpacesKeepValidOnes()
{
    m_server.addRoute("GET", "/mediaspaces",
                      { HttpStandIn::qvariant(QVariantList{ mediaSpace(4, "Good", "s3cret-one"),
                                                            mediaSpace(0, "Invalid", "s3cret-two") }) });
    Client client(m_server.port(), 0, QStringLiteral("ann"), QStringLiteral("pw"));
    // The list starts with one default entry. A size of 1 with the name "Good" afterwards shows
    // that the call replaces the content: appending would give 2.
    QList<Kelm::MediaSpaceData> spaces{ Kelm::MediaSpaceData() };
    MessageLog log;
    QCOMPARE(client.getUserMediaSpaces(spaces), 1);
    QCOMPARE(spaces.size(), 1);
    QCOMPARE(spaces.first().name(), QStringLiteral("Good"));
    QCOMPARE(log.warnings().filter("discards invalid media space data").size(), 1);
    // Both passwords begin with "s3cret", so this one search covers the accepted entry as well as
    // the discarded one, whose warning is the likelier place for its data to show up.
    QVERIFY2(!log.contains("s3cret"), qPrintable(log.warningText()));
    QCOMPARE(m_server.requests().first().header("Accept"), QByteArray("application/x-qvariant"));

    m_server.addRoute("GET", "/mediaspaces", { HttpStandIn::json("down", 404) });
    // The return value is the number of spaces read by this call, not the size of the list: it is
    // 0 here while the list still holds the one from before.
    QCOMPARE(client.getUserMediaSpaces(spaces), 0);
    QCOMPARE(spaces.size(), 1); // left as it was
}

void TestAdminJSONClient::mediaSpacesUnreadableReply_data()
{
    QTest::addColumn<HttpStandInReply>("reply");
    // Each row is delivered as an ordinary reply and fails only when its content is read: the
    // first is not in the expected format, the other two decode to a value that is not a list.
    HttpStandInReply page;
    page.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html"));
    page.body = "<html><body>Gateway</body></html>";
    QTest::newRow("a page, not the list") << page;
    QTest::newRow("one map") << HttpStandIn::qvariant(QVariantMap{ { "error", "none" } });
    QTest::newRow("a text") << HttpStandIn::qvariant(QStringLiteral("busy"));
}

void TestAdminJSONClient::mediaSpacesUnreadableReply()
{
    // An answer that is no list is no answer: the panel keeps the media spaces it
    // shows and says why, rather than showing that the user has none.
    QFETCH(HttpStandInReply, reply);
    m_server.addRoute("GET", "/mediaspaces", { reply });
    Client client(m_server.port(), 0, QStringLiteral("ann"), QStringLiteral("pw"));
    QList<Kelm::MediaSpaceData> spaces{ space("smb", {}) };
    MessageLog log;
    // The count is 0 both for an unreadable reply and for a user without media spaces. Callers
    // must ask hasError() to tell the two apart, and it is static, so it has to be read before
    // another call changes it.
    QCOMPARE(client.getUserMediaSpaces(spaces), 0);
    QCOMPARE(spaces.size(), 1); // left as it was
    QVERIFY(Util::JSONClient::hasError());
    QVERIFY(log.contains(QtWarningMsg, "getUserMediaSpaces"));
    // This variant returns the list itself, so an empty result is just as ambiguous and needs the
    // same look at hasError().
    QVERIFY(client.userMediaSpaces().isEmpty());
    QVERIFY(Util::JSONClient::hasError());

    // An empty list is an answer: the user has no media spaces.
    m_server.addRoute("GET", "/mediaspaces", { HttpStandIn::qvariant(QVariantList{}) });
    // A successful call also clears the error left by the failed calls above, and this time the
    // list is emptied.
    QCOMPARE(client.getUserMediaSpaces(spaces), 0);
    QVERIFY(!Util::JSONClient::hasError());
    QVERIFY(spaces.isEmpty());
}

void TestAdminJSONClient::lists_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<int>("count");
    const QVariantMap details{ { "address", "10.0.0.5" }, { "port", 8080 }, { "username", "svc" } };
    // A single map in place of a list counts as a list of one.
    QTest::newRow("details list, one map") << "detailsList" << QByteArray("/service-details/storage?list=true")
                                           << HttpStandIn::json(details) << 1;
    // Three entries go in and 2 come out, since the text "x" is not a map and is skipped without
    // failing the rest.
    QTest::newRow("details list") << "detailsList" << QByteArray("/service-details/storage?list=true")
                                  << HttpStandIn::json(QVariantList{ details, details, "x" }) << 2;
    QTest::newRow("details") << "details" << QByteArray("/service-details/storage") << HttpStandIn::json(details)
                             << 1;
    // A list holding a number cannot be read as details, so the result is invalid and lists()
    // counts it as 0.
    QTest::newRow("details broken") << "details" << QByteArray("/service-details/storage")
                                    << HttpStandIn::json(QVariantList{ 1 }) << 0;
    QTest::newRow("features") << "features" << QByteArray("/features")
                              << HttpStandIn::json(QStringList{ "archive", "ingest" }) << 2;
    QTest::newRow("servers, one map") << "servers" << QByteArray("/mountpoints/servers")
                                      << HttpStandIn::qvariant(QVariantMap{ { "serverName", "s1" } }) << 1;
}

void TestAdminJSONClient::lists()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, path);
    QFETCH(HttpStandInReply, reply);
    QFETCH(int, count);
    // Routes are registered without the query, while the recorded target includes it. For
    // "/service-details/storage?list=true" the route is the part before the question mark, and the
    // full text is compared at the end; "/features" has no question mark, so the index is -1 and
    // the path is used whole.
    const int query = path.indexOf('?');
    m_server.addRoute("GET", query < 0 ? path : path.left(query), { reply });
    Client client(m_server.port(), 0, QStringLiteral("ann"), QStringLiteral("pw"));
    MessageLog log;
    int got = -1;
    if (call == QLatin1String("detailsList"))
        got = client.serviceDetailsList(ServiceKind::Storage).size();
    else if (call == QLatin1String("details"))
        got = client.serviceDetails(ServiceKind::Storage).isValid() ? 1 : 0;
    else if (call == QLatin1String("features"))
        got = client.getFeatures().size();
    else
        got = client.getMountPointServers().size();
    QCOMPARE(got, count);
    QCOMPARE(m_server.requests().first().target, path);
}

void TestAdminJSONClient::serviceDetailsFromHost()
{
    HttpStandIn tls(HttpStandIn::Tls);
    QVERIFY(tls.start());
    tls.addRoute("GET", "/service-details/amqp", { HttpStandIn::json(QVariantMap{ { "address", "10.1.1.1" } }) });
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(),
                                   Settings::SessionStore);
    Admin::JSONClient client(QStringLiteral("ann"), QStringLiteral("pw2"));
    // As with the client builds, the address is null, so the host passed to serviceDetails()
    // decides where the request goes.
    client.pointAt(QHostAddress(), tls.port(), 1);
    const ServiceDetails details = client.serviceDetails(ServiceKind::AMQP, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(details.address, QHostAddress(QStringLiteral("10.1.1.1")));
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
}

// The part before the "@" depends on the mount type: a fixed "awss3" for s3, the smb_user
// credential for smb, "nfs" for nfs, and "unknown" for local.
void TestAdminJSONClient::mountNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("credentials");
    QTest::addColumn<QString>("name");
    QTest::newRow("s3") << "s3" << QVariantMap() << "awss3@Media";
    QTest::newRow("local") << "local" << QVariantMap() << "unknown@Media";
    QTest::newRow("smb") << "smb" << QVariantMap{ { "smb_user", "smbuser" } } << "smbuser@Media";
    QTest::newRow("nfs") << "nfs" << QVariantMap() << "nfs@Media";
}

void TestAdminJSONClient::mountNames()
{
    QFETCH(QString, kind);
    QFETCH(QVariantMap, credentials);
    QFETCH(QString, name);
    QCOMPARE(Util::mountName(space(kind, credentials)), name);
}

void TestAdminJSONClient::pathsForUser_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("asker");
    QTest::addColumn<QString>("seen");
    const QString avid = QStringLiteral("Avid MediaFiles/MXF/");
    // When someone other than the owner asks, the owner's name is put before the folder under MXF:
    // for bob's file, "1/clip.mxf" is seen by ann as "bob_1/clip.mxf". The rows below leave the
    // path unchanged: the owner asks, no owner is known, or the path lies outside that folder.
    QTest::newRow("another user's Avid media") << "bob" << avid + "1/clip.mxf" << "ann" << avid + "bob_1/clip.mxf";
    QTest::newRow("own Avid media") << "bob" << avid + "1/clip.mxf" << "bob" << avid + "1/clip.mxf";
    QTest::newRow("no owner") << "" << avid + "1/clip.mxf" << "ann" << avid + "1/clip.mxf";
    QTest::newRow("quicktime") << "bob" << "quicktime/a.mov" << "ann" << "quicktime/a.mov";
    QTest::newRow("case matters") << "bob" << "avid MediaFiles/MXF/1/a.mxf" << "ann" << "avid MediaFiles/MXF/1/a.mxf";
}

void TestAdminJSONClient::pathsForUser()
{
    QFETCH(QString, owner);
    QFETCH(QString, path);
    QFETCH(QString, asker);
    QFETCH(QString, seen);
    QCOMPARE(Util::LocationPath(QStringLiteral("Space"), owner, path).pathForUser(asker), seen);
}

QTEST_MAIN(TestAdminJSONClient)
#include "tst_adminjsonclient.moc"
