#include "media/reader/raw/sdklibrary.h"
#include "rawfixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Media;

class TestSdkLibrary : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void readText_data();
    void readText();
};

void TestSdkLibrary::load_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");

    QTest::newRow("no folder") << QString() << "no library folder is set";
    // A relative folder would be looked up from the working directory.
    QTest::newRow("relative folder") << "fake-r3d"
                                     << "\"fake-r3d\" is not an absolute path";
    QTest::newRow("relative to the current folder") << "./fake-r3d"
                                                    << "not an absolute path";
    QTest::newRow("folder without the library") << "<empty>"
                                                << "libkelmr3dsdk.so was not found";
    QTest::newRow("not a library") << "<text>"
                                   << "could not be loaded";
    QTest::newRow("missing entry point") << RawFixtures::fakeFolder("fake-r3d-partial")
                                         << "lacks the entry point kelmR3d_decodeVideo";
    QTest::newRow("whole library") << RawFixtures::fakeFolder("fake-r3d") << QString();
}

void TestSdkLibrary::load()
{
    QFETCH(QString, folder);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (folder == QLatin1String("<empty>")) {
        folder = dir.path();
    } else if (folder == QLatin1String("<text>")) {
        folder = dir.path();
        QFile file(dir.filePath(QStringLiteral("libkelmr3dsdk.so")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an ELF file\n");
    }

    void *initialize = nullptr;
    void *decodeVideo = nullptr;
    SdkLibrary library;
    const bool loaded = library.load(folder, QStringLiteral("libkelmr3dsdk.so"),
                                     {{"kelmR3d_initialize", &initialize}, {"kelmR3d_decodeVideo", &decodeVideo}});
    QCOMPARE(loaded, error.isEmpty());
    QCOMPARE(library.isLoaded(), loaded);
    if (loaded) {
        QVERIFY(initialize && decodeVideo);
        QCOMPARE(library.path(), QDir(folder).filePath(QStringLiteral("libkelmr3dsdk.so")));
    } else {
        QVERIFY2(library.errorString().contains(error), qPrintable(library.errorString()));
        // Nothing half-resolved is left for a caller to call.
        QVERIFY(!initialize && !decodeVideo);
    }
}

void TestSdkLibrary::readText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("short") << QByteArray("01:00:00:00") << QStringLiteral("01:00:00:00");
    QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9") << QStringLiteral("Caf\u00e9");
    QTest::newRow("longer than the first buffer") << QByteArray(1000, 'x') << QString(1000, QLatin1Char('x'));
    QTest::newRow("cut at the limit") << QByteArray(70000, 'y') << QString(65536, QLatin1Char('y'));
}

void TestSdkLibrary::readText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    // The library copies what fits and answers the whole length.
    const QString result = SdkLibrary::readText(
        [&](char *buffer, qint64 size) -> qint64 {
            const qint64 n = qMin<qint64>(text.size(), size - 1);
            memcpy(buffer, text.constData(), size_t(n));
            buffer[n] = '\0';
            return text.size();
        },
        "text");
    QCOMPARE(result, expected);
    QCOMPARE(SdkLibrary::readText([](char *, qint64) -> qint64 { return -1; }, "text"), QString());
}

QTEST_GUILESS_MAIN(TestSdkLibrary)
#include "tst_sdklibrary.moc"
