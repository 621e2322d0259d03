#include "clients/json/metadatajsonclient.h"
#include "data/aafkelmdescription.h"
#include "data/logentrydata.h"
#include "data/resourcelocation.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "standinclients.h"
#include "support/messagelog.h"
#include "support/oversizedpicture.h"
#include "support/peakmemory.h"
#include "util/imageutils.h"

#include <QtTest>

#include <functional>

using TestSupport::AtStandIn;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using TestSupport::MessageLog;
using TestSupport::RecordedPauses;

namespace {

using Client = AtStandIn<Metadata::JSONClient>;
//! One call of the client; returns what the row compares.
using Call = std::function<QVariant(Metadata::JSONClient &)>;

//! A client whose stored resources come from the stand-in as well.
class ResourceClient : public Client
{
public:
    using Client::Client;
    // Read through the override at call time, so a test can build the client first and assign the
    // port afterwards. Until then it is 0.
    quint16 resourcePort() const override { return m_resourcePort; }
    quint16 m_resourcePort = 0;
};

// A small picture that is not square, so swapped width and height would show up once it has been
// through PNG. It is filled because a QImage created from a size starts with undefined pixels.
QImage picture()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// Builds the expected side of an id comparison in the same form as idsOf(), a list of int
// variants, so the two compare equal element by element. Order and length count as well as the
// values.
QVariantList ids(const QList<int> &values)
{
    QVariantList list;
    for (int value : values)
        list.append(value);
    return list;
}

// Collects one getter's value from each record, in list order. The records are read through a
// const reference, so the member passed in must be a const getter without arguments, and its
// result must convert to QVariant.
template<typename Record, typename Id>
QVariant idsOf(const QList<Record> &records, Id id)
{
    QVariantList list;
    for (const Record &record : records)
        list.append((record.*id)());
    return list;
}

// Only the two ids vary; the other fields are fixed filler. The delete rows expect a target such
// as /files/3?location_id=8, so a path or space name turning up in the request would make them
// fail.
Kelm::LocationData location(int fileId, int locationId)
{
    return Kelm::LocationData(fileId, locationId, QStringLiteral("space"), QUuid(), QStringLiteral("ann"),
                              QStringLiteral("a/b.mxf"), false, QDateTime(), QString());
}

} // namespace

// Lets a Call be a test data column and be fetched again with QFETCH. It has to stand at global
// scope, ahead of the first use of the type in addColumn.
Q_DECLARE_METATYPE(Call)

class TestMetadataJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void requestsAsSent_data();
    void requestsAsSent();
    void thumbnailKindNames();
    void thumbnailReplies_data();
    void thumbnailReplies();
    void itemErrorDeletes_data();
    void itemErrorDeletes();
    void createLogEntryWithPicture();
    void createdOnceWhenTheAnswerIsLost();
    void failedReadBackKeepsTheRecord_data();
    void failedReadBackKeepsTheRecord();
    void failedCreateSendsNothingMore_data();
    void failedCreateSendsNothingMore();
    void updateLogEntryThumbnailName_data();
    void updateLogEntryThumbnailName();
    void entryPicturesUploadedOnce_data();
    void entryPicturesUploadedOnce();
    void nullPictureIsNeverUploaded();
    void assetThumbnailAttachedNotSent();
    void captureClipsOnePerId();
    void putAnsweredCreated();
    void eventAndResourceRepliesChecked();
    void storedResources();
    void oversizedThumbnailsAreKeptAtTheSizeShown_data();
    void oversizedThumbnailsAreKeptAtTheSizeShown();
    void gatewayReadsJson();
    void unreadableListingsAreFailures_data();
    void unreadableListingsAreFailures();

private:
    // Shared by all tests. Its port stays valid from initTestCase() on, while its routes and
    // recorded requests last for one test or row.
    HttpStandIn m_server;
};

void TestMetadataJSONClient::initTestCase()
{
    QVERIFY(m_server.start());
}

// Qt Test calls this after every test function and every data row, also when a check in it failed.
// Without it the exact request counts used below would include requests of the row before, and an
// old route could answer a new call.
void TestMetadataJSONClient::cleanup()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

