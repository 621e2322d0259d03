// The local site end to end: the demo project seeded with ffmpeg, records made
// through the client's REST clients, read back by SQL through the database
// layer and heard on the broker by a second client; search pages; proxy files
// by byte ranges against the file itself; callers who did not sign in.

#include "clients/json/kelmapi.h"
#include "clients/json/metadatajsonclient.h"
#include "clients/json/searchjsonclient.h"
#include "clients/rpc/ingestserver.h"
#include "data/capturedescription.h"
#include "data/clipdata.h"
#include "data/logentrydata.h"
#include "data/markerdata.h"
#include "data/sequencedata.h"
#include "data/sequenceentrydata.h"
#include "data/resourcelocation.h"
#include "data/userdata.h"
#include "database/capturemerge.h"
#include "database/databasetest.h"
#include "database/databaseutil.h"
#include "database/sqlcapture.h"
#include "database/sqlclip.h"
#include "database/sqllogging.h"
#include "database/sqlsites.h"
#include "delete/assetdeleteworker.h"
#include "delete/deletableasset.h"
#include "delete/deleterules.h"
#include "delete/livedeleteservices.h"
#include "search/searchdescription.h"
#include "services/messages/amqpsubscribe.h"
#include "services/messages/systemmessage.h"
#include "standin/demoproject.h"
#include "standin/metadataservice.h"
#include "standin/proxyfiles.h"
#include "standin/searchservice.h"
#include "standin/siteaccess.h"
#include "standin/siteingest.h"
#include "standin/sitedatabase.h"
#include "standin/sitemessages.h"
#include "support/httpstandin.h"
#include "support/mariadbserver.h"
#include "support/rabbitmqnode.h"
#include "util/json.h"
#include "util/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "rawhttp.h"

using namespace RawHttp;
using TestSupport::HttpStandIn;
using TestSupport::MariaDbServer;
using TestSupport::RabbitMqNode;

namespace {

// The names and passwords go to m_access in initTestCase, and the same names are written into the
// user records, so a login and its record belong together by name. Some request bodies further
// down spell the names out as plain JSON, such as {"username":"demo"} and {"user":"viewer"};
// changing a constant here without those bodies would make the rows test something else.
const QString demoUser = QStringLiteral("demo");
const QString demoPassword = QStringLiteral("site-test-demo");
const QString viewer = QStringLiteral("viewer");
const QString viewerPassword = QStringLiteral("site-test-viewer");
//! A user of the test who may download and nothing more.
const QString fetcher = QStringLiteral("fetcher");
const QString fetcherPassword = QStringLiteral("site-test-fetcher");
//! An administrator of the test's.
const QString administrator = QStringLiteral("boss");
const QString administratorPassword = QStringLiteral("site-test-boss");

//! A picture the files server keeps under the thumbnail name \a name.
RawReply servedPicture(quint16 port, const QString &name)
{
    // A connection of its own for each picture, so nothing left over from an earlier reply can be
    // read into this one. This is a plain function with a return value, where the QVERIFY macros,
    // which return without one, cannot be used. A failed connection therefore gives back an empty
    // reply, and the callers notice it when they compare the status with 200.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return RawReply();
    // The files server keeps its files in subfolders named by two characters of the file name. A
    // UUID without braces has 36 characters, so mid(34, 2) takes its last two digits: a name that
    // begins with a UUID ending in "0123456789ab" is asked for under /images/images-ab/. A name
    // shorter than that would give an empty folder suffix and a path that leads nowhere.
    return exchange(socket, "GET /images/images-" + name.mid(34, 2).toLatin1() + '/' + name.toLatin1() + " HTTP/1.1\r\n\r\n");
}


//! The client's own deletion services, but for the parts the window owns: a
//! failure's box is noted instead of shown, and the broker's announcement,
//! which the window's message handler sends, is kept.
class NotedDeleteServices : public LiveDeleteServices
{
public:
    // Returning true reports the announcement as made, so the deletion goes on as it would with a
    // working broker. The error string is left untouched, because this override has no way to
    // fail.
    bool announceDeleted(const QVariantMap &message, QString *) override
    {
        announced.append(message);
        return true;
    }
    void showFailure(const QString &text) override { failures.append(text); }
    // There is no window or list to bring up to date in this test, so both refreshes do nothing.
    // What a deletion changed is read back over REST and SQL instead.
    void refresh(const DeletableAsset &) override {}
    void refreshClip(int) override {}

    QList<QVariantMap> announced;
    QStringList failures;
};

} // namespace

// Runs one site for all its tests: a database, a broker connection, three HTTP servers and the
// demo project, set up once in initTestCase. QtTest calls the private slots in the order they are
// declared, and they share the seeded records, so a test that adds clips or log entries either
// removes them again or stands after the tests that count them. Requests go in through m_client or
// as raw text; results are checked by REST, by SQL and by the messages collected in m_received.
class TestSite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // It stands first among the tests because it expects the untouched seed: exactly five clips,
    // four log entries and the original clip names. The rename test further down gives clip 2
    // another name and does not change it back.
    void demoProjectIsSeeded();
    void logEntryRoad();
    void projectContentsByFolder();
    void clipRenameReachesSqlAndSecondClient();
    void logEntryPictureKeepsItsStoredPath();
    void clipDeletesRemoveWhatTheDialogSaid_data();
    void clipDeletesRemoveWhatTheDialogSaid();
    void mergedCaptureIsWhereTheServicesReadIt();
    void callersWhoDidNotSignInGetNothing_data();
    void callersWhoDidNotSignInGetNothing();
    void badRequestsGetErrors_data();
    void badRequestsGetErrors();
    void userRecordsKeepNoPassword();
    void failedMirrorWriteLeavesTheEntryAnswered();
    void rightsTheClientReads_data();
    void rightsTheClientReads();
    void rightsOfTheSignedInUser_data();
    void rightsOfTheSignedInUser();
    void demoUserOfAnEarlierSiteGetsEveryRight();
    // It expects exactly five clips among the results, so it has to run before
    // liveCaptureOfTheIngestServer, which adds a sixth clip and leaves it in the site.
    void searchPages();
    void liveCaptureOfTheIngestServer();
    void proxyRanges_data();
    void proxyRanges();
    void aReplacedProxyOfTheSameSizeIsToldApart();
    void proxyPathsStayInsideTheMediaFolder_data();
    void proxyPathsStayInsideTheMediaFolder();
    // Last: it deletes a copy of a demo clip.
    void demoClipsLieInTheDemoMediaSpace();
    void siteIsNamedWithAUuidOfItsOwn();

private:
    //! The messages the second client heard, parsed.
    QList<SystemMessage> heard() const;
    Metadata::JSONClient *client(const QString &user = demoUser, const QString &password = demoPassword);
    //! A clip of its own in the capture, without media (its proxy a file of
    //! the site's): deleting it leaves the demo clips as they are.
    int makeClip(const QString &name, int captureId, QString *proxyPath);
    //! DELETE /clips/<id> as the demo user; the status.
    int removeClip(int id);

    // Declared first and so destroyed last: the folder with the media files is removed only after
    // the servers and services that were given its path are gone.
    QTemporaryDir m_data;
    QString m_media;
    // Members are destroyed in reverse order of declaration. The metadata and search services are
    // built on the database, on m_access and, for the metadata service, on a plain pointer to
    // m_messages, so those three stand above them. The servers stand below, which ends their
    // requests before the services answering them disappear. Moving a member changes this order.
    std::unique_ptr<StandIn::SiteDatabase> m_database;
    StandIn::SiteAccess m_access;
    std::unique_ptr<StandIn::SiteMessages> m_messages;
    std::unique_ptr<StandIn::MetadataService> m_metadata;
    std::unique_ptr<StandIn::SearchService> m_search;
    // The client talks to the metadata and search servers over TLS, and files are fetched over
    // plain HTTP. This is why the tests use tlsRequest() for the first two and an ordinary
    // QTcpSocket for the third.
    HttpStandIn m_metadataServer{ HttpStandIn::Tls };
    HttpStandIn m_searchServer{ HttpStandIn::Tls };
    HttpStandIn m_filesServer{ HttpStandIn::Plain };
    // A subscriber that takes no part in the changes. What it receives shows that a change made
    // through REST really passed through the broker.
    std::unique_ptr<Kelm::AMQP::Subscribe> m_secondClient;
    // Collects the raw messages of m_secondClient. It is declared after the subscriber, so it is
    // destroyed before the object it watches. Tests that check messages clear it first, otherwise
    // they would count the changes of earlier tests.
    std::unique_ptr<QSignalSpy> m_received;
    // The demo user's client, shared by the tests. Its hasError() and lastError() speak about the
    // requests made so far, so they are read straight after the request in question, before
    // another call is made through the same client.
    std::unique_ptr<Metadata::JSONClient> m_client;
};

// Builds the site from the bottom up: database, broker, users, the listening client, the services,
// the seed, and the servers last. Each QVERIFY leaves the function on failure, and QtTest then
// skips the tests, so a missing database or broker shows up here and not as a row of unrelated
// failures.
void TestSite::initTestCase()
{
    QVERIFY(DatabaseTest::connectToServer());
    QVERIFY(DatabaseTest::resetServer());
    // The records of a previous run would keep their ids. The tests expect the demo clips to have
    // the ids 1 to 5 and their captures the ids 100 to 104, which needs a site that starts with
    // nothing in it.
    QVERIFY(MariaDbServer::exec(QStringLiteral("DROP DATABASE IF EXISTS kelm_site")));
    QString why;
    QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
    QVERIFY(m_data.isValid());
    m_media = m_data.filePath(QStringLiteral("media"));
    QVERIFY(QDir().mkpath(m_media));

    m_database = std::make_unique<StandIn::SiteDatabase>(StandIn::SiteDatabase::Server{
        MariaDbServer::host(), MariaDbServer::port(), MariaDbServer::user(), MariaDbServer::password() });
    QVERIFY2(m_database->prepare(&why), qPrintable(why));
    // These are the logins the services check requests against. What each user may do comes from
    // elsewhere: the records in the "users" collection, which the seed writes for the demo user
    // and the viewer and the lines below write for the other two.
    m_access.addUser(demoUser, demoPassword);
    m_access.addUser(viewer, viewerPassword);
    m_access.addUser(fetcher, fetcherPassword);
    m_access.addUser(administrator, administratorPassword);

    // The second client listens before anything changes.
    m_secondClient = std::make_unique<Kelm::AMQP::Subscribe>();
    m_secondClient->setHost(RabbitMqNode::host());
    m_secondClient->setPort(RabbitMqNode::port());
    m_secondClient->setCredentials(RabbitMqNode::user(), RabbitMqNode::password());
    m_secondClient->setExchange(QStringLiteral("kelm_system_messages"));
    // A short interval keeps the wait small if the first attempt to reach the broker does not
    // succeed; the test below waits at most 20 seconds for the connection.
    m_secondClient->setReconnectInterval(100);
    // The spy is attached before init() starts the connection, so no message can arrive while
    // nobody is collecting.
    m_received = std::make_unique<QSignalSpy>(m_secondClient.get(), &Kelm::AMQP::Subscribe::messageReceived);
    QVERIFY(m_secondClient->init());
    // A broker hands messages only to queues that are already bound. Waiting until the
    // subscription is open, before the service that publishes is even started, makes sure that a
    // message missing later was not sent, and not merely sent too early.
    QTRY_VERIFY_WITH_TIMEOUT(m_secondClient->isOpen(), 20000);

    m_messages = std::make_unique<StandIn::SiteMessages>();
    QVERIFY(m_messages->start(RabbitMqNode::host(), RabbitMqNode::port(), RabbitMqNode::user(),
                              RabbitMqNode::password()));
    // The service gets the media folder as well as the database, since it also writes files there:
    // thumbnails posted to it are later fetched from the files server.
    m_metadata = std::make_unique<StandIn::MetadataService>(*m_database, m_access, m_messages.get(), m_media);
    StandIn::DemoProject demo(*m_metadata, *m_database, m_media);
    // The seed goes through the metadata service and not straight into the tables, so it has to
    // come after the service is made. It takes both names because it writes a record for the demo
    // user and one for the viewer.
    QVERIFY2(demo.seed(demoUser, viewer, &why), qPrintable(why));
    // The record holds "download" and no other right, which the rows for this user rely on:
    // recording a proxy download is answered with 200, writing metadata with 403. create() gives
    // the new id, and a value that is not positive counts as a failure.
    QVariantMap fetcherRecord{ { QStringLiteral("username"), fetcher },
                               { QStringLiteral("group_features"), QStringList{ QStringLiteral("download") } } };
    QVERIFY(m_metadata->create(QStringLiteral("users"), fetcherRecord) > 0);
    // Here the right comes from the is_administrator flag and not from a list of features. The
    // demo user has every feature but not this flag, and the rows about changing other users'
    // records depend on that difference.
    QVariantMap administratorRecord{ { QStringLiteral("username"), administrator },
                                     { QStringLiteral("is_administrator"), true } };
    QVERIFY(m_metadata->create(QStringLiteral("users"), administratorRecord) > 0);
    m_search = std::make_unique<StandIn::SearchService>(*m_database, m_access);
    m_metadata->addTo(m_metadataServer);
    m_search->addTo(m_searchServer);
    // The ProxyFiles object is a temporary and is gone at the end of this statement. Whatever it
    // adds to the server must therefore carry its own copy of the folder and not point back at the
    // object.
    StandIn::ProxyFiles(m_media).addTo(m_filesServer);
    QVERIFY(m_metadataServer.start());
    QVERIFY(m_searchServer.start());
    QVERIFY(m_filesServer.start());
    // The TLS servers show a certificate that no system store knows. Naming it as the CA file lets
    // the real client verify the connection in the usual way instead of having its checks turned
    // off. It has to be set before the first request of m_client, and it is kept in the session
    // store so that it does not end up in the settings of whoever runs the test.
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(),
                                   Settings::SessionStore);
    // Made last, because client() reads the port of the metadata server at the moment it is
    // called, and the port is known only after start().
    m_client.reset(client());
}

