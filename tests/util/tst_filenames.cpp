/*
 * Checks the helpers that pick unused file names, clean names and folders for writing, and split
 * paths into parts. Most tests are driven by tables of inputs and expected results and work on
 * text alone. Those for findNextFreeFilename() build real entries in a temporary folder of their
 * own, as the answer depends on what the folder holds. Some tests also compare log output, for
 * which initTestCase() first has to enable the debug category.
 */
#include "support/messagelog.h"
#include "util/filenames.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::MessageLog;

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findNextFreeFilename_data();
    void findNextFreeFilename();
    void nonMatchingNumberedNamesAreLogged();
    void danglingLinkIsTaken();
    void safeFileName_data();
    void safeFileName();
    void safeRelativeDirectory_data();
    void safeRelativeDirectory();
    void splitPath_data();
    void splitPath();
    void baseNameParts_data();
    void baseNameParts();
};

void TestFileNames::initTestCase()
{
    // Without this rule the category's debug messages could be filtered out before the log sees
    // them, and nonMatchingNumberedNamesAreLogged() would fail.
    QLoggingCategory::setFilterRules(QStringLiteral("util.filenames.debug=true"));
}

void TestFileNames::findNextFreeFilename_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty folder") << QStringList{} << "clip" << "mov" << true << "clip.mov";
    QTest::newRow("taken") << QStringList{"clip.mov"} << "clip" << "mov" << true << "clip-1.mov";
    // The next number is the highest present plus one, not the first gap: with 1 and 3 taken the
    // result is 4, although 2 is free.
    QTest::newRow("gaps not reused") << QStringList{"clip.mov", "clip-1.mov", "clip-3.mov"} << "clip" << "mov"
                                     << true << "clip-4.mov";
    // Numbers count only under the same suffix, so the 9 of the mxf file does not push the mov
    // name to 10.
    QTest::newRow("other suffix ignored") << QStringList{"clip.mov", "clip-9.mxf"} << "clip" << "mov" << true
                                          << "clip-1.mov";
    QTest::newRow("no suffix") << QStringList{"clip"} << "clip" << "" << true << "clip-1";
    QTest::newRow("two-part suffix") << QStringList{"clip.tar.gz", "clip-1.tar.gz"} << "clip" << "tar.gz"
                                     << true << "clip-2.tar.gz";
    // This row needs a case-sensitive file system. Elsewhere CLIP.MOV and clip.mov are the same
    // file, and the check that the returned name is free would fail.
    QTest::newRow("other case, sensitive") << QStringList{"CLIP.MOV"} << "clip" << "mov" << true << "clip.mov";
    // Ignoring case, CLIP.MOV takes the plain name and Clip-4.Mov supplies the number 4, which
    // gives 5. The result keeps the case that was asked for, not that of the files.
    QTest::newRow("other case, insensitive") << QStringList{"CLIP.MOV", "Clip-4.Mov"} << "clip" << "mov"
                                             << false << "clip-5.mov";
    // Names with a leading dot are hidden on Unix, so a folder listing that leaves hidden entries
    // out would miss both of these.
    QTest::newRow("hidden") << QStringList{".take", ".take-2"} << ".take" << "" << true << ".take-3";
    QTest::newRow("folder counts") << QStringList{"export/"} << "export" << "" << true << "export-1";
    // Pattern characters in the base name are literal text.
    QTest::newRow("brackets") << QStringList{"[x].mov", "[x]-1.mov", "x-7.mov"} << "[x]" << "mov" << true
                              << "[x]-2.mov";
    QTest::newRow("plus and parentheses") << QStringList{"a+(1).mov", "a+(1)-4.mov", "aa(1)-9.mov"} << "a+(1)"
                                          << "mov" << true << "a+(1)-5.mov";
    // Read as a pattern, the dot would also match the X in aXb-8.mov and give 9; taken literally,
    // only a.b-2.mov counts and gives 3.
    QTest::newRow("dot in base") << QStringList{"a.b.mov", "a.b-2.mov", "aXb-8.mov"} << "a.b" << "mov" << true
                                 << "a.b-3.mov";
    // The digits of the last file do not fit an integer type, so that file is left out of the
    // count and the highest usable number is 1.
    QTest::newRow("number too large to count")
        << QStringList{"clip.mov", "clip-1.mov", "clip-99999999999999999999999.mov"} << "clip" << "mov" << true
        << "clip-2.mov";
}

