/*
 * Exercises the code that picks a document writer from a version number shared by the tests and
 * puts its output, along with AAF files, into one private temporary folder. The tests build small
 * clip, sequence or folder records and then look at the returned path, the bytes on disk or the
 * version afterwards. Version and written files outlive a test function, so init() and cleanup()
 * bring them back to a known state; otherwise a name such as "clip-1.xml" would depend on which
 * test ran before. The last test calls the same functions from three threads at once.
 */
#include "assetio/fcpclipdata.h"
#include "nle/fcpfolderdata.h"
#include "nle/fcpinterchange.h"
#include "nle/fcpmulticlipsequencedata.h"
#include "nle/interchangeformat5to7.h"
#include "nle/interchangeformatx.h"

#include <QTextBoundaryFinder>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

using NLE::FCP::FCPClipData;
using NLE::FCP::FCPFolderData;
using NLE::FCP::FCPFolderItemData;
using NLE::FCP::FCPMarkerData;
using NLE::FCP::FCPMultiClipData;
using NLE::FCP::FCPMultiClipSequenceData;
using NLE::FCP::FCPSequenceData;

#include <sys/stat.h>

using Media::FrameRate;
using Media::Timecode;

// Qt Test runs the private slots in the order declared here and matches a test with its table by
// name, so pathUrl() runs once for each row of pathUrl_data(). A new test has to be declared here
// to be run.
class tst_FcpInterchange : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test reserves the names init and cleanup: they run before and after each test function,
    // and around each row of a table-driven one.
    void init();
    void cleanup();
    void writerFollowsVersion();
    void xmemlVersionAttribute_data();
    void xmemlVersionAttribute();
    void pathUrl_data();
    void pathUrl();
    void usedLengthCountsTheOutFrame();
    void multiclipTimings();
    void premiereStyleClipSwitchesToXmemlForOneWrite();
    void premiereStyleSequenceInFolderIsXmeml();
    void sequenceFile_data();
    void sequenceFile();
    void fileNames_data();
    void fileNames();
    void numbersContinueAfterHighestUsed();
    void filesArePrivateAndGoAtCleanUp();
    void existingEntryIsNeverFollowedOrTruncated();
    void aafFileNames_data();
    void aafFileNames();
    void longNamesAreShortenedToWhatTheFileSystemTakes_data();
    void longNamesAreShortenedToWhatTheFileSystemTakes();
    void dragWorkersWriteAtOnce();
};

static const FrameRate pal(25, 1, false);

// Builds a record whose used range equals its media range. Both ends are inclusive, so clipAt("a",
// 0, 99) holds 100 frames. The path is only text, no media file is created, and id, flags and
// audio keep their defaults.
static FCPClipData clipAt(const QString &name, qint64 startFrame, qint64 endFrame, const FrameRate &rate = pal)
{
    FCPClipData clip;
    clip.name = name;
    clip.fileName = name;
    clip.path = QStringLiteral("/media/%1.mov").arg(name);
    clip.format = Media::FrameFormat(Media::DominanceProgressive, 0, rate, 1920, 1080, Media::AspectRatio(),
                                     Media::PackingInvalid);
    clip.start = Timecode::fromFrames(startFrame, rate);
    clip.end = Timecode::fromFrames(endFrame, rate);
    clip.in = clip.start;
    clip.out = clip.end;
    return clip;
}

// A file that cannot be opened reads as empty bytes, so the caller's comparison with the expected
// content fails.
static QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_FcpInterchange::init()
{
    // The first test has no cleanup() before it, so the version is set here too. Tests that do not
    // call setVersion() rely on 10.
    NLE::FCP::setVersion(10);
}

// Qt Test calls this even when a failed check has returned early from the test. XML and AAF files
// are tracked apart and need a removal call each.
void tst_FcpInterchange::cleanup()
{
    NLE::FCP::removeTemporaryFiles();
    NLE::removeTemporaryAafFiles();
    NLE::FCP::setVersion(10);
}