void TestSite::cleanupTestCase()
{
    // An empty value takes the place of the test certificate, so that nothing running later in
    // this process keeps using it.
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
}

// Gives back a new client that the caller owns: initTestCase puts it into m_client, and the tests
// wrap theirs in a unique_ptr. Each client carries its own credentials and its own error state,
// which is what lets a test read the same record as two different users.
Metadata::JSONClient *TestSite::client(const QString &user, const QString &password)
{
    auto *c = new Metadata::JSONClient(Util::Credentials(user, password));
    c->pointAt(QHostAddress(QHostAddress::LocalHost), m_metadataServer.port(), 1);
    // Several tests provoke an error on purpose, such as reading a deleted entry. Without retries
    // the first answer is the result, so those tests neither wait nor send the request a second
    // time.
    c->setRetry(false);
    return c;
}

// Copies the record of demo clip 1 so that the new clip has all the fields a real one has, then
// replaces what must not be shared. It returns the new clip's id, or -1 when the proxy file cannot
// be written. Callers remove the clip again with removeClip() or through the deletion they test,
// and choose capture ids from 900 up, away from the demo's 100 to 104.
int TestSite::makeClip(const QString &name, int captureId, QString *proxyPath)
{
    // What is read is a copy, so the changes below leave the stored record of clip 1 alone.
    // Without clip_id the service gives the clip an id of its own; without video and audio the new
    // clip has no media files in common with clip 1, and deleting it cannot touch them.
    QVariantMap record = m_database->read(QStringLiteral("clips"), 1);
    for (const char *key : { "clip_id", "video", "audio", "capture" })
        record.remove(QLatin1String(key));
    // The whole asset and metadata maps are replaced, not merged. Any ids inside the copied maps
    // disappear with them, and the fresh metadata_uuid keeps changes addressed by uuid from
    // reaching clip 1.
    record.insert(QStringLiteral("asset"), QVariantMap{ { QStringLiteral("asset_type"), 3 } });
    record.insert(QStringLiteral("metadata"),
                  QVariantMap{ { QStringLiteral("clip_name"), name },
                               { QStringLiteral("metadata_uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces) } });
    record.insert(QStringLiteral("capture"), QVariantMap{ { QStringLiteral("capture_id"), captureId } });
    // The name has to begin with a 36-character UUID, because the folder is taken from positions
    // 34 and 35. For "...-0123456789ab.mp4" that gives "ab", and the file goes to proxy/proxy-ab
    // below the media folder, the same layout proxyRanges reads from.
    const QString proxy = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp4");
    const QString folder = QStringLiteral("%1/proxy/proxy-%2").arg(m_media, proxy.mid(34, 2));
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + proxy);
    // The content is a short text that is never played; it only has to exist, so that a test can
    // see whether the file is still there after a deletion. An empty write counts as a failure
    // too.
    if (!file.open(QIODevice::WriteOnly) || file.write("proxy of " + name.toUtf8()) < 1)
        return -1;
    file.close();
    *proxyPath = file.fileName();
    // The id is drawn from the site's own counter, so it cannot meet that of another proxy. The
    // record needs it together with the file name to have a proxy at all in the eyes of the
    // client.
    record.insert(QStringLiteral("proxy_id"), m_database->nextId(QStringLiteral("proxy_ids")));
    record.insert(QStringLiteral("proxy_filename"), proxy);
    return m_metadata->create(QStringLiteral("clips"), record);
}

int TestSite::removeClip(int id)
{
    // Sent as a raw request and not through m_client, so the exact status can be compared and the
    // shared client's error state stays as it was.
    return tlsRequest(m_metadataServer.port(), "DELETE /clips/" + QByteArray::number(id)
                                                   + " HTTP/1.1\r\nAuthorization: " + basic(demoUser, demoPassword)
                                                   + "\r\n\r\n")
        .status;
}

QList<SystemMessage> TestSite::heard() const
{
    // Keeps the order in which the messages arrived, which logEntryRoad relies on when it compares
    // the list of keys. The first argument of each recorded signal is the message as JSON text.
    // The spy is only read here, so calling this twice gives the same messages again plus any that
    // came in between.
    QList<SystemMessage> messages;
    for (const QList<QVariant> &signal : *m_received)
        messages.append(SystemMessage::fromJSON(signal.at(0).toByteArray()));
    return messages;
}

// Checks the seed from three sides: the REST client, the SQL functions that the client uses beside
// REST, and the files server. It ends by deleting mirrored rows and asking for them again.
void TestSite::demoProjectIsSeeded()
{
    // Five clips, each readable through the client's REST call and present in
    // the asset schema that the database layer reads.
    QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.clips")).toInt(), 5);
    // The order matters: the name at index id - 1 belongs to clip id. Clip 1 is "Harbour
    // interview", clip 4 is "Room tone". The seed has to create the clips in this order for the
    // ids in the other tests to hold.
    const QStringList names{ QStringLiteral("Harbour interview"), QStringLiteral("Market square"),
                             QStringLiteral("Night drive 29.97 DF"), QStringLiteral("Room tone"),
                             QStringLiteral("Title cards") };
    // The captures are numbered in step with the clips: clip 1 lies in capture 100, clip 5 in
    // capture 104, and each capture holds just that one clip. Other tests write 101 or 104
    // directly and mean clips 2 and 5.
    for (int id = 1; id <= 5; ++id) {
        const Kelm::ClipData clip = m_client->getClip(id);
        QVERIFY2(!m_client->hasError(), qPrintable(m_client->lastError()));
        QCOMPARE(clip.clipID(), id);
        QCOMPARE(clip.metadata().clipName(), names.at(id - 1));
        QCOMPARE(SQL::Clip::clipIdsForName(names.at(id - 1)), QList<int>{ id });
        const QString proxy = clip.proxy(Kelm::ClipData::Proxy);
        QVERIFY2(!proxy.isEmpty(), qPrintable(names.at(id - 1)));
        // A logger can log against it: the window makes the clip's capture its
        // logging target, which needs the capture and the clip's length.
        QCOMPARE(clip.capture().captureID(), 99 + id);
        // The capture's clips as the client finds them by SQL.
        QCOMPARE(SQL::Capture::clipIdsForChain(99 + id), QList<int>{ id });
        QVERIFY2(clip.timecodePeriod().isValid(), qPrintable(names.at(id - 1)));
        // The thumbnail, where the clip has a picture, from the files server as
        // the metadata client fetches resources.
        const QString thumbnail = clip.asset().thumbnail();
        // "Room tone" is the one clip without a picture, so its thumbnail must be empty and the
        // others' must not. Comparing the two conditions covers both directions, and the loop then
        // skips the fetch for that clip.
        QCOMPARE(thumbnail.isEmpty(), names.at(id - 1) == QLatin1String("Room tone"));
        if (thumbnail.isEmpty())
            continue;
        const RawReply picture = servedPicture(m_filesServer.port(), thumbnail);
        QCOMPARE(picture.status, 200);
        // A PNG file starts with the byte 0x89 and the letters PNG. Looking at the body and not
        // just the status shows that a picture was sent and not a page of text.
        QVERIFY(picture.body.startsWith("\x89PNG"));
    }
    QCOMPARE(m_client->getAllCustomMetaDataConfigurationsBasicDetails().size(), 1);
    QVERIFY(m_client->getAllCustomMetaDataFields().size() >= 5);
    QCOMPARE(m_client->getProjectNames(), QStringList{ QStringLiteral("Demo project") });
    // The sequence is read with its clips in timeline order, each naming the part
    // of its clip it plays: the client's time span of the sequence is made of
    // them, and without it nothing can be logged against the sequence.
    const QList<Kelm::SequenceEntryData> cut = m_client->getSequence(1).entries();
    QCOMPARE(cut.size(), 2);
    // Each marker names the entry it lies in and its time in that entry's clip,
    // the form the client writes and reads for a marker of an entry.
    const QList<Kelm::SequenceMarkerData> markers = m_client->getSequenceMarkers(1);
    QCOMPARE(markers.size(), 2);
    QStringList placed;
    for (const Kelm::SequenceMarkerData &marker : markers) {
        // An index of -1 means that the marker names no entry of this sequence. The check after
        // the loop reports the marker's name, and it has to come before cut.at(index), which must
        // not be called with -1.
        int index = -1;
        for (int i = 0; i < cut.size(); ++i) {
            if (cut.at(i).sequenceEntryID() == marker.sequenceEntryID())
                index = i;
        }
        QVERIFY2(index >= 0, qPrintable(marker.name()));
        QVERIFY2(marker.timeInSequence().isValid(), qPrintable(marker.name()));
        QVERIFY(Media::TimecodePeriod(cut.at(index).start(), cut.at(index).end()).contains(marker.timeInSequence()));
        // The marker's time is a timecode of the clip, not an offset in the sequence. The marker
        // named for 4 seconds is therefore expected in the second entry at 11:00:00:00, and the
        // one for 1 second in the first entry at 10:00:01:00.
        placed << QStringLiteral("%1: entry %2 at %3").arg(marker.name()).arg(index).arg(marker.timeInSequence().toString());
    }
    // Sorted by text, so the comparison does not depend on the order in which the service lists
    // the markers.
    placed.sort();
    QCOMPARE(placed, (QStringList{ QStringLiteral("Marker at 1 s: entry 0 at 10:00:01:00"),
                                   QStringLiteral("Marker at 4 s: entry 1 at 11:00:00:00") }));
    for (int i = 0; i < cut.size(); ++i) {
        const Kelm::SequenceEntryData &entry = cut.at(i);
        QVERIFY(entry.isValid());
        QCOMPARE(entry.sequenceIndex(), i);
        QVERIFY(entry.start().isValid() && entry.end().isValid());
        // The entry's part must lie wholly inside the clip it plays. The clip is fetched by the id
        // the entry carries, so a wrong clip id shows up here as well, as a span that does not
        // fit.
        const Media::TimecodePeriod clip = m_client->getClip(entry.clipID()).timecodePeriod();
        QVERIFY2(clip.contains(Media::TimecodePeriod(entry.start(), entry.end())),
                 qPrintable(entry.start().toString() + QLatin1String(" - ") + entry.end().toString()));
    }
    QCOMPARE(m_client->getLogEntriesForCapture(100).size(), 2);
    // Each entry lies within its clip: it starts at or after the clip's first
    // frame and ends at or before its last one.
    int entries = 0;
    for (int id = 1; id <= 5; ++id) {
        const Media::TimecodePeriod clip = m_client->getClip(id).timecodePeriod();
        for (const Kelm::LogEntryData &entry : m_client->getLogEntriesForCapture(99 + id)) {
            // All four timecodes go into the text shown on failure, because the comparisons
            // themselves would only say that a condition was false.
            const QString what = entry.name() + QLatin1String(": ") + entry.inTime().toString() + QLatin1String(" - ")
                                 + entry.outTime().toString() + QLatin1String(" in ") + clip.start().toString()
                                 + QLatin1String(" - ") + clip.end().toString();
            // Frame numbers are compared, not timecode text. One of the clips runs in drop-frame
            // timecode, where labels skip numbers, so a difference between labels is not a number
            // of frames.
            QVERIFY2(entry.inTime().frames() >= clip.start().frames(), qPrintable(what));
            QVERIFY2(entry.outTime().frames() <= clip.end().frames(), qPrintable(what));
            // Entries of a clip with a picture show one, as entries a logger makes do.
            const QString thumbnail = entry.thumbnailName();
            QCOMPARE(thumbnail.isEmpty(), m_client->getClip(id).asset().thumbnail().isEmpty());
            if (!thumbnail.isEmpty()) {
                const RawReply picture = servedPicture(m_filesServer.port(), thumbnail);
                QCOMPARE(picture.status, 200);
                QVERIFY2(picture.body.startsWith("\x89PNG"), qPrintable(what));
            }
            ++entries;
        }
    }
    // The total guards the loop above: without entries its body would not run and nothing in it
    // would be checked. Two of the four belong to capture 100.
    QCOMPARE(entries, 4);
    QCOMPARE(SQL::Logging::logEntryCount(100, 0), 2);
    QCOMPARE(SQL::Logging::logEntryCount(100, Kelm::LogEntryData::sourceFromString(QStringLiteral("user"))), 2);
    // A site kept from a run that did not write these rows gets them at its next start.
    QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.logging")));
    // Empties two tables that the client reads by SQL while the site's own records stay.
    // mirrorAll() has to fill them again from those records, and the two comparisons after it
    // check one table each: the log rows of capture 100 and the clip of capture 102, which is 99 +
    // 3.
    QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.link_chunk_groups_files")));
    QVERIFY(m_database->mirrorAll());
    QCOMPARE(SQL::Logging::logEntryCount(100, 0), 2);
    QCOMPARE(SQL::Capture::clipIdsForChain(102), QList<int>{ 3 });
    QCOMPARE(m_client->getUserByName(viewer).username(), viewer);
}

// Takes one log entry through its whole life, and after each step looks for it where another
// reader would: in the SQL table, through a second user's client and among the broker's messages.
// The entry is gone at the end, so the counts of the demo's entries stay as they were.
void TestSite::logEntryRoad()
{
    m_received->clear();
    Kelm::LogEntryData entry;
    entry.setCaptureID(101);
    entry.setName(QStringLiteral("Crowd"));
    entry.setComment(QStringLiteral("Wide shot of the market"));
    // The count is taken before and compared as before + 1, so the test does not care how many
    // entries the seed gave this capture. The check for a negative value keeps a failed query from
    // passing as a count.
    const int before = SQL::Logging::logEntryCount(101, 0);
    QVERIFY(before >= 0);
    QVERIFY2(m_client->createLogEntry(entry), qPrintable(m_client->lastError()));
    // createLogEntry() writes the new id into the entry it was given. The update below sends the
    // same object, so without that id it would not address the stored record.
    const int id = entry.logEntryID();
    QVERIFY(id > 0);
    // The SQL road: the capture's entries as the client counts them.
    QCOMPARE(SQL::Logging::logEntryCount(101, 0), before + 1);
    const QString commentById = QStringLiteral("SELECT comment FROM quillmere.logging WHERE entry_id = %1").arg(id);
    QCOMPARE(MariaDbServer::scalar(commentById).toString(), QStringLiteral("Wide shot of the market"));

    // Read back through another signed-in user's client.
    std::unique_ptr<Metadata::JSONClient> other(client(viewer, viewerPassword));
    // A client with another user's login has no memory of the change. What it reads comes from the
    // service, not from anything the writing client may have kept.
    QCOMPARE(other->getLogEntry(id, false).comment(), QStringLiteral("Wide shot of the market"));

    entry.setComment(QStringLiteral("Wide shot, market at noon"));
    QVERIFY2(m_client->updateLogEntry(entry), qPrintable(m_client->lastError()));
    QCOMPARE(other->getLogEntry(id, false).comment(), QStringLiteral("Wide shot, market at noon"));
    QCOMPARE(MariaDbServer::scalar(commentById).toString(), QStringLiteral("Wide shot, market at noon"));
    QVERIFY(m_client->deleteLogEntry(id));
    // The returned entry is not looked at, since the call is made for its error: reading a deleted
    // entry has to fail for the other user too.
    other->getLogEntry(id, false);
    QVERIFY(other->hasError());
    QCOMPARE(SQL::Logging::logEntryCount(101, 0), before);

    // The second client heard the three changes, with the ids its receivers read.
    QTRY_VERIFY_WITH_TIMEOUT(m_received->count() >= 3, 10000);
    QStringList keys;
    // Messages of other kinds are passed over, so the test stays valid if a change announces more
    // than its own key. The list of keys is then compared as a whole: each change exactly once,
    // and in the order added, updated, deleted.
    for (const SystemMessage &message : heard()) {
        if (!message.key.startsWith(QLatin1String("capture:logging:")))
            continue;
        keys.append(message.key);
        QCOMPARE(message.value.toMap().value(QStringLiteral("log_entry_id")).toInt(), id);
        QCOMPARE(message.value.toMap().value(QStringLiteral("capture_id")).toInt(), 101);
    }
    QCOMPARE(keys, (QStringList{ QStringLiteral("capture:logging:added"), QStringLiteral("capture:logging:updated"),
                                 QStringLiteral("capture:logging:deleted") }));
}

// Reads the contents of the project level by level, with -1 standing for the top of the project.
// The folder it makes is deleted at the end, which also puts the project back for later tests.
void TestSite::projectContentsByFolder()
{
    // The project tree loads a project one folder at a time.
    QList<Kelm::ProjectEntryData> top = m_client->getProjectContents(1, -1);
    QVERIFY2(!m_client->hasError(), qPrintable(m_client->lastError()));
    QList<int> clipIds;
    for (const Kelm::ProjectEntryData &entry : qAsConst(top)) {
        QCOMPARE(entry.itemType(), Kelm::ProjectEntryData::Clip);
        clipIds.append(entry.clipID());
    }
    // The ids are sorted first because the order of the clips at the top level is not part of what
    // is tested; only that the five are there, each once.
    std::sort(clipIds.begin(), clipIds.end());
    QCOMPARE(clipIds, (QList<int>{ 1, 2, 3, 4, 5 }));

    Kelm::FolderData folder;
    folder.setProjectID(1);
    folder.setParentFolderID(-1);
    folder.setName(QStringLiteral("Selects"));
    QVERIFY2(m_client->createProjectFolder(folder), qPrintable(m_client->lastError()));
    const int folderId = folder.projectFolderID();
    QVERIFY(folderId > 0);
    Kelm::ProjectEntryData selected;
    selected.setProjectID(1);
    selected.setParentFolderID(folderId);
    // Clip 2 is already at the top level. Adding an entry for it in the folder does not move it
    // there: the clip then appears in both places, and the top level counts 5 clips and 1 folder,
    // which makes the 6 expected below.
    selected.setClipID(2);
    QVERIFY2(m_client->createProjectEntry(selected), qPrintable(m_client->lastError()));

    top = m_client->getProjectContents(1, -1);
    QCOMPARE(top.size(), 6);
    // Although the folder was made after the clips, it has to come first in the list. The entry
    // inside it must not show up at this level; it is found only when the folder's id is asked
    // for.
    QCOMPARE(top.first().itemType(), Kelm::ProjectEntryData::Folder);
    QCOMPARE(top.first().folder().name(), QStringLiteral("Selects"));
    const QList<Kelm::ProjectEntryData> inside = m_client->getProjectContents(1, folderId);
    QCOMPARE(inside.size(), 1);
    QCOMPARE(inside.first().itemType(), Kelm::ProjectEntryData::Clip);
    QCOMPARE(inside.first().itemID(), 2);
    // A project that does not exist must give an error and not an empty list, which the client
    // could not tell from an empty project.
    m_client->getProjectContents(999, -1);
    QVERIFY(m_client->hasError());
    QVERIFY(m_client->deleteProjectFolder(folder));
}

// Follows one changed field to each place where a client may look for it. Clip 2 keeps its new
// name afterwards, so tests that look for "Market square" by name have to run before this one.
void TestSite::clipRenameReachesSqlAndSecondClient()
{
    m_received->clear();
    Kelm::ClipData clip = m_client->getClip(2);
    QVERIFY(clip.clipID() == 2);
    clip.metadata().setClipName(QStringLiteral("Market square, take 2"));
    QVERIFY2(m_client->updateClipMetaData(clip.metadata()), qPrintable(m_client->lastError()));
    QCOMPARE(SQL::Clip::clipIdsForName(QStringLiteral("Market square, take 2")), QList<int>{ 2 });
    // The old name must find nothing: the row of the clip was changed and no second one was added
    // beside it.
    QVERIFY(SQL::Clip::clipIdsForName(QStringLiteral("Market square")).isEmpty());
    QCOMPARE(m_client->getClip(2).metadata().clipName(), QStringLiteral("Market square, take 2"));
    QTRY_VERIFY_WITH_TIMEOUT(m_received->count() >= 1, 10000);
    const QList<SystemMessage> messages = heard();
    // Exactly one message for one changed field. Since the spy was cleared at the start, a message
    // sent twice would make this 2.
    QCOMPARE(messages.size(), 1);
    const SystemMessage message = messages.first();
    QCOMPARE(message.key, QStringLiteral("clip:metadata:updated"));
    QCOMPARE(message.value.toMap().value(QStringLiteral("field_value")).toString(),
             QStringLiteral("Market square, take 2"));
    // A second client finds its live clip by the metadata id its own record of
    // the clip carries, and the field by the name's column.
    std::unique_ptr<Metadata::JSONClient> other(client(viewer, viewerPassword));
    const int metadataId = other->getClip(2).metadata().metadataID();
    QVERIFY(metadataId > 0);
    QCOMPARE(message.value.toMap().value(QStringLiteral("metadata_id")).toInt(), metadataId);
    // The message carries the name of a column. It is turned back into a field by the same
    // function the client uses, so a service that sent some other spelling would fail here even
    // with the right value.
    QCOMPARE(DatabaseUtil::fieldFromName(message.value.toMap().value(QStringLiteral("field_name")).toString()),
             Kelm::ClipNameField);
}

// Sends a log entry together with its picture and checks that the stored name, the stored path and
// the served file agree.
void TestSite::logEntryPictureKeepsItsStoredPath()
{
    // A plain 64 by 36 picture made in memory, so the test needs no file. The timecodes are left
    // invalid, as the entry is only a carrier for the picture.
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    Kelm::LogEntryData entry(picture, QStringLiteral("With a picture"), Media::Timecode(), Media::Timecode(),
                             QString(), 0);
    entry.setCaptureID(101);
    entry.markModified(Kelm::LogEntryData::ThumbnailField);
    QVERIFY2(m_client->createLogEntry(entry), qPrintable(m_client->lastError()));
    const QString name = entry.thumbnailName();
    // Before the picture is stored, an entry can hold a placeholder name. After the call the entry
    // must carry the real one, so both an empty name and the placeholder count as failures.
    QVERIFY(!name.isEmpty() && name != Kelm::LogEntryData::pendingThumbnailName());
    // Read as stored, by another user.
    const RawReply read =
        tlsRequest(m_metadataServer.port(), "GET /log_entries/" + QByteArray::number(entry.logEntryID())
                                                + " HTTP/1.1\r\nAuthorization: " + basic(viewer, viewerPassword) + "\r\n\r\n");
    QCOMPARE(read.status, 200);
    const QVariantMap stored = Util::JSON::toVariant(read.body).toMap();
    QCOMPARE(stored.value(QStringLiteral("thumbnail")).toString(), name);
    QCOMPARE(stored.value(QStringLiteral("thumbnail_path")).toString(),
             ResourceLocation::pathFor(ResourceLocation::Images, name));
    QCOMPARE(servedPicture(m_filesServer.port(), name).status, 200);
    QVERIFY(m_client->deleteLogEntry(entry.logEntryID()));
}

// Each row pairs a deletion mode with the lines the confirmation has to show and with what must be
// gone afterwards. "Proxy only" keeps the clip, "metadata only" removes the clip but leaves the
// proxy file on disk, and the third removes both.
void TestSite::clipDeletesRemoveWhatTheDialogSaid_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("proxyGoes");
    QTest::addColumn<bool>("clipGoes");
    QTest::newRow("proxy only") << int(AssetDeleteWorker::ProxyMode)
                                << QStringLiteral("1 Kelm proxy clip(s).\n0 Kelm metadata entries.\n") << true << false;
    QTest::newRow("metadata only") << int(AssetDeleteWorker::MetadataMode)
                                   << QStringLiteral("0 Kelm proxy clip(s).\n1 Kelm metadata entries.\n") << false
                                   << true;
    QTest::newRow("proxy and metadata") << int(AssetDeleteWorker::AllMode)
                                        << QStringLiteral("1 Kelm proxy clip(s).\n1 Kelm metadata entries.\n") << true
                                        << true;
}

// Runs the client's own deletion code on a clip made for the row, then compares the result with
// the promise of the dialog: over REST for two users, on disk, in the site's records and in the
// asset schema.
void TestSite::clipDeletesRemoveWhatTheDialogSaid()
{
    QFETCH(int, mode);
    QFETCH(QString, said);
    QFETCH(bool, proxyGoes);
    QFETCH(bool, clipGoes);
    const QString name = QStringLiteral("To delete: %1").arg(QString::fromLatin1(QTest::currentDataTag()));
    QString proxyPath;
    // Adding the mode to 900 gives each row a capture of its own, so a row does not meet the
    // remains of another.
    const int id = makeClip(name, 900 + mode, &proxyPath);
    QVERIFY(id > 0);
    const Kelm::ClipData clip = m_client->getClip(id);
    QCOMPARE(clip.metadata().clipName(), name);
    QVERIFY(clip.statusFlags() & 8);

    // The deletion as the browser's Delete menu runs it, through the client's
    // shared metadata client with its retries.
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_metadataServer.port(), 1);
    KelmAPI::setCredentials(demoUser, demoPassword);
    DeletableAsset::Values values;
    values.kind = DeletableAsset::ClipAsset;
    values.id = id;
    values.assetId = clip.asset().assetID();
    values.name = name;
    values.valid = true;
    values.statusFlags = clip.statusFlags();
    values.clipRecord = clip;
    DeleteContext context;
    context.userName = demoUser;
    // The callback answers each lookup of a lock with the same fixed row, so the rules need no
    // archive. DeleteRules gets the address of this object, which is why it is declared first and
    // outlives the rules.
    ArchiveLocks locks([](int) { return ArchiveLocks::Row{ true, false, QDateTime() }; });
    const DeleteRules rules(context, &locks);
    const AssetDeleteRecordList records = AssetDeleteWorker::buildRecords({ DeletableAsset(values) }, mode, rules);
    // One asset must give one record. The same record is used for the text of the dialog and for
    // the deletion, so what is announced and what is done come from the same data.
    QCOMPARE(records.size(), 1);
    const QString text = AssetDeleteWorker::confirmationText(records);
    QVERIFY2(text.contains(said), qPrintable(text));
    NotedDeleteServices services;
    QVERIFY(AssetDeleteWorker::deleteAsset(records.first(), services, rules));
    QCOMPARE(services.failures, QStringList());

    // Read back over REST by the user who deleted and by another one.
    std::unique_ptr<Metadata::JSONClient> other(client(viewer, viewerPassword));
    for (Metadata::JSONClient *reader : { m_client.get(), other.get() }) {
        const Kelm::ClipData after = reader->getClip(id);
        // The expected error depends on the row: where the clip goes, reading it must fail; where
        // only the proxy goes, it must succeed. The checks after it make sense only for a clip
        // that still exists, hence the jump to the next reader.
        QCOMPARE(reader->hasError(), clipGoes);
        if (clipGoes)
            continue;
        QCOMPARE(after.metadata().clipName(), name);
        QCOMPARE(after.proxy(Kelm::ClipData::Proxy).isEmpty(), proxyGoes);
    }
    // The two flags are opposites here: a proxy that goes must not exist any more. In the
    // "metadata only" row the file has to be there still, although its clip is gone.
    QCOMPARE(QFile::exists(proxyPath), !proxyGoes);
    // The site's own records follow, so the clip does not come back.
    QCOMPARE(m_database->read(QStringLiteral("clips"), id).isEmpty(), clipGoes);
    QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.clips WHERE clip_id = %1").arg(id))
                 .toInt(),
             clipGoes ? 0 : 1);
    // Mirroring writes the asset schema anew from the site's records. A clip deleted in the schema
    // but left in the records would come back at this point, which is what the next line looks
    // for.
    QVERIFY(m_database->mirrorAll());
    QCOMPARE(m_client->getClip(id).clipID() == id, !clipGoes);
    // The tests after this one count the demo's clips.
    if (!clipGoes)
        QCOMPARE(removeClip(id), 200);
}

