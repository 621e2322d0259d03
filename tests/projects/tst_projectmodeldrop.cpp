/*
 * Checks dragging and dropping in the project tree model, from the bytes of each payload to the
 * requests the metadata service receives and the rows the model shows. The payload cases use
 * ProjectDropPayload alone, while the drop cases hand dropMimeData() a QMimeData built by hand and
 * then read the rows and the requests the test service recorded. The return value of a drop says
 * only whether the model took it; the writes finish later through the event loop, so rows are
 * compared after a timed wait or settle(). One service is shared by the whole run, so init() has
 * to reset it before each case.
 */
#include "projectfixtures.h"
#include "projectservice.h"
#include "projects/projectdroppayload.h"
#include "projects/projectmodel.h"
#include "support/countedpauses.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "widgets/projecthandovers.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMimeData>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <memory>

using ProjectFixtures::child;
using ProjectFixtures::MetadataService;
using ProjectFixtures::names;
using ProjectFixtures::project;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

namespace {

// The rate is fixed at 25/1 without drop frame, which the payload check later reads back as
// "25/1/0".
Media::Timecode tc(int h, int m, int s, int f)
{
    return Media::Timecode(h, m, s, f, Media::FrameRate(25, 1, false));
}

// The in and out points are the same for each record, so cases tell records apart by clip id, log
// entry id or name. A logId of -1 stands for a range that has no log entry. The thumbnail stays
// null unless the caller sets one.
DroppedRange range(qint32 clipId, qint32 logId, const QString &name)
{
    DroppedRange r;
    r.clipId = clipId;
    r.in = tc(10, 0, 0, 0);
    r.out = tc(10, 0, 5, 12);
    r.name = name;
    r.comment = QStringLiteral("c");
    r.logEntryId = logId;
    return r;
}

// Width and height differ so that a reader swapping them would report 6 by 8 and fail.
QImage smallPicture()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

//! A PNG stream form whose header claims a picture of \a side by \a side.
QByteArray claimedPng(quint32 side)
{
    // QDataStream writes big-endian by default, which PNG also uses, so the lengths and sizes can
    // be streamed directly. The leading 1 is what QDataStream puts before an image that is not
    // null. The header length of 13 covers the two sizes and the five bytes after them: 4 + 4 + 5.
    // No pixel data follows, so a reader has only the claimed size to go by.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(1);
    out.writeRawData("\x89PNG\r\n\x1a\n", 8);
    out << quint32(13);
    out.writeRawData("IHDR", 4);
    out << side << side;
    out.writeRawData("\x08\x02\x00\x00\x00", 5);
    return bytes;
}

} // namespace

// Qt Test runs the private slots as cases: initTestCase() and cleanupTestCase() once, init()
// before each case and each data row. A slot ending in _data fills the table for the slot of the
// same name without the ending.
class TestProjectModelDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void mimeTypesInOrder();
    void payloadBytesAreTheDocumentedForm();
    void payloadReaders_data();
    void payloadReaders();
    void draggedRowsCarryTheirSerials();
    void movesDroppedRows_data();
    void movesDroppedRows();
    void logEntriesAreFiledOncePerLogEntry();
    void rowsOnTheirOwnParentFileTheEntriesInstead();
    void imagesAndFilesBecomeEntries();
    void aafFilesGetAnImportEach();
    void invalidProjectTakesNothing();
    void dropsLeaveTheWindowFree_data();
    void dropsLeaveTheWindowFree();

private:
    std::unique_ptr<ProjectModel> makeModel();
    //! The warnings the drop wrote of what the service refused.
    static QStringList refusals(const TestSupport::MessageLog &log)
    {
        // Other code may warn while a case runs, so only messages naming dropMimeData are counted.
        return log.warnings().filter(QStringLiteral("ProjectModel::dropMimeData"));
    }

    MetadataService m_service;
    // The clients retry as the product has them; their pauses do not sleep.
    TestSupport::CountedPauses m_pauses;
    // Kept as a member so that it goes on watching the model after makeModel() has returned;
    // init() drops it before the next case.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestProjectModelDrop::initTestCase()
{
    // The port is known only once the service runs, so it has to start before the client is
    // pointed at it. A failure here stops Qt Test from running the cases.
    QVERIFY(m_service.start());
    ProjectFixtures::pointKelmAPIAt(m_service.port());
    KelmAPI::instance()->setRetry(true);
}