void tst_FcpInterchange::writerFollowsVersion()
{
    NLE::FCP::setVersion(7);
    // A dynamic_cast to the wrong writer yields null, which fails the check. The writer is asked
    // for again after each setVersion() instead of being kept across the change.
    QVERIFY(dynamic_cast<NLE::FCP::InterchangeFormat5to7 *>(NLE::FCP::interchangeFormat()));
    NLE::FCP::setVersion(5);
    QVERIFY(dynamic_cast<NLE::FCP::InterchangeFormat5to7 *>(NLE::FCP::interchangeFormat()));
    NLE::FCP::setVersion(8);
    // The version stays 8 as given; falling back affects the writer that serves it, not the number
    // reported.
    QCOMPARE(NLE::FCP::version(), 8);
    // No writer serves 8: the next use falls back to the version-10 writer.
    QVERIFY(dynamic_cast<NLE::FCP::InterchangeFormatX *>(NLE::FCP::interchangeFormat()));
    NLE::FCP::setVersion(10);
    QVERIFY(dynamic_cast<NLE::FCP::InterchangeFormatX *>(NLE::FCP::interchangeFormat()));
}

// Versions 5, 6 and 7 map to the attributes 3, 4 and 5. Version 10 and the unserved 8 also give 5,
// the value seen when a premiereStyle record is written as xmeml under version 10.
void tst_FcpInterchange::xmemlVersionAttribute_data()
{
    QTest::addColumn<int>("fcpVersion");
    QTest::addColumn<int>("attribute");
    QTest::newRow("5") << 5 << 3;
    QTest::newRow("6") << 6 << 4;
    QTest::newRow("7") << 7 << 5;
    QTest::newRow("10") << 10 << 5;
    QTest::newRow("unknown") << 8 << 5;
}

void tst_FcpInterchange::xmemlVersionAttribute()
{
    QFETCH(int, fcpVersion);
    QFETCH(int, attribute);
    NLE::FCP::setVersion(fcpVersion);
    QCOMPARE(NLE::FCP::xmemlVersion(), attribute);
}

// The expected URLs name the host localhost. A drive path gets a slash in front of its letter, and
// a space turns into %20 whether or not the flag is set.
void tst_FcpInterchange::pathUrl_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("premiereStyle");
    QTest::addColumn<QString>("url");
    QTest::newRow("drive, space") << "C:/Media/a b.mov" << false << "file://localhost/C:/Media/a%20b.mov";
    QTest::newRow("drive, space, premiere") << "C:/Media/a b.mov" << true << "file://localhost/C:/Media/a%20b.mov";
    QTest::newRow("hash") << "C:/Media/a#b.mov" << false << "file://localhost/C:/Media/a%23b.mov";
    // The one character in this table that the flag changes: '#' stays as it is, where the row
    // above has %23.
    QTest::newRow("hash, premiere") << "C:/Media/a#b.mov" << true << "file://localhost/C:/Media/a#b.mov";
    // An absolute POSIX path is not given a second slash.
    QTest::newRow("posix") << "/srv/media/x y.mov" << false << "file://localhost/srv/media/x%20y.mov";
    QTest::newRow("posix, premiere") << "/srv/media/x y.mov" << true << "file://localhost/srv/media/x%20y.mov";
    // One character can become several escapes: U+00E9 is the two bytes C3 A9 in UTF-8, hence
    // %C3%A9. '<', '&' and '>' are escaped as well.
    QTest::newRow("utf-8") << QString::fromUtf8("/m/\xc3\xa9<&>.mov") << false << "file://localhost/m/%C3%A9%3C%26%3E.mov";
}

void tst_FcpInterchange::pathUrl()
{
    QFETCH(QString, path);
    QFETCH(bool, premiereStyle);
    QFETCH(QString, url);
    FCPClipData clip;
    clip.path = path;
    clip.premiereStyle = premiereStyle;
    QCOMPARE(NLE::FCP::pathUrl(clip), url);
}

void tst_FcpInterchange::usedLengthCountsTheOutFrame()
{
    FCPClipData clip = clipAt("c", 0, 499);
    // The media runs from 0 to 499 and 100 to 199 is used: 199 - 100 + 1 = 100 frames out of 500.
    // Treating the out point as exclusive would give 99.
    clip.in = Timecode::fromFrames(100, pal);
    clip.out = Timecode::fromFrames(199, pal);
    QCOMPARE(clip.usedFrameCount(), 100);
    QCOMPARE(clip.duration().frames(), 100);
    QCOMPARE(clip.mediaFrameCount(), 500);
    QCOMPARE(clip.sourceDuration().frames(), 500);
    QVERIFY(clip.isSubclip());
    // The flag takes precedence over in and out: 100 to 199 is still set, yet the used length
    // becomes the media's 500 frames and the clip no longer counts as a subclip.
    clip.wholeClip = true;
    QVERIFY(!clip.isSubclip());
    QCOMPARE(clip.usedFrameCount(), 500);

    FCPClipData noRates;
    QVERIFY(!noRates.hasUsableTimecodes());
    FCPClipData partial = clipAt("p", 0, 9);
    partial.out = Timecode();
    QVERIFY(!partial.hasUsableTimecodes());
    // With the whole clip in use the missing out point no longer matters, because start and end
    // are enough to measure it.
    partial.wholeClip = true;
    QVERIFY(partial.hasUsableTimecodes());
}

