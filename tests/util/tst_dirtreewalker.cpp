/*
 * Checks the order, filtering and link handling of a folder walk against small trees made on disk.
 * init() gives each test a fresh root, makeTree() fills it, and walkAll() drains a DirTreeWalker
 * into paths relative to that root, so that expectations are plain lists of names. RecordingUser
 * serves the lower level, where the test calls DirTreeWalk::step() itself and looks at the
 * callbacks. Some tests also read the log through a MessageLog, which must exist before the walk
 * starts.
 */
#include "support/messagelog.h"
#include "util/dirtreewalker.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::MessageLog;

namespace {

// Makes files (and their folders) below the root; a name ending in "/" is an empty folder.
bool makeTree(const QDir &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (entry.endsWith('/')) {
            // mkpath() makes missing parents too: "f/g/" gives both f and f/g.
            if (!root.mkpath(entry))
                return false;
            continue;
        }
        const QFileInfo info(root.filePath(entry));
        // For a name without a folder this is the root itself; mkpath() succeeds on a folder that
        // exists already.
        if (!root.mkpath(info.path()))
            return false;
        QFile file(info.filePath());
        // Opening for writing is enough to create the file, which stays empty: the walk is judged
        // by names alone.
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// The paths come back in the order of the walk, unsorted. A test that does not care about order
// sorts them itself.
QStringList walkAll(const QDir &root, int mode, const QStringList &ignoreDirs = {},
                    const QStringList &allow = {}, const QStringList &ignore = {})
{
    DirTreeWalker walker(root, mode, ignoreDirs, allow, ignore);
    QStringList relative;
    while (walker.hasNext())
        relative.append(root.relativeFilePath(walker.next()));
    // Once hasNext() is false, next() has to give an empty string. Anything else adds a marker
    // that no expected list holds, so the comparison fails.
    if (!walker.next().isEmpty())
        relative.append("<more after the end>");
    return relative;
}

class RecordingUser : public DirTreeWalk::User
{
public:
    explicit RecordingUser(int decision)
        : m_decision(decision)
    {
    }
    // Only the last part of the path is kept: x/w is recorded as "file w".
    void fileFound(const QFileInfo &file) override { events.append("file " + file.fileName()); }
    int dirFound(const QDir &dir) override
    {
        events.append("dir " + dir.dirName());
        return m_decision;
    }
    // A count, not a flag, so that a test can see a second call.
    void finished() override { ++finishedCount; }

    QStringList events;
    int finishedCount = 0;

private:
    int m_decision;
};

} // namespace

class TestDirTreeWalker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and before each of its data rows, so no row
    // sees the files of another.
    void init();
    void walkOrder_data();
    void walkOrder();
    void caseVariantsAreDistinctFiles();
    void ignoreAndAllowLists();
    void ignoredFolderIsNeverEntered();
    void decisionsOfTheUser_data();
    void decisionsOfTheUser();
    void linkBackUpTheTreeEnds();
    void walkStaysInsideTheRoot_data();
    void walkStaysInsideTheRoot();

private:
    // Replacing the pointer in init() destroys the previous QTemporaryDir, which removes its tree.
    std::unique_ptr<QTemporaryDir> m_temporary;
    QDir m_root;
};

void TestDirTreeWalker::initTestCase()
{
    // The tests of the lists look for debug messages, which exist only while debug output of the
    // category is on.
    QLoggingCategory::setFilterRules(QStringLiteral("util.dirwalk.debug=true"));
}

void TestDirTreeWalker::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    // The temporary path may itself lead through a link. Without resolving it here, the canonical
    // paths that later tests make relative to m_root would start with "../".
    m_root = QDir(QFileInfo(m_temporary->path()).canonicalFilePath());
}

void TestDirTreeWalker::walkOrder_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("reverse of name order") << QStringList{"a", "b", "c"} << 1 << QStringList{"c", "b", "a"};
    // Folders are not put ahead of files: y is entered first only because it comes after x by
    // name.
    QTest::newRow("folder contents first") << QStringList{"x", "y/z"} << 1 << QStringList{"y/z", "x"};
    QTest::newRow("root only") << QStringList{"x", "y/z"} << 0 << QStringList{"x"};
    // Only mode 1 goes below the root in these rows; 5 behaves as 0 does.
    QTest::newRow("other mode is root only") << QStringList{"x", "y/z"} << 5 << QStringList{"x"};
    // The root gives d, c, a in turn; within a the folder b comes before the file 1, so a/b/2
    // precedes a/1.
    QTest::newRow("depth first") << QStringList{"a/1", "a/b/2", "c/3", "d"} << 1
                                 << QStringList{"d", "c/3", "a/b/2", "a/1"};
    // The order a, B, C is reversed. By character code it would be B, C, a, and the walk would
    // start with a.
    QTest::newRow("name order ignores case") << QStringList{"B", "a", "C"} << 1 << QStringList{"C", "B", "a"};
    QTest::newRow("empty root") << QStringList{} << 1 << QStringList{};
    QTest::newRow("only empty folders") << QStringList{"e/", "f/g/"} << 1 << QStringList{};
    // A leading dot hides a folder with all it holds, as .git here, and applies below the root as
    // well.
    QTest::newRow("hidden entries") << QStringList{".hidden", ".git/config", "seen", "d/.x", "d/y"} << 1
                                    << QStringList{"seen", "d/y"};
    // These names are matched with their exact case: Thumbs.db and resource.frk are left out,
    // while thumbs.db and RESOURCE.FRK pass. The row needs a file system that tells case apart.
    QTest::newRow("fixed names")
        << QStringList{"Thumbs.db", "thumbs.db", "._clip.mov", "clip.mov", "resource.frk/inner.mov",
                       "RESOURCE.FRK/outer.mov"}
        << 1 << QStringList{"thumbs.db", "RESOURCE.FRK/outer.mov", "clip.mov"};
}

