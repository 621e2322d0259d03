/*
 * Checks what a drag into an editing program hands over for clips, subclips, multicams, sequences
 * and project folders. Tests build records in memory, call the export functions, then parse the
 * written file, compare its bytes or look at the requests the fixture's server recorded. QuickTime
 * clips take the path that writes XML on this machine; OP-Atom MXF clips take the path that posts
 * to /interchange and stores the answer as an AAF. The server, the media folder and the global FCP
 * version are shared, so init() and cleanup() reset routes, requests, version and exported files
 * around each run. Tests that change credentials, time-outs, settings or the installed exporter
 * put those back themselves.
 */
#include "nle/dragclient.h"
#include "nle/dragdata.h"
#include "nle/fcpclipbuilder.h"
#include "nle/fcpinterchange.h"
#include "nle/fcpsequencefiles.h"
#include "nle/nledragfiles.h"
#include "nle/nlemediadragexport.h"
#include "nle/subclipfile.h"

#include "assets/assetsfixture.h"
#include "assets/sequencefixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediametadatamodel.h"
#include "logger/windowsettings.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "util/backgroundwork.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/promiseddragfiles.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using Kelm::Clip;
using Kelm::ClipPtr;
using Media::Timecode;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using TestSupport::MessageLog;

namespace {

// A QuickTime clip on a real file, so its media path resolves.
ClipPtr movClip(int id, const QString &name, const QString &file)
{
    // Opening for writing creates the file with no content, or empties an older one of that name;
    // the QFile closes it on return.
    QFile media(file);
    media.open(QIODevice::WriteOnly);
    return Clip::fromData(clipWithVideo(id, name, file));
}

// No file is created for this clip: its OP-Atom type is what sends the export functions to the
// server.
ClipPtr opAtomClip(int id, const QString &name)
{
    return Clip::fromData(clipOf(id, name, Util::FileType::mxfOpAtom()));
}

// A file that can't be opened and an empty file both give an empty array, so compare the result
// with non-empty bytes only.
QByteArray fileBytes(const QFileInfo &file)
{
    QFile in(file.absoluteFilePath());
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Every written document must at least be well-formed XML to the libxml2 parser.
bool wellFormed(const QFileInfo &file)
{
    // xmllint has to be on the PATH. If it can't be started, waitForFinished() returns false and
    // the document counts as malformed.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.absoluteFilePath()});
    // The exit status is tested before the exit code because the code means nothing after a crash.
    // With --noout the code is the whole verdict.
    return lint.waitForFinished(30000) && lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

// A file that doesn't parse gives a document without elements, and the look-ups on it then return
// empty lists. Callers therefore run wellFormed() first where a parse error should be told apart
// from a missing element.
QDomDocument documentOf(const QFileInfo &file)
{
    QDomDocument document;
    document.setContent(fileBytes(file));
    return document;
}

// The texts come in document order, with a parent before its children, so value(0) at the callers
// is the outermost first match. For an absent tag, value(0) is an empty string, which fails the
// comparison instead of crashing.
QStringList texts(const QDomDocument &document, const QString &tag)
{
    QStringList result;
    const QDomNodeList nodes = document.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i)
        result.append(nodes.at(i).toElement().text());
    return result;
}

// xmeml defines a file once (the element with content) and refers to it by id
// elsewhere: every file id is defined exactly once and every reference resolves.
bool fileIdsResolve(const QDomDocument &document)
{
    // Definitions are counted and references gathered in one pass, then compared, so a reference
    // may stand before its definition in the document.
    QMap<QString, int> defined;
    QSet<QString> referred;
    const QDomNodeList files = document.elementsByTagName("file");
    for (int i = 0; i < files.size(); ++i) {
        const QDomElement element = files.at(i).toElement();
        // Child nodes are what makes an element a definition; an element with just an id is a
        // reference.
        if (element.hasChildNodes())
            ++defined[element.attribute("id")];
        else
            referred.insert(element.attribute("id"));
    }
    // Two full elements with the same id give a count of 2 and fail here, even when every
    // reference to that id could be resolved.
    for (auto it = defined.cbegin(); it != defined.cend(); ++it) {
        if (it.value() != 1)
            return false;
    }
    for (const QString &id : referred) {
        if (!defined.contains(id))
            return false;
    }
    // A document without any defined file fails too, so an export that lost its media can't pass
    // for lack of references.
    return !defined.isEmpty();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, and init() and cleanup() run around each row, not just
// around each test.
class tst_NleDragFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void masterClipOfQuickTimeIsAnFcpClip();
    void masterClipOfMultiFileMxfComesFromTheServer();
    void emptyServerAnswerGivesNoFile();
    void audioOnlyClipIsItsMediaFile();
    void subclipAndLogClip();
    void unnamedServerSubclipsAreNumbered();
    void subclipNumbersOfTwoDragWorkersDiffer();
    void multicam();
    void multicamOfMultiFileMxfAngles();
    void sequenceWithItsMasterClips();
    void storedSequenceAafName_data();
    void storedSequenceAafName();
    void sequenceWithoutStoredAafIsWrittenAsFcp();
    void projectFolders();
    void fourCC_data();
    void fourCC();
    void anamorphic_data();
    void anamorphic();
    void mappedLoggingFields();
    void sequenceMarkersAreOffsets();
    void mediaViewsReachTheExport();
    void fcpVersionIsThisMachines_data();
    void fcpVersionIsThisMachines();
    void sequenceGroupUsesThePreparedSequence();
    void serverCallsDuringADragAreBounded();
    void aDragsWorkerKeepsTheUserOfItsStart();
    void mediaDragsStartWhileTheServerHoldsItsAnswers();
    void everyFileGoesAtExit();

private:
    // Gives a path inside the temporary folder without creating anything there; movClip() does
    // that.
    QString mediaFile(const QString &name) const { return m_media.filePath(name); }

    // Started once and kept for the whole run, so routes and recorded requests outlive a test
    // unless init() clears them.
    AssetsFixture m_fixture;
    // The folder and the media in it are deleted with the test object. Exported files go to
    // NLE::FCP::temporaryFolder() instead and need their own removal.
    QTemporaryDir m_media;
};

void tst_NleDragFiles::initTestCase()
{
    // If either check fails here, Qt Test runs none of the test functions.
    QVERIFY(m_fixture.start());
    QVERIFY(m_media.isValid());
}

void tst_NleDragFiles::init()
{
    // The XML checks below are written for what version 7 produces, so each test starts from it
    // whatever the one before left set.
    NLE::FCP::setVersion(7);
    m_fixture.server.clearRoutes();
    // Several tests count requests exactly, including a count of zero, so those of earlier tests
    // must be gone.
    m_fixture.server.clearRequests();
}

void tst_NleDragFiles::cleanup()
{
    // This also runs after a failed test. Tests that expect the export folder to hold no files
    // depend on it.
    NLE::removeNleExportFiles();
    NLE::FCP::setVersion(10);
}

void tst_NleDragFiles::masterClipOfQuickTimeIsAnFcpClip()
{
    // The ampersand in the name tests XML escaping and the space in the file name tests URL
    // encoding.
    const ClipPtr clip = movClip(40, QStringLiteral("Shot & Take"), mediaFile(QStringLiteral("shot one.mov")));
    const QFileInfo file = NLE::createMasterClipFile(clip);
    QVERIFY(file.exists());
    QCOMPARE(file.absolutePath(), NLE::FCP::temporaryFolder());
    // In Qt's permission flags 0x0070 is the group and 0x0007 is everyone else, so the mask shows
    // that just the owner can use the folder.
    QCOMPARE(QFileInfo(NLE::FCP::temporaryFolder()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(file.suffix(), QStringLiteral("xml"));
    QVERIFY(wellFormed(file));
    const QDomDocument document = documentOf(file);
    // The same element reads FALSE for a subclip, as subclipAndLogClip() checks.
    QCOMPARE(texts(document, "ismasterclip").value(0), QStringLiteral("TRUE"));
    QCOMPARE(texts(document, "name").value(0), QStringLiteral("Shot & Take"));
    // The URL names the real file, spaces and all.
    const QString url = texts(document, "pathurl").value(0);
    QVERIFY2(url.startsWith(QLatin1String("file://localhost/")), qPrintable(url));
    QCOMPARE(QUrl::fromPercentEncoding(url.mid(16).toUtf8()), mediaFile(QStringLiteral("shot one.mov")));
    // Nothing was asked of the AAF service for a QuickTime clip.
    QCOMPARE(requestsUnder(m_fixture.server, "POST", "/interchange").size(), 0);
}

void tst_NleDragFiles::masterClipOfMultiFileMxfComesFromTheServer()
{
    const QByteArray aaf("AAF bytes of the server");
    // The answer is not a real AAF. The client is expected to store the bytes as they come, which
    // the comparison below relies on.
    m_fixture.server.addRoute("POST", "/interchange/master_clip",
                              {HttpStandInReply{200, {{"Content-Type", "application/octet-stream"}}, aaf, true, false}});
    const ClipPtr clip = opAtomClip(41, QStringLiteral("atom"));
    const QFileInfo file = NLE::createMasterClipFile(clip);
    QVERIFY(file.exists());
    QVERIFY(file.fileName().endsWith(QLatin1String(".moe.aaf")));
    QCOMPARE(fileBytes(file), aaf);
    const QList<HttpStandInRequest> sent = requestsUnder(m_fixture.server, "POST", "/interchange/master_clip");
    QCOMPARE(sent.size(), 1);
    const QVariantMap body = requestJson(sent.first()).toMap();
    // The request identifies the media by its file id; the clip is not uploaded.
    QCOMPARE(body.value("clip").toMap().value("file_id"), QVariant(clip->videoEssenceData().fileData().fileID()));
    // Markers and fields are tested for presence, not for their contents.
    QVERIFY(body.contains("markers"));
    QVERIFY(body.contains("fields"));
}

void tst_NleDragFiles::emptyServerAnswerGivesNoFile()
{
    // The log is created ahead of the calls so that it catches their warnings.
    MessageLog log;
    // The pattern answers both the master clip and the multicam request with an error. The body is
    // not empty, so the status has to be what makes the client treat it as no data.
    m_fixture.server.addRoute("POST", "/interchange/*", {HttpStandIn::json("down", 500)});
    const ClipPtr atom = opAtomClip(42, QStringLiteral("atom"));
    // Failure is reported by a QFileInfo with an empty path, which is how callers tell that there
    // is nothing to drag.
    QVERIFY(NLE::createMasterClipFile(atom).filePath().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "createMasterClip: no master clip data returned from server"));
    // An empty AAF file is never handed out as a drag file.
    QCOMPARE(NLE::createAaf(QStringLiteral("empty"), QByteArray()), QString());
    const Kelm::ClipPtrList angles{opAtomClip(43, QStringLiteral("a")), opAtomClip(44, QStringLiteral("b"))};
    QVERIFY(NLE::createMulticamFile(angles).filePath().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "createMulticamFile: no multicam data returned from server"));
    // No leftover or zero-length file may stay behind after the failures. cleanup() emptied the
    // folder before this test, so the list shows this test's files alone.
    QCOMPARE(QDir(NLE::FCP::temporaryFolder()).entryList(QDir::Files), QStringList());
}

void tst_NleDragFiles::audioOnlyClipIsItsMediaFile()
{
    Kelm::ClipData record = clipRecord(45, QStringLiteral("sound"));
    Kelm::AudioEssenceData audio(1, 1, 24, 48000, QString());
    record.audio().append(audio);
    // A record whose essence is audio leads to no XML and no AAF, so the export folder stays empty
    // and the returned path names nothing that exists.
    const QFileInfo file = NLE::createMasterClipFile(Clip::fromData(record));
    QVERIFY(!file.exists());
    QCOMPARE(QDir(NLE::FCP::temporaryFolder()).entryList(QDir::Files), QStringList());
}

void tst_NleDragFiles::subclipAndLogClip()
{
    MessageLog log;
    const ClipPtr clip = movClip(46, QStringLiteral("range"), mediaFile(QStringLiteral("range.mov")));
    // A default Timecode is null and is refused as a missing in point. clipTime(0) is a real time,
    // and the log clip further down starts there.
    QVERIFY(NLE::createSubClipFile(clip, Timecode(), clipTime(10), QString(), QString()).filePath().isEmpty());
    QVERIFY(log.contains(QtDebugMsg, "invalid in or out times - can't create subclip"));
    // Zero and negative ids are both refused, so a log clip needs an id of at least 1. The times
    // given here are valid, which leaves the id as the reason.
    for (int badId : {0, -1}) {
        QVERIFY(NLE::createLogClipFile(clip, badId, clipTime(2), clipTime(8), "x", "y").filePath().isEmpty());
        QVERIFY(log.contains(QtWarningMsg, "invalid log entry id"));
    }

    const QFileInfo sub = NLE::createSubClipFile(clip, clipTime(5), clipTime(29), QStringLiteral("Sub"), QString());
    QVERIFY(sub.exists());
    QVERIFY(wellFormed(sub));
    QDomDocument document = documentOf(sub);
    QCOMPARE(texts(document, "ismasterclip").value(0), QStringLiteral("FALSE"));
    // The offsets and the used part add up to the whole media of 250 frames.
    QCOMPARE(texts(document, "pproSoftStartOffset").value(0), QStringLiteral("5"));
    // The out point belongs to the range: frames 5 to 29 are 25 frames, and 250 - 5 - 25 leaves
    // 220 after it. With an exclusive out point this would be 221.
    QCOMPARE(texts(document, "pproSoftEndOffset").value(0), QStringLiteral("220"));

    const QFileInfo logClip =
        NLE::createLogClipFile(clip, 77, clipTime(0), clipTime(9), QStringLiteral("Goal"), QStringLiteral("left foot"));
    QVERIFY(logClip.exists());
    QVERIFY(wellFormed(logClip));
    document = documentOf(logClip);
    // The note is looked for among all lognote elements, since the document may hold more than
    // one.
    QVERIFY(texts(document, "lognote").contains(QStringLiteral("left foot")));
    QCOMPARE(texts(document, "name").value(0), QStringLiteral("Goal"));
}

// Each clip name has its own counter, starting at 0. The counters outlive a single call, so
// "Alpha" and "Beta" must not be used for unnamed subclips in another test, or the expected _0
// would no longer come first.
void tst_NleDragFiles::unnamedServerSubclipsAreNumbered()
{
    m_fixture.server.addRoute("POST", "/interchange/sub_clip",
                              {HttpStandInReply{200, {}, QByteArray("aaf"), true, false}});
    const ClipPtr a = opAtomClip(47, QStringLiteral("Alpha"));
    const ClipPtr b = opAtomClip(48, QStringLiteral("Beta"));
    QVERIFY(NLE::createSubClipFile(a, clipTime(1), clipTime(5), QString(), QString()).exists());
    QVERIFY(NLE::createSubClipFile(a, clipTime(1), clipTime(5), QString(), QString()).exists());
    QVERIFY(NLE::createSubClipFile(b, clipTime(1), clipTime(5), QString(), QString()).exists());
    // A name given by the caller is sent unchanged, without a number.
    QVERIFY(NLE::createSubClipFile(b, clipTime(1), clipTime(5), QStringLiteral("Named"), QString()).exists());
    QStringList names;
    for (const HttpStandInRequest &request : requestsUnder(m_fixture.server, "POST", "/interchange/"))
        names.append(requestJson(request).toMap().value("name").toString());
    // The comparison is ordered: the second Alpha request gets _1, while Beta starts again at _0.
    QCOMPARE(names, QStringList({"Alpha_0", "Alpha_1", "Beta_0", "Named"}));
}

// Two drags' workers may number the subclips of one clip at the same time.
void tst_NleDragFiles::subclipNumbersOfTwoDragWorkersDiffer()
{
    // Enough calls for the two loops to overlap for a while; a handful could finish in one thread
    // before the other has begun.
    constexpr int each = 3000;
    QStringList first, second;
    // Start gate for both threads. They hold a reference to it, so it has to live until they are
    // joined.
    std::atomic<int> waiting{2};
    auto number = [&waiting](QStringList *names) {
        return std::thread([&waiting, names] {
            // Each thread signs in, then spins until the count reaches 0, so neither starts
            // numbering before the other is running.
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            // Each thread appends to a list of its own, so the one thing they share here is the
            // counter behind nextSubClipName().
            for (int i = 0; i < each; ++i)
                names->append(nextSubClipName(QStringLiteral("Gamma")));
        });
    };
    std::thread a = number(&first);
    std::thread b = number(&second);
    // The lists may be read only after both joins, which also make the threads' writes visible
    // here.
    a.join();
    b.join();
    const QStringList all = first + second;
    // Were two calls to get the same number, the set would hold fewer than 6000 names. The checks
    // for _0 and _5999 show that the numbering starts at zero and reaches the last expected value.
    QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 2 * each);
    QVERIFY(all.contains(QStringLiteral("Gamma_0")));
    QVERIFY(all.contains(QStringLiteral("Gamma_%1").arg(2 * each - 1)));
}

void tst_NleDragFiles::multicam()
{
    MessageLog log;
    const ClipPtr a = movClip(50, QStringLiteral("cam a"), mediaFile(QStringLiteral("a.mov")));
    // One angle makes no multicam, and the answer is an empty path.
    QVERIFY(NLE::createMulticamFile({a}).filePath().isEmpty());

    Kelm::ClipData late = clipWithVideo(51, QStringLiteral("late"), mediaFile(QStringLiteral("late.mov")));
    // The essence is a copy, so the changed start has no effect until setVideo() puts it back into
    // the record.
    Kelm::VideoEssenceData video = late.video().first();
    video.setTimecodeStart(Timecode(10, 0, 0, 1, pal));
    late.setVideo({video});
    // An angle with a different time period rejects the whole multicam; the function does not go
    // on with the angles that fit.
    QVERIFY(NLE::createMulticamFile({a, Clip::fromData(late)}).filePath().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "does not match time period:"));