// The merge is done by the client in SQL, behind the back of the metadata service. The test checks
// that the service notices: both clips and both log entries have to be answered under the new
// capture, and a later write must not bring the old captures back.
void TestSite::mergedCaptureIsWhereTheServicesReadIt()
{
    // Two clips of two captures, each with a log entry, merged as the browser's
    // "Create Capture" does with the records it read over REST.
    QString proxy;
    // The elements of a braced list are evaluated from left to right, so "Merge A" is made first
    // and gets the lower id. The comparisons with clipIdsForChain() rely on that order. The proxy
    // path is not needed here, so both calls may write to the same variable.
    const QList<int> ids{ makeClip(QStringLiteral("Merge A"), 950, &proxy), makeClip(QStringLiteral("Merge B"), 951, &proxy) };
    QVERIFY(ids.at(0) > 0 && ids.at(1) > 0);
    QList<Kelm::ClipData> clips;
    for (int i = 0; i < ids.size(); ++i) {
        // One entry in each old capture, 950 and 951. After the merge the new capture has to hold
        // 1 + 1 = 2 entries and the old ones none. The clip is read only after its entry is made,
        // so the merge gets current records.
        Kelm::LogEntryData entry;
        entry.setCaptureID(950 + i);
        entry.setName(QStringLiteral("Entry of %1").arg(950 + i));
        QVERIFY2(m_client->createLogEntry(entry), qPrintable(m_client->lastError()));
        clips.append(m_client->getClip(ids.at(i)));
        QCOMPARE(clips.last().capture().captureID(), 950 + i);
    }
    const Kelm::CaptureData merged = SQL::Capture::mergeClipsIntoCapture(clips);
    QVERIFY(merged.captureID() > 0);

    // Checked in SQL first, where the merge wrote, and then over REST for two users. If only the
    // first held, the client's browser and its REST calls would show different captures for the
    // same clip.
    QCOMPARE(SQL::Capture::clipIdsForChain(merged.captureID()), ids);
    QVERIFY(SQL::Capture::clipIdsForChain(950).isEmpty());
    QVERIFY(SQL::Capture::clipIdsForChain(951).isEmpty());
    std::unique_ptr<Metadata::JSONClient> other(client(viewer, viewerPassword));
    for (Metadata::JSONClient *reader : { m_client.get(), other.get() }) {
        for (int id : ids)
            QCOMPARE(reader->getClip(id).capture().captureID(), merged.captureID());
        QCOMPARE(reader->getLogEntriesForCapture(merged.captureID()).size(), 2);
        QVERIFY(reader->getLogEntriesForCapture(950).isEmpty());
        QVERIFY(reader->getLogEntriesForCapture(951).isEmpty());
    }
    // A later change of a clip, and the next start, keep it there.
    Kelm::ClipData renamed = m_client->getClip(ids.at(0));
    // This change goes the other way, from REST into SQL. If the service still held the old
    // capture in its record, writing the renamed clip would put the clip back into capture 950,
    // and mirrorAll() would do the same with every row.
    renamed.metadata().setClipName(QStringLiteral("Merge A, renamed"));
    QVERIFY2(m_client->updateClipMetaData(renamed.metadata()), qPrintable(m_client->lastError()));
    QVERIFY(m_database->mirrorAll());
    QCOMPARE(SQL::Capture::clipIdsForChain(merged.captureID()), ids);
    QCOMPARE(SQL::Logging::logEntryCount(merged.captureID(), 0), 2);
    QVERIFY(SQL::Capture::clipIdsForChain(950).isEmpty());
    QCOMPARE(m_client->getClip(ids.at(0)).capture().captureID(), merged.captureID());
    // The tests after this one count the demo's clips and entries.
    for (const Kelm::LogEntryData &entry : m_client->getLogEntriesForCapture(merged.captureID()))
        QVERIFY(m_client->deleteLogEntry(entry.logEntryID()));
    // The clips are removed last, after their log entries, so that the deletions do not depend on
    // each other.
    for (int id : ids)
        QCOMPARE(removeClip(id), 200);
}