void TestProjectModelDrop::init()
{
    // A case may leave a refusing write status and recorded requests behind; without this reset
    // the next one would have its writes refused or would count requests it never made.
    m_tester.reset();
    m_service.setWriteStatus(200);
    m_service.clear();
}

void TestProjectModelDrop::cleanupTestCase()
{
    // An empty function takes out the import handler that the AAF case installs.
    ProjectHandOvers::setAafImport({});
}

// Gives a model of one project, Alpha, with its own level and that of Shots loaded. The top level
// then reads Shots, Other, log 500, and Shots holds Deep and log 501. Problems are only warned of,
// because QVERIFY returns without a value and cannot be used in a function that returns one.
std::unique_ptr<ProjectModel> TestProjectModelDrop::makeModel()
{
    auto model = std::make_unique<ProjectModel>(QList<Kelm::ProjectData>{ project(1, "Alpha") });
    const QModelIndex alpha = model->index(0, 0);
    // Shots can be looked up only after Alpha's level has arrived, so the second fetch relies on
    // || evaluating the first one before it.
    if (!ProjectFixtures::fetch(*model, alpha) || !ProjectFixtures::fetch(*model, child(*model, alpha, "Shots")))
        qWarning("the levels did not arrive");
    // From here on the tester checks the model at each change it signals and reports breaches as
    // test failures. It may itself ask the model to fetch more, which is why the model is settled
    // once again afterwards.
    m_tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (!ProjectFixtures::settle(*model))
        qWarning("the levels did not arrive");
    return model;
}

void TestProjectModelDrop::mimeTypesInOrder()
{
    ProjectModel model({});
    // The order is compared as well as the set, so a new type has to be added here at its exact
    // place.
    QCOMPARE(model.mimeTypes(),
             QStringList({ "text/uri-list", "application/clip.id.list", "application/image.id.list",
                           "application/file.id.list", "application/clip.mark.in.out",
                           "application/sequence.entry.list", "application/log.entry.list",
                           "application/internal/item.id" }));
}

// Other programs read and write these payloads: the bytes are checked by an
// independent reader, not by the writer's own counterpart.
void TestProjectModelDrop::payloadBytesAreTheDocumentedForm()
{
    // The name has a letter outside ASCII, so its length in bytes matters: "Né" is four bytes in
    // UTF-16, and the script reads the length prefix as bytes, not characters.
    DroppedRange r = range(7, 9, QStringLiteral("Né"));
    r.thumbnail = smallPicture();
    const QByteArray bytes = ProjectDropPayload::writeLogEntries({ r });
    // The script walks one record by offset. The count and clip id end at 8, and each timecode
    // takes 25 bytes (six integers and a bool), which leads to 58. "Né" then ends at 66 and "c" at
    // 72, and the log entry id and picture marker end at 80, where the PNG starts. Its width lies
    // 16 bytes further on, after the signature, the chunk length and the chunk name.
    const char *script = R"(
import struct, sys, zlib
b = sys.stdin.buffer.read()
n, clip = struct.unpack('>ii', b[:8]); p = 8
def tc(p):
    h, m, s, f, num, den, drop = struct.unpack('>iiiiii?', b[p:p+25]); return '%02d:%02d:%02d:%02d/%d/%d/%d' % (h, m, s, f, num, den, drop), p + 25
def text(p):
    (l,) = struct.unpack('>I', b[p:p+4]); return b[p+4:p+4+l].decode('utf-16-be'), p + 4 + l
i, p = tc(p); o, p = tc(p); name, p = text(p); comment, p = text(p)
(logid, marker) = struct.unpack('>ii', b[p:p+8]); p += 8
assert b[p:p+8] == b'\x89PNG\r\n\x1a\n'
w, h = struct.unpack('>II', b[p+16:p+24])
print(n, clip, i, o, name, comment, logid, marker, w, h)
)";
    QProcess python;
    python.start(QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromLatin1(script) });
    QVERIFY(python.waitForStarted());
    python.write(bytes);
    // The script reads its input to the end, so it would wait forever if the channel stayed open.
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished());
    // Compared before the output so that a failed assert or unpack in the script shows its
    // traceback in the test report.
    QCOMPARE(QString::fromUtf8(python.readAllStandardError()), QString());
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
             QStringLiteral("1 7 10:00:00:00/25/1/0 10:00:05:12/25/1/0 Né c 9 1 8 6"));

    // Serials: a count, then each one.
    QCOMPARE(ProjectDropPayload::writeItemIds({ 3, 0x01020304 }).toHex(), QByteArray("000000020000000301020304"));
}