    const ClipPtr b = movClip(52, QStringLiteral("cam b"), mediaFile(QStringLiteral("b.mov")));
    const QFileInfo file = NLE::createMulticamFile({a, b});
    QVERIFY(file.exists());
    QVERIFY(wellFormed(file));
    const QDomDocument document = documentOf(file);
    QCOMPARE(document.elementsByTagName("multiclip").size() >= 1, true);
    // Both angles are there, each file defined once.
    QSet<QString> fileIds;
    // Only elements with content are collected, so the count is of defined files. The set hides
    // repeats, which is why fileIdsResolve() follows to prove that each is defined once.
    const QDomNodeList files = document.elementsByTagName("file");
    for (int i = 0; i < files.size(); ++i) {
        const QDomElement element = files.at(i).toElement();
        if (element.hasChildNodes())
            fileIds.insert(element.attribute("id"));
    }
    QCOMPARE(fileIds.size(), 2);
    QVERIFY(fileIdsResolve(document));
    // With QuickTime angles alone the multicam is written without asking the server.
    QCOMPARE(requestsUnder(m_fixture.server, "POST", "/interchange").size(), 0);
}

void tst_NleDragFiles::multicamOfMultiFileMxfAngles()
{
    m_fixture.server.addRoute("POST", "/interchange/multicam_clip",
                              {HttpStandInReply{200, {}, QByteArray("multicam aaf"), true, false}});
    // The second angle is longer; every angle still spans the first one's length.
    Kelm::ClipData longer = clipOf(54, QStringLiteral("long"), Util::FileType::mxfOpAtom());
    Kelm::VideoEssenceData video = longer.video().first();
    // The start stays the same and the end moves by 50 frames. Unlike a different start, a longer
    // end does not get the angle rejected.
    video.setTimecodeEnd(video.timecodeEnd() + 50);
    longer.setVideo({video});
    const Kelm::ClipPtrList angles{opAtomClip(53, QStringLiteral("short")), Clip::fromData(longer)};
    const QFileInfo file = NLE::createMulticamFile(angles);
    QVERIFY(file.exists());
    QCOMPARE(fileBytes(file), QByteArray("multicam aaf"));
    const QList<HttpStandInRequest> sent = requestsUnder(m_fixture.server, "POST", "/interchange/multicam_clip");
    QCOMPARE(sent.size(), 1);
    const QVariantMap body = requestJson(sent.first()).toMap();
    // The multicam is named after its first angle, with " - multi" added.
    QCOMPARE(body.value("name").toString(), QStringLiteral("short - multi"));
    const QVariantList sentAngles = body.value("angles").toList();
    QCOMPARE(sentAngles.size(), 2);
    // Frames 0 to 249 are the 250 frames of the first angle. The expected in and out go through
    // the same toJSON() as real requests, so the test doesn't repeat the time format.
    const Kelm::InterchangeClip expected{Kelm::InterchangeFile(), clipTime(0), clipTime(0), clipTime(249)};
    const QVariantMap expectedJson = expected.toJSON().toMap();
    for (const QVariant &angle : sentAngles) {
        // Without the limit to the first angle's length, the second angle's out would lie 50
        // frames later.
        QCOMPARE(angle.toMap().value("in"), expectedJson.value("in"));
        QCOMPARE(angle.toMap().value("out"), expectedJson.value("out"));
    }
}