void tst_FcpInterchange::multiclipTimings()
{
    FCPMultiClipData multiclip;
    // Without angles there is no timecode to take, so the in point is zero at one frame a second.
    QCOMPARE(multiclip.inPoint(), Timecode(0, 0, 0, 0, FrameRate(1, 1, false)));
    // The angles hold 100, 250 and 250 frames (10 to 259 is 250). The multiclip lasts as long as
    // its longest angle, while its in point comes from the first.
    multiclip.clips << clipAt("a", 0, 99) << clipAt("b", 0, 249) << clipAt("c", 10, 259);
    multiclip.clips[2].fileName = QStringLiteral("third");
    QCOMPARE(multiclip.duration().frames(), 250);
    QCOMPARE(multiclip.inPoint(), multiclip.clips.first().in);

    FCPMultiClipSequenceData sequence;
    sequence.name = QStringLiteral("s");
    QVERIFY(!sequence.duration().isValid());
    sequence.entries << multiclip << multiclip;
    // Each entry counts with the 100 frames of its first angle, so two entries make 200 and not
    // twice 250. flatten() likewise gives one clip per entry.
    QCOMPARE(sequence.duration().frames(), 200);
    QCOMPARE(sequence.flatten().clips.size(), 2);
    // One entry without angles spoils the whole sequence: the duration turns invalid and flatten()
    // returns a blank record, rather than leaving that entry out.
    sequence.entries.insert(1, FCPMultiClipData());
    QVERIFY(!sequence.duration().isValid());
    const FCPSequenceData flat = sequence.flatten();
    QVERIFY(flat.name.isEmpty());
    QVERIFY(flat.clips.isEmpty());
}

void tst_FcpInterchange::premiereStyleClipSwitchesToXmemlForOneWrite()
{
    FCPClipData clip = clipAt("master", 0, 99);
    clip.wholeClip = true;
    clip.premiereStyle = true;
    // Version 10 by itself writes .fcpxml files, so the .xml suffix comes from the flag alone. The
    // version check at the end shows that the switch did not outlast the write.
    const QString path = NLE::FCP::writeClipFile(clip);
    QVERIFY(path.endsWith(QLatin1String("/master.xml")));
    QVERIFY(readAll(path).contains("<xmeml version=\"5\">"));
    QCOMPARE(NLE::FCP::version(), 10);
}

void tst_FcpInterchange::premiereStyleSequenceInFolderIsXmeml()
{
    FCPFolderData folder;
    folder.name = QStringLiteral("edit");
    FCPFolderData sub;
    sub.name = QStringLiteral("sub");
    FCPFolderItemData item;
    // The flag sits on a sequence one folder down, and neither the clip nor the top folder's own
    // items carry it. isPremiereStyle() therefore has to look into subfolders, or the project
    // would be named .fcpxml.
    item.sequence.name = QStringLiteral("seq");
    item.sequence.premiereStyle = true;
    item.sequence.clips << clipAt("a", 0, 24);
    sub.items << item;
    folder.folders << sub;
    QVERIFY(NLE::FCP::LegacyVersionScope::isPremiereStyle(folder));
    const QString path = NLE::FCP::writeProjectFile(folder);
    QVERIFY2(path.endsWith(QLatin1String("/edit.xml")), qPrintable(path));
    QCOMPARE(NLE::FCP::version(), 10);
}

void tst_FcpInterchange::sequenceFile_data()
{
    QTest::addColumn<int>("fcpVersion");
    QTest::addColumn<bool>("premiereStyle");
    QTest::addColumn<int>("clips");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("root");
    QTest::newRow("fcp 7") << 7 << false << 2 << "cut #2.xml" << QByteArray("<xmeml version=\"5\">");
    // The flag leaves a version that already writes xmeml alone: with 6 in force the attribute
    // stays 4, while under 10 the same flag gives 5.
    QTest::newRow("fcp 6") << 6 << true << 1 << "cut #2.xml" << QByteArray("<xmeml version=\"4\">");
    QTest::newRow("fcp x, premiere style") << 10 << true << 2 << "cut #2.xml" << QByteArray("<xmeml version=\"5\">");
    QTest::newRow("fcp x") << 10 << false << 2 << "cut #2.fcpxml" << QByteArray("<fcpxml version=\"1.5\">");
    // A version no writer serves is written by the FCP X writer: the file
    // is named for what it holds.
    QTest::newRow("unknown version") << 8 << false << 1 << "cut #2.fcpxml" << QByteArray("<fcpxml version=\"1.5\">");
    QTest::newRow("fcp 7, no clips") << 7 << true << 0 << "" << QByteArray();
}

