/*
 * Checks thumbnail lookup against a private icon theme that holds one red 16-pixel and one blue
 * 32-pixel video icon, so both size and colour show which file was used. The first slot writes and
 * activates the theme, and the later slots rely on it. They share the one ThumbnailCache instance,
 * which is not emptied between slots, so a file extension or size fetched in one slot can already
 * be stored in the next. Fetches and failures are counted through captured debug messages.
 */
#include "support/messagelog.h"
#include "util/thumbnailcache.h"

#include <QIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using TestSupport::MessageLog;

namespace {

const QRgb smallColour = qRgb(255, 0, 0);
const QRgb largeColour = qRgb(0, 0, 255);

// The lambda writes to the local result by reference, so wait() must come before the return. The
// caller owns a thread made by QThread::create, and it may be deleted only after it has finished.
QImage imageOnThread(const QString &name, int size)
{
    QImage result;
    QThread *thread = QThread::create([&] { result = Util::ThumbnailCache::instance().thumbnail(name, size); });
    thread->start();
    thread->wait();
    delete thread;
    return result;
}

} // namespace

class TestThumbnailCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shellIconSizes_data();
    void shellIconSizes();
    void cacheKeys();
    void missingIconIsAskedOnce();
    void otherThreads();

private:
    // The theme search path points into this folder, so it has to last as long as the test object.
    QTemporaryDir m_themes;
};

// A tiny icon theme of its own, so the test does not depend on what the
// machine has installed: one generic video icon in a small and a large size.
void TestThumbnailCache::initTestCase()
{
    QDir root(m_themes.path());
    QVERIFY(root.mkpath("kelmtest/16x16/mimetypes"));
    QVERIFY(root.mkpath("kelmtest/32x32/mimetypes"));
    QFile index(root.filePath("kelmtest/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=kelmtest\nDirectories=16x16/mimetypes,32x32/mimetypes\n\n"
                "[16x16/mimetypes]\nSize=16\nType=Fixed\n\n[32x32/mimetypes]\nSize=32\nType=Fixed\n");
    index.close();
    for (const auto &[size, colour] : {std::pair<int, QRgb>{16, smallColour}, {32, largeColour}}) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        // Both %1 markers take the same number, so size 16 gives the folder 16x16 named in
        // index.theme.
        QVERIFY(image.save(root.filePath(QStringLiteral("kelmtest/%1x%1/mimetypes/video-x-generic.png").arg(size))));
    }
    // The theme is activated after its index and pictures are on disk, because Qt reads
    // index.theme when it loads the theme.
    QIcon::setThemeSearchPaths({root.path()});
    QIcon::setThemeName("kelmtest");
    // The later slots count debug messages, so debug output has to be switched on for this
    // category.
    QLoggingCategory::setFilterRules(QStringLiteral("util.icons.debug=true"));
}

void TestThumbnailCache::shellIconSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("small") << "mov" << 16 << 16 << smallColour;
    // A leading dot is accepted, and a request below the smallest icon still yields the 16-pixel
    // one.
    QTest::newRow("dotted") << ".mxf" << 8 << 16 << smallColour;
    // One pixel above 16 already moves to the 32-pixel icon; 100 below stays at 32 because the
    // theme has nothing larger.
    QTest::newRow("large") << "mp4" << 17 << 32 << largeColour;
    QTest::newRow("larger") << "MOV" << 100 << 32 << largeColour;
}

void TestThumbnailCache::shellIconSizes()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, pixels);
    QFETCH(QRgb, colour);
    const QImage image = Util::shellIcon(name, size);
    QCOMPARE(image.size(), QSize(pixels, pixels));
    // The size alone would not reveal a small icon scaled up; the centre colour does.
    QCOMPARE(image.pixel(pixels / 2, pixels / 2), colour);
}

void TestThumbnailCache::cacheKeys()
{
    Util::ThumbnailCache &cache = Util::ThumbnailCache::instance();
    QCOMPARE(&cache, &Util::ThumbnailCache::instance());
    MessageLog log;
    // Filters the log again on each call, so the counts below are running totals since the log was
    // created.
    const auto fetches = [&] { return log.texts(QtDebugMsg).filter("thumbnail: fetching"); };
    // Stored sizes are rounded down to a power of two: 100 and 64 both become 64, and the name is
    // lower-cased, so these two calls cost one fetch. The picture is 32 pixels because that is the
    // theme's largest.
    QCOMPARE(cache.thumbnail("MOV", 100).size(), QSize(32, 32));
    QCOMPARE(cache.thumbnail("mov", 64).size(), QSize(32, 32));
    QCOMPARE(fetches(), QStringList({"thumbnail: fetching \"mov\" 64"}));
    QCOMPARE(cache.thumbnail(".mov", 127).size(), QSize(32, 32));
    // 127 also rounds to 64, so the second fetch comes from the dot: ".mov" and "mov" are separate
    // entries.
    QCOMPARE(fetches().size(), 2);
    QCOMPARE(cache.thumbnail("mov", 16).size(), QSize(16, 16));
    // 17 and 31 round down to 16 and reuse that entry, unlike shellIcon, which gives 32 pixels for
    // 17.
    QCOMPARE(cache.thumbnail("mov", 17).size(), QSize(16, 16));
    QCOMPARE(cache.thumbnail("mov", 31).size(), QSize(16, 16));
    QCOMPARE(fetches().size(), 3);
    // Zero and negative sizes are raised to 1 and share one entry.
    QCOMPARE(cache.thumbnail("mov", 0).size(), QSize(16, 16));
    QCOMPARE(cache.thumbnail("mov", -5).size(), QSize(16, 16));
    QCOMPARE(fetches().last(), QStringLiteral("thumbnail: fetching \"mov\" 1"));
    QCOMPARE(fetches().size(), 4);
}

void TestThumbnailCache::missingIconIsAskedOnce()
{
    MessageLog log;
    Util::ThumbnailCache &cache = Util::ThumbnailCache::instance();
    QVERIFY(cache.thumbnail("kelmnoicon", 32).isNull());
    QVERIFY(cache.thumbnail("KELMNOICON", 32).isNull());
    // One failure for two spellings shows that the null result is remembered too, under the
    // lower-cased name.
    QCOMPARE(log.texts(QtDebugMsg).filter("thumbnail: failed for").size(), 1);
    QVERIFY(log.contains(QtDebugMsg, "thumbnail: failed for \".kelmnoicon\""));
}

void TestThumbnailCache::otherThreads()
{
    Util::ThumbnailCache &cache = Util::ThumbnailCache::instance();
    const QImage stored = cache.thumbnail("mkv", 32);
    QVERIFY(!stored.isNull());
    // QImage copies that share data have equal cache keys, so this proves the worker received the
    // stored image and not a lookalike.
    QCOMPARE(imageOnThread("mkv", 32).cacheKey(), stored.cacheKey());
    // A miss off the GUI thread is not stored, so the GUI thread still fetches it.
    QVERIFY(imageOnThread("avi", 32).isNull());
    QVERIFY(!cache.thumbnail("avi", 32).isNull());
}

QTEST_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