void tst_NleDragFiles::sequenceWithItsMasterClips()
{
    const ClipPtr first = movClip(60, QStringLiteral("first"), mediaFile(QStringLiteral("first.mov")));
    const ClipPtr second = movClip(61, QStringLiteral("second"), mediaFile(QStringLiteral("second.mov")));
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
    sequence->setName(QStringLiteral("Cut"), false);
    // The clip "first" is used twice with different ranges, so the numbers of entries and of
    // master clips must differ.
    sequence->addEntry(first, clipTime(0), clipTime(9), -1);
    sequence->addEntry(second, clipTime(20), clipTime(24), -1);
    sequence->addEntry(first, clipTime(30), clipTime(39), -1);
    DragSequence prepared = prepareSequenceForDrag(sequence);
    QCOMPARE(prepared.entries.size(), 3);
    const QList<NLE::FCP::FCPClipData> masters = NLE::FCP::createFCPSequenceMasterClips(prepared);
    // Three entries give two master clips, one for each different clip. Each covers the whole clip
    // and not the range used in the sequence.
    QCOMPARE(masters.size(), 2);
    QVERIFY(masters.at(0).wholeClip && masters.at(1).wholeClip);

    const QFileInfo file = NLE::createSequenceFile(sequence);
    QVERIFY(file.exists());
    QVERIFY(wellFormed(file));
    const QDomDocument document = documentOf(file);
    // The sequence, then a master clip for each clip it uses.
    const QDomElement children =
        document.documentElement().firstChildElement("project").firstChildElement("children");
    QStringList items;
    // Just the direct children of the project are listed; elements nested inside the sequence
    // would otherwise appear as items as well.
    for (QDomElement child = children.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        items.append(child.tagName() + QLatin1Char(':') + child.firstChildElement("name").text());
    QCOMPARE(items, QStringList({"sequence:Cut", "clip:first", "clip:second"}));
    const QDomElement sequenceElement = children.firstChildElement("sequence");
    // The count is taken inside the sequence element, where both uses of "first" remain separate
    // items.
    QCOMPARE(sequenceElement.elementsByTagName("clipitem").size(), 3);
    QVERIFY(fileIdsResolve(document));
}

void tst_NleDragFiles::storedSequenceAafName_data()
{
    QTest::addColumn<QString>("aaf");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "edit" << "edit.aaf";
    QTest::newRow("suffixed") << "edit.aaf" << "edit.aaf";
    // The suffix is compared with case, so ".AAF" doesn't count as present and ".aaf" is added
    // after it.
    QTest::newRow("upper case") << "edit.AAF" << "edit.AAF.aaf";
}

void tst_NleDragFiles::storedSequenceAafName()
{
    QFETCH(QString, aaf);
    QFETCH(QString, name);
    // The leading :: is needed because this test method has the same name and would hide the free
    // function.
    QCOMPARE(::storedSequenceAafName(aaf), name);
}

void tst_NleDragFiles::sequenceWithoutStoredAafIsWrittenAsFcp()
{
    // The record has an id but no stored AAF, so the request succeeds and the look-up still has to
    // say no.
    m_fixture.server.addRoute("GET", "/sequences/*", {HttpStandIn::json(QVariantMap{{"sequence_id", 5}})});
    QFileInfo stored;
    QVERIFY(!getStoredSequenceAaf(5, stored));
    QVERIFY(stored.filePath().isEmpty());
    // Zero is not a usable sequence id. The route would answer for it as well, so the false
    // doesn't come from a missing reply.
    QVERIFY(!getStoredSequenceAaf(0, stored));
}

void tst_NleDragFiles::projectFolders()
{
    MessageLog log;
    NleDragFolder empty;
    empty.name = QStringLiteral("Empty project");
    // A folder without entries still gives a valid document, unlike a multicam with too few
    // angles, which gives no file.
    const QFileInfo emptyFile = NLE::createProjectFile(empty);
    QVERIFY(emptyFile.exists());
    QVERIFY(wellFormed(emptyFile));

    const ClipPtr a = movClip(70, QStringLiteral("pa"), mediaFile(QStringLiteral("pa.mov")));
    const ClipPtr b = movClip(71, QStringLiteral("pb"), mediaFile(QStringLiteral("pb.mov")));
    NleDragFolder project;
    project.name = QStringLiteral("Project");
    NleDragEntry clipEntry;
    clipEntry.clip = a;
    NleDragEntry multicamEntry;
    multicamEntry.name = QStringLiteral("Angles");
    multicamEntry.multicamClips = {a, b};
    // This entry has neither a clip nor angles nor a sequence, to see how the conversion treats
    // it.
    NleDragEntry nothing;
    NleDragFolder sub;
    sub.name = QStringLiteral("Sub");
    NleDragEntry single;
    single.multicamClips = {b};
    sub.entries = {single};
    project.entries = {clipEntry, multicamEntry, nothing};
    project.folders = {sub};

    const NLE::FCP::FCPFolderData data = NLE::FCP::createFCPFolderData(project);
    // The empty entry is warned about but keeps its place, so items match the entries by index: 0
    // is the clip, 1 the multicam and 2 the empty one.
    QCOMPARE(data.items.size(), 3);
    QVERIFY(log.contains(QtWarningMsg, "createFCPFolderItemData - missing clip or sequence"));
    QCOMPARE(data.items.at(1).multiclip.name, QStringLiteral("Angles"));
    QCOMPARE(data.items.at(1).multiclip.clips.size(), 2);
    // Inside a project a single angle stays a multiclip of one, whereas createMulticamFile()
    // refuses it.
    QCOMPARE(data.folders.first().items.first().multiclip.clips.size(), 1);

    const QFileInfo file = NLE::createProjectFile(project);
    QVERIFY(file.exists());
    QVERIFY(wellFormed(file));
    // The project keeps its multiclips, and every file reference resolves.
    const QDomDocument document = documentOf(file);
    // Names are read from the direct name child of each multiclip. Collecting every name in the
    // document would also accept "Angles" from some other element.
    const QStringList multiclipNames = texts(document, "multiclip").isEmpty() ? QStringList() : [&] {
        QStringList names;
        const QDomNodeList nodes = document.elementsByTagName("multiclip");
        for (int i = 0; i < nodes.size(); ++i)
            names.append(nodes.at(i).firstChildElement("name").text());
        return names;
    }();
    QVERIFY2(multiclipNames.contains(QStringLiteral("Angles")), qPrintable(multiclipNames.join(',')));
    // The clip "pa" appears alone and as an angle, and "pb" in two multiclips, so this fails if a
    // file is defined again at its second use.
    QVERIFY(fileIdsResolve(document));
}

void tst_NleDragFiles::fourCC_data()
{
    // The stored code alone doesn't decide the result. The dvh1 rows differ by frame rate and, at
    // 25 and 30, by height; the GIMX rows also need the data rate.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dataRate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dnxhd") << "dnx1" << 25 << 1080 << 0 << "AVdn";
    QTest::newRow("dvcpro hd 720p25") << "dvh1" << 25 << 720 << 0 << "dvhq";
    QTest::newRow("dvcpro hd 1080i25") << "dvh1" << 25 << 1080 << 0 << "dvh5";
    QTest::newRow("dvcpro hd 720p30") << "dvh1" << 30 << 720 << 0 << "dvhp";
    QTest::newRow("dvcpro hd 1080i30") << "dvh1" << 30 << 1080 << 0 << "dvh6";
    QTest::newRow("dvcpro hd 50") << "dvh1" << 50 << 1080 << 0 << "dvhq";
    QTest::newRow("dvcpro hd 60") << "dvh1" << 60 << 1080 << 0 << "dvhp";
    // A combination without a match returns the stored code unchanged, as the two unknown GIMX
    // rows do too.
    QTest::newRow("dvcpro hd 24 kept") << "dvh1" << 24 << 1080 << 0 << "dvh1";
    // The space at the end is part of the code, which has four characters.
    QTest::newRow("dv ntsc") << "dvsd" << 30 << 480 << 0 << "dvc ";
    QTest::newRow("dv pal") << "dvsd" << 25 << 576 << 0 << "dvcp";
    QTest::newRow("dv25 pal") << "dv25" << 25 << 576 << 0 << "dvpp";
    QTest::newRow("dv50 ntsc") << "dv50" << 30 << 480 << 0 << "dv5n";
    // For GIMX the digit follows the data rate and the last letter the frame rate: 50000 at 25
    // gives mx5p, 30000 at 30 gives mx3n.
    QTest::newRow("imx 50 pal") << "GIMX" << 25 << 608 << 50000 << "mx5p";
    QTest::newRow("imx 30 ntsc, lower case") << "gimx" << 30 << 512 << 30000 << "mx3n";
    QTest::newRow("imx unknown rate") << "GIMX" << 25 << 608 << 45000 << "GIMX";
    QTest::newRow("imx unknown fps") << "GIMX" << 24 << 608 << 40000 << "GIMX";
    QTest::newRow("other") << "avc1" << 25 << 1080 << 0 << "avc1";
}

void tst_NleDragFiles::fourCC()
{
    QFETCH(QString, stored);
    QFETCH(int, fps);
    QFETCH(int, height);
    QFETCH(int, dataRate);
    QFETCH(QString, expected);
    QCOMPARE(NLE::FCP::fcpFourCC(Media::FourCC(stored), fps, height, dataRate).toString(), expected);
}

void tst_NleDragFiles::anamorphic_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("setting");
    // The column holds the number of a Media::AspectRatio value, cast back in the test; the row
    // names tell which is 16:9 and which 4:3.
    QTest::addColumn<int>("aspect");
    QTest::addColumn<bool>("expected");
    // At a width of 720 either the 16:9 aspect or the setting is enough.
    QTest::newRow("sd 16:9, setting off") << 720 << false << 2 << true;
    QTest::newRow("sd 4:3, setting off") << 720 << false << 3 << false;
    QTest::newRow("sd 4:3, setting on") << 720 << true << 3 << true;
    // At a width of 1920 the result is false although the setting and the aspect both speak for
    // it, so the width overrules them.
    QTest::newRow("hd, setting on") << 1920 << true << 2 << false;
}