// The rows differ only in who asks. "Password of another user" joins a known name with a password
// that is valid for somebody else, so checking name and password separately would not be enough to
// pass.
void TestSite::callersWhoDidNotSignInGetNothing_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<bool>("search");
    QTest::newRow("metadata, anonymous") << QByteArray() << false;
    QTest::newRow("metadata, wrong password") << basic(demoUser, QStringLiteral("guess")) << false;
    QTest::newRow("metadata, unknown user") << basic(QStringLiteral("mallory"), demoPassword) << false;
    QTest::newRow("metadata, password of another user") << basic(viewer, demoPassword) << false;
    QTest::newRow("search, anonymous") << QByteArray() << true;
}

void TestSite::callersWhoDidNotSignInGetNothing()
{
    QFETCH(QByteArray, authorization);
    QFETCH(bool, search);
    // The request is built in three steps: the request line with any Content-Length, the
    // Authorization line if the row has one, then the empty line that ends the head. For the
    // search the two bytes of "{}" follow, which is the length announced at the start.
    QByteArray request = search ? QByteArray("POST /search/cached HTTP/1.1\r\nContent-Length: 2\r\n")
                                : QByteArray("GET /log_entries?capture_id=100 HTTP/1.1\r\n");
    if (!authorization.isEmpty())
        request += "Authorization: " + authorization + "\r\n";
    request += search ? "\r\n{}" : "\r\n";
    const RawReply reply = tlsRequest(search ? m_searchServer.port() : m_metadataServer.port(), request);
    // 401 and not 403: the caller is not known, and the WWW-Authenticate header, which the status
    // requires, tells it how to sign in.
    QCOMPARE(reply.status, 401);
    QVERIFY(!reply.header("WWW-Authenticate").isEmpty());
    QVERIFY(!reply.body.contains("Opening question"));
}

// The requests are written without a login, which the test adds. Each body length is counted by
// hand: "{oops" is 5 bytes, "7" is 1 and "GIF8" is 4. A number too large would leave the server
// waiting for bytes that do not come.
void TestSite::badRequestsGetErrors_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::newRow("body is no JSON") << QByteArray("POST /log_entries HTTP/1.1\r\nContent-Length: 5\r\n\r\n{oops") << 400;
    QTest::newRow("body is a number") << QByteArray("POST /log_entries HTTP/1.1\r\nContent-Length: 1\r\n\r\n7") << 400;
    QTest::newRow("id is no number") << QByteArray("GET /log_entries/abc HTTP/1.1\r\n\r\n") << 400;
    // 4294967297 is 2 to the power of 32, plus 1. Cut down to 32 bits it would become 1 and name
    // another record, so the id has to be refused and not shortened.
    QTest::newRow("id beyond 32 bits") << QByteArray("GET /log_entries/4294967297 HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("negative id") << QByteArray("GET /log_entries/-3 HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("no such record") << QByteArray("GET /log_entries/999999 HTTP/1.1\r\n\r\n") << 404;
    QTest::newRow("no such collection") << QByteArray("GET /secrets/1 HTTP/1.1\r\n\r\n") << 404;
    QTest::newRow("thumbnail that is no picture")
        << QByteArray("POST /thumbnail/log_entry/1 HTTP/1.1\r\nContent-Length: 4\r\n\r\nGIF8") << 415;
    QTest::newRow("thumbnail of an unknown kind")
        << QByteArray("POST /thumbnail/../1 HTTP/1.1\r\nContent-Length: 4\r\n\r\nGIF8") << 400;
    // A negative length and one far beyond any 32-bit number are answered alike, with 413. No body
    // is sent in either row: the answer has to come from the header alone, before anything is read
    // or reserved for it.
    QTest::newRow("negative body length")
        << QByteArray("POST /log_entries HTTP/1.1\r\nContent-Length: -20\r\n\r\n") << 413;
    QTest::newRow("body larger than taken")
        << QByteArray("POST /log_entries HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n") << 413;
}

void TestSite::badRequestsGetErrors()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    // Finds the end of the request line and puts the Authorization line right after it. For "GET
    // /log_entries/abc HTTP/1.1" the line break is at position 29, so the header goes in at 31,
    // before the rest of the head. With a login in place, the status tells about the request and
    // not about the caller.
    const int headEnd = request.indexOf("\r\n") + 2;
    request.insert(headEnd, "Authorization: " + basic(demoUser, demoPassword) + "\r\n");
    QCOMPARE(tlsRequest(m_metadataServer.port(), request).status, status);
    // The service still answers.
    QCOMPARE(m_client->getClip(1).clipID(), 1);
}

// Uses the administrator because making and deleting the record of another user is refused to the
// demo user. The password is a text that occurs nowhere else, so finding it anywhere means that it
// came from these requests.
void TestSite::userRecordsKeepNoPassword()
{
    // A password sent with a user record is neither kept, served nor announced:
    // the records go to every signed-in caller and onto the broker.
    m_received->clear();
    const QByteArray secret("user-record-secret-7");
    const QByteArray auth = "Authorization: " + basic(administrator, administratorPassword) + "\r\n";
    const QByteArray created = "{\"username\":\"guest\",\"password\":\"" + secret + "\"}";
    const RawReply post = tlsRequest(m_metadataServer.port(), "POST /users HTTP/1.1\r\n" + auth + "Content-Length: "
                                                                  + QByteArray::number(created.size()) + "\r\n\r\n" + created);
    QCOMPARE(post.status, 200);
    // The answer to the POST is the id of the new record as plain text. It goes into the next
    // paths as it stands, which is why the white space around it is removed.
    const QByteArray id = post.body.trimmed();
    const QByteArray changed = "{\"fullname\":\"Guest\",\"password\":\"" + secret + "\"}";
    QCOMPARE(tlsRequest(m_metadataServer.port(), "PUT /users/" + id + " HTTP/1.1\r\n" + auth + "Content-Length: "
                                                      + QByteArray::number(changed.size()) + "\r\n\r\n" + changed)
                 .status,
             200);
    const RawReply read = tlsRequest(m_metadataServer.port(), "GET /users/" + id + " HTTP/1.1\r\n" + auth + "\r\n");
    QCOMPARE(read.status, 200);
    // Looks for something that has to be there before looking for what must not be: an empty or
    // wrong answer would not contain the password either and would pass the second check for the
    // wrong reason.
    QVERIFY(read.body.contains("Guest"));
    QVERIFY(!read.body.contains(secret));
    // Two messages are waited for, one for the new record and one for its change, since both
    // requests carried the password. Each message is searched as raw bytes, so the place of the
    // password in it does not matter.
    QTRY_VERIFY_WITH_TIMEOUT(m_received->count() >= 2, 10000);
    for (const QList<QVariant> &message : qAsConst(*m_received))
        QVERIFY(!message.at(0).toByteArray().contains(secret));
    // QString::arg replaces only the "%1" in "%%1%", which gives the LIKE pattern
    // '%user-record-secret-7%': the text anywhere in the body. The password contains neither "%"
    // nor "_", which LIKE would read as wildcards.
    QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM kelm_site.records WHERE body LIKE '%%1%'")
                                       .arg(QString::fromLatin1(secret)))
                 .toInt(),
             0);
    QCOMPARE(tlsRequest(m_metadataServer.port(), "DELETE /users/" + id + " HTTP/1.1\r\n" + auth + "\r\n").status, 200);
}