// Each row is one client call with the request it must cause and the value it must return. Values
// are streamed in the order in which the columns are added, so a new column means another value in
// every row.
void TestMetadataJSONClient::requestsAsSent_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target"); // empty: no request at all
    QTest::addColumn<QVariant>("body");     // invalid: no body
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<QVariant>("result");

    const QByteArray qvariant = "application/x-qvariant";
    const QVariantMap logEntry{ { "log_entry_id", 5 }, { "comment", "goal" } };
    // Fills the reply column for calls that must stay silent. The route still exists, so a stray
    // GET would be answered and recorded, and the check for zero requests would catch it.
    auto none = [] { return HttpStandIn::json(QVariant()); };

    // Log entries and sequence markers.
    QTest::newRow("log entry") << Call([](Metadata::JSONClient &c) { return c.getLogEntry(5, true).logEntryID(); })
                               << QByteArray("GET") << QByteArray("/log_entries/5?custom=true") << QVariant()
                               << QByteArray() << HttpStandIn::json(logEntry) << QVariant(5);
    // The two source flags become one comma-separated parameter, user,qc. The reply holds three
    // elements, and the text between the two maps is dropped, so ids 5 and 6 remain in their
    // order.
    QTest::newRow("capture's log entries")
        << Call([](Metadata::JSONClient &c) {
               return idsOf(c.getLogEntriesForCapture(3, Kelm::LogEntryData::User | Kelm::LogEntryData::QC),
                            &Kelm::LogEntryData::logEntryID);
           })
        << QByteArray("GET") << QByteArray("/log_entries?capture_id=3&source=user,qc") << QVariant() << qvariant
        << HttpStandIn::qvariant(QVariantList{ logEntry, QVariant("not a record"),
                                               QVariantMap{ { "log_entry_id", 6 } } })
        << QVariant(ids({ 5, 6 }));
    // With the sources argument left out, the source parameter is absent from the target instead
    // of listing every source.
    QTest::newRow("capture's log entries, every source")
        << Call([](Metadata::JSONClient &c) { return c.getLogEntriesForCapture(3).size(); }) << QByteArray("GET")
        << QByteArray("/log_entries?capture_id=3") << QVariant() << qvariant << HttpStandIn::qvariant(QVariantList())
        << QVariant(0);
    // A capture id of 0 gives an empty list without asking the service, and it is not reported as
    // an error either.
    QTest::newRow("no capture") << Call([](Metadata::JSONClient &c) { return c.getLogEntriesForCapture(0).size(); })
                                << QByteArray() << QByteArray() << QVariant() << QByteArray() << none()
                                << QVariant(0);
    // A 204 answer counts as a successful delete.
    QTest::newRow("delete log entry") << Call([](Metadata::JSONClient &c) { return c.deleteLogEntry(7); })
                                      << QByteArray("DELETE") << QByteArray("/log_entries/7") << QVariant()
                                      << QByteArray() << HttpStandIn::json(QVariant(), 204) << QVariant(true);
    QTest::newRow("sequence marker")
        << Call([](Metadata::JSONClient &c) { return c.getSequenceMarker(4, false).logEntryID(); })
        << QByteArray("GET") << QByteArray("/sequence_markers/4?custom=false") << QVariant() << QByteArray()
        << HttpStandIn::json(QVariantMap{ { "sequence_marker_id", 4 }, { "log_entry_id", 4 } }) << QVariant(4);
    QTest::newRow("no sequence") << Call([](Metadata::JSONClient &c) { return c.getSequenceMarkers(0).size(); })
                                 << QByteArray() << QByteArray() << QVariant() << QByteArray() << none()
                                 << QVariant(0);

    // Clips, files, images.
    QTest::newRow("clip") << Call([](Metadata::JSONClient &c) { return c.getClip(9).clipID(); }) << QByteArray("GET")
                          << QByteArray("/clips/9") << QVariant() << qvariant
                          << HttpStandIn::qvariant(QVariantMap{ { "clip_id", 9 } }) << QVariant(9);
    // Clip 0 is answered locally with a default record, whose id is -1. The other rows that expect
    // -1 rest on the same convention.
    QTest::newRow("no clip") << Call([](Metadata::JSONClient &c) { return c.getClip(0).clipID(); }) << QByteArray()
                             << QByteArray() << QVariant() << QByteArray() << none() << QVariant(-1);
    // File id 0 is sent to the service, unlike clip or capture id 0. The "no file" row below shows
    // that -1 is the value that is stopped locally. A record filled from a reply, even an empty
    // one, must not count as modified.
    QTest::newRow("file locations of 0") << Call([](Metadata::JSONClient &c) {
        return c.getFileLocations(0).isModified();
    }) << QByteArray("GET") << QByteArray("/files/0") << QVariant() << qvariant
                                         << HttpStandIn::qvariant(QVariantMap()) << QVariant(false);
    QTest::newRow("no file") << Call([](Metadata::JSONClient &c) { return c.getFileLocations(-1).hasFileID(); })
                             << QByteArray() << QByteArray() << QVariant() << QByteArray() << none()
                             << QVariant(false);
    // Both flags are true, so both appear, online ahead of preserve. The reply maps each item to
    // its own result; the entry for "8" is an empty map without an error, so the delete succeeds.
    QTest::newRow("delete location online preserved")
        << Call([](Metadata::JSONClient &c) { return c.deleteFileLocation(location(3, 8), true, true); })
        << QByteArray("DELETE") << QByteArray("/files/3?location_id=8&online=true&preserve=true") << QVariant()
        << QByteArray() << HttpStandIn::json(QVariantMap{ { "8", QVariantMap() } }) << QVariant(true);
    // False flags are left out of the query rather than sent as false, unlike the custom parameter
    // of the log entry rows.
    QTest::newRow("delete location") << Call([](Metadata::JSONClient &c) {
        return c.deleteFileLocation(location(3, 8), false, false);
    }) << QByteArray("DELETE") << QByteArray("/files/3?location_id=8")
                                     << QVariant() << QByteArray() << HttpStandIn::json(QVariantMap()) << QVariant(true);
    // Here false is spelled out: metadata=false goes along with proxy=true, so the request itself
    // says that the metadata is not part of the delete.
    QTest::newRow("delete proxy") << Call([](Metadata::JSONClient &c) { return c.deleteClipProxy(4); })
                                  << QByteArray("DELETE") << QByteArray("/clips/4?proxy=true&metadata=false")
                                  << QVariant() << QByteArray() << HttpStandIn::json(QVariantMap()) << QVariant(true);
    // The folder id set on the subclip must not reach the service: the expected body holds
    // clip_name alone. The new id, 77, is the bare number in the 201 reply.
    QTest::newRow("subclip") << Call([](Metadata::JSONClient &c) {
        VirtualSubclipData subclip;
        subclip.clipName = QStringLiteral("Virtual SubClip of A");
        subclip.projectFolderId = 3;
        return c.createSubclipFromClip(4, subclip);
    }) << QByteArray("POST") << QByteArray("/clips/4/subclip")
                             << QVariant(QVariantMap{ { "clip_name", "Virtual SubClip of A" } })
                             << QByteArray("application/json") << HttpStandIn::json(77, 201) << QVariant(77);
    QTest::newRow("image by id") << Call([](Metadata::JSONClient &c) { return c.getImage(QVariant(12)).isModified(); })
                                 << QByteArray("GET") << QByteArray("/images/12") << QVariant() << qvariant
                                 << HttpStandIn::qvariant(QVariantMap{ { "image_id", 12 } }) << QVariant(false);
    // A uuid given as text in braces is sent without them, since the path takes the plain form.
    QTest::newRow("image by uuid")
        << Call([](Metadata::JSONClient &c) {
               return c.getImage(QVariant(QStringLiteral("{0f0e0d0c-0b0a-4900-8000-000000000001}"))).isModified();
           })
        << QByteArray("GET") << QByteArray("/images/0f0e0d0c-0b0a-4900-8000-000000000001") << QVariant() << qvariant
        << HttpStandIn::qvariant(QVariantMap{ { "image_id", 12 } }) << QVariant(false);
    // The type of the variant decides: the number 12 is an image id and gives /images/12, while
    // the text "12" is no uuid and sends nothing.
    QTest::newRow("image by text") << Call([](Metadata::JSONClient &c) {
        return c.getImage(QVariant(QStringLiteral("12"))).isModified();
    }) << QByteArray() << QByteArray() << QVariant() << QByteArray() << none() << QVariant(false);

    // Projects.
    QTest::newRow("projects") << Call([](Metadata::JSONClient &c) { return c.getProjects(QString(), false).size(); })
                              << QByteArray("GET") << QByteArray("/projects") << QVariant() << QByteArray()
                              << HttpStandIn::json(QVariantList{ QVariantMap{ { "project_id", 1 } } })
                              << QVariant(1);
    // The user name holds a space, an ampersand and an equals sign. Sent as it is, "a b&c=d" would
    // end the user parameter at "a b" and add a parameter c, so the target must read
    // a%20b%26c%3Dd.
    QTest::newRow("projects of a user, counted")
        << Call([](Metadata::JSONClient &c) { return c.getProjects(QStringLiteral("a b&c=d"), true).size(); })
        << QByteArray("GET") << QByteArray("/projects?user=a%20b%26c%3Dd&countitems=true") << QVariant()
        << QByteArray() << HttpStandIn::json(QVariantList()) << QVariant(0);
    QTest::newRow("project counted") << Call([](Metadata::JSONClient &c) { return c.getProject(3, true).projectID(); })
                                     << QByteArray("GET") << QByteArray("/projects/3?countitems=true") << QVariant()
                                     << QByteArray() << HttpStandIn::json(QVariantMap{ { "project_id", 3 } })
                                     << QVariant(3);
    QTest::newRow("project names") << Call([](Metadata::JSONClient &c) { return c.getProjectNames(); })
                                   << QByteArray("GET") << QByteArray("/projects?names=true") << QVariant()
                                   << QByteArray() << HttpStandIn::json(QStringList{ "A", "B" })
                                   << QVariant(QStringList{ "A", "B" });
    // The reply body is a JSON null, so success here comes from the status and not from any
    // content.
    QTest::newRow("delete project forced") << Call([](Metadata::JSONClient &c) {
        Kelm::ProjectData project;
        project.setProjectID(6);
        return c.deleteProject(project, true);
    }) << QByteArray("DELETE") << QByteArray("/projects/6?force=true") << QVariant() << QByteArray()
                                           << HttpStandIn::json(QVariant()) << QVariant(true);
    // Project 0 has no contents to ask for, so the folder id of 2 makes no difference.
    QTest::newRow("no project contents")
        << Call([](Metadata::JSONClient &c) { return c.getProjectContents(0, 2).size(); }) << QByteArray()
        << QByteArray() << QVariant() << QByteArray() << none() << QVariant(0);
    QTest::newRow("project contents")
        << Call([](Metadata::JSONClient &c) { return c.getProjectContents(2, 5).size(); }) << QByteArray("GET")
        << QByteArray("/projects/2?contents=true&folder_id=5") << QVariant() << QByteArray()
        << HttpStandIn::json(QVariantList()) << QVariant(0);
    // An entry that already has an id is not created again. The call returns false without a
    // request and without setting an error, so a caller has only the return value to go by.
    QTest::newRow("entry that exists") << Call([](Metadata::JSONClient &c) {
        Kelm::ProjectEntryData entry;
        entry.setProjectEntryID(5);
        entry.setClipID(3);
        return c.createProjectEntry(entry);
    }) << QByteArray() << QByteArray() << QVariant() << QByteArray() << none() << QVariant(false);

    // Sequences, AAF and interchange.
    QTest::newRow("acquire, no owner") << Call([](Metadata::JSONClient &c) {
        // With an empty owner name the PUT has no body at all, not an empty JSON string. The
        // "acquire" row has the same target and carries the name as a JSON string.
        Kelm::SequenceData sequence;
        sequence.setSequenceID(5);
        return c.acquireSequence(sequence, QString());
    }) << QByteArray("PUT") << QByteArray("/sequences/5?acquire=true")
                                       << QVariant() << QByteArray("application/json") << HttpStandIn::json(QVariant())
                                       << QVariant(true);
    QTest::newRow("acquire") << Call([](Metadata::JSONClient &c) {
        Kelm::SequenceData sequence;
        sequence.setSequenceID(5);
        return c.acquireSequence(sequence, QStringLiteral("bob"));
    }) << QByteArray("PUT") << QByteArray("/sequences/5?acquire=true") << QVariant("bob")
                             << QByteArray("application/json") << HttpStandIn::json(QVariant()) << QVariant(true);
    QTest::newRow("owner of no sequence")
        << Call([](Metadata::JSONClient &c) { return c.getSequenceOwner(0).ownerID(); }) << QByteArray()
        << QByteArray() << QVariant() << QByteArray() << none() << QVariant(-1);
    QTest::newRow("sequence owner")
        << Call([](Metadata::JSONClient &c) { return c.getSequenceOwner(8).ownerName(); }) << QByteArray("GET")
        << QByteArray("/sequences/8/owner") << QVariant() << QByteArray()
        << HttpStandIn::json(QVariantMap{ { "owner_id", 2 }, { "owner_name", "bob" } }) << QVariant("bob");
    // The same call carries its option in the body, not in the query as the GET rows do.
    QTest::newRow("multicam aaf") << Call([](Metadata::JSONClient &c) { return c.createMulticamSequenceAAF(3); })
                                  << QByteArray("POST") << QByteArray("/sequences/3/aaf")
                                  << QVariant(QVariantMap{ { "multicam", true } }) << QByteArray("application/json")
                                  << HttpStandIn::json(QVariant()) << QVariant(true);
    // A GET that carries a body: the AAF bytes go out unchanged, which requestsAsSent() checks by
    // way of the target. The reply's one clip is an empty map and still counts as a clip.
    QTest::newRow("aaf read") << Call([](Metadata::JSONClient &c) {
        // The caller owns the returned description, so the scoped pointer deletes it when the
        // lambda ends.
        QScopedPointer<AafKelmDescription> aaf(c.readAafData("AAF bytes"));
        // A null result gives -1, which keeps a failed read apart from a description with no
        // clips.
        return aaf ? aaf->clips().size() : -1;
    }) << QByteArray("GET") << QByteArray("/aaf/") << QVariant() << QByteArray()
                              << HttpStandIn::json(QVariantMap{ { "clips", QVariantList{ QVariantMap() } } })
                              << QVariant(1);
    // After a refused read the result is null, so there is nothing for the caller to delete.
    QTest::newRow("aaf read fails") << Call([](Metadata::JSONClient &c) {
        return c.readAafData("AAF bytes") == nullptr;
    }) << QByteArray("GET") << QByteArray("/aaf/") << QVariant() << QByteArray() << HttpStandIn::json("no", 400)
                                    << QVariant(true);
    // Each marker and field becomes one map in its list, with the colour written as #rrggbb:
    // Qt::red is sent as #ff0000. The reply is raw file content, not JSON, and must come back byte
    // for byte.
    QTest::newRow("master clip export") << Call([](Metadata::JSONClient &c) {
        Kelm::InterchangeFile file;
        file.fileId = 4;
        const Kelm::InterchangeResult result =
            c.createMasterClip(file, { Kelm::InterchangeMarker{ 12, QColor(Qt::red), "m" } },
                               { Kelm::InterchangeField{ "scene", "3" } });
        // Only the ending of the file name is compared, together with the whole content.
        return QVariantList{ result.fileName.endsWith("_clip.aaf"), result.data };
    }) << QByteArray("POST") << QByteArray("/interchange/master_clip")
                                        << QVariant(QVariantMap{
                                               { "clip", QVariantMap{ { "file_id", 4 } } },
                                               { "markers", QVariantList{ QVariantMap{
                                                                { "frame", 12 }, { "color", "#ff0000" }, { "text", "m" } } } },
                                               { "fields",
                                                 QVariantList{ QVariantMap{ { "name", "scene" }, { "value", "3" } } } } })
                                        << QByteArray("application/json")
                                        << HttpStandInReply{ 200, {}, "AAF!", true, false }
                                        << QVariant(QVariantList{ true, QByteArray("AAF!") });
    // A refused export leaves both the name and the data empty, so a caller can tell it by either.
    // The body column is invalid on a POST, which means that this row does not compare the body.
    QTest::newRow("export fails") << Call([](Metadata::JSONClient &c) {
        const Kelm::InterchangeResult result = c.createSubClip({}, "n", {}, {});
        return result.fileName.isEmpty() && result.data.isEmpty();
    }) << QByteArray("POST") << QByteArray("/interchange/sub_clip") << QVariant()
                                  << QByteArray("application/json") << HttpStandIn::json("broken", 400)
                                  << QVariant(true);

    // Custom fields, templates and mappings.
    QTest::newRow("field 0") << Call([](Metadata::JSONClient &c) { return c.getCustomMetaDataFieldById(0).id(); })
                             << QByteArray() << QByteArray() << QVariant() << QByteArray() << none() << QVariant(-1);
    // The text overload looks a field up by name in the query, with the name percent-encoded. The
    // QByteArray overload in the next row takes a uuid and puts it in the path.
    QTest::newRow("field by name")
        << Call([](Metadata::JSONClient &c) { return c.getCustomMetaDataField(QStringLiteral("my field&x")).id(); })
        << QByteArray("GET") << QByteArray("/custom_metadata_fields?name=my%20field%26x") << QVariant()
        << QByteArray() << HttpStandIn::json(QVariantMap{ { "custom_field_id", 3 } }) << QVariant(3);
    QTest::newRow("field by uuid") << Call([](Metadata::JSONClient &c) {
        return c.getCustomMetaDataField(QByteArray("0f0e0d0c-0b0a-4900-8000-000000000002")).id();
    }) << QByteArray("GET") << QByteArray("/custom_metadata_fields/0f0e0d0c-0b0a-4900-8000-000000000002")
                                   << QVariant() << QByteArray()
                                   << HttpStandIn::json(QVariantMap{ { "custom_field_id", 4 } }) << QVariant(4);
    // A single object in place of a list is taken as a list of one here. The listings in
    // unreadableListingsAreFailures() are stricter and treat the same shape as a failure.
    QTest::newRow("all fields, one object")
        << Call([](Metadata::JSONClient &c) { return c.getAllCustomMetaDataFields().size(); }) << QByteArray("GET")
        << QByteArray("/custom_metadata_fields?extends=all") << QVariant() << QByteArray()
        << HttpStandIn::json(QVariantMap{ { "custom_field_id", 4 }, { "name", "a" } }) << QVariant(1);
    // Loading a template must not mark it as modified, or it would look as if it had unsaved
    // changes.
    QTest::newRow("template sorted") << Call([](Metadata::JSONClient &c) {
        return c.getCustomMetaDataConfiguration(2, true).isModified();
    }) << QByteArray("GET") << QByteArray("/custom_metadata_configurations/2?sort=true")
                                     << QVariant() << QByteArray() << HttpStandIn::json(QVariantMap{ { "name", "T" } })
                                     << QVariant(false);
    // An element that is no map keeps its place in the result as a default entry, which gives the
    // trailing 0, "", false, false. The log entry listing above drops such an element instead.
    QTest::newRow("template list") << Call([](Metadata::JSONClient &c) {
        const auto list = c.getAllCustomMetaDataConfigurationsBasicDetails();
        QVariantList summary;
        for (const auto &entry : list)
            summary << entry.configurationId << entry.name << entry.isEnabled << entry.isPublic;
        return summary;
    }) << QByteArray("GET") << QByteArray("/custom_metadata_configurations?basic=true") << QVariant()
                                   << QByteArray()
                                   << HttpStandIn::json(QVariantList{ QVariantMap{ { "configuration_id", 3 },
                                                                                   { "name", "News" },
                                                                                   { "is_enabled", true },
                                                                                   { "is_public", true } },
                                                                      QVariant("not a map") })
                                   << QVariant(QVariantList{ 3, "News", true, true, 0, "", false, false });
    // The filtering is done on the reply, as the target has no query. Mapping b is dropped because
    // it is disabled and c because it does not allow manual import. Mapping a names neither key
    // and is kept, so a missing key counts as true.
    QTest::newRow("manual, enabled mappings") << Call([](Metadata::JSONClient &c) {
        QVariantList names;
        for (const auto &mapping : c.getMetadataMappings(true, true))
            names << mapping.name();
        return names;
    }) << QByteArray("GET") << QByteArray("/metadata/mappings") << QVariant() << QByteArray()
                                              << HttpStandIn::json(QVariantList{
                                                     QVariantMap{ { "name", "a" } },
                                                     QVariantMap{ { "name", "b" }, { "enabled", false } },
                                                     QVariantMap{ { "name", "c" }, { "allow_manual_import", false } } })
                                              << QVariant(QVariantList{ "a" });

    // Users and shared resources.
    QTest::newRow("user by name")
        << Call([](Metadata::JSONClient &c) { return c.getUserByName(QStringLiteral("ann smith&x")).userID(); })
        << QByteArray("GET") << QByteArray("/users?username=ann%20smith%26x") << QVariant() << QByteArray()
        << HttpStandIn::json(QVariantMap{ { "user_id", 8 }, { "username", "ann smith&x" } }) << QVariant(8);
    // As with the custom fields, one object stands for a list with one user.
    QTest::newRow("users, one object") << Call([](Metadata::JSONClient &c) {
        return c.getAllUsersBasicDetails().size();
    }) << QByteArray("GET") << QByteArray("/users?details=basic") << QVariant() << QByteArray()
                                       << HttpStandIn::json(QVariantMap{ { "user_id", 8 }, { "username", "ann" } })
                                       << QVariant(1);
    QTest::newRow("no shared resource")
        << Call([](Metadata::JSONClient &c) { return c.getSharedResource(0).id(); }) << QByteArray() << QByteArray()
        << QVariant() << QByteArray() << none() << QVariant(-1);
}