void tst_NleDragFiles::anamorphic()
{
    QFETCH(int, width);
    QFETCH(bool, setting);
    QFETCH(int, aspect);
    QFETCH(bool, expected);
    QCOMPARE(NLE::FCP::isAnamorphic(width, setting, Media::AspectRatio(aspect)), expected);
}

void tst_NleDragFiles::mappedLoggingFields()
{
    NLE::FCP::FCPClipData clip;
    // The last part of the path selects the field. The next check makes sure that the neighbouring
    // fields stay untouched.
    NLE::FCP::applyMappedValue(clip, QStringLiteral("xmeml/clip/logginginfo/mastercomment2"), QStringLiteral("two"));
    QCOMPARE(clip.masterComment2, QStringLiteral("two"));
    QVERIFY(clip.masterComment1.isEmpty() && clip.logNote.isEmpty() && !clip.goodSet);
    // One key can name several targets, separated by a space. The same value becomes the text
    // "true" in the log note and a flag in good.
    NLE::FCP::applyMappedValue(clip, QStringLiteral("lognote good"), true);
    QCOMPARE(clip.logNote, QStringLiteral("true"));
    // goodSet records that a value was given, which keeps an explicit false apart from a clip that
    // was never rated.
    QVERIFY(clip.goodSet && clip.good);
}