// Makes the second of two writes fail: the record goes into the site's own store, and the row for
// the asset schema is refused by the database. The caller must get an answer that matches the
// store.
void TestSite::failedMirrorWriteLeavesTheEntryAnswered()
{
    // A trigger that fails every write of the asset schema's log rows, as one a
    // client could make while its database user held every right: the entry is
    // stored, so it is answered as stored, and its row is written again later.
    QVERIFY(MariaDbServer::exec(QStringLiteral("CREATE TRIGGER quillmere.kelm_test_refuse BEFORE INSERT ON "
                                               "quillmere.logging FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
                                               "MESSAGE_TEXT = 'refused by a trigger'")));
    // Runs when the test function is left, also by a failed QCOMPARE. If the trigger stayed, later
    // tests that log something would find no new rows in quillmere.logging.
    const auto dropTrigger = qScopeGuard(
        [] { MariaDbServer::exec(QStringLiteral("DROP TRIGGER IF EXISTS quillmere.kelm_test_refuse")); });
    const QByteArray entry = "{\"capture_id\":104,\"comment\":\"logged while the mirror fails\"}";
    const RawReply made = tlsRequest(m_metadataServer.port(),
                                     "POST /log_entries HTTP/1.1\r\nAuthorization: " + basic(demoUser, demoPassword)
                                         + "\r\nContent-Length: " + QByteArray::number(entry.size()) + "\r\n\r\n" + entry);
    QCOMPARE(made.status, 200);
    const QByteArray id = made.body.trimmed();
    // The body has to be the id. Any text that is not a number is read as 0 by toInt() and fails
    // here, so an error message answered with status 200 would be noticed.
    QVERIFY(id.toInt() > 0);
    const RawReply read = tlsRequest(m_metadataServer.port(), "GET /log_entries/" + id + " HTTP/1.1\r\nAuthorization: "
                                                                  + basic(demoUser, demoPassword) + "\r\n\r\n");
    QCOMPARE(read.status, 200);
    QVERIFY(read.body.contains("logged while the mirror fails"));
    // A change of it is answered the same way.
    const QByteArray change = "{\"comment\":\"changed while the mirror fails\"}";
    QCOMPARE(tlsRequest(m_metadataServer.port(), "PUT /log_entries/" + id + " HTTP/1.1\r\nAuthorization: "
                                                     + basic(demoUser, demoPassword) + "\r\nContent-Length: "
                                                     + QByteArray::number(change.size()) + "\r\n\r\n" + change)
                 .status,
             200);
    // The entry is deleted while the trigger is still there. The trigger acts on inserts only, so
    // it does not stand in the way of the deletion.
    QCOMPARE(tlsRequest(m_metadataServer.port(), "DELETE /log_entries/" + id + " HTTP/1.1\r\nAuthorization: "
                                                     + basic(demoUser, demoPassword) + "\r\n\r\n")
                 .status,
             200);
}

// One row for each request: who sends it, what is sent and the status expected. Rows run in the
// order in which they are added, and a few depend on it, as those about the sequence's edit lock
// do. Rows that succeed either write values the record already has or work on records made for the
// row, so the demo stays as the other rows expect it.
void TestSite::rightsOfTheSignedInUser_data()
{
    // Paths and bodies name records by placeholders the test fills in: a clip's
    // metadata uuid, its asset id, a user's id, a subclip made for the row.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // The same name and comment that the clip has already. The demo user is allowed to write them,
    // so the request takes full effect, yet the check for "Title cards" at the start of the next
    // row still holds.
    const QByteArray sameName = "{\"clip_name\":\"Title cards\"}";
    const QByteArray sameComment = "{\"comment\":\"Demo clip made by ffmpeg\"}";
    const QByteArray proxyDownload = "{\"event_type\":\"proxy_download\"}";
    // The viewer browses and logs, and writes, deletes and downloads nothing.
    QTest::newRow("viewer reads a clip") << viewer << QByteArray("GET") << QByteArray("/clips/5") << QByteArray() << 200;
    QTest::newRow("viewer logs") << viewer << QByteArray("POST") << QByteArray("/log_entries")
                                 << QByteArray("{\"capture_id\":104,\"comment\":\"seen\"}") << 200;
    QTest::newRow("viewer writes clip metadata") << viewer << QByteArray("PUT") << QByteArray("/metadata/{metadata}")
                                                 << QByteArray("{\"clip_name\":\"Renamed\"}") << 403;
    QTest::newRow("viewer writes the asset header") << viewer << QByteArray("PUT") << QByteArray("/assets/{asset}")
                                                    << QByteArray("{\"comment\":\"changed\"}") << 403;
    QTest::newRow("viewer changes a clip record") << viewer << QByteArray("PUT") << QByteArray("/clips/5")
                                                  << QByteArray("{\"proxy_filename\":\"x.mp4\"}") << 403;
    // The body begins with the eight bytes that open each PNG file. A body that is no picture
    // could be refused for its content; this one leaves the sender's rights as the reason for the
    // 403.
    QTest::newRow("viewer sends an asset thumbnail") << viewer << QByteArray("POST")
                                                     << QByteArray("/thumbnail/asset/{asset}")
                                                     << QByteArray("\x89PNG\r\n\x1a\n....") << 403;
    QTest::newRow("viewer makes a subclip") << viewer << QByteArray("POST") << QByteArray("/clips/5/subclip")
                                            << QByteArray("{\"name\":\"part\"}") << 403;
    QTest::newRow("viewer makes a custom field") << viewer << QByteArray("POST") << QByteArray("/custom_metadata_fields")
                                                 << QByteArray("{\"name\":\"Mine\"}") << 403;
    QTest::newRow("viewer deletes a clip") << viewer << QByteArray("DELETE") << QByteArray("/clips/{subclip}")
                                           << QByteArray() << 403;
    QTest::newRow("viewer deletes a file") << viewer << QByteArray("DELETE") << QByteArray("/files/1") << QByteArray()
                                           << 403;
    QTest::newRow("viewer records a proxy download") << viewer << QByteArray("POST")
                                                     << QByteArray("/assets/{asset}/events") << proxyDownload << 403;
    QTest::newRow("viewer records a download as an event") << viewer << QByteArray("POST")
                                                            << QByteArray("/asset_events")
                                                            << QByteArray("{\"event_type\":\"download\"}") << 403;
    // The rows about the viewer's own record show that the fields are judged one by one: rights,
    // the administrator flag and the user name are refused, while the full name, further down, may
    // be changed.
    QTest::newRow("viewer gives itself a right") << viewer << QByteArray("PUT") << QByteArray("/users/{viewer}")
                                                 << QByteArray("{\"group_features\":[\"download\"]}") << 403;
    QTest::newRow("viewer makes itself an administrator")
        << viewer << QByteArray("PUT") << QByteArray("/users/{viewer}") << QByteArray("{\"is_administrator\":true}")
        << 403;
    QTest::newRow("viewer takes another user's name") << viewer << QByteArray("PUT") << QByteArray("/users/{viewer}")
                                                      << QByteArray("{\"username\":\"demo\"}") << 403;
    QTest::newRow("viewer makes a second record of a user") << viewer << QByteArray("POST") << QByteArray("/users")
                                                            << QByteArray("{\"username\":\"demo\"}") << 403;
    QTest::newRow("viewer removes the demo user") << viewer << QByteArray("DELETE") << QByteArray("/users/{demo}")
                                                  << QByteArray() << 403;
    QTest::newRow("viewer changes its full name") << viewer << QByteArray("PUT") << QByteArray("/users/{viewer}")
                                                  << QByteArray("{\"fullname\":\"The Viewer\"}") << 200;
    // Projects, sequences and what others logged are not the viewer's to change.
    QTest::newRow("viewer deletes the demo project") << viewer << QByteArray("DELETE") << QByteArray("/projects/{project}")
                                                     << QByteArray() << 403;
    QTest::newRow("viewer empties the demo project") << viewer << QByteArray("DELETE")
                                                     << QByteArray("/projects/{project}?contents=true") << QByteArray()
                                                     << 403;
    QTest::newRow("viewer renames the demo project") << viewer << QByteArray("PUT") << QByteArray("/projects/{project}")
                                                     << QByteArray("{\"name\":\"Mine\"}") << 403;
    QTest::newRow("viewer makes a project") << viewer << QByteArray("POST") << QByteArray("/projects")
                                            << QByteArray("{\"name\":\"Viewer's\"}") << 403;
    QTest::newRow("viewer puts a clip into the demo project")
        << viewer << QByteArray("POST") << QByteArray("/project_entries")
        << QByteArray("{\"project_id\":{project},\"clip_id\":5}") << 403;
    QTest::newRow("viewer removes an entry of the demo project") << viewer << QByteArray("DELETE")
                                                                 << QByteArray("/project_entries/{projectentry}")
                                                                 << QByteArray() << 403;
    QTest::newRow("viewer deletes a sequence") << viewer << QByteArray("DELETE") << QByteArray("/sequences/{sequence}")
                                               << QByteArray() << 403;
    QTest::newRow("viewer changes a sequence") << viewer << QByteArray("PUT") << QByteArray("/sequences/{sequence}")
                                               << QByteArray("{\"name\":\"Cut\"}") << 403;
    QTest::newRow("viewer removes a sequence's entry") << viewer << QByteArray("DELETE")
                                                       << QByteArray("/sequence_entries/{sequenceentry}") << QByteArray()
                                                       << 403;
    QTest::newRow("viewer deletes the demo user's marker") << viewer << QByteArray("DELETE")
                                                           << QByteArray("/sequence_markers/{marker}") << QByteArray()
                                                           << 403;
    QTest::newRow("viewer changes the demo user's marker") << viewer << QByteArray("PUT")
                                                           << QByteArray("/sequence_markers/{marker}")
                                                           << QByteArray("{\"comment\":\"gone\"}") << 403;
    QTest::newRow("viewer deletes the demo user's log entry") << viewer << QByteArray("DELETE")
                                                              << QByteArray("/log_entries/{othersentry}") << QByteArray()
                                                              << 403;
    QTest::newRow("viewer changes the demo user's log entry") << viewer << QByteArray("PUT")
                                                              << QByteArray("/log_entries/{othersentry}")
                                                              << QByteArray("{\"comment\":\"gone\"}") << 403;
    QTest::newRow("viewer sends a picture of the demo project") << viewer << QByteArray("POST")
                                                                << QByteArray("/thumbnail/project/{project}")
                                                                << QByteArray("\x89PNG\r\n\x1a\n....") << 403;
    // The entry names a user other than the sender, which is refused both for a new entry and for
    // a change. Otherwise the viewer could write entries that look like the demo user's, or give
    // its own away.
    QTest::newRow("viewer logs in the demo user's name") << viewer << QByteArray("POST") << QByteArray("/log_entries")
                                                         << QByteArray("{\"capture_id\":104,\"user\":\"demo\"}") << 403;
    QTest::newRow("viewer hands its entry to the demo user") << viewer << QByteArray("PUT")
                                                             << QByteArray("/log_entries/{ownentry}")
                                                             << QByteArray("{\"user\":\"demo\"}") << 403;
    // What the viewer logged stays its own to change and remove.
    QTest::newRow("viewer changes its own log entry") << viewer << QByteArray("PUT") << QByteArray("/log_entries/{ownentry}")
                                                      << QByteArray("{\"comment\":\"better words\"}") << 200;
    QTest::newRow("viewer deletes its own log entry") << viewer << QByteArray("DELETE")
                                                      << QByteArray("/log_entries/{ownentry}") << QByteArray() << 200;
    QTest::newRow("viewer marks the sequence") << viewer << QByteArray("POST")
                                               << QByteArray("/sequence_markers/{sequenceentry}")
                                               << QByteArray("{\"comment\":\"seen here\"}") << 200;
    QTest::newRow("viewer changes its own marker") << viewer << QByteArray("PUT")
                                                   << QByteArray("/sequence_markers/{ownmarker}")
                                                   << QByteArray("{\"comment\":\"seen there\"}") << 200;
    QTest::newRow("viewer deletes its own marker") << viewer << QByteArray("DELETE")
                                                   << QByteArray("/sequence_markers/{ownmarker}") << QByteArray() << 200;
    // A lock is taken by a user who may edit the sequence: the viewer's would
    // leave its owner refused ("Sequence is owned by viewer").
    QTest::newRow("viewer takes a sequence's edit lock") << viewer << QByteArray("PUT")
                                                         << QByteArray("/sequences/{sequence}?acquire=true")
                                                         << QByteArray() << 403;
    // These rows build on each other. Once the demo user holds the lock, the viewer's attempt to
    // release it gets 409, as the state of the sequence is in the way; the demo user then gives it
    // back, so the sequence is free for the tests that follow.
    QTest::newRow("demo takes the lock") << demoUser << QByteArray("PUT")
                                         << QByteArray("/sequences/{sequence}?acquire=true") << QByteArray() << 200;
    QTest::newRow("viewer gives demo's lock back") << viewer << QByteArray("PUT")
                                                   << QByteArray("/sequences/{sequence}?release=true") << QByteArray()
                                                   << 409;
    QTest::newRow("demo gives the lock back") << demoUser << QByteArray("PUT")
                                              << QByteArray("/sequences/{sequence}?release=true") << QByteArray()
                                              << 200;
    // A user's record is its owner's or an administrator's.
    QTest::newRow("viewer renames the demo user") << viewer << QByteArray("PUT") << QByteArray("/users/{demo}")
                                                  << QByteArray("{\"fullname\":\"Renamed by viewer\"}") << 403;
    QTest::newRow("viewer keeps a record of a guest") << viewer << QByteArray("POST") << QByteArray("/users")
                                                      << QByteArray("{\"username\":\"visitor\"}") << 403;
    QTest::newRow("viewer removes its own record") << viewer << QByteArray("DELETE") << QByteArray("/users/{viewer}")
                                                   << QByteArray() << 403;
    QTest::newRow("demo renames the viewer") << demoUser << QByteArray("PUT") << QByteArray("/users/{viewer}")
                                             << QByteArray("{\"fullname\":\"Renamed by demo\"}") << 403;
    QTest::newRow("administrator renames the viewer") << administrator << QByteArray("PUT")
                                                      << QByteArray("/users/{viewer}")
                                                      << QByteArray("{\"fullname\":\"The Viewer\"}") << 200;
    // An event carries its sender's name.
    QTest::newRow("viewer records an event in demo's name")
        << viewer << QByteArray("POST") << QByteArray("/asset_events")
        << QByteArray("{\"event_type\":\"deleted\",\"asset_id\":{asset},\"user\":\"demo\"}") << 403;
    QTest::newRow("viewer records an asset's event in demo's name")
        << viewer << QByteArray("POST") << QByteArray("/assets/{asset}/events")
        << QByteArray("{\"event_type\":\"deleted\",\"user\":\"demo\"}") << 403;
    // Even an administrator is refused here. Being allowed to change other users' records does not
    // include recording events under their names.
    QTest::newRow("administrator records an event in demo's name")
        << administrator << QByteArray("POST") << QByteArray("/asset_events")
        << QByteArray("{\"event_type\":\"deleted\",\"asset_id\":{asset},\"user\":\"demo\"}") << 403;
    QTest::newRow("viewer records its own event") << viewer << QByteArray("POST") << QByteArray("/asset_events")
                                                  << QByteArray("{\"event_type\":\"comment\",\"asset_id\":{asset}}")
                                                  << 200;
    // The viewer may delete nothing, and records no deletion either.
    QTest::newRow("viewer records a deletion") << viewer << QByteArray("POST") << QByteArray("/asset_events")
                                               << QByteArray("{\"event_type\":\"deleted\",\"asset_id\":{asset}}")
                                               << 403;
    QTest::newRow("viewer changes an event") << viewer << QByteArray("PUT") << QByteArray("/asset_events/{event}")
                                             << QByteArray("{\"user\":\"viewer\"}") << 403;
    // A capture's record is its clips' metadata.
    QTest::newRow("viewer changes a capture") << viewer << QByteArray("PUT")
                                              << QByteArray("/captures/5e1d0000-0000-4000-8000-0000000000e1")
                                              << QByteArray("{}") << 403;
    QTest::newRow("demo changes a capture") << demoUser << QByteArray("PUT")
                                            << QByteArray("/captures/5e1d0000-0000-4000-8000-0000000000e1")
                                            << QByteArray("{}") << 200;
    // The demo user has every right: it writes metadata, deletes media, downloads,
    // and changes what others logged; it is no administrator.
    QTest::newRow("demo writes clip metadata") << demoUser << QByteArray("PUT") << QByteArray("/metadata/{metadata}")
                                               << sameName << 200;
    QTest::newRow("demo writes the asset header") << demoUser << QByteArray("PUT") << QByteArray("/assets/{asset}")
                                                  << sameComment << 200;
    QTest::newRow("demo deletes a clip") << demoUser << QByteArray("DELETE") << QByteArray("/clips/{subclip}")
                                         << QByteArray() << 200;
    QTest::newRow("demo records a proxy download") << demoUser << QByteArray("POST")
                                                   << QByteArray("/assets/{asset}/events") << proxyDownload << 200;
    QTest::newRow("demo changes the viewer's log entry") << demoUser << QByteArray("PUT")
                                                         << QByteArray("/log_entries/{ownentry}")
                                                         << QByteArray("{\"comment\":\"edited\"}") << 200;
    // Having every feature is not the same as managing users: the demo user may change clips and
    // other people's log entries, but not the rights in any user's record, its own included.
    QTest::newRow("demo gives itself a right") << demoUser << QByteArray("PUT") << QByteArray("/users/{demo}")
                                               << QByteArray("{\"group_features\":[\"download\"]}") << 403;
    QTest::newRow("demo keeps a record of a guest") << demoUser << QByteArray("POST") << QByteArray("/users")
                                                    << QByteArray("{\"username\":\"visitor\"}") << 403;
    // A user with the right downloads.
    QTest::newRow("fetcher records a proxy download") << fetcher << QByteArray("POST")
                                                      << QByteArray("/assets/{asset}/events") << proxyDownload << 200;
    QTest::newRow("fetcher writes clip metadata") << fetcher << QByteArray("PUT") << QByteArray("/metadata/{metadata}")
                                                  << sameName << 403;
}