void TestProjectModelDrop::payloadReaders_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("count");

    QTest::newRow("serials") << "items" << ProjectDropPayload::writeItemIds({ 1, 2, 3 }) << 3;
    // The count says 3 but only one serial follows. The reader gives back nothing rather than the
    // one it could read; the next row does the same with a count of -1.
    QTest::newRow("serials counted past the end") << "items" << QByteArray::fromHex("0000000300000001") << 0;
    QTest::newRow("negative serial count") << "items" << QByteArray::fromHex("ffffffff00000001") << 0;

    const QList<DroppedRange> two{ range(1, 5, "a"), range(2, 6, "b") };
    const QByteArray sequence = ProjectDropPayload::writeSequenceEntries(two);
    QTest::newRow("sequence entries") << "sequence" << sequence << 2;
    // Unlike serials, entries are kept up to the point of the cut: the count still says 2, the
    // second record lacks its last three bytes, and the first is returned.
    QTest::newRow("sequence entries, last one cut") << "sequence" << sequence.left(sequence.size() - 3) << 1;
    QByteArray huge = sequence;
    // Only the count is overwritten, with 2147483647; both records behind it are still whole. A
    // count that the bytes cannot hold yields no entries at all, not the two that are there.
    huge.replace(0, 4, QByteArray::fromHex("7fffffff"));
    QTest::newRow("sequence count beyond the bytes") << "sequence" << huge << 0;

    const QByteArray logs = ProjectDropPayload::writeLogEntries(two);
    QTest::newRow("log entries") << "log" << logs << 2;
    QTest::newRow("log entries, last one cut") << "log" << logs.left(logs.size() - 1) << 1;
    // A thumbnail claiming 40000 x 40000 pixels is refused before it is decoded.
    QByteArray bomb = ProjectDropPayload::writeLogEntries({ range(1, 5, "a") });
    // The record ends with its thumbnail, and a null image is streamed as a four-byte zero.
    // Chopping those four bytes leaves the place where the forged picture goes. This depends on
    // the thumbnail staying the last field.
    bomb.chop(4);
    bomb += claimedPng(40000) + QByteArray(64, '\0');
    QTest::newRow("log entry with an oversized picture") << "log" << bomb << 0;
    QByteArray notPng = ProjectDropPayload::writeLogEntries({ range(1, 5, "a") });
    notPng.chop(4);
    // The marker announces a picture, but the bytes after it do not begin with the PNG signature,
    // so the record is dropped.
    notPng += QByteArray::fromHex("00000001") + QByteArray("BM") + QByteArray(60, '\xff');
    QTest::newRow("log entry with a picture that is not PNG") << "log" << notPng << 0;

    DroppedRange mark = range(4, -1, QString());
    mark.thumbnail = smallPicture();
    const QByteArray markBytes = ProjectDropPayload::writeClipMark(mark);
    QTest::newRow("marked range") << "mark" << markBytes << 1;
    QTest::newRow("marked range cut short") << "mark" << markBytes.left(40) << 0;
}