void tst_NleDragFiles::sequenceMarkersAreOffsets()
{
    Kelm::SequenceMarkerData late;
    late.setInTime(Timecode(1, 0, 2, 0, pal));
    late.setComment(QStringLiteral("late"));
    Kelm::SequenceMarkerData early;
    early.setInTime(Timecode(1, 0, 1, 0, pal));
    early.setComment(QStringLiteral("early"));
    QList<Kelm::InterchangeMarker> markers;
    QList<NLE::FCP::FCPMarkerData> fcpMarkers;
    // The later marker is passed first on purpose, since the two output lists treat the order
    // differently.
    sequenceMarkersFromRecords({late, early}, Timecode(1, 0, 0, 0, pal), 25 * 60, markers, fcpMarkers);
    QCOMPARE(markers.size(), 2);
    // These markers are sorted and counted in frames from the sequence start at 01:00:00:00. One
    // second at 25 frames gives 25, two seconds give 50.
    QCOMPARE(markers.at(0).frame, 25);
    QCOMPARE(markers.at(1).frame, 50);
    // FCP markers keep the list's order and their sequence times.
    QCOMPARE(fcpMarkers.at(0).name, QStringLiteral("late"));
    QCOMPARE(fcpMarkers.at(0).in, Timecode(1, 0, 2, 0, pal));
    // The record has no out time, and none is made up for it.
    QVERIFY(fcpMarkers.at(0).out.isNull());
}