// A sequence dragged on its own: one file named after it, in the format of
// the version in force (a Premiere-style one as xmeml, for that file only).
void tst_FcpInterchange::sequenceFile()
{
    QFETCH(int, fcpVersion);
    QFETCH(bool, premiereStyle);
    QFETCH(int, clips);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, root);
    NLE::FCP::setVersion(fcpVersion);
    FCPSequenceData sequence;
    sequence.name = QStringLiteral("cut #2");
    sequence.premiereStyle = premiereStyle;
    for (int i = 0; i < clips; ++i) {
        // Names, ids and ranges differ from clip to clip: clip 0 covers frames 0 to 49 with id 1,
        // clip 1 covers 100 to 149 with id 2.
        FCPClipData clip = clipAt(QStringLiteral("clip %1").arg(i), 100 * i, 100 * i + 49);
        clip.id = i + 1;
        clip.premiereStyle = premiereStyle;
        sequence.clips << clip;
    }
    const QString path = NLE::FCP::writeSequenceFile(sequence);
    QCOMPARE(QFileInfo(path).fileName(), fileName);
    QCOMPARE(NLE::FCP::version(), fcpVersion);
    if (fileName.isEmpty()) {
        QVERIFY(path.isEmpty());
        // An empty path alone would not show a file that was created and then given up, so the
        // folder is listed as well.
        QVERIFY(QDir(NLE::FCP::temporaryFolder()).entryList(QDir::Files).isEmpty());
        return;
    }
    QCOMPARE(QFileInfo(path).absolutePath(), NLE::FCP::temporaryFolder());
    const QByteArray document = readAll(path);
    QVERIFY2(document.contains(root), document.left(200).constData());
    // Names count from 0, so "clip 1" is the second clip: absent with one clip, present with two.
    QCOMPARE(document.contains("clip 1"), clips > 1);
}

void tst_FcpInterchange::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("empty") << "" << "fcptmp.xml";
    QTest::newRow("tilde") << "~" << "invalid.xml";
    // Nine reserved characters each become one dash, so the letters around them stay apart.
    QTest::newRow("reserved") << "a/b\\c:d*e|f?g<h>i\"j" << "a-b-c-d-e-f-g-h-i-j.xml";
}

void tst_FcpInterchange::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    // The suffix follows the version; the expected names hold for an xmeml version such as 7.
    NLE::FCP::setVersion(7);
    const QString path = NLE::FCP::writeTemporaryFile(name, "<x/>");
    QCOMPARE(QFileInfo(path).fileName(), fileName);
    QCOMPARE(QFileInfo(path).absolutePath(), NLE::FCP::temporaryFolder());
}

void tst_FcpInterchange::numbersContinueAfterHighestUsed()
{
    NLE::FCP::setVersion(7);
    FCPClipData clip = clipAt("clip", 0, 9);
    clip.wholeClip = true;
    QCOMPARE(QFileInfo(NLE::FCP::writeClipFile(clip)).fileName(), QStringLiteral("clip.xml"));
    QCOMPARE(QFileInfo(NLE::FCP::writeClipFile(clip)).fileName(), QStringLiteral("clip-1.xml"));
    // Created without the writer's help. The next name must then be clip-8.xml: the number is one
    // above the highest found in the folder, and the gap from 2 to 6 is not filled.
    QFile seven(QDir(NLE::FCP::temporaryFolder()).filePath("clip-7.xml"));
    QVERIFY(seven.open(QIODevice::WriteOnly));
    seven.close();
    QCOMPARE(QFileInfo(NLE::FCP::writeClipFile(clip)).fileName(), QStringLiteral("clip-8.xml"));
}