// Runs one row: a single route answers everything, the call is made once, and the result is
// compared before the request. A row without a target ends early, once it is clear that nothing
// was sent.
void TestMetadataJSONClient::requestsAsSent()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QVariant, body);
    QFETCH(QByteArray, accept);
    QFETCH(HttpStandInReply, reply);
    QFETCH(QVariant, result);
    // Rows that expect no request have no method, so GET is used to give the route a valid one.
    // The wildcard path matches any target.
    m_server.addRoute(method.isEmpty() ? QByteArray("GET") : method, "/*", { reply });
    Client client(m_server.port(), 0);
    MessageLog log;
    const QVariant got = call(client);
    QCOMPARE(got, result);
    const QList<HttpStandInRequest> requests = m_server.requests();
    // Refusing an id such as 0 locally is no failure, so the error state must be clear as well as
    // the request list empty.
    if (target.isEmpty()) {
        QCOMPARE(requests.size(), 0);
        QVERIFY(!Util::JSONClient::hasError());
        return;
    }
    // Exactly one request: a repeated or an additional one fails here before the details are
    // compared.
    QCOMPARE(requests.size(), 1);
    const HttpStandInRequest &request = requests.first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.target, target);
    QCOMPARE(request.header("Accept"), accept);
    // A valid body column is compared as parsed JSON, so key order and spacing don't matter. Of
    // the rows without one, the AAF read must have sent its raw bytes and any other method than
    // POST must have sent nothing. For a POST no body is compared.
    if (body.isValid())
        QCOMPARE(TestSupport::jsonBody(request), body);
    else if (target == "/aaf/")
        QCOMPARE(request.body, QByteArray("AAF bytes"));
    else if (method != "POST")
        QCOMPARE(request.body, QByteArray());
}