void tst_NleDragFiles::mediaViewsReachTheExport()
{
    NleMediaDragExport::install();
    MediaDragExport *exporter = MediaDragExport::instance();
    QVERIFY(exporter);
    // install() sets the FCP version from the settings, as fcpVersionIsThisMachines() shows, so
    // the version set in init() has to be set again here.
    NLE::FCP::setVersion(7);
    const ClipPtr clip = movClip(80, QStringLiteral("dragged"), mediaFile(QStringLiteral("dragged.mov")));
    const QString path = exporter->createMasterClipFile(clip);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(wellFormed(QFileInfo(path)));
    const QString sub = exporter->createSubClipFile(clip, clipTime(3), clipTime(7), QStringLiteral("r"), QString());
    QVERIFY(QFileInfo::exists(sub));
    // The exporter passes on the refusal of log ids below 1, here as an empty path.
    QVERIFY(exporter->createLogClipFile(clip, -1, clipTime(3), clipTime(7), "r", "c").isEmpty());
    const ClipPtr other = movClip(81, QStringLiteral("other"), mediaFile(QStringLiteral("other.mov")));
    QVERIFY(QFileInfo::exists(exporter->createMulticamFile({Kelm::AssetPtr(clip.data()), Kelm::AssetPtr(other.data())})));
    // The range calls that follow still work with the instance cleared, so they don't depend on
    // it.
    MediaDragExport::setInstance(nullptr);

    // The logging panel's ranges: a stored log entry and a range not stored yet.
    QCOMPARE(Clip::get(80, Clip::Synchronous).data(), clip.data());
    const QString logged = EditingSystemDrag::rangeFile(80, 12, clipTime(3), clipTime(7), "Logged", "said so");
    QVERIFY(QFileInfo::exists(logged));
    QVERIFY(texts(documentOf(QFileInfo(logged)), "lognote").contains(QStringLiteral("said so")));
    // An id of -1 is accepted here, though createLogClipFile() refuses it: a range that isn't
    // stored yet can still be dragged.
    QVERIFY(QFileInfo::exists(EditingSystemDrag::rangeFile(80, -1, clipTime(3), clipTime(7), "New", QString())));
    // Without a function set, rangeFile() returns an empty path, which a caller has to treat as no
    // file.
    EditingSystemDrag::setRangeFile({});
    QVERIFY(EditingSystemDrag::rangeFile(80, 12, clipTime(3), clipTime(7), "Logged", QString()).isEmpty());

    // Rows of the tables below the export dragged with Alt (the markers table):
    // a page the user alone may read, kept in the system's temporary folder
    // past the run (a document it was dropped into links it), whose comments
    // stay text.
    QStandardItemModel rows(1, 2);
    rows.setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Comment")});
    rows.setItem(0, 0, new QStandardItem(QStringLiteral("00:00:01:00")));
    // The markup must end up as text in the page. With 30 characters it is also longer than a
    // twenty-wide text field, which shows that plainText() pads short values but doesn't cut long
    // ones.
    rows.setItem(0, 1, new QStandardItem(QStringLiteral("<b onclick=\"x()\">bold</b> & co")));
    const QModelIndexList dragged{rows.index(0, 0), rows.index(0, 1)};
    const QString page = EditingSystemDrag::htmlFile(&rows, dragged);
    QCOMPARE(QFileInfo(page).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    QCOMPARE(QFileInfo(page).permissions()
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                    | QFile::ExeOther),
             QFile::Permissions());
    // removeNleExportFiles() is not meant to take this page, so the test deletes it. The guard
    // also runs when a check below returns early.
    const auto removePage = qScopeGuard([page] { QFile::remove(page); });
    QFile pageFile(page);
    QVERIFY(pageFile.open(QIODevice::ReadOnly));
    const QByteArray html = pageFile.readAll();
    QVERIFY(html.contains("<th>Comment</th>"));
    // The opening bracket and the ampersand are escaped, while > and the quotes stay as they are;
    // that is enough for the tag to be shown and not interpreted.
    QVERIFY(html.contains("&lt;b onclick=\"x()\">bold&lt;/b> &amp; co"));
    QVERIFY(!html.contains("<b "));
    EditingSystemDrag::setHtmlPage({});
    QVERIFY(EditingSystemDrag::htmlFile(&rows, dragged).isEmpty());
    // The same rows for a text target, in fields of twenty.
    QCOMPARE(EditingSystemDrag::plainText(&rows, dragged),
             QStringLiteral("Time                Comment             \n"
                            "00:00:01:00         <b onclick=\"x()\">bold</b> & co\n"));
    EditingSystemDrag::setPlainText({});
    QVERIFY(EditingSystemDrag::plainText(&rows, dragged).isEmpty());
}