void tst_FcpInterchange::filesArePrivateAndGoAtCleanUp()
{
    NLE::FCP::setVersion(7);
    const QString xml = NLE::FCP::writeTemporaryFile("drag", "<x/>");
    const QString aaf = NLE::createAaf("edit", "AAFBYTES");
    QVERIFY(!xml.isEmpty());
    QVERIFY(!aaf.isEmpty());
    const QString folder = NLE::FCP::temporaryFolder();
    QCOMPARE(QFileInfo(aaf).absolutePath(), folder);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits: 0700 admits
    // only the owner to the folder, and 0600 lets only the owner read and write a file.
    QCOMPARE(info.st_mode & 0777, 0700u);
    for (const QString &path : {xml, aaf}) {
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }
    QCOMPARE(readAll(aaf), QByteArray("AAFBYTES"));

    // The XML removal must leave the AAF file, and with it the shared folder, in place. The folder
    // goes once the last file in it is gone.
    NLE::FCP::removeTemporaryFiles();
    QVERIFY(!QFile::exists(xml));
    QVERIFY(QFile::exists(aaf));
    NLE::removeTemporaryAafFiles();
    QVERIFY(!QFile::exists(aaf));
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_FcpInterchange::existingEntryIsNeverFollowedOrTruncated()
{
    NLE::FCP::setVersion(7);
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    const QString folder = NLE::FCP::temporaryFolder();
    // The link occupies the name the writer would pick first. Opening it for writing would go
    // through to the target and empty it, so the name has to count as taken, which leads to
    // take-1.xml.
    QVERIFY(QFile::link(victim, QDir(folder).filePath("take.xml")));
    const QString path = NLE::FCP::writeTemporaryFile("take", "<new/>");
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("take-1.xml"));
    QCOMPARE(readAll(victim), QByteArray("keep"));
    QCOMPARE(readAll(path), QByteArray("<new/>"));
    // Deletes the link and not its target. The test made this entry, so the test removes it.
    QFile::remove(QDir(folder).filePath("take.xml"));
}

void tst_FcpInterchange::aafFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    // The 36 characters between the literal braces are a UUID: 32 hex digits and four hyphens. It
    // keeps AAF names apart without a running number.
    QTest::newRow("plain") << "edit" << "^edit\\{[0-9a-f-]{36}\\}\\.moe\\.aaf$";
    QTest::newRow("suffix kept once") << "edit.AAF" << "^edit\\{[0-9a-f-]{36}\\}\\.moe\\.aaf$";
    QTest::newRow("empty") << "" << "^\\{[0-9a-f-]{36}\\}\\.moe\\.aaf$";
    // The slash becomes a dash, so a name that begins with ".." remains a plain file name inside
    // the temporary folder.
    QTest::newRow("slash") << "../x" << "^\\.\\.-x\\{[0-9a-f-]{36}\\}\\.moe\\.aaf$";
}

void tst_FcpInterchange::aafFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    const QString path = NLE::createAaf(name, "x");
    const QString fileName = QFileInfo(path).fileName();
    QVERIFY2(QRegularExpression(pattern).match(fileName).hasMatch(), qPrintable(fileName));
    QCOMPARE(QFileInfo(path).absolutePath(), NLE::FCP::temporaryFolder());
}

void tst_FcpInterchange::longNamesAreShortenedToWhatTheFileSystemTakes_data()
{
    QTest::addColumn<QString>("name");
    // 3 bytes a character in UTF-8: 84 of them passed what the FCP file took.
    QTest::newRow("CJK, 100 characters") << QString(100, QChar(0x6f22));
    // 70 characters are 210 bytes. That fits with ".xml", but 38 bytes of braces and id plus 8 of
    // ".moe.aaf" make 256, one too many.
    QTest::newRow("CJK, 70 characters (past the AAF bound)") << QString(70, QChar(0x6f22));
    QTest::newRow("latin, 300 characters") << QString(300, QLatin1Char('a'));
    // 4 bytes a character, two UTF-16 units: a cut must not split a pair.
    QTest::newRow("emoji, 80 characters") << QString::fromUcs4(std::u32string(80, U'\U0001F3AC').c_str());
    // A letter and its accent are one character to a reader.
    QTest::newRow("accented, 200") << QString(200, QLatin1Char('e')).replace(QLatin1String("e"), QStringLiteral("e\u0301"));
}