void TestDirTreeWalker::walkOrder()
{
    QFETCH(QStringList, tree);
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    QVERIFY(makeTree(m_root, tree));
    QCOMPARE(walkAll(m_root, mode), expected);
}

void TestDirTreeWalker::caseVariantsAreDistinctFiles()
{
    QVERIFY(makeTree(m_root, {"Clip.mov", "clip.mov", "CLIP.MOV", "Dir/a", "dir/b"}));
    QStringList found = walkAll(m_root, 1);
    // Names equal but for case have no order worth fixing here. sort() goes by character code, so
    // capitals come first in the expected list.
    found.sort();
    QCOMPARE(found, QStringList({"CLIP.MOV", "Clip.mov", "Dir/a", "clip.mov", "dir/b"}));
}

void TestDirTreeWalker::ignoreAndAllowLists()
{
    QVERIFY(makeTree(m_root, {"card.xml", "A001.MXF", "a002.mxf", "notes.txt", "sub/b.Mxf", "sub/c.xml"}));
    MessageLog log;
    // The blanks around the pattern are dropped and case is ignored, so it matches card.xml and
    // sub/c.xml.
    QStringList found = walkAll(m_root, 1, {}, {}, {" *.XML "});
    QCOMPARE(found, QStringList({"sub/b.Mxf", "notes.txt", "a002.mxf", "A001.MXF"}));
    QVERIFY(log.contains(QtDebugMsg, "Ignore list file found card.xml"));

    log.clear();
    // An allow list that is not empty keeps only matching files; the walk above shows that an
    // empty one lets everything through. It is not applied to folders: sub is entered though its
    // name does not match.
    found = walkAll(m_root, 1, {}, {"*.mxf"}, {});
    QCOMPARE(found, QStringList({"sub/b.Mxf", "a002.mxf", "A001.MXF"}));
    QVERIFY(log.contains(QtDebugMsg, "File not on allow list notes.txt"));

    // A pattern covers the whole name, not a part of it.
    QCOMPARE(walkAll(m_root, 1, {}, {"a00"}, {}), QStringList());
}

void TestDirTreeWalker::ignoredFolderIsNeverEntered()
{
    QVERIFY(makeTree(m_root, {"clips/a.mxf", "CLIPS2/b.mxf", "other/c.mxf"}));
    MessageLog log;
    // CLIPS matches clips whatever the case, but not CLIPS2, as the whole name must match.
    QCOMPARE(walkAll(m_root, 1, {"CLIPS"}), QStringList({"other/c.mxf", "CLIPS2/b.mxf"}));
    QVERIFY(log.contains(QtDebugMsg, "Ignore list directory found clips"));
}

void TestDirTreeWalker::decisionsOfTheUser_data()
{
    QTest::addColumn<int>("decision");
    QTest::addColumn<QStringList>("events");

    // The root gives z, then x; inside x, y comes before w. With 2 the nested folder y is still
    // reported but the file w is not, and with 0 nothing below x is.
    QTest::newRow("enter") << 1 << QStringList{"file z", "dir x", "dir y", "file w"};
    QTest::newRow("folders only") << 2 << QStringList{"file z", "dir x", "dir y"};
    QTest::newRow("skip") << 0 << QStringList{"file z", "dir x"};
    QTest::newRow("unknown is skip") << 7 << QStringList{"file z", "dir x"};
}

void TestDirTreeWalker::decisionsOfTheUser()
{
    QFETCH(int, decision);
    QFETCH(QStringList, events);
    QVERIFY(makeTree(m_root, {"x/w", "x/y/", "z"}));
    RecordingUser user(decision);
    DirTreeWalk walk(&user, m_root);
    // The cap of 20 steps turns a walk that never finishes into a failed comparison instead of a
    // hang.
    for (int i = 0; i < 20 && user.finishedCount == 0; ++i)
        walk.step();
    QCOMPARE(user.events, events);
    QCOMPARE(user.finishedCount, 1);
    // A step after the end does nothing but report the end again.
    walk.step();
    QCOMPARE(user.finishedCount, 2);
}