// The names double as path segments: log_entry is the one in /thumbnail/log_entry/42, used further
// down. Numbers outside the known kinds, here 11 and -1, give an empty string.
void TestMetadataJSONClient::thumbnailKindNames()
{
    QCOMPARE(Metadata::thumbnailKindName(3), QStringLiteral("log_entry"));
    QCOMPARE(Metadata::thumbnailKindName(6), QStringLiteral("project_clip_entry"));
    QCOMPARE(Metadata::thumbnailKindName(10), QStringLiteral("timeline"));
    QCOMPARE(Metadata::thumbnailKindName(11), QString());
    QCOMPARE(Metadata::thumbnailKindName(-1), QString());
}

// The stored name may come as a bare JSON string or under the key "thumbnail". Any other shape
// gives an empty name.
void TestMetadataJSONClient::thumbnailReplies_data()
{
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("warned");
    QTest::newRow("text") << HttpStandIn::json("t1.png") << "t1.png" << false;
    QTest::newRow("object") << HttpStandIn::json(QVariantMap{ { "thumbnail", "t2.png" } }) << "t2.png" << false;
    // The request succeeded but its answer holds no usable name, so the client logs a warning.
    QTest::newRow("list") << HttpStandIn::json(QVariantList{ "t3.png" }) << "" << true;
    // A failed request gives an empty name too, but without the warning about the empty id.
    QTest::newRow("failed") << HttpStandIn::json("no", 500) << "" << false;
}

void TestMetadataJSONClient::thumbnailReplies()
{
    QFETCH(HttpStandInReply, reply);
    QFETCH(QString, name);
    QFETCH(bool, warned);
    m_server.addRoute("POST", "/thumbnail/asset/5", { reply });
    Client client(m_server.port(), 0);
    // Retries are on by default in this client. Switching them off makes the 500 reply final at
    // the first attempt.
    client.setRetry(false);
    MessageLog log;
    QCOMPARE(client.setThumbnail(Metadata::AssetThumbnail, 5, picture()), name);
    QCOMPARE(log.contains(QtWarningMsg, "thumbnail id was empty!"), warned);
    const HttpStandInRequest request = m_server.requests().first();
    QCOMPARE(request.header("Content-Type"), QByteArray("image/png"));
    // The PNG signature starts with byte 0x89 followed by the letters PNG. This shows that the
    // body is the encoded picture itself, with no form or JSON wrapping around it.
    QVERIFY(request.body.startsWith("\x89PNG"));
    // Uploads carry a key as creates do, so that a repeated POST can be recognised;
    // createdOnceWhenTheAnswerIsLost() shows the effect.
    QVERIFY(!request.header("Idempotency-Key").isEmpty());
}