// A name is cut to what the file system takes (255 bytes of UTF-8 with the
// suffix, the number or the id), on a character's edge, and stays unique.
void tst_FcpInterchange::longNamesAreShortenedToWhatTheFileSystemTakes()
{
    QFETCH(QString, name);
    NLE::FCP::setVersion(7);
    QStringList written;
    // Writing the same name again makes the shortened names collide, so a number such as "-1" also
    // has to fit into the 255 bytes.
    for (int i = 0; i < 3; ++i) {
        written << NLE::FCP::writeTemporaryFile(name, "<x/>");
        written << NLE::createAaf(name, "AAF");
    }
    for (const QString &path : qAsConst(written)) {
        QVERIFY2(!path.isEmpty(), "a file was not written");
        const QString fileName = QFileInfo(path).fileName();
        QVERIFY2(fileName.toUtf8().size() <= 255, qPrintable(QString::number(fileName.toUtf8().size())));
        QVERIFY(QFile::exists(path));
        // Cut on a character's edge: the name reads back as it was written.
        QCOMPARE(QString::fromUtf8(fileName.toUtf8()), fileName);
        QVERIFY(!fileName.contains(QChar::ReplacementCharacter));
        // Counts the UTF-16 units shared with the original name; the first difference marks the
        // cut. At least 8 must survive, so a long name may not be replaced wholesale.
        int kept = 0;
        while (kept < fileName.size() && kept < name.size() && fileName.at(kept) == name.at(kept))
            ++kept;
        QVERIFY2(kept >= 8, qPrintable(fileName));
        // ".", "-" or "{" follows the kept part: where it ends is an edge between characters.
        QTextBoundaryFinder edges(QTextBoundaryFinder::Grapheme, name);
        edges.setPosition(kept);
        QVERIFY2(edges.isAtBoundary(), qPrintable(fileName));
    }
    // A set drops duplicates, so equal sizes mean six different paths.
    QCOMPARE(QSet<QString>(written.cbegin(), written.cend()).size(), written.size());
}

// Each drag writes its files on a worker of its own, and the worker of a drop
// that is over may still be writing when the next drag starts: one writer
// switching the format for an older editing system must not change (or free)
// the writer of another, and no written file may miss the clean-up.
void tst_FcpInterchange::dragWorkersWriteAtOnce()
{
    constexpr int writes = 120;
    // Each list is filled by one thread and read here only after the joins, so no lock is needed.
    QStringList legacy, current, other;
    // Starting gate: each worker counts down and then spins until zero, so that the three loops
    // overlap. The value must equal the number of threads started, or they would wait for ever.
    std::atomic<int> waiting{3};
    // The counter is captured by reference and outlives the threads, which are joined below. The
    // function is copied into the thread, because the object behind the parameter may be gone once
    // run() returns.
    auto run = [&waiting](const std::function<void(int)> &write) {
        return std::thread([&waiting, write] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int i = 0; i < writes; ++i)
                write(i);
        });
    };
    std::thread a = run([&legacy](int i) {
        FCPClipData clip = clipAt(QStringLiteral("legacy%1").arg(i), 0, 99);
        clip.wholeClip = true;
        clip.premiereStyle = true;
        legacy << NLE::FCP::writeClipFile(clip);
    });
    std::thread b = run([&current](int i) {
        current << NLE::FCP::writeClipFile(clipAt(QStringLiteral("current%1").arg(i), 0, 99));
    });
    std::thread c = run([&other](int i) {
        other << NLE::createAaf(QStringLiteral("aaf%1").arg(i), "AAF")
              << NLE::createAaf(QStringLiteral("aaf%1-b").arg(i), "AAF");
    });
    // The checks wait for the joins: a failed QVERIFY returns from this function, and destroying a
    // thread that is still joinable ends the program.
    a.join();
    b.join();
    c.join();

    for (const QString &path : qAsConst(legacy)) {
        QVERIFY2(path.endsWith(QLatin1String(".xml")), qPrintable(path));
        QVERIFY2(readAll(path).contains("<xmeml"), qPrintable(path));
    }
    for (const QString &path : qAsConst(current)) {
        QVERIFY2(path.endsWith(QLatin1String(".fcpxml")), qPrintable(path));
        QVERIFY2(readAll(path).contains("<fcpxml"), qPrintable(path));
    }
    QCOMPARE(NLE::FCP::version(), 10);
    const QStringList all = legacy + current + other;
    // 120 legacy, 120 current and 2 x 120 AAF paths make 480.
    QCOMPARE(all.size(), 4 * writes);
    for (const QString &path : all)
        QVERIFY2(QFile::exists(path), qPrintable(path));
    NLE::FCP::removeTemporaryFiles();
    NLE::removeTemporaryAafFiles();
    for (const QString &path : all)
        QVERIFY2(!QFile::exists(path), qPrintable(path + QStringLiteral(" was left behind")));
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(tst_FcpInterchange)
#include "tst_fcpinterchange.moc"