void TestDirTreeWalker::linkBackUpTheTreeEnds()
{
    QVERIFY(makeTree(m_root, {"a/file", "b/other"}));
    QVERIFY(QFile::link(m_root.path(), m_root.filePath("a/up")));
    QVERIFY(QFile::link(m_root.filePath("a"), m_root.filePath("b/side")));
    // Each real folder is walked once, under whichever of its names comes first.
    QStringList found;
    // b is walked before a, and side before other, so a/file turns up as b/side/file. The
    // canonical path brings it back to its real name.
    for (const QString &file : walkAll(m_root, 1))
        found.append(m_root.relativeFilePath(QFileInfo(m_root.filePath(file)).canonicalFilePath()));
    found.sort();
    QCOMPARE(found, QStringList({"a/file", "b/other"}));
}

void TestDirTreeWalker::walkStaysInsideTheRoot_data()
{
    // Below the temporary folder: the card "card" and, beside it, "outside".
    // A link is "path=target", the target as the link holds it.
    QTest::addColumn<QString>("walked");
    QTest::addColumn<QStringList>("links");
    // Real paths relative to the card, sorted, whatever link led to them.
    QTest::addColumn<QStringList>("expected");
    // How many links the walk must warn about and leave alone.
    QTest::addColumn<int>("refused");
    QTest::newRow("link to the file system's root") << "card" << QStringList{"card/root=/"} << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov"} << 1;
    QTest::newRow("link to a folder beside the card")
        << "card" << QStringList{"card/side=@/outside"} << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov"} << 1;
    QTest::newRow("link to a file outside")
        << "card" << QStringList{"card/notes.txt=@/outside/secret"} << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov"} << 1;
    QTest::newRow("relative link out of a folder")
        << "card" << QStringList{"card/CONTENTS/up=../../outside"} << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov"} << 1;
    QTest::newRow("link to the card's parent") << "card" << QStringList{"card/parent=.."} << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov"} << 1;
    // CONTENTS can be reached by two names but is walked once, so the link inside it is refused
    // once.
    QTest::newRow("link out inside a linked folder")
        << "card" << QStringList{"card/alias=CONTENTS", "card/CONTENTS/CLIP/out=@/outside"}
        << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov"} << 1;
    // Inside the card a link is followed, each folder still walked once.
    QTest::newRow("folder link inside the card")
        << "card" << QStringList{"card/alias=CONTENTS"} << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov"} << 0;
    // Files are not held to one visit: clip.mov is listed under its own name and again through the
    // link.
    QTest::newRow("file link inside the card")
        << "card" << QStringList{"card/copy.mov=clip.mov"} << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov", "clip.mov"} << 0;
    // The limit is the folder the starting link leads to, so the card's own files count as inside.
    QTest::newRow("card walked through a link to it")
        << "cardlink" << QStringList{"cardlink=card", "card/side=@/outside"} << QStringList{"CONTENTS/CLIP/a.mxf", "clip.mov"} << 1;
}

void TestDirTreeWalker::walkStaysInsideTheRoot()
{
    QFETCH(QString, walked);
    QFETCH(QStringList, links);
    QFETCH(QStringList, expected);
    QFETCH(int, refused);
    QVERIFY(makeTree(m_root, {"card/clip.mov", "card/CONTENTS/CLIP/a.mxf", "outside/secret", "outside/deep/more.mov"}));
    for (const QString &link : links) {
        const QString path = link.section('=', 0, 0);
        QString target = link.section('=', 1);
        // "@" stands for the temporary root, known only at run time. Other targets are stored as
        // written, and a relative one is resolved from the folder of the link: ../../outside in
        // card/CONTENTS leads to outside beside the card.
        if (target.startsWith('@'))
            target = m_root.path() + target.mid(1);
        QVERIFY2(QFile::link(target, m_root.filePath(path)), qPrintable(link));
    }
    // The real folder, even when the walk starts at cardlink. A file from outside would show up
    // here as "../outside/...".
    const QDir card(m_root.filePath(QStringLiteral("card")));
    const QDir root(m_root.filePath(walked));
    MessageLog log;
    QStringList found;
    for (const QString &file : walkAll(root, 1))
        found.append(card.relativeFilePath(QFileInfo(root.filePath(file)).canonicalFilePath()));
    found.sort();
    QCOMPARE(found, expected);
    int warned = 0;
    // Only warnings with this beginning are counted.
    for (const QString &warning : log.warnings())
        warned += warning.startsWith(QLatin1String("DirTreeWalk::step: not following")) ? 1 : 0;
    QCOMPARE(warned, refused);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDirTreeWalker)
#include "tst_dirtreewalker.moc"