void TestProjectModelDrop::payloadReaders()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    QFETCH(int, count);
    // Each format has its own reader. The contents are checked only for rows that expect entries,
    // because first() must not be called on an empty list.
    if (format == "items") {
        QCOMPARE(ProjectDropPayload::itemIds(payload).size(), count);
    } else if (format == "sequence") {
        const QList<DroppedRange> read = ProjectDropPayload::sequenceEntries(payload);
        QCOMPARE(read.size(), count);
        if (count > 0) {
            QCOMPARE(read.first().name, QStringLiteral("a"));
            QCOMPARE(read.first().out, tc(10, 0, 5, 12));
            QCOMPARE(read.first().logEntryId, -1); // the reserved field is not a log entry id
        }
    } else if (format == "log") {
        const QList<DroppedRange> read = ProjectDropPayload::logEntries(payload);
        QCOMPARE(read.size(), count);
        if (count > 0)
            QCOMPARE(read.first().logEntryId, 5);
    } else {
        DroppedRange read;
        // This reader returns one range through a pointer, so the expected count of 1 or 0 becomes
        // its success flag.
        QCOMPARE(ProjectDropPayload::clipMark(payload, &read), count == 1);
        if (count == 1) {
            QCOMPARE(read.clipId, 4);
            QCOMPARE(read.thumbnail.size(), QSize(8, 6));
        }
    }
}

void TestProjectModelDrop::draggedRowsCarryTheirSerials()
{
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    const QModelIndex shots = child(*model, alpha, "Shots");
    const QModelIndex log = child(*model, shots, "log 501");
    // The third index is the second column of the Shots row. Shots must still appear once in the
    // serials, so the expected list has two entries for three indexes. The caller owns what
    // mimeData() returns.
    std::unique_ptr<QMimeData> data(model->mimeData({ shots, log, model->index(0, 1, alpha) }));
    QCOMPARE(ProjectDropPayload::itemIds(data->data("application/internal/item.id")),
             QList<quint32>({ model->itemID(shots), model->itemID(log) }));
    // Shots is a folder, so only the log row adds a record here.
    const QList<DroppedRange> logs = ProjectDropPayload::logEntries(data->data("application/log.entry.list"));
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first().logEntryId, 501);
    QCOMPARE(logs.first().name, QStringLiteral("log 501"));
}

void TestProjectModelDrop::movesDroppedRows_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("onto");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QByteArray>("put");
    // The put column holds the path the service must receive, built from the row's own id: the row
    // "log 501" is project entry 101. An empty path means that the model must turn the drop down
    // itself, without any request.
    QTest::newRow("entry to another folder") << "log 501" << "Other" << 200 << true << QByteArray("/project_entries/101");
    QTest::newRow("folder to another folder") << "Shots" << "Other" << 200 << true << QByteArray("/project_folders/10");
    QTest::newRow("entry, refused 403") << "log 501" << "Other" << 403 << false << QByteArray("/project_entries/101");
    QTest::newRow("entry, refused 409") << "log 501" << "Other" << 409 << false << QByteArray("/project_entries/101");
    QTest::newRow("folder, server error") << "Shots" << "Other" << 500 << false << QByteArray("/project_folders/10");
    // A status of 0 makes the write go without an answer, which has to end like a refusal.
    QTest::newRow("folder, no answer") << "Shots" << "Other" << 0 << false << QByteArray("/project_folders/10");
    QTest::newRow("folder under its own child") << "Shots" << "Deep" << 200 << false << QByteArray();
    QTest::newRow("folder onto an entry") << "Shots" << "log 500" << 200 << false << QByteArray();
    QTest::newRow("project onto a folder") << "Alpha" << "Other" << 200 << false << QByteArray();
}