// The group file is written from the sequence the drag prepared, not from a
// second preparation of its own.
void tst_NleDragFiles::sequenceGroupUsesThePreparedSequence()
{
    const ClipPtr first = movClip(70, QStringLiteral("first"), mediaFile(QStringLiteral("g1.mov")));
    const ClipPtr second = movClip(71, QStringLiteral("second"), mediaFile(QStringLiteral("g2.mov")));
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
    sequence->setName(QStringLiteral("Group"), false);
    sequence->addEntry(first, clipTime(0), clipTime(9), -1);
    sequence->addEntry(second, clipTime(20), clipTime(24), -1);
    DragSequence prepared = prepareSequenceForDrag(sequence);
    QCOMPARE(prepared.entries.size(), 2);
    // From here on the prepared data and the sequence disagree. A group file made by preparing the
    // sequence again would bring "second" back.
    prepared.entries.removeLast();
    const QFileInfo file = NLE::FCP::createFCPSequenceGroupFile(prepared);
    QVERIFY(file.exists());
    QVERIFY(wellFormed(file));
    const QStringList names = texts(documentOf(file), QStringLiteral("name"));
    // Each entry goes into the group file as a multiclip named after its clip.
    QVERIFY2(names.contains(QStringLiteral("first - multi")), qPrintable(names.join(',')));
    QVERIFY2(!names.contains(QStringLiteral("second - multi")), qPrintable(names.join(',')));
    // A prepared sequence without entries gives no file.
    QVERIFY(!NLE::FCP::createFCPSequenceGroupFile(DragSequence()).exists());

    // The whole drag still writes every entry.
    const QFileInfo whole = NLE::createSequenceGroupFile(sequence);
    QVERIFY(whole.exists());
    QVERIFY(texts(documentOf(whole), QStringLiteral("name")).contains(QStringLiteral("second - multi")));
}

// A server that takes the request and never answers costs a drag the drag's
// own short wait, one request per call, and leaves the shared client's
// time-out as it was.
void tst_NleDragFiles::serverCallsDuringADragAreBounded()
{
    MessageLog log;
    const int sharedTimeout = KelmAPI::instance()->timeout();
    const int dragTimeout = NLE::dragTimeoutSeconds();
    // If the shared time-out were as short as the drag's, the elapsed time couldn't show which of
    // the two was used.
    QVERIFY(sharedTimeout > 2);
    NLE::setDragTimeoutSeconds(1);
    m_fixture.server.setNeverAnswer(true);
    QElapsedTimer timer;
    timer.start();
    QFileInfo stored;
    QVERIFY(!getStoredSequenceAaf(5, stored));
    const QFileInfo master = NLE::createMasterClipFile(opAtomClip(75, QStringLiteral("silent")));
    const qint64 elapsed = timer.elapsed();
    // The elapsed time is read first, then the server and the time-out are put back before the
    // checks below, because a failing check leaves the function at once.
    m_fixture.server.setNeverAnswer(false);
    NLE::setDragTimeoutSeconds(dragTimeout);
    QVERIFY(master.filePath().isEmpty());
    // Two calls of one second each make 2000 ms. The limit doubles that and adds 1500 ms for slow
    // machines, 5500 ms in all.
    QVERIFY2(elapsed < 2 * 1000 * 2 + 1500, qPrintable(QString::number(elapsed)));
    // Exactly one request each shows that a timed-out call is not tried again, which would
    // multiply the wait.
    QCOMPARE(m_fixture.server.requests("GET", "/sequences/5").size(), 1);
    QCOMPARE(requestsUnder(m_fixture.server, "POST", "/interchange/master_clip").size(), 1);
    QCOMPARE(KelmAPI::instance()->timeout(), sharedTimeout);
    QCOMPARE(NLE::dragTimeoutSeconds(), dragTimeout);
    // Zero is raised to 1, so a drag can't be set to have no waiting time at all.
    NLE::setDragTimeoutSeconds(0);
    QCOMPARE(NLE::dragTimeoutSeconds(), 1);
    NLE::setDragTimeoutSeconds(dragTimeout);
}

// The worker of a drag reads the shared client's user as it was when the drag
// started: a sign-in on the GUI thread meanwhile changes the shared client, and
// reading it from the worker would race with that change.
void tst_NleDragFiles::aDragsWorkerKeepsTheUserOfItsStart()
{
    Metadata::JSONClient *shared = KelmAPI::instance();
    const QString userName = shared->userName();
    const QString password = shared->password();
    // The shared client serves the other tests too, so its user is put back even if a check fails.
    const auto restore = qScopeGuard([&] { shared->setCredentials(userName, password); });
    shared->setCredentials(QStringLiteral("starter"), QStringLiteral("first"));
    // The credentials are taken here, on the calling thread. The returned function carries them
    // over to the worker.
    const std::function<void()> prepared = NLE::prepareDragWorker();
    shared->setCredentials(QStringLiteral("later"), QStringLiteral("second"));

    QString workerUser;
    QString workerPassword;
    QThread *worker = QThread::create([&] {
        // This has to run on the worker and before dragClient(), which otherwise has no user of
        // its own to give there.
        prepared();
        const Metadata::JSONClient *client = NLE::dragClient();
        workerUser = client->userName();
        workerPassword = client->password();
    });
    worker->start();
    // The lambda writes to locals of this function, so they may be read only once the worker has
    // finished.
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(workerUser, QStringLiteral("starter"));
    QCOMPARE(workerPassword, QStringLiteral("first"));
    // Outside a drag's worker the client follows the shared one.
    QCOMPARE(NLE::dragClient()->userName(), QStringLiteral("later"));
}