// The service answers these deletes with one result per item, and an item may have failed although
// the request succeeded. Each row gives such a reply and the combined outcome.
void TestMetadataJSONClient::itemErrorDeletes_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::newRow("one of two fails") << QVariant(QVariantMap{ { "a", QVariantMap{ { "error", "locked" } } },
                                                                { "b", QVariantMap() } })
                                      << false << "locked";
    // The messages are joined without a separator in key order. QVariantMap sorts its keys, so
    // "locked" from a comes before "gone" from b.
    QTest::newRow("two fail") << QVariant(QVariantMap{ { "a", QVariantMap{ { "error", "locked" } } },
                                                        { "b", QVariantMap{ { "error", "gone" } } } })
                              << false << "lockedgone";
    QTest::newRow("none fail") << QVariant(QVariantMap()) << true << "";
    // A reply of another shape names no failed item, so the delete counts as done.
    QTest::newRow("not a map of maps") << QVariant(QVariantList{ 1 }) << true << "";
}

void TestMetadataJSONClient::itemErrorDeletes()
{
    QFETCH(QVariant, reply);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    // The reply has no failure status in any row, so false can only come from the errors in its
    // body.
    m_server.addRoute("DELETE", "/clips/4", { HttpStandIn::json(reply) });
    Client client(m_server.port(), 0);
    QCOMPARE(client.deleteClipProxy(4), ok);
    QCOMPARE(Util::JSONClient::lastError(), error);
}

// Creating a log entry with a picture takes three steps in a fixed order: POST the entry to get
// its id, upload the picture under that id, then read the stored record back. The picture can't go
// first, because its path needs the id.
void TestMetadataJSONClient::createLogEntryWithPicture()
{
    m_server.addRoute("POST", "/log_entries", { HttpStandIn::json(42, 201) });
    m_server.addRoute("POST", "/thumbnail/log_entry/42", { HttpStandIn::json("thumb-42.png") });
    // Routes are registered without the query: this one also answers the read-back, whose target
    // is /log_entries/42?custom=true.
    m_server.addRoute("GET", "/log_entries/42",
                      { HttpStandIn::json(QVariantMap{ { "log_entry_id", 42 }, { "comment", "stored" },
                                                       { "thumbnail", "thumb-42.png" } }) });
    Client client(m_server.port(), 0);
    Kelm::LogEntryData entry;
    // Differs from the comment in the stored record, so the check below can tell whether the entry
    // was replaced by what was read back.
    entry.setComment(QStringLiteral("typed"));
    entry.setThumbnailName(QStringLiteral("old.png"));
    entry.setThumbnailImage(picture());
    QVERIFY(client.createLogEntry(entry));
    const QList<HttpStandInRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).target, QByteArray("/log_entries"));
    // The body holds the placeholder and not old.png, because the picture's final name is known
    // only after the upload.
    QCOMPARE(TestSupport::jsonBody(requests.at(0)).toMap().value("thumbnail").toString(), QStringLiteral("_pending_"));
    QCOMPARE(requests.at(1).target, QByteArray("/thumbnail/log_entry/42"));
    QCOMPARE(requests.at(2).target, QByteArray("/log_entries/42?custom=true"));
    QCOMPARE(entry.logEntryID(), 42);
    QCOMPARE(entry.comment(), QStringLiteral("stored"));
    QCOMPARE(entry.thumbnailName(), QStringLiteral("thumb-42.png"));
    // After the read-back the entry equals the stored record, so a later save has nothing left to
    // send.
    QVERIFY(!entry.isModified());

    // Without a picture: no upload, and the body carries the entry's own name.
    m_server.clearRequests();
    Kelm::LogEntryData plain;
    plain.setThumbnailName(QStringLiteral("own.png"));
    QVERIFY(client.createLogEntry(plain));
    // The POST and the read-back, with no upload in between.
    QCOMPARE(m_server.requests().size(), 2);
    QCOMPARE(TestSupport::jsonBody(m_server.requests().first()).toMap().value("thumbnail").toString(),
             QStringLiteral("own.png"));
}

// A create whose answer is lost must not make a second record. The client repeats the POST with
// the same Idempotency-Key, and the repeat is given the first answer again, so the entry gets id
// 42 and not 43.
void TestMetadataJSONClient::createdOnceWhenTheAnswerIsLost()
{
    // The service stored the entry, but the answer never came back.
    HttpStandInReply lost = HttpStandIn::json(42, 201);
    // The request is received and counted, but no reply is sent, so to the client it looks like a
    // broken connection.
    lost.answer = false;
    m_server.addRoute("POST", "/log_entries", { lost, HttpStandIn::json(43, 201) });
    m_server.addRoute("GET", "/log_entries/42", { HttpStandIn::json(QVariantMap{ { "log_entry_id", 42 } }) });
    // Has to exist before the call, so that it records the wait between the two attempts.
    RecordedPauses pauses;
    Client client(m_server.port(), 0);
    QVERIFY(client.retry());
    Kelm::LogEntryData entry;
    entry.setComment(QStringLiteral("once"));
    QVERIFY(client.createLogEntry(entry));
    QCOMPARE(entry.logEntryID(), 42);
    // Two requests arrive but just one counts as a hit on the route. The second reply, with id 43,
    // stays unused; a repeat under a new key would have taken it.
    QCOMPARE(m_server.routeHits("POST", "/log_entries"), 1);
    const QList<HttpStandInRequest> posts = m_server.requests("POST", "/log_entries");
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(1).header("Idempotency-Key"), posts.at(0).header("Idempotency-Key"));
    // One pause with the value 5, between the first attempt and the second.
    QCOMPARE(pauses.pauses(), QList<quint64>{ 5 });
}

// Each row makes the POST succeed and the following GET fail, for the kinds of record that are
// read back after a create.
void TestMetadataJSONClient::failedReadBackKeepsTheRecord_data()
{
    QTest::addColumn<QByteArray>("collection");
    QTest::addColumn<HttpStandInReply>("readBack");
    QTest::newRow("log entry, 404") << QByteArray("log_entries") << HttpStandIn::json("gone", 404);
    // A 200 answer whose JSON breaks off after the first brace must count as a failed read, just
    // like a 404.
    QTest::newRow("log entry, broken reply") << QByteArray("log_entries") << HttpStandInReply{ 200, {}, "{", true, false };
    QTest::newRow("project, 404") << QByteArray("projects") << HttpStandIn::json("gone", 404);
    QTest::newRow("folder, 404") << QByteArray("project_folders") << HttpStandIn::json("gone", 404);
    QTest::newRow("sequence entry, 404") << QByteArray("sequence_entries") << HttpStandIn::json("gone", 404);
}

// Once the service has given an id the record exists, so a failed read-back must not turn the
// create into a failure. If it did, a caller who tried again would make a second record.
void TestMetadataJSONClient::failedReadBackKeepsTheRecord()
{
    QFETCH(QByteArray, collection);
    QFETCH(HttpStandInReply, readBack);
    m_server.addRoute("POST", "/" + collection, { HttpStandIn::json(42, 201) });
    m_server.addRoute("GET", "/" + collection + "/42", { readBack });
    Client client(m_server.port(), 0);
    client.setRetry(false);
    int id = -1;
    QString kept;
    // The four types share no interface that is used here, so each branch sets one field, creates
    // the record, and stores the id and that field for the common checks below.
    if (collection == "log_entries") {
        Kelm::LogEntryData entry;
        entry.setComment(QStringLiteral("mine"));
        QVERIFY(client.createLogEntry(entry));
        id = entry.logEntryID();
        kept = entry.comment();
    } else if (collection == "projects") {
        Kelm::ProjectData project;
        project.setName(QStringLiteral("mine"));
        QVERIFY(client.createProject(project));
        id = project.projectID();
        kept = project.name();
    } else if (collection == "project_folders") {
        Kelm::FolderData folder;
        folder.setName(QStringLiteral("mine"));
        QVERIFY(client.createProjectFolder(folder));
        id = folder.projectFolderID();
        kept = folder.name();
    } else {
        Kelm::SequenceEntryData entry;
        entry.setName(QStringLiteral("mine"));
        QVERIFY(client.createSequenceEntry(entry));
        id = entry.sequenceEntryID();
        kept = entry.name();
    }
    // The id comes from the POST reply and the text from the caller. The failed read must neither
    // reset the id to -1 nor empty the record.
    QCOMPARE(id, 42);
    QCOMPARE(kept, QStringLiteral("mine"));
    QVERIFY(Util::JSONClient::hasError()); // the read-back's failure
    // The failed GET must not lead to another POST.
    QCOMPARE(m_server.routeHits("POST", "/" + collection), 1);
}