// A move is sent to the server and shows once the server has stored it; a
// refused move is warned of and leaves the row where the server still has it.
void TestProjectModelDrop::movesDroppedRows()
{
    QFETCH(QString, item);
    QFETCH(QString, onto);
    QFETCH(int, status);
    QFETCH(bool, moved);
    QFETCH(QByteArray, put);
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    // Looks in Alpha's own level first and then one level down in Shots, which is where Deep and
    // log 501 are. It is called again after the drop because a move can make earlier indexes
    // stale.
    auto find = [&](const QString &name) {
        if (name == "Alpha")
            return alpha;
        QModelIndex found = child(*model, alpha, name);
        if (!found.isValid())
            found = child(*model, child(*model, alpha, "Shots"), name);
        return found;
    };
    const QModelIndex source = find(item);
    QVERIFY(source.isValid());
    // Persistent, since the old parent is compared after rows may have shifted. The moved row
    // itself is found again by its serial.
    const QPersistentModelIndex oldParent = source.parent();
    const quint32 serial = model->itemID(source);
    // Set after the model has loaded. Clearing here also forgets what loading recorded, so puts()
    // holds only what the drop sent.
    m_service.setWriteStatus(status);
    m_service.clear();
    TestSupport::MessageLog log;
    QMimeData data;
    data.setData("application/internal/item.id", ProjectDropPayload::writeItemIds({ serial }));
    const bool sent = !put.isEmpty();
    // A drop the service will refuse still returns true, because its answer arrives after
    // dropMimeData() has returned.
    QCOMPARE(model->dropMimeData(&data, Qt::MoveAction, -1, 0, find(onto)), sent);
    if (moved)
        QTRY_COMPARE_WITH_TIMEOUT(model->indexForItemID(serial).parent(), QModelIndex(find(onto)), 10000);
    // Settling also gives a wrong late move time to show in the rows that must stay put.
    QVERIFY(ProjectFixtures::settle(*model));
    const QModelIndex now = model->indexForItemID(serial);
    QCOMPARE(now.parent(), moved ? QModelIndex(find(onto)) : QModelIndex(oldParent));
    if (put.isEmpty())
        QVERIFY(m_service.puts().isEmpty());
    else
        QCOMPARE(m_service.puts().first(), put);
    // A warning is expected only for a move that was sent and refused. A drop the model declines
    // itself, such as a folder onto its own child, gives none.
    QCOMPARE(refusals(log).size(), sent && !moved ? 1 : 0);
    // No retry pause may have been counted on the GUI thread, as it would freeze the window.
    QCOMPARE(m_pauses.onGui.load(), 0);
}

// One log entry spanning two clips comes as two records: filed into a folder
// it makes one project entry.
void TestProjectModelDrop::logEntriesAreFiledOncePerLogEntry()
{
    auto model = makeModel();
    const QModelIndex other = child(*model, model->index(0, 0), "Other");
    QMimeData data;
    data.setData("application/log.entry.list",
                 ProjectDropPayload::writeLogEntries({ range(1, 600, "a"), range(2, 600, "a"), range(2, 601, "b") }));
    QVERIFY(model->dropMimeData(&data, Qt::CopyAction, -1, 0, other));
    QVERIFY(ProjectFixtures::settle(*model));
    const QList<QVariantMap> posted = m_service.posted("/project_entries");
    // Three records carry the ids 600, 600 and 601, so two entries are posted, in the order the
    // ids first appear.
    QCOMPARE(posted.size(), 2);
    QCOMPARE(posted.at(0).value("log_entry_id").toInt(), 600);
    QCOMPARE(posted.at(1).value("log_entry_id").toInt(), 601);
    QCOMPARE(posted.at(0).value("parent_folder_id").toInt(), 11);
    QCOMPARE(posted.at(0).value("project_id").toInt(), 1);
}

void TestProjectModelDrop::rowsOnTheirOwnParentFileTheEntriesInstead()
{
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    const QModelIndex shots = child(*model, alpha, "Shots");
    QMimeData data;
    // Shots already lies directly under Alpha, so moving it there would change nothing. The model
    // then goes on to the log entry in the same payload and still reports the drop as taken.
    data.setData("application/internal/item.id", ProjectDropPayload::writeItemIds({ model->itemID(shots) }));
    data.setData("application/log.entry.list", ProjectDropPayload::writeLogEntries({ range(1, 700, "x") }));
    QVERIFY(model->dropMimeData(&data, Qt::MoveAction, -1, 0, alpha));
    QTRY_COMPARE_WITH_TIMEOUT(names(*model, alpha), QStringList({ "Shots", "Other", "log 500", "log 700" }), 10000);
    QVERIFY(ProjectFixtures::settle(*model));
    QVERIFY(m_service.puts().isEmpty());
    QCOMPARE(m_service.posted("/project_entries").size(), 1);
    // Compared again after settling, so that a late reload that doubles or reorders the new row is
    // caught.
    QCOMPARE(names(*model, alpha), QStringList({ "Shots", "Other", "log 500", "log 700" }));
}