void tst_NleDragFiles::fcpVersionIsThisMachines_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("used");
    QTest::addColumn<bool>("warned");
    QTest::newRow("a version a writer serves") << QVariant(7) << 7 << false;
    // The fallback is version 10, for a number without a writer as well as for text that isn't a
    // number, and each time with a warning.
    QTest::newRow("a version no writer serves") << QVariant(8) << 10 << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("ten")) << 10 << true;
}

// The FCP version is read from this machine's settings file, also once the
// site's database holds the user's other settings; a version no writer serves
// would leave every drag without its file, and is told of.
void tst_NleDragFiles::fcpVersionIsThisMachines()
{
    QFETCH(QVariant, stored);
    QFETCH(int, used);
    QFETCH(bool, warned);
    Settings *settings = Settings::instance();
    const Settings::Key version("fcp-version-nle");
    const int before = settings->currentStore();
    // A store in memory takes the place of the site's database, so the test doesn't need one.
    settings->setStore(Settings::DatabaseStore, new WindowTest::MemoryStore);
    // The version is written to the local store before the database store becomes current. Reading
    // from the current store would miss it, and the row with 7 would fail.
    settings->setValue(version, stored, Settings::LocalStore);
    settings->setCurrentStore(Settings::DatabaseStore);
    // Order matters here: the earlier store is made current again before the version is removed.
    const auto restore = qScopeGuard([settings, version, before] {
        settings->setCurrentStore(before);
        settings->remove(version);
        MediaDragExport::setInstance(nullptr);
    });
    // No row expects 5, so finding the expected value afterwards proves that install() set it.
    NLE::FCP::setVersion(5);
    MessageLog log;
    NleMediaDragExport::install();
    QCOMPARE(NLE::FCP::version(), used);
    // Whatever version results, there has to be a writer for it.
    QVERIFY(NLE::FCP::interchangeFormat());
    QCOMPARE(log.contains(QtWarningMsg, "fcp-version-nle"), warned);
}

// A drag out of the media views starts at once while the metadata server
// holds its answers: the typed formats travel, a drop waits a bounded time and
// goes without the server's file. With the server answering the file travels,
// written on the drag's worker with the template of the drag's start.
void tst_NleDragFiles::mediaDragsStartWhileTheServerHoldsItsAnswers()
{
    NleMediaDragExport::install();
    // The server is released first, so that a worker still waiting for an answer can end, and the
    // exporter goes last, when no run should need it.
    const auto uninstall = qScopeGuard([this] {
        m_fixture.server.setNeverAnswer(false);
        Util::BackgroundWork::endAllRuns(20000);
        MediaDragExport::setInstance(nullptr);
    });
    AssetEntry held(opAtomClip(77, QStringLiteral("held")));
    m_fixture.server.setNeverAnswer(true);
    {
        // Measures the longest time the event loop of this thread stood still while the drag
        // starts and the drop waits.
        TestSupport::EventLoopGap gap;
        PromisedDragFiles data;
        MediaMetaDataModel::handleDrag(&data, {&held});
        // The first number in the data is the clip id itself, with no count before it.
        QDataStream ids(data.data(QStringLiteral("application/clip.id.list")));
        qint32 id = 0;
        ids >> id;
        QCOMPARE(id, 77);
        // The drag announces URLs before any file exists, so a target that wants files can accept
        // it.
        QVERIFY(data.hasUrls());
        MessageLog log;
        // This is the drop: it waits for the promised file, gives up after a limited time and
        // returns an empty list.
        QCOMPARE(data.urls(), QList<QUrl>());
        QVERIFY(log.contains(QtWarningMsg, "dropped without them"));
        // Once the wait has failed the promise is withdrawn, and the data no longer claims to have
        // URLs.
        QVERIFY(!data.hasUrls());
        // The drop does wait, but it has to keep the event loop turning meanwhile, or the window
        // would freeze.
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
    }
    // The drag is over: its worker is asked to stop and ends on its own.
    QVERIFY(Util::BackgroundWork::endAllRuns(20000));
    m_fixture.server.setNeverAnswer(false);

    const QByteArray aaf("AAF of the answering server");
    m_fixture.server.addRoute("POST", "/interchange/master_clip",
                              {HttpStandInReply{200, {{"Content-Type", "application/octet-stream"}}, aaf, true, false}});
    PromisedDragFiles answered;
    // The same entry is dragged again, which shows that the earlier failure isn't remembered.
    MediaMetaDataModel::handleDrag(&answered, {&held});
    // The user is still moving the mouse meanwhile.
    QVERIFY(answered.waitForFiles(20000));
    const QList<QUrl> urls = answered.urls();
    QCOMPARE(urls.size(), 1);
    // The bytes match the server's answer, so the URL leads to the finished file and not to a
    // placeholder.
    QCOMPARE(fileBytes(QFileInfo(urls.first().toLocalFile())), aaf);
}

void tst_NleDragFiles::everyFileGoesAtExit()
{
    m_fixture.server.addRoute("POST", "/interchange/master_clip",
                              {HttpStandInReply{200, {}, QByteArray("aaf"), true, false}});
    // One file from each path, the XML written here and the AAF from the server, since both have
    // to be covered by the removal.
    const QFileInfo fcp = NLE::createMasterClipFile(movClip(90, "gone", mediaFile(QStringLiteral("gone.mov"))));
    const QFileInfo aaf = NLE::createMasterClipFile(opAtomClip(91, QStringLiteral("gone too")));
    // Both files must exist first; otherwise their absence afterwards would prove nothing.
    QVERIFY(fcp.exists() && aaf.exists());
    // cleanup() calls this again right after the test, so it has to cope with having nothing left
    // to remove.
    NLE::removeNleExportFiles();
    QVERIFY(!QFileInfo::exists(fcp.absoluteFilePath()));
    QVERIFY(!QFileInfo::exists(aaf.absoluteFilePath()));
}

// Supplies main() with the application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_NleDragFiles)
#include "tst_nledragfiles.moc"