// Replies that give no usable id, whether the request was refused or was answered with 201.
void TestMetadataJSONClient::failedCreateSendsNothingMore_data()
{
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::newRow("refused") << HttpStandIn::json("no", 400);
    QTest::newRow("id -1") << HttpStandIn::json(-1, 201);
    // Zero is refused like -1: an id must be greater than zero to count as created.
    QTest::newRow("id 0") << HttpStandIn::json(0, 201);
    // The id has to be the bare reply value. A map with an id inside is not searched, so this
    // counts as no id.
    QTest::newRow("no id") << HttpStandIn::json(QVariantMap{ { "id", 4 } }, 201);
}

// Without an id there is nothing to attach the picture to and nothing to read back, so the POST
// must be the one request made.
void TestMetadataJSONClient::failedCreateSendsNothingMore()
{
    QFETCH(HttpStandInReply, reply);
    m_server.addRoute("POST", "/log_entries", { reply });
    Client client(m_server.port(), 0);
    Kelm::LogEntryData entry;
    entry.setThumbnailName(QStringLiteral("own.png"));
    entry.setThumbnailImage(picture());
    MessageLog log;
    QVERIFY(!client.createLogEntry(entry));
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(entry.logEntryID(), -1);
    // The placeholder belongs in the request body only. If it had been written into the entry, a
    // failed create would have lost the caller's own name.
    QCOMPARE(entry.thumbnailName(), QStringLiteral("own.png"));
    // The field is still marked as modified, so the next attempt takes the picture along again.
    QVERIFY(entry.isFieldModified(Kelm::LogEntryData::ThumbnailField));
}

// The name sent depends on what else has changed. With a new in time the body holds the
// placeholder, while a picture on its own is sent under the name that the upload returned.
void TestMetadataJSONClient::updateLogEntryThumbnailName_data()
{
    QTest::addColumn<bool>("inTimeToo");
    QTest::addColumn<QString>("sent");
    QTest::newRow("picture and in time") << true << "_pending_";
    QTest::newRow("picture only") << false << "new.png";
}

// Both rows must end alike: the entry carries new.png and has no changes left, even where the PUT
// named the placeholder.
void TestMetadataJSONClient::updateLogEntryThumbnailName()
{
    QFETCH(bool, inTimeToo);
    QFETCH(QString, sent);
    m_server.addRoute("POST", "/thumbnail/log_entry/9", { HttpStandIn::json("new.png") });
    m_server.addRoute("PUT", "/log_entries/9", { HttpStandIn::json(QVariant(), 201) });
    Client client(m_server.port(), 0);
    Kelm::LogEntryData entry;
    entry.setLogEntryID(9);
    entry.setThumbnailImage(picture());
    // Marks a second field as modified beside the picture, which is the one difference between the
    // two rows.
    if (inTimeToo)
        entry.setInTime(Media::Timecode(1, 0, 0, 0, Media::FrameRate(25, 1, false)));
    QVERIFY(client.updateLogEntry(entry)); // a 201 answer to PUT is success
    QCOMPARE(TestSupport::jsonBody(m_server.requests("PUT", "/log_entries/9").first()).toMap().value("thumbnail"),
             QVariant(sent));
    QCOMPARE(entry.thumbnailName(), QStringLiteral("new.png"));
    QVERIFY(!entry.isModified());
}

// The collection is the path of the records and the kind is the path segment of the upload. They
// differ: project_clips goes with project_clip_entry.
void TestMetadataJSONClient::entryPicturesUploadedOnce_data()
{
    QTest::addColumn<QByteArray>("collection");
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("sequence entry") << QByteArray("sequence_entries") << QByteArray("sequence_entry");
    QTest::newRow("project clip") << QByteArray("project_clips") << QByteArray("project_clip_entry");
}

// These entries take four requests: POST for the id, upload, PUT to store the picture's name, and
// GET to read the record back. The PUT must send the name alone and must not upload the picture a
// second time.
void TestMetadataJSONClient::entryPicturesUploadedOnce()
{
    QFETCH(QByteArray, collection);
    QFETCH(QByteArray, kind);
    m_server.addRoute("POST", "/" + collection, { HttpStandIn::json(31, 201) });
    m_server.addRoute("POST", "/thumbnail/" + kind + "/31", { HttpStandIn::json("pic-31.png") });
    m_server.addRoute("PUT", "/" + collection + "/31", { HttpStandIn::json(QVariant()) });
    // The record's id key differs by collection, so the read-back has to use the matching one.
    const QString idKey = collection == "project_clips" ? "project_clip_id" : "sequence_entry_id";
    m_server.addRoute("GET", "/" + collection + "/31",
                      { HttpStandIn::json(QVariantMap{ { idKey, 31 }, { "thumbnail", "pic-31.png" } }) });
    Client client(m_server.port(), 0);
    bool created = false;
    if (collection == "project_clips") {
        Kelm::ProjectClipEntryData entry;
        entry.setThumbnailImage(picture());
        created = client.createProjectClipEntry(entry);
    } else {
        Kelm::SequenceEntryData entry;
        entry.setThumbnailImage(picture());
        created = client.createSequenceEntry(entry);
    }
    QVERIFY(created);
    QCOMPARE(m_server.requests("POST", "/thumbnail/" + kind + "/31").size(), 1);
    const QList<HttpStandInRequest> puts = m_server.requests("PUT", "/" + collection + "/31");
    // A single PUT, which names the uploaded file. The log entry create above has no such step.
    QCOMPARE(puts.size(), 1);
    QCOMPARE(TestSupport::jsonBody(puts.first()).toMap().value("thumbnail"), QVariant("pic-31.png"));
    // The total also rules out requests to other paths, which the filtered counts above would not
    // show.
    QCOMPARE(m_server.requests().size(), 4);
}

// Choosing an existing picture by name sets no image. The update must then send that name as it is
// and skip the upload, which would otherwise replace the chosen name.
void TestMetadataJSONClient::nullPictureIsNeverUploaded()
{
    m_server.addRoute("PUT", "/sequence_entries/6", { HttpStandIn::json(QVariant()) });
    m_server.addRoute("PUT", "/users/2", { HttpStandIn::json(QVariant()) });
    Client client(m_server.port(), 0);
    Kelm::SequenceEntryData entry;
    entry.setSequenceEntryID(6);
    entry.setThumbnail(QStringLiteral("chosen.png"));
    QVERIFY(client.updateSequenceEntry(entry));
    Kelm::UserData user;
    user.setUserID(2);
    user.setThumbnail(QStringLiteral("face.png"));
    QVERIFY(client.updateUser(user));
    // One PUT for each record. There is no thumbnail route, but an upload attempt would still
    // raise this count.
    QCOMPARE(m_server.requests().size(), 2);
    QCOMPARE(TestSupport::jsonBody(m_server.requests().at(0)).toMap().value("thumbnail"), QVariant("chosen.png"));
    QCOMPARE(TestSupport::jsonBody(m_server.requests().at(1)).toMap().value("thumbnail"), QVariant("face.png"));
}