// Fills in the placeholders, reads the target record, sends the request and compares the status.
// For a refusal it reads the record again: the status alone would not show a change that was made
// before the request was refused.
void TestSite::rightsOfTheSignedInUser()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Users without a branch of their own get the demo user's password. A row for a new user needs
    // a branch here, or it would be answered with 401.
    const QString password = user == viewer          ? viewerPassword
                             : user == fetcher       ? fetcherPassword
                             : user == administrator ? administratorPassword
                                                     : demoPassword;
    // Title cards: the clip these rows write to, with the same values it has.
    const Kelm::ClipData clip = m_client->getClip(5);
    QCOMPARE(clip.metadata().clipName(), QStringLiteral("Title cards"));
    QByteArray made;
    if (path.contains("{subclip}")) {
        // The subclip is made by the demo user, since the viewer may not, and only for rows that
        // name one. The body {"name":"part"} is the 15 bytes announced. The new id has to lie
        // above the five demo clips; an error text would be read as 0 and stop the row.
        made = tlsRequest(m_metadataServer.port(),
                                           "POST /clips/5/subclip HTTP/1.1\r\nAuthorization: " + basic(demoUser, demoPassword)
                                               + "\r\nContent-Length: 15\r\n\r\n{\"name\":\"part\"}")
                                    .body.trimmed();
        QVERIFY(made.toInt() > 5);
        path.replace("{subclip}", made);
    }
    // The subclip made for the row does not outlive it.
    const auto removeSubclip = qScopeGuard([&] {
        // In the row where the demo user deletes the subclip, it is already gone at this point.
        // The answer to the second DELETE is not looked at, so that does no harm.
        if (!made.isEmpty())
            tlsRequest(m_metadataServer.port(), "DELETE /clips/" + made + " HTTP/1.1\r\nAuthorization: "
                                                    + basic(demoUser, demoPassword) + "\r\n\r\n");
    });
    auto userId = [this](const QString &name) {
        return QByteArray::number(m_client->getUserByName(name).userID());
    };
    // The seeded records (the demo user's), and records the viewer makes for the row.
    auto first = [](const char *collection) {
        // The seed made its records before any test did, and ids grow, so the lowest id of a
        // collection belongs to the seed. This holds only as long as no test deletes the first
        // record of a collection. The name is put into the query as it stands, so only fixed names
        // may be passed.
        return MariaDbServer::scalar(QStringLiteral("SELECT MIN(id) FROM kelm_site.records WHERE collection = '%1'")
                                         .arg(QLatin1String(collection)))
            .toByteArray();
    };
    const auto madeByViewer = [&](const QByteArray &target, const QByteArray &record) {
        return tlsRequest(m_metadataServer.port(), "POST " + target + " HTTP/1.1\r\nAuthorization: "
                                                       + basic(viewer, viewerPassword) + "\r\nContent-Length: "
                                                       + QByteArray::number(record.size()) + "\r\n\r\n" + record)
            .body.trimmed();
    };
    // The closing brace belongs to the placeholder, so "{project}" does not match inside
    // "{projectentry}", nor "{sequence}" inside "{sequenceentry}". The order of these lines is
    // therefore free. Replacing a placeholder that the row does not have changes nothing.
    path.replace("{project}", first("projects"));
    body.replace("{project}", first("projects"));
    path.replace("{projectentry}", first("project_entries"));
    path.replace("{sequenceentry}", first("sequence_entries"));
    path.replace("{sequence}", first("sequences"));
    path.replace("{marker}", first("sequence_markers"));
    path.replace("{othersentry}", first("log_entries"));
    if (path.contains("{event}")) {
        QVariantMap event{ { QStringLiteral("event_type"), QStringLiteral("deleted") } };
        // Made directly through the service object and not by a request, so no user is attached to
        // it. create() completes the map it is given, and the next line takes the event_id from
        // there.
        QVERIFY(m_metadata->create(QStringLiteral("asset_events"), event) > 0);
        path.replace("{event}", event.value(QStringLiteral("event_id")).toByteArray());
    }
    if (path.contains("{ownentry}")) {
        // Sent with the viewer's login, because the service takes the owner of an entry from the
        // login. These entries are made anew for each row that needs one, so a row that deletes
        // its entry takes nothing from the next.
        const QByteArray own = madeByViewer("/log_entries", "{\"capture_id\":104,\"comment\":\"mine\"}");
        QVERIFY(own.toInt() > 0);
        path.replace("{ownentry}", own);
    }
    if (path.contains("{ownmarker}")) {
        const QByteArray own = madeByViewer("/sequence_markers/" + first("sequence_entries"), "{\"comment\":\"mine\"}");
        QVERIFY(own.toInt() > 0);
        path.replace("{ownmarker}", own);
    }
    path.replace("{metadata}", clip.metadata().metadataUuid().toString(QUuid::WithoutBraces).toLatin1());
    path.replace("{asset}", QByteArray::number(clip.asset().assetID()));
    body.replace("{asset}", QByteArray::number(clip.asset().assetID()));
    path.replace("{viewer}", userId(viewer));
    path.replace("{demo}", userId(demoUser));
    // For PUT and DELETE the path names the record itself, so a GET on the same path shows whether
    // it changed. The path of a POST names a collection or an action, so clip 5 is read in its
    // place. The demo user reads in each case, so the row's user does not affect what is seen.
    auto read = [&] {
        const QByteArray target = method == "DELETE" || method == "PUT" ? path : QByteArray("/clips/5");
        return tlsRequest(m_metadataServer.port(),
                          "GET " + target + " HTTP/1.1\r\nAuthorization: " + basic(demoUser, demoPassword) + "\r\n\r\n")
            .body;
    };
    const QByteArray before = read();
    const QByteArray request = method + ' ' + path + " HTTP/1.1\r\nAuthorization: " + basic(user, password)
                               + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const RawReply reply = tlsRequest(m_metadataServer.port(), request);
    QCOMPARE(reply.status, status);
    // An event made without a name carries its sender's.
    if (status == 200 && method == "POST" && path.endsWith("events"))
        QCOMPARE(Util::JSON::toVariant(reply.body).toMap().value(QStringLiteral("user")).toString(), user);
    if (status == 403) {
        // Refused means nothing changed.
        QCOMPARE(read(), before);
        QCOMPARE(m_client->getClip(5).metadata().clipName(), QStringLiteral("Title cards"));
        QVERIFY(!m_client->getUserByName(viewer).effectiveFeatures().testFlag(Kelm::DownloadFeature));
        QVERIFY(!m_client->getUserByName(viewer).isAdministrator());
    }
}

void TestSite::rightsTheClientReads_data()
{
    // The client offers downloads, deletions and metadata writes by the rights in
    // the signed-in user's record: the viewer's record gives none of them.
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("feature");
    QTest::addColumn<bool>("offered");
    QTest::newRow("viewer: no metadata write") << viewer << int(Kelm::MetaDataWritesFeature) << false;
    QTest::newRow("viewer: no metadata write of all") << viewer << int(Kelm::UpdateAllMetaDataFeature) << false;
    QTest::newRow("viewer: no deletion of its own") << viewer << int(Kelm::DeleteOwnFilesFeature) << false;
    QTest::newRow("viewer: no deletion of all") << viewer << int(Kelm::DeleteAllFilesFeature) << false;
    QTest::newRow("viewer: no download") << viewer << int(Kelm::DownloadFeature) << false;
    QTest::newRow("demo: metadata writes") << demoUser << int(Kelm::MetaDataWritesFeature) << true;
    QTest::newRow("demo: deletes its own media") << demoUser << int(Kelm::DeleteOwnFilesFeature) << true;
    QTest::newRow("demo: deletes all media") << demoUser << int(Kelm::DeleteAllFilesFeature) << true;
    QTest::newRow("demo: downloads") << demoUser << int(Kelm::DownloadFeature) << true;
    // 0x3ffff has the lowest 18 bits set. The row asks for all of them together, so one missing
    // right is enough to make it fail.
    QTest::newRow("demo: every right") << demoUser << 0x3ffff << true;
}

void TestSite::rightsTheClientReads()
{
    QFETCH(QString, user);
    QFETCH(int, feature);
    QFETCH(bool, offered);
    const Kelm::UserData record = m_client->getUserByName(user);
    QVERIFY2(!m_client->hasError(), qPrintable(m_client->lastError()));
    QCOMPARE(record.username(), user);
    QVERIFY(!record.isAdministrator());
    // Compares with the feature itself and not with zero, which matters for a value of several
    // bits: a user with 0x1ffff has 17 of the 18 bits of 0x3ffff, and the result of the "and" is
    // not zero, but it is not 0x3ffff either, so the right is not offered.
    QCOMPARE((int(record.effectiveFeatures()) & feature) == feature, offered);
}