void TestFileNames::findNextFreeFilename()
{
    QFETCH(QStringList, present);
    QFETCH(QString, baseName);
    QFETCH(QString, suffix);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, expected);

    QTemporaryDir temporary;
    QDir dir(temporary.path());
    for (const QString &entry : present) {
        // A trailing slash in the table marks an entry to be made as a folder; chopped(1) removes
        // the slash before mkdir().
        if (entry.endsWith('/')) {
            QVERIFY(dir.mkdir(entry.chopped(1)));
            continue;
        }
        QFile file(dir.filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString name = Util::findNextFreeFilename(dir, baseName, suffix,
                                                    caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QCOMPARE(name, expected);
    // Guards against a wrong expectation in the table as well: a name that already exists in the
    // folder fails here even if it equals the expected text.
    QVERIFY(!QFileInfo::exists(dir.filePath(name)));
}

void TestFileNames::nonMatchingNumberedNamesAreLogged()
{
    QTemporaryDir temporary;
    QDir dir(temporary.path());
    for (const char *entry : {"clip.mov", "clip-2.mov", "clip-x.mov"}) {
        QFile file(dir.filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The log is set up after the files are made and right before the call, so it holds little
    // besides the messages under test.
    MessageLog log;
    // clip-x.mov has the form of a numbered name but no number. It is reported and skipped, while
    // clip-2.mov still leads to 3.
    QCOMPARE(Util::findNextFreeFilename(dir, "clip", "mov", Qt::CaseSensitive), QStringLiteral("clip-3.mov"));
    QVERIFY(log.contains(QtDebugMsg, "findNextFreeFilename: failed to find a match for: \"clip-x.mov\""));
    QVERIFY(!log.contains(QtDebugMsg, "failed to find a match for: \"clip-2.mov\""));
    QVERIFY(log.contains(QtDebugMsg, "findNextFreeFilename: returning: \"clip-3.mov\""));
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
}

void TestFileNames::danglingLinkIsTaken()
{
    QTemporaryDir temporary;
    QDir dir(temporary.path());
    // QFile::link() takes the target first and the link's name second. The target is never
    // created, and QFileInfo::exists() reports false for such a link, so an existence test alone
    // would call clip.mov free.
    QVERIFY(QFile::link(dir.filePath("nowhere/target"), dir.filePath("clip.mov")));
    QVERIFY(QFile::link(dir.filePath("nowhere/other"), dir.filePath("clip-1.mov")));
    // Writing to a dangling link's name would create its target elsewhere.
    QCOMPARE(Util::findNextFreeFilename(dir, "clip", "mov", Qt::CaseSensitive), QStringLiteral("clip-2.mov"));
    // The same rule without a suffix and ignoring case: take and take-1 are both dangling links,
    // so the next name is take-2.
    QVERIFY(QFile::link(dir.filePath("nowhere/third"), dir.filePath("take-1")));
    QVERIFY(QFile::link(dir.filePath("nowhere/fourth"), dir.filePath("take")));
    QCOMPARE(Util::findNextFreeFilename(dir, "take", "", Qt::CaseInsensitive), QStringLiteral("take-2"));
}

void TestFileNames::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("colon and slash") << "a:b/c" << "a-b-c";
    QTest::newRow("every reserved") << "1/2\\3:4*5|6?7<8>9\"0" << "1-2-3-4-5-6-7-8-9-0";
    // A lone tilde, "." and ".." have a special meaning as whole names and are replaced by a fixed
    // word; the rows below show that the same characters stay when they are part of a longer name.
    QTest::newRow("tilde alone") << "~" << "invalid";
    QTest::newRow("tilde first") << "~a" << "~a";
    QTest::newRow("dot") << "." << "invalid";
    QTest::newRow("dot dot") << ".." << "invalid";
    QTest::newRow("parent path") << "../x" << "..-x";
    // The explicit length keeps the zero byte in the text; without it the conversion would stop at
    // "a".
    QTest::newRow("nul") << QString::fromUtf8("a\0b", 3) << "ab";
    // Zero characters have to go before the test for special names. In the other order this text
    // would pass as harmless and then turn into "..".
    QTest::newRow("nul hides dot dot") << QString::fromUtf8(".\0.", 3) << "invalid";
    QTest::newRow("dots kept inside") << "take..1.mov" << "take..1.mov";
}

void TestFileNames::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(Util::safeFileName(name), expected);
}

void TestFileNames::safeRelativeDirectory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // Blanks at both ends are trimmed, backslashes become slashes, and the leading slash goes so
    // that the result stays relative. A non-empty result ends in one slash.
    QTest::newRow("blanks, backslashes, colon") << " \\a\\b:c\\ " << "a/b-c/";
    QTest::newRow("home") << "~user/x" << "-user/x/";
    // A tilde is replaced only at the start of a component, so the one inside c~d stays.
    QTest::newRow("tilde after slash") << "a/~b/c~d" << "a/-b/c~d/";
    QTest::newRow("only slashes") << "///" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("parent components") << "../../etc/passwd" << "etc/passwd/";
    // Parent components are dropped, not resolved: a remains in the result although the two ".."
    // after it would lead above it.
    QTest::newRow("inner parent") << "a/../../b/./c" << "a/b/c/";
    QTest::newRow("backslash parent") << "..\\..\\x" << "x/";
    QTest::newRow("only dots") << "./.." << "";
    QTest::newRow("double slash") << "a//b" << "a/b/";
    QTest::newRow("nul") << QString::fromUtf8("a/.\0./b", 7) << "a/b/";
    QTest::newRow("dotted names kept") << "...x/.y/z." << "...x/.y/z./";
    QTest::newRow("reserved") << "a*b|c?d<e>f\"g" << "a-b-c-d-e-f-g/";
}

void TestFileNames::safeRelativeDirectory()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(Util::safeRelativeDirectory(path), expected);
}