// Uploading an asset's picture attaches it on the service's side, so the name is not sent in a
// PUT. When the picture is the only change, the upload is the only request.
void TestMetadataJSONClient::assetThumbnailAttachedNotSent()
{
    m_server.addRoute("POST", "/thumbnail/asset/15", { HttpStandIn::json("a15.png") });
    Client client(m_server.port(), 0);
    Kelm::AssetData asset;
    asset.setAssetID(15);
    asset.setThumbnailImage(picture());
    asset.setThumbnail(QStringLiteral("old.png"));
    QVERIFY(client.updateAssetData(asset));
    QCOMPARE(m_server.requests().size(), 1);
    // The name from the upload reply replaces the one that was set locally.
    QCOMPARE(asset.thumbnail(), QStringLiteral("a15.png"));
    QVERIFY(!asset.isModified());

    Kelm::AssetData none;
    none.setComment(QStringLiteral("x"));
    QVERIFY(client.updateAssetData(none)); // no id: nothing to send
    QCOMPARE(m_server.requests().size(), 1);

    // A failed upload sends the other fields and keeps the picture for next time.
    m_server.addRoute("POST", "/thumbnail/asset/15", { HttpStandIn::json("full", 507) });
    m_server.addRoute("PUT", "/assets/15", { HttpStandIn::json(QVariant()) });
    // Another size, so this picture differs from the one uploaded above. The route registered
    // again just before now answers with 507 in place of the first reply.
    asset.setThumbnailImage(picture().scaled(8, 6));
    asset.setThumbnail(QStringLiteral("newer.png"));
    asset.setComment(QStringLiteral("commented"));
    // The update reports failure although the PUT for the comment succeeds, because one part of
    // the change has not been stored.
    QVERIFY(!client.updateAssetData(asset));
    const QVariantMap put = TestSupport::jsonBody(m_server.requests("PUT", "/assets/15").first()).toMap();
    QVERIFY(put.contains("comment"));
    // Sending newer.png would store a name for a picture that never arrived, so the field is left
    // out.
    QVERIFY(!put.contains("thumbnail"));
    // Still modified, so the next update tries the upload again.
    QVERIFY(asset.isFieldModified(Kelm::AssetData::ThumbnailField));
}

// The capture lists clip ids, and each clip is then fetched on its own. A clip that can't be read
// is left out without spoiling the others, so 1, 2, 3, "x" with a 404 for clip 2 gives clips 1 and
// 3.
void TestMetadataJSONClient::captureClipsOnePerId()
{
    m_server.addRoute("GET", "/captures/7/clips", { HttpStandIn::json(QVariantList{ 1, 2, 3, "x" }) });
    m_server.addRoute("GET", "/clips/1", { HttpStandIn::qvariant(QVariantMap{ { "clip_id", 1 } }) });
    m_server.addRoute("GET", "/clips/2", { HttpStandIn::json("unknown clip", 404) });
    m_server.addRoute("GET", "/clips/3", { HttpStandIn::qvariant(QVariantMap{ { "clip_id", 3 } }) });
    Client client(m_server.port(), 0);
    const QList<Kelm::ClipData> clips = client.getCaptureClips(7);
    QCOMPARE(idsOf(clips, &Kelm::ClipData::clipID), QVariant(ids({ 1, 3 })));
    // The listing and one request for each of the ids 1, 2 and 3. The text "x" is no id and is not
    // asked for, and the 404 is not tried again although retries are on.
    QCOMPARE(m_server.requests().size(), 4);
}

// A 201 answer to a PUT counts as success and clears the changes. The capture is addressed by its
// recording uuid, written without braces.
void TestMetadataJSONClient::putAnsweredCreated()
{
    m_server.addRoute("PUT", "/captures/0f0e0d0c-0b0a-4900-8000-000000000003", { HttpStandIn::json(QVariant(), 201) });
    Client client(m_server.port(), 0);
    Kelm::CaptureData capture;
    capture.setRecordingID(QUuid("{0f0e0d0c-0b0a-4900-8000-000000000003}"));
    capture.setTape(QStringLiteral("T1"));
    QVERIFY(client.updateCaptureData(capture));
    QVERIFY(!capture.isModified());
    QCOMPARE(TestSupport::jsonBody(m_server.requests().first()).toMap().value("tape"), QVariant("T1"));
}

void TestMetadataJSONClient::eventAndResourceRepliesChecked()
{
    // A 201 with an empty object holds no event, so the call must fail despite the status.
    m_server.addRoute("POST", "/assets/4/events", { HttpStandIn::json(QVariantMap(), 201) });
    // The status says created, but the body can't be parsed, so there is no record to take over.
    m_server.addRoute("POST", "/shared_resources", { HttpStandInReply{ 201, {}, "not json", true, false } });
    Client client(m_server.port(), 0);
    Kelm::AssetEventData event(Kelm::AssetEventData::Deleted, 4, QStringLiteral("ann"), QStringLiteral("a"),
                               QStringLiteral("gone"));
    QVERIFY(!client.addAssetEvent(event));
    QCOMPARE(event.eventType(), int(Kelm::AssetEventData::Deleted)); // the caller's event is kept
    Kelm::SharedResourceData resource;
    resource.setName(QStringLiteral("edit.prproj"));
    MessageLog log;
    QVERIFY(!client.createSharedResource(resource));
    // The unreadable answer must leave the caller's resource as it was and not replace it with an
    // empty one.
    QCOMPARE(resource.name(), QStringLiteral("edit.prproj"));
}

void TestMetadataJSONClient::storedResources()
{
    ResourceClient client(m_server.port(), 0);
    client.m_resourcePort = m_server.port();
    // An empty name is answered with no data before a host is even looked for.
    QCOMPARE(client.fetchUrl(2, QString()), QByteArray());
    QCOMPARE(m_server.requests().size(), 0);
    {
        MessageLog log;
        // This has to run before the static host is set below: with no host known the fetch gives
        // up with a warning and without a request.
        QCOMPARE(client.fetchUrl(2, QStringLiteral("ab.png")), QByteArray());
        QVERIFY(log.contains(QtWarningMsg, "no files http server could be found"));
    }
    // The monitor is one object for the whole process, so this setting outlives the client and is
    // taken back at the end of the test.
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost));
    QByteArray png;
    {
        // The inner block ends the buffer's life before its bytes are used as the reply.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture().save(&buffer, "PNG");
    }
    m_server.addRoute("GET", "/*", { HttpStandInReply{ 200, {}, png, true, false } });
    const QImage image = client.getThumbnail(QStringLiteral("ab.png"));
    QCOMPARE(image.size(), QSize(4, 3));
    const HttpStandInRequest request = m_server.requests().last();
    // The thumbnail is looked up under the same number, 2, that was passed to fetchUrl() above,
    // with a slash in front of the path.
    QCOMPARE(QString::fromLatin1(request.target), QLatin1Char('/') + ResourceLocation::pathFor(2, "ab.png"));
    // The file server is sent no credentials.
    QVERIFY(!request.hasHeader("Authorization"));
    // A new log entry's placeholder names no file: nothing is asked for it.
    const int asked = m_server.requests().size();
    QVERIFY(client.getThumbnail(Kelm::LogEntryData::pendingThumbnailName()).isNull());
    QVERIFY(client.getThumbnailPixmap(Kelm::LogEntryData::pendingThumbnailName()).isNull());
    QCOMPARE(m_server.requests().size(), asked);
    m_server.addRoute("GET", "/*", { HttpStandIn::json("gone", 404) });
    QCOMPARE(client.getAafData(QStringLiteral("seq.aaf")), QByteArray());
    // The message names the path that was asked for, so it starts with the quoted slash.
    QVERIFY(Util::JSONClient::lastError().startsWith(QStringLiteral("get resource failed '/")));
    // A null address takes the static host away again, so that later tests don't inherit it.
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress());
}