// Writes old records straight into the store and seeds a second time. Two things have to hold
// together: the demo user is brought up to date, and what an administrator changed for someone
// else survives.
void TestSite::demoUserOfAnEarlierSiteGetsEveryRight()
{
    // A site seeded before kept the demo user with four rights; an administrator
    // gave the viewer one. The next start gives the demo user every right again
    // and leaves the others as they are.
    const auto stored = [this](const QString &name) {
        // Searches by name because the ids of the user records are not fixed. The result is a
        // copy, so changing it has no effect until it is stored, and an unknown name gives an
        // empty map.
        for (const QVariantMap &record : m_database->all(QStringLiteral("users"))) {
            if (record.value(QStringLiteral("username")).toString() == name)
                return record;
        }
        return QVariantMap();
    };
    const QStringList earlier{ QStringLiteral("meta_data_writes"), QStringLiteral("update_all_meta_data"),
                               QStringLiteral("create_projects"), QStringLiteral("delete_own_files") };
    QVariantMap demo = stored(demoUser);
    QVariantMap other = stored(viewer);
    const QVariantMap viewerBefore = other;
    // Puts the viewer's record back as it was, also after a failed check, because later seeds and
    // rights checks expect the viewer without features. The demo user needs no such step: the seed
    // itself gives that user every right again.
    const auto restore = qScopeGuard([&] {
        m_database->store(QStringLiteral("users"), viewerBefore.value(QStringLiteral("user_id")).toInt(), viewerBefore);
    });
    demo.insert(QStringLiteral("features"), earlier);
    // Rights can come from both lists, the user's own and the group's. Both are cut down to the
    // four, otherwise the effective rights would still hold the others and the check below for the
    // missing download right would fail.
    demo.insert(QStringLiteral("group_features"), earlier);
    QVERIFY(m_database->store(QStringLiteral("users"), demo.value(QStringLiteral("user_id")).toInt(), demo));
    other.insert(QStringLiteral("features"), QStringList{ QStringLiteral("devices") });
    QVERIFY(m_database->store(QStringLiteral("users"), other.value(QStringLiteral("user_id")).toInt(), other));
    QVERIFY(!m_client->getUserByName(demoUser).effectiveFeatures().testFlag(Kelm::DownloadFeature));

    StandIn::DemoProject again(*m_metadata, *m_database, m_media);
    // Makes sure that the second seed meets a site that counts as seeded. On an empty site it
    // would create the users afresh, and the test would say nothing about mending old ones.
    QVERIFY(again.isSeeded());
    QString why;
    QVERIFY2(again.seed(demoUser, viewer, &why), qPrintable(why));
    const Kelm::UserData mended = m_client->getUserByName(demoUser);
    QCOMPARE(int(mended.effectiveFeatures()), 0x3ffff);
    QVERIFY(!mended.isAdministrator());
    QCOMPARE(m_client->getUserByName(viewer).effectiveFeatures(), Kelm::Features(Kelm::DevicesFeature));
}

// Searches for everything, reads the result in pages of five and then deletes the stored search.
// The client for it signs in with a user record and is pointed at the search server, so it needs
// none of m_client's state.
void TestSite::searchPages()
{
    Kelm::UserData user;
    user.setUsername(demoUser);
    user.setPassword(demoPassword);
    Search::JSONClient search(user);
    search.pointAt(QHostAddress(QHostAddress::LocalHost), m_searchServer.port(), 1);
    search.setRetry(false);
    Search::Description everything;
    Search::ResultPage first;
    QVERIFY2(search.createCachedSearch(everything, first), qPrintable(search.lastError()));
    // Five clips, the log entries and markers of the demo, a sequence.
    QVERIFY2(first.total >= 12, qPrintable(QString::number(first.total)));
    QList<int> seen;
    // With a total of 12 the pages start at 0, 5 and 10 and hold 5, 5 and min(5, 12 - 10) = 2
    // results. The flag starts as true, so a call that forgot to set it would count as failed.
    for (int start = 0; start < first.total; start += 5) {
        Search::RangeRequest range;
        range.cacheId = first.cacheId;
        range.start = start;
        range.count = 5;
        bool failed = true;
        const Search::ResultPage page = search.cachedResults(range, failed);
        QVERIFY(!failed);
        QCOMPARE(page.total, first.total);
        QCOMPARE(page.start, start);
        QCOMPARE(page.results.size(), qMin(5, first.total - start));
        for (const Search::ResultWithData &result : page.results) {
            // A log entry comes as an entry of its clip, with the clip's record.
            if (result.logEntryId > 0) {
                QVERIFY(result.clipId > 0);
                QCOMPARE(result.clip.clipID(), result.clipId);
            }
            // A log entry has the id of its clip as well, so clipId alone does not make a result a
            // clip. Only results without a log entry are noted by their clip id; entries, markers
            // and sequences all become -1. For a total of 12 that leaves seven times -1.
            seen.append(result.clipId > 0 && result.logEntryId < 0 ? result.clipId : -1);
        }
    }
    QCOMPARE(seen.size(), first.total);
    QCOMPARE(seen.count(-1), first.total - 5); // every clip once, on one page only
    QVERIFY(search.deleteCachedSearch(first.cacheId));
    Search::RangeRequest gone;
    gone.cacheId = first.cacheId;
    // Here the flag starts as false, the opposite of above: the call itself has to report that the
    // deleted search can no longer be read.
    bool failed = false;
    search.cachedResults(gone, failed);
    QVERIFY(failed);
}

// Runs an ingest server with one growing capture and meets it as the client does: by RPC for the
// pings, by HTTPS for the list and the picture, and by REST and SQL for its clip. The clip stays
// in the site, so tests that count all clips have to come earlier.
void TestSite::liveCaptureOfTheIngestServer()
{
    StandIn::SiteIngest ingest(demoUser, demoPassword);
    quint16 failed = 1;
    // No fixed ports are asked for; the ones in use are read back through rpcPort() and
    // restPort(). This also lets the second instance at the end run beside the first.
    QVERIFY(ingest.start(0, 0, &failed));
    QString why;
    QVERIFY2(ingest.recordCapture(*m_metadata, *m_database, &why), qPrintable(why));
    QVERIFY(ingest.clipId() > 0);

    // The server pings each of its clients, as a real one does: a client that
    // hears nothing for its keep-alive time drops the connection (and the live
    // pictures with it) and signs in again.
    QCOMPARE(StandIn::SiteIngest::pingIntervalMs, 10000);
    ingest.setPingInterval(20);
    iingest::IngestServer first;
    iingest::IngestServer second;
    first.connectToServer(QStringLiteral("127.0.0.1"), ingest.rpcPort());
    second.connectToServer(QStringLiteral("127.0.0.1"), ingest.rpcPort());
    QSignalSpy firstPings(&first, &iingest::IngestServer::pingClient);
    QSignalSpy secondPings(&second, &iingest::IngestServer::pingClient);
    // Two pings for each of the two clients: one ping could be a greeting on connecting, and
    // counting them apart shows that the server does not serve just one of its connections.
    QTRY_VERIFY_WITH_TIMEOUT(firstPings.count() >= 2 && secondPings.count() >= 2, 10000);
    first.disconnectFromServer();
    second.disconnectFromServer();

    // The capture list and the thumbnails, as the capture view asks for them: over
    // HTTPS, without signing in.
    const RawReply list = tlsRequest(ingest.restPort(), "GET /getCaptures HTTP/1.1\r\n\r\n");
    QCOMPARE(list.status, 200);
    const QVariantList captures = Util::JSON::toVariant(list.body).toList();
    QCOMPARE(captures.size(), 1);
    const CaptureDescription capture(captures.first());
    QCOMPARE(capture.captureId, StandIn::SiteIngest::captureId);
    QCOMPARE(capture.serverId, StandIn::SiteIngest::serverId());
    QCOMPARE(capture.jobId, ingest.capture().jobId);
    QCOMPARE(capture.sourceNames, QStringList{ QStringLiteral("Camera 1") });
    // Compared as text together with the frame rate. Ten o'clock at 25 frames per second and at
    // another rate would look alike without it.
    QCOMPARE(capture.start.toString(Media::Timecode::FormatWithRate),
             Media::Timecode(10, 0, 0, 0, Media::FrameRate(25, 1, false)).toString(Media::Timecode::FormatWithRate));
    // The picture is asked for with the job id taken from the list just read, as the capture view
    // has to do it, so the two answers are checked to fit together.
    const QByteArray ask = "{\"job-uuid\":\"" + capture.jobId.toString(QUuid::WithoutBraces).toLatin1() + "\"}";
    const RawReply picture = tlsRequest(ingest.restPort(), "POST /getThumbnail HTTP/1.1\r\nContent-Length: "
                                                               + QByteArray::number(ask.size()) + "\r\n\r\n" + ask);
    QCOMPARE(picture.status, 200);
    // The data has to decode as a PNG, which a check of the status or the first bytes would not
    // prove.
    QVERIFY(!QImage::fromData(picture.body, "PNG").isNull());
    // The thumbnail shows the picture at the frame: its bar moves.
    QVERIFY(StandIn::SiteIngest::thumbnail(0) != StandIn::SiteIngest::thumbnail(3));

    // The capture's clip, found as the client finds a capture's clips, by REST and by SQL.
    const QList<Kelm::ClipData> clips = m_client->getCaptureClips(StandIn::SiteIngest::captureId);
    QCOMPARE(clips.size(), 1);
    QCOMPARE(clips.first().metadata().clipName(), QStringLiteral("Live capture"));
    QCOMPARE(SQL::Capture::clipIdsForChain(StandIn::SiteIngest::captureId), QList<int>{ ingest.clipId() });
    // It grows as the capture runs.
    const qint64 before = m_client->getClip(ingest.clipId()).timecodePeriod().frameCount();
    QVERIFY(before >= 1);
    // At 25 frames per second, more than 25 further frames mean more than a second of capture. The
    // macro keeps the event loop running while it waits, which the ingest needs to go on
    // recording, and it reads the clip anew on each try.
    QTRY_VERIFY_WITH_TIMEOUT(m_client->getClip(ingest.clipId()).timecodePeriod().frameCount() > before + 25, 20000);
    // The stored length may not run ahead of the capture. One frame of room is left for the
    // difference between counting frames and the span from the first to the last.
    QVERIFY(m_client->getClip(ingest.clipId()).timecodePeriod().frameCount() <= ingest.frames() + 1);

    // A site kept from before has the clip already: it is not made twice.
    StandIn::SiteIngest again(demoUser, demoPassword);
    QVERIFY(again.start(0, 0, &failed));
    QVERIFY(again.recordCapture(*m_metadata, *m_database, &why));
    // The second instance has to find the existing clip and take over its id. The check after it
    // makes sure that the capture still has one clip, so nothing was made and then ignored.
    QCOMPARE(again.clipId(), ingest.clipId());
    QCOMPARE(m_client->getCaptureClips(StandIn::SiteIngest::captureId).size(), 1);
}

// -1 marks an end of the file that is not known until it is read. Example for a file of 10000
// bytes: "bytes=2000-" stands as 2000 and -1 and means 2000 to 9999; "bytes=-500" stands as -1 and
// 500 and means 9500 to 9999.
void TestSite::proxyRanges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first"); // -1: from the end (a suffix of `last` bytes)
    QTest::addColumn<qint64>("last");
    QTest::addColumn<bool>("typeFolder"); // "/proxy/proxy-ab/<name>", as resources are fetched
    QTest::newRow("whole file") << QByteArray() << 200 << qint64(0) << qint64(-1) << false;
    QTest::newRow("whole file, with the type's folder") << QByteArray() << 200 << qint64(0) << qint64(-1) << true;
    QTest::newRow("first bytes") << QByteArray("bytes=0-99") << 206 << qint64(0) << qint64(99) << false;
    QTest::newRow("middle") << QByteArray("bytes=1000-4999") << 206 << qint64(1000) << qint64(4999) << false;
    QTest::newRow("middle, with the type's folder")
        << QByteArray("bytes=1000-4999") << 206 << qint64(1000) << qint64(4999) << true;
    QTest::newRow("open end") << QByteArray("bytes=2000-") << 206 << qint64(2000) << qint64(-1) << false;
    QTest::newRow("suffix") << QByteArray("bytes=-500") << 206 << qint64(-1) << qint64(500) << false;
    // An end beyond the file is cut to the last byte and still answered with 206. A start beyond
    // the file leaves nothing to send, so the next row expects 416; its two positions are not
    // used.
    QTest::newRow("end beyond the file") << QByteArray("bytes=10-999999999") << 206 << qint64(10) << qint64(-1)
                                         << false;
    QTest::newRow("start beyond the file") << QByteArray("bytes=999999999-") << 416 << qint64(0) << qint64(0)
                                           << false;
}