void TestProjectModelDrop::imagesAndFilesBecomeEntries()
{
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QMimeData data;
    // These id lists have no count in front, unlike the serials: eight bytes are simply the ids 5
    // and 6.
    data.setData("application/image.id.list", QByteArray::fromHex("0000000500000006"));
    data.setData("application/file.id.list", QByteArray::fromHex("00000009"));
    QVERIFY(model->dropMimeData(&data, Qt::CopyAction, -1, 0, alpha));
    // Three rows were there already, and two images and one file make six. One drop files both
    // formats, images first.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(alpha), 6, 10000);
    QVERIFY(ProjectFixtures::settle(*model));
    QCOMPARE(model->rowCount(alpha), 6);
    const QList<QVariantMap> posted = m_service.posted("/project_entries");
    QCOMPARE(posted.size(), 3);
    QCOMPARE(posted.at(0).value("image_id").toInt(), 5);
    QCOMPARE(posted.at(1).value("image_id").toInt(), 6);
    QCOMPARE(posted.at(2).value("file_id").toInt(), 9);
    QVERIFY(posted.at(2).value("parent_folder_id").isNull()); // the top level

    // Media dropped on an entry row has nowhere to go.
    m_service.clear();
    QVERIFY(!model->dropMimeData(&data, Qt::CopyAction, -1, 0, child(*model, alpha, "log 500")));
    QVERIFY(ProjectFixtures::settle(*model));
    QVERIFY(m_service.posted("/project_entries").isEmpty());
}

// Every AAF file dropped on a project is imported with its own path; on a
// folder the drop counts as handled but nothing is imported.
void TestProjectModelDrop::aafFilesGetAnImportEach()
{
    QStringList imported;
    ProjectHandOvers::setAafImport([&imported](const QString &path, const Kelm::ProjectData &p) {
        imported << QStringLiteral("%1@%2").arg(QFileInfo(path).fileName()).arg(p.projectID());
    });
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QMimeData data;
    // The mixed case of the endings and the text file between them show that the ending is matched
    // without regard to case and that other files are passed over.
    data.setUrls({ QUrl::fromLocalFile("/tmp/one.AAF"), QUrl::fromLocalFile("/tmp/notes.txt"),
                   QUrl::fromLocalFile("/tmp/two.aaf") });
    QVERIFY(model->dropMimeData(&data, Qt::CopyAction, -1, 0, alpha));
    QVERIFY(imported.isEmpty()); // queued, not run inside the drop
    QTRY_COMPARE(imported, QStringList({ "one.AAF@1", "two.aaf@1" }));

    imported.clear();
    // The folder drop returns true with no import, while the text file on the project returns
    // false, since it holds nothing to take.
    QVERIFY(model->dropMimeData(&data, Qt::CopyAction, -1, 0, child(*model, alpha, "Other")));
    QMimeData text;
    text.setUrls({ QUrl::fromLocalFile("/tmp/notes.txt") });
    QVERIFY(!model->dropMimeData(&text, Qt::CopyAction, -1, 0, alpha));
    // Imports are queued, so the event loop has to run once before an empty list proves anything.
    QCoreApplication::processEvents();
    QVERIFY(imported.isEmpty());
}

void TestProjectModelDrop::invalidProjectTakesNothing()
{
    Kelm::ProjectData broken = project(3, "Broken");
    // A null UUID is what makes the project invalid. The payload is otherwise one that a valid
    // project would file.
    broken.setProjectUuid(QUuid());
    ProjectModel model({ broken });
    QMimeData data;
    data.setData("application/log.entry.list", ProjectDropPayload::writeLogEntries({ range(1, 800, "x") }));
    QVERIFY(!model.dropMimeData(&data, Qt::CopyAction, -1, 0, model.index(0, 0)));
    QVERIFY(m_service.posted("/project_entries").isEmpty());
}