void TestFileNames::splitPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("warned");

    QTest::newRow("absolute") << "/a/b.txt" << "/a/" << "b.txt" << false;
    QTest::newRow("bare name") << "b.txt" << "" << "b.txt" << false;
    QTest::newRow("folder") << "/a/" << "/a/" << "" << true;
    QTest::newRow("root file") << "/x" << "/" << "x" << false;
}

void TestFileNames::splitPath()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, warned);
    MessageLog log;
    // Both outputs start with a text that no row expects, so a call that leaves one of them unset
    // fails, even where the expected value is empty.
    QString gotFolder = "stale";
    QString gotName = "stale";
    Util::splitPath(path, gotFolder, gotName);
    QCOMPARE(gotFolder, folder);
    QCOMPARE(gotName, name);
    QCOMPARE(log.contains(QtWarningMsg, "splitPath used on a directory"), warned);
}

void TestFileNames::baseNameParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("parts");

    // With an empty separator the more frequent of dash and underscore is used. Here two dashes
    // beat one underscore, which then stays inside B_C.
    QTest::newRow("more dashes") << "/x/A-B_C-D.mov" << "" << QStringList{"A", "B_C", "D"};
    QTest::newRow("tie goes to underscore") << "/x/A-B_C.mov" << "" << QStringList{"A-B", "C"};
    // Only the last suffix is removed, and a name without a separator comes back as a single part.
    QTest::newRow("no dash") << "/x/ABC.tar.gz" << "" << QStringList{"ABC.tar"};
    // Two separators in a row give an empty part in between, so the positions of later parts are
    // kept.
    QTest::newRow("underscores") << "/x/a__b.mxf" << "" << QStringList{"a", "", "b"};
    QTest::newRow("given separator") << "/x/a.b-c_d.mov" << "." << QStringList{"a", "b-c_d"};
    QTest::newRow("separator is case-sensitive") << "/x/aXbxc.mov" << "x" << QStringList{"aXb", "c"};
}

void TestFileNames::baseNameParts()
{
    QFETCH(QString, path);
    QFETCH(QString, separator);
    QFETCH(QStringList, parts);
    QCOMPARE(Util::baseNameParts(path, separator), parts);
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