// Reads the proxy from disk and compares the server's answers with those bytes, so the expected
// values follow the file that ffmpeg made in this run and not a fixed size.
void TestSite::proxyRanges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(bool, typeFolder);
    const QString proxy = m_client->getClip(1).proxy(Kelm::ClipData::Proxy);
    QVERIFY(!proxy.isEmpty());
    const QByteArray path = (typeFolder ? "/proxy" : "") + QByteArray("/proxy-") + proxy.mid(34, 2).toLatin1() + '/'
        + proxy.toLatin1();
    QFile file(m_filesServer.port() ? m_media + QStringLiteral("/proxy/proxy-%1/%2").arg(proxy.mid(34, 2), proxy)
                                    : QString());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Turns the marks of the table into real positions. In the second block the start has to be
    // worked out first, while "last" still holds the length of the suffix: with 10000 bytes and
    // 500, first becomes 9500, and only then last becomes 9999.
    if (last == -1)
        last = bytes.size() - 1;
    if (first == -1) {
        first = bytes.size() - last;
        last = bytes.size() - 1;
    }

    // HEAD and GET on one kept-alive connection.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_filesServer.port());
    QVERIFY(socket.waitForConnected(10000));
    const QByteArray rangeLine = range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n";
    // A HEAD reply announces the length of the body but sends none, so exchange() is told with its
    // last argument. Both requests share one socket: if the server sent a body after HEAD all the
    // same, it would be read as the start of the GET reply, and the checks below would fail.
    const RawReply head = exchange(socket, "HEAD " + path + " HTTP/1.1\r\n" + rangeLine + "\r\n", true);
    const RawReply get = exchange(socket, "GET " + path + " HTTP/1.1\r\n" + rangeLine + "\r\n");
    QCOMPARE(m_filesServer.connectionCount() > 0, true);
    QCOMPARE(head.status, status);
    QCOMPARE(get.status, status);
    QCOMPARE(get.header("Accept-Ranges"), QByteArray("bytes"));
    if (status != 416) {
        // The version a client's cache tells a replaced file by.
        const QByteArray when =
            QLocale::c()
                .toString(QFileInfo(file).lastModified().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
                .toLatin1()
            + " GMT";
        QCOMPARE(head.header("Last-Modified"), when);
        QCOMPARE(get.header("Last-Modified"), when);
        QVERIFY(!get.header("ETag").isEmpty());
        QCOMPARE(head.header("ETag"), get.header("ETag"));
    }
    if (status == 416) {
        // With 416 the range is unknown and stands as "*", followed by the real size, so the
        // client can ask again. There is no part of the file to compare, so the test ends here.
        QCOMPARE(get.header("Content-Range"), "bytes */" + QByteArray::number(bytes.size()));
        return;
    }
    // Both ends of a range are included, hence the + 1: "bytes=0-99" is 100 bytes, and
    // "bytes=1000-4999" is 4000. HEAD has to announce the same length that GET then sends.
    QCOMPARE(head.header("Content-Length"), QByteArray::number(last - first + 1));
    QCOMPARE(get.body, bytes.mid(int(first), int(last - first + 1)));
    if (status == 206)
        QCOMPARE(get.header("Content-Range"), "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                  + '/' + QByteArray::number(bytes.size()));
}

// Changes one byte of a proxy and gives the file a time within the same second. Size and
// Last-Modified then say nothing, so the two versions can be told apart only by the ETag. The file
// and its time are put back at the end.
void TestSite::aReplacedProxyOfTheSameSizeIsToldApart()
{
    const QString proxy = m_client->getClip(1).proxy(Kelm::ClipData::Proxy);
    QVERIFY(!proxy.isEmpty());
    const QByteArray path = QByteArray("/proxy-") + proxy.mid(34, 2).toLatin1() + '/' + proxy.toLatin1();
    QFile file(m_media + QStringLiteral("/proxy/proxy-%1/%2").arg(proxy.mid(34, 2), proxy));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.isEmpty());
    const QDateTime was = file.fileTime(QFileDevice::FileModificationTime);
    // Gives both headers joined by a space, asked for on a new connection. When the server cannot
    // be reached the result is empty, and the check on "before" keeps two empty answers from being
    // compared as versions.
    auto version = [&path, this] {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_filesServer.port());
        if (!socket.waitForConnected(10000))
            return QByteArray();
        const RawReply head = exchange(socket, "HEAD " + path + " HTTP/1.1\r\n\r\n", true);
        return head.header("Last-Modified") + ' ' + head.header("ETag");
    };
    const QByteArray before = version();
    // Another file of the same size, written within the same second as the first.
    QByteArray other = bytes;
    // Exclusive-or with a value other than zero changes any byte, whatever it was, so the content
    // is sure to differ while the size stays the same.
    other[0] = char(other.at(0) ^ 0x55);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(other), qint64(other.size()));
    // Moves the time by 300 milliseconds without leaving the second: 499 becomes 799, 500 becomes
    // 200 and 999 becomes 699. Moving always forward would carry a time such as 800 into the next
    // second, and Last-Modified would already show the change.
    QVERIFY(file.setFileTime(was.addMSecs(was.time().msec() < 500 ? 300 : -300), QFileDevice::FileModificationTime));
    file.close();
    const QByteArray after = version();
    QVERIFY(!before.trimmed().isEmpty());
    QVERIFY2(before != after, before.constData());
    // The first file back, as it was.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    QVERIFY(file.setFileTime(was, QFileDevice::FileModificationTime));
}

// Each row is a path that has to be answered with 404, for different reasons: folders climbed
// plainly or in percent-encoded form, a slash hidden inside a name, a kind that is not served, a
// type folder that does not fit the kind, a hidden name, and a link.
void TestSite::proxyPathsStayInsideTheMediaFolder_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("parent folder") << QByteArray("/proxy-ab/../../../etc/passwd");
    QTest::newRow("encoded parent folder") << QByteArray("/proxy-ab/%2e%2e%2f%2e%2e%2fetc%2fpasswd");
    QTest::newRow("encoded slash in the name") << QByteArray("/images-ab/x%2fy.png");
    QTest::newRow("absolute path") << QByteArray("//etc/passwd");
    QTest::newRow("unknown kind") << QByteArray("/originals/harbour_interview.mov");
    QTest::newRow("type folder of another kind") << QByteArray("/images/proxy-ab/x.mp4");
    QTest::newRow("hidden file") << QByteArray("/proxy-ab/.profile");
    QTest::newRow("link out of the media folder") << QByteArray("/proxy-zz/outside.mp4");
}

void TestSite::proxyPathsStayInsideTheMediaFolder()
{
    QFETCH(QByteArray, path);
    // A link inside the media folder that leads out of it.
    QDir().mkpath(m_media + QStringLiteral("/proxy/proxy-zz"));
    // The folder and the link are made for each row, though only the last one needs them. From the
    // second row on the link exists already and the call fails; its result is not looked at for
    // that reason.
    QFile::link(QStringLiteral("/etc/passwd"), m_media + QStringLiteral("/proxy/proxy-zz/outside.mp4"));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_filesServer.port());
    QVERIFY(socket.waitForConnected(10000));
    const RawReply reply = exchange(socket, "GET " + path + " HTTP/1.1\r\n\r\n");
    QCOMPARE(reply.status, 404);
    // Each account in that file stands on a line of its own, and "root:" begins one of them.
    // Finding it would mean that the content was sent in spite of the status.
    QVERIFY(!reply.body.contains("root:"));
}

// Takes the copies out of one clip's record, seeds again, and then checks all five clips as the
// client's deletion sees them. Clip 5 has no online copy afterwards, so tests that need one have
// to run before this.
void TestSite::demoClipsLieInTheDemoMediaSpace()
{
    // A site seeded before kept its demo clips without the copy: they have it
    // after the next start.
    QVariantMap kept = m_database->read(QStringLiteral("clips"), 4);
    for (const char *kind : { "video", "audio" }) {
        QVariantList essences = kept.value(QLatin1String(kind)).toList();
        for (QVariant &item : essences) {
            // Maps and lists taken out of a QVariant are copies. The change has to be put back at
            // each level, the file into the essence, the essence into the list and the list into
            // the record, or the stored clip would keep its locations.
            QVariantMap essence = item.toMap();
            QVariantMap file = essence.value(QStringLiteral("file")).toMap();
            file.remove(QStringLiteral("locations"));
            essence.insert(QStringLiteral("file"), file);
            item = essence;
        }
        kept.insert(QLatin1String(kind), essences);
    }
    QVERIFY(m_database->store(QStringLiteral("clips"), 4, kept));
    // Proves that the copies are really gone before the seed runs. Without this check the test
    // would pass even if the second seed did nothing.
    QVERIFY(m_client->getClip(4).locations().isEmpty());
    QString why;
    StandIn::DemoProject again(*m_metadata, *m_database, m_media);
    QVERIFY2(again.seed(demoUser, viewer, &why), qPrintable(why));

    // Each demo clip's file has its copy in the media space the site announces,
    // at the path below the media folder where the file is; the client counts
    // such a copy online.
    QList<DeletableAsset> assets;
    for (int id = 1; id <= 5; ++id) {
        const Kelm::ClipData clip = m_client->getClip(id);
        QVERIFY2(!m_client->hasError(), qPrintable(m_client->lastError()));
        const QString name = clip.metadata().clipName();
        const QList<Kelm::LocationData> locations = clip.locations();
        QCOMPARE(locations.size(), 1);
        const Kelm::LocationData &copy = locations.first();
        QCOMPARE(copy.mediaSpaceUuid(), StandIn::SearchService::mediaSpaceUuid());
        QCOMPARE(copy.mediaSpaceName(), StandIn::SearchService::mediaSpaceName());
        QVERIFY2(copy.mediaSpaceLocationID() > 0, qPrintable(name));
        QVERIFY2(copy.fileID() > 0, qPrintable(name));
        // The stored path is relative to the media folder and may not climb out of it, since the
        // client joins it to the place where it has the media space mounted. The next check joins
        // it to m_media the same way and expects a file there.
        QVERIFY2(!QDir::isAbsolutePath(copy.userpath()) && !copy.userpath().contains(QLatin1String("..")),
                 qPrintable(copy.userpath()));
        QVERIFY2(QFileInfo(QDir(m_media).filePath(copy.userpath())).isFile(), qPrintable(copy.userpath()));
        // A clip without video has its file in the audio part. At least one of the two has to be
        // there, because first() on an empty list is not allowed.
        const Kelm::FileLocationData main = clip.video().isEmpty() ? clip.audio().first().file() : clip.video().first().file();
        QVERIFY2(main.statusFlags() & 1, qPrintable(name));
        // The client picks the copy by the media space it browses.
        QString space = StandIn::SearchService::mediaSpaceName();
        QUuid uuid = StandIn::SearchService::mediaSpaceUuid();
        QCOMPARE(Kelm::LocationData(space, uuid, main.locations()).mediaSpaceLocationID(), copy.mediaSpaceLocationID());
        DeletableAsset::Values values;
        values.kind = DeletableAsset::ClipAsset;
        values.id = id;
        values.assetId = clip.asset().assetID();
        values.name = name;
        values.valid = true;
        values.locations = locations;
        values.clipRecord = clip;
        assets.append(DeletableAsset(values));
    }
    // The deletion of the demo user, who has the site's media space, offers
    // every clip's copy.
    Kelm::MediaSpaceData space;
    space.setName(StandIn::SearchService::mediaSpaceName());
    space.setUuid(StandIn::SearchService::mediaSpaceUuid());
    DeleteContext context;
    // With the site's media space in the context, the copies count as ones this user can reach.
    // The deletion test further up leaves the list empty, as it deals with the proxy and the
    // metadata only.
    context.mediaSpaces = { space };
    context.userName = demoUser;
    ArchiveLocks locks([](int) { return ArchiveLocks::Row{ true, false, QDateTime() }; });
    const DeleteRules rules(context, &locks);
    const AssetDeleteRecordList records = AssetDeleteWorker::buildRecords(assets, AssetDeleteWorker::OnlineMode, rules);
    // One record for each of the five assets, and the text has to count all five. A clip whose
    // copy did not match the media space would lower the number in the dialog.
    QCOMPARE(records.size(), 5);
    QVERIFY2(AssetDeleteWorker::confirmationText(records).contains(QLatin1String("5 Quillmere online clip(s)")),
             qPrintable(AssetDeleteWorker::confirmationText(records)));

    // Deleting the last clip's copy as the client does leaves the clip with the
    // copy among its gone ones, and the media where it was.
    const Kelm::LocationData copy = assets.last().locations().first();
    // The copy is taken from the assets collected above, so it is the record as it was before the
    // deletion. It is used again afterwards to look up the gone copy and to try the same deletion
    // a second time, which must fail.
    QVERIFY2(m_client->deleteFileLocation(copy, true, true), qPrintable(m_client->lastError()));
    const Kelm::ClipData after = m_client->getClip(5);
    QVERIFY(after.locations().isEmpty());
    QCOMPARE(after.goneLocations().size(), 1);
    QCOMPARE(after.goneLocations().first().mediaSpaceLocationID(), copy.mediaSpaceLocationID());
    QVERIFY(QFileInfo(QDir(m_media).filePath(copy.userpath())).isFile());
    // A copy the site does not have is no success.
    QVERIFY(!m_client->deleteFileLocation(copy, true, true));
}

// The client tells a site made anew at the same address by its local site's
// uuid: one made with the site, kept while the site is, another for a new one.
void TestSite::siteIsNamedWithAUuidOfItsOwn()
{
    // Asks for the uuid of the row marked as local, and is run again after each step, so each
    // comparison is made with what is stored at that moment.
    const QString local = QStringLiteral("SELECT uuid FROM quillmere.sites WHERE is_local = 1");
    QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.sites")));
    QVERIFY(m_database->ensureLocalSite(QStringLiteral("Local site")));
    const QUuid first(MariaDbServer::scalar(local).toString());
    QVERIFY(!first.isNull());
    QVERIFY(m_database->ensureLocalSite(QStringLiteral("Local site")));
    // The second call with the same name has to find the row and leave it alone. Counting the rows
    // shows that none was added; comparing the uuid shows that the one there was not replaced.
    QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.sites")).toInt(), 1);
    QCOMPARE(QUuid(MariaDbServer::scalar(local).toString()), first);
    QCOMPARE(SQL::Sites::localSite().uuid(), first);
    // Made anew: its records are gone, and so is the row naming it.
    QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.sites")));
    QVERIFY(m_database->ensureLocalSite(QStringLiteral("Local site")));
    const QUuid second(MariaDbServer::scalar(local).toString());
    QVERIFY(!second.isNull());
    QVERIFY(second != first);
}

// Starts a QCoreApplication only. The test uses the network, signals and QImage, none of which
// needs a display, so it also runs on a machine without one. The class with Q_OBJECT is declared
// in this source file, so its generated .moc has to be included after it.
QTEST_GUILESS_MAIN(TestSite)
#include "tst_site.moc"