void TestProjectModelDrop::dropsLeaveTheWindowFree_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("refused");
    // A status of 0 here means that the held write is answered normally, unlike in the move table.
    // With 403 only the first write is refused and the later ones must still go through. The
    // refused text is a part of the expected warning; empty means no warning.
    const struct
    {
        const char *tag;
        const char *payload;
        int status;
        QStringList rows;
        const char *refused;
    } cases[] = {
        { "log entries filed", "log", 0, { "Shots", "Other", "log 500", "log 600", "log 601" }, "" },
        { "first log entry refused", "log", 403, { "Shots", "Other", "log 500", "log 601" }, "did not file a" },
        { "clip ranges filed", "clips", 0, { "Shots", "Other", "log 500", "take 1", "take 2" }, "" },
        { "first clip range refused", "clips", 403, { "Shots", "Other", "log 500", "take 2" }, "did not file take 1" },
        { "rows moved", "move", 0, { "Deep", "Other", "log 500", "log 501" }, "" },
        { "first move refused", "move", 403, { "Deep", "log 500", "log 501" }, "did not move Other" },
    };
    for (const auto &c : cases)
        QTest::newRow(c.tag) << QString(c.payload) << c.status << c.rows << QString(c.refused);
}

// A drop while the service holds the first write three times the limit, with the
// clients' retries on: the window goes on answering, nothing shows before the
// service answered, and then the rows appear or move in the order dropped; a
// write the service refused is warned of and leaves its row out.
void TestProjectModelDrop::dropsLeaveTheWindowFree()
{
    QFETCH(QString, payload);
    QFETCH(int, status);
    QFETCH(QStringList, rows);
    QFETCH(QString, refused);
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    const bool move = payload == "move";
    // In the move case Other and log 500 leave the level that Shots is in, so the target has to be
    // a persistent index.
    const QPersistentModelIndex target = move ? child(*model, alpha, "Shots") : alpha;
    QMimeData data;
    if (payload == "log")
        data.setData("application/log.entry.list",
                     ProjectDropPayload::writeLogEntries({ range(1, 600, "a"), range(2, 601, "b") }));
    else if (payload == "clips")
        data.setData("application/sequence.entry.list",
                     ProjectDropPayload::writeSequenceEntries({ range(4, -1, "take 1"), range(5, -1, "take 2") }));
    else
        data.setData("application/internal/item.id",
                     ProjectDropPayload::writeItemIds({ model->itemID(child(*model, alpha, "Other")),
                                                        model->itemID(child(*model, alpha, "log 500")) }));
    const QStringList before = names(*model, target);
    // A move also takes rows out of the top level, so that level must stay unchanged too until the
    // service answers.
    const QStringList top = names(*model, alpha);
    auto gate = std::make_shared<QSemaphore>();
    // A failing check returns from the function at once; the guard then still opens the gate, so
    // the held write is not left waiting.
    const auto release = qScopeGuard([gate] { gate->release(); });
    // Read before the hold is set up, so that held + 1 later proves that this drop's write has
    // reached the service.
    const int held = m_service.held();
    m_service.holdNextWrite(gate, status);
    TestSupport::MessageLog log;

    // Created before the drop so that a stall inside dropMimeData() counts towards the longest gap
    // as well.
    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(model->dropMimeData(&data, move ? Qt::MoveAction : Qt::CopyAction, -1, 0, target));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.held(), held + 1, 10000);
    const int ticks = gap.ticks();
    // With the write still held, more than twenty further ticks must arrive, which shows that the
    // event loop is running and not waiting for the service.
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    QCOMPARE(names(*model, target), before);
    QCOMPARE(names(*model, alpha), top);
    gate->release();
    QTRY_COMPARE_WITH_TIMEOUT(names(*model, target), rows, 10000);
    QVERIFY(ProjectFixtures::settle(*model));
    // The first comparison waits for the rows, and this one makes sure that they stay so once the
    // outstanding work is done.
    QCOMPARE(names(*model, target), rows);
    const QStringList warnings = refusals(log);
    QCOMPARE(warnings.size(), refused.isEmpty() ? 0 : 1);
    if (!refused.isEmpty())
        QVERIFY2(warnings.first().contains(refused), qPrintable(warnings.first()));
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(m_pauses.onGui.load(), 0);
}

// Supplies main() with an application object and event loop, which the queued work needs. The
// class is declared in a .cpp file with Q_OBJECT, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestProjectModelDrop)
#include "tst_projectmodeldrop.moc"