// One picture that is merely larger than needed and one that is too large to decode at all, each
// with the size that must be left in the end.
void TestMetadataJSONClient::oversizedThumbnailsAreKeptAtTheSizeShown_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QSize>("kept");
    QByteArray large;
    {
        QImage image(2400, 1350, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&large);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Scaled to a width of 512 with the proportions kept: 2400 / 512 is 4.6875, and 1350 / 4.6875
    // is 288.
    QTest::newRow("2400 x 1350") << large << QSize(512, 288);
    // Decoded whole: 400 MB for the run of the program.
    QTest::newRow("declares 20000 x 20000") << TestSupport::oversizedPng(20000, 20000) << QSize(0, 0);
}

// Checks the size of the result and also the peak memory on the way to it, since a picture decoded
// whole and then shrunk would end at the same size.
void TestMetadataJSONClient::oversizedThumbnailsAreKeptAtTheSizeShown()
{
    QFETCH(QByteArray, reply);
    QFETCH(QSize, kept);
    ResourceClient client(m_server.port(), 0);
    client.m_resourcePort = m_server.port();
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost));
    m_server.addRoute("GET", "/*", { HttpStandInReply{ 200, {}, reply, true, false } });
    MessageLog log;
    // Restarts the measurement right before the call, so that the row's own test data is part of
    // the starting value and not of the growth.
    qint64 before = TestSupport::PeakMemory::restart();
    const QImage image = client.getThumbnail(QStringLiteral("huge.png"));
    qint64 grown = TestSupport::PeakMemory::peak() - before;
    QCOMPARE(image.size(), kept);
    // The limit is 67108864 bytes. The 2400 x 1350 picture needs about 13 MB at four bytes a pixel
    // and fits well below it.
    QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
    // Measured afresh, so that the peak of the image call is not counted for the pixmap.
    before = TestSupport::PeakMemory::restart();
    const QPixmap pixmap = client.getThumbnailPixmap(QStringLiteral("huge.png"));
    grown = TestSupport::PeakMemory::peak() - before;
    QCOMPARE(pixmap.size(), kept);
    QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
    // A null picture has the size 0 x 0, which is empty, so this selects the refused row. The
    // warning gives the declared size, read without decoding the pixels.
    if (kept.isEmpty())
        QVERIFY(log.contains(QtWarningMsg, "Util::readPicture: refusing a picture of 20000 x 20000"));
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress());
}

// Through the gateway the path gets the prefix /api/v2/metadata and the clip comes as JSON. The
// direct call asks for application/x-qvariant instead, so here the Accept header must be absent
// altogether.
void TestMetadataJSONClient::gatewayReadsJson()
{
    m_server.addRoute("GET", "/api/v2/metadata/clips/9", { HttpStandIn::json(QVariantMap{ { "clip_id", 9 } }) });
    Client client(m_server.port(), 0);
    client.setUseGateway(true);
    QCOMPARE(client.getClip(9).clipID(), 9);
    QVERIFY(!m_server.requests().first().hasHeader("Accept"));
}

// Each row pairs a listing with a reply, the number of records it must give and whether it must
// count as failed. Several rows give 0 records and differ only in that last column.
void TestMetadataJSONClient::unreadableListingsAreFailures_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("failed");
    // Sends the body exactly as written, still labelled as JSON. HttpStandIn::json() encodes a
    // value, so it can't produce the truncated and empty bodies needed here.
    auto raw = [](int status, const QByteArray &body) {
        HttpStandInReply reply;
        reply.status = status;
        reply.body = body;
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return reply;
    };
    // A level of a project that could not be read must not let a folder seem empty.
    const Call level([](Metadata::JSONClient &c) { return c.getProjectContents(2, 5).size(); });
    const QVariantMap projectEntry{ { "project_entry_id", 4 }, { "project_id", 2 }, { "parent_folder_id", 5 },
                                    { "log_entry_id", 8 } };
    QTest::newRow("level, two entries") << level << HttpStandIn::json(QVariantList{ projectEntry, projectEntry }) << 2
                                        << false;
    QTest::newRow("level, empty") << level << raw(200, "[]") << 0 << false;
    // Spaces and line breaks inside an empty list are valid JSON, so the test for an empty level
    // can't be a plain comparison with "[]".
    QTest::newRow("level, empty, spaced") << level << raw(200, " [ \n ] ") << 0 << false;
    // Valid JSON with status 200, but not a list. Read as an empty level it would hide the
    // service's error.
    QTest::newRow("level, an object") << level << raw(200, "{\"error\": \"busy\"}") << 0 << true;
    QTest::newRow("level, truncated") << level << raw(200, "[{\"project_entry_id\": 4") << 0 << true;
    // An empty body is a failure, whereas the two characters [] are a valid empty list.
    QTest::newRow("level, nothing") << level << raw(200, "") << 0 << true;
    QTest::newRow("level, 500") << level << HttpStandIn::json(QVariantMap{ { "error", "database" } }, 500) << 0
                                << true;

    const Call logEntries([](Metadata::JSONClient &c) { return c.getLogEntriesForCapture(3).size(); });
    const Call markers([](Metadata::JSONClient &c) { return c.getSequenceMarkers(7).size(); });
    const QVariantMap entry{ { "log_entry_id", 5 }, { "comment", "goal" } };
    // An HTML page in place of the listing, with the reply's status left as it is by default. Both
    // kinds of listing below must recognise it by its content.
    HttpStandInReply page;
    page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    page.body = "<html>Gateway Timeout</html>";
    // Log entries are answered in the QVariant format and sequence markers in JSON, so each
    // listing has its own rows for a filled list, an empty one, a map and the page.
    QTest::newRow("log entries") << logEntries << HttpStandIn::qvariant(QVariantList{ entry }) << 1 << false;
    QTest::newRow("log entries, none") << logEntries << HttpStandIn::qvariant(QVariantList{}) << 0 << false;
    // The map is a complete log entry, yet it is not taken as a list of one: this listing must be
    // a list.
    QTest::newRow("log entries, a map") << logEntries << HttpStandIn::qvariant(entry) << 0 << true;
    QTest::newRow("log entries, a page") << logEntries << page << 0 << true;
    QTest::newRow("markers") << markers << HttpStandIn::json(QVariantList{ entry }) << 1 << false;
    QTest::newRow("markers, none") << markers << HttpStandIn::json(QVariantList{}) << 0 << false;
    QTest::newRow("markers, a map") << markers << HttpStandIn::json(QVariantMap{ { "error", "busy" } }) << 0 << true;
    QTest::newRow("markers, a page") << markers << page << 0 << true;
}

// The logging panel shows what a listing gives and the marker writer looks a kept
// marker up in it: an answer that is no list must read as a failed read (the
// panel says so, the writer asks again) rather than as a log with no entries.
void TestMetadataJSONClient::unreadableListingsAreFailures()
{
    QFETCH(Call, call);
    QFETCH(HttpStandInReply, reply);
    QFETCH(int, records);
    QFETCH(bool, failed);
    m_server.addRoute("GET", "/*", { reply });
    Client client(m_server.port(), 0);
    const RecordedPauses pauses; // the retries are on; their pauses do not sleep
    MessageLog log;
    // The count alone can't tell an empty list from a failed read, as both give 0. The error state
    // in the next check makes the difference.
    QCOMPARE(call(client), QVariant(records));
    QCOMPARE(Util::JSONClient::hasError(), failed);
}

// Creates the application object before the tests run, which QPixmap needs in the thumbnail tests.
// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(TestMetadataJSONClient)
#include "tst_metadatajsonclient.moc"
