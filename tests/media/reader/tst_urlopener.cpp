/*
 * Checks how UrlOpener::openUrl() turns a URL into an open device or a warning, and how an opener
 * installed with setInstance() takes over. MemoryOpener overrides createDevice() for its own
 * scheme and leaves other schemes to the base class. The installed opener is shared by the whole
 * process, and the last test begins by expecting none, so the tests that run before it must not
 * install one.
 */
#include "media/reader/urlopener.h"
#include "support/messagelog.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Media::UrlOpener;

namespace {

// Serves "mem" URLs from a byte array and counts its own destruction.
class MemoryOpener : public UrlOpener
{
public:
    MemoryOpener(const QByteArray &bytes, int *destroyed) : m_bytes(bytes), m_destroyed(destroyed) {}
    ~MemoryOpener() override { ++*m_destroyed; }

    std::unique_ptr<QIODevice> createDevice(const QUrl &url) override
    {
        if (url.scheme() != QLatin1String("mem"))
            return UrlOpener::createDevice(url);
        // The buffer is handed back without being opened. The tests read from it straight after
        // openUrl(), so opening it is left to that function.
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(m_bytes);
        return buffer;
    }

private:
    QByteArray m_bytes;
    int *m_destroyed;
};

} // namespace

class TestUrlOpener : public QObject
{
    Q_OBJECT

private slots:
    void opensLocalFilesReadOnly();
    void missingFileWarnsWithTheErrorString();
    void unhandledSchemeWarns();
    void setInstanceReplacesAndDeletesThePreviousOpener();
};

void TestUrlOpener::opensLocalFilesReadOnly()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("clip.wav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
    // Closing writes out the buffered bytes, so the device opened next finds them in the file.
    file.close();
    std::unique_ptr<QIODevice> device = UrlOpener::openUrl(QUrl::fromLocalFile(file.fileName()));
    QVERIFY(device);
    QCOMPARE(device->openMode(), QIODevice::ReadOnly);
    QCOMPARE(device->readAll(), QByteArray("RIFF"));
}

void TestUrlOpener::missingFileWarnsWithTheErrorString()
{
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(dir.filePath("missing.wav"));
    TestSupport::MessageLog log;
    QVERIFY(!UrlOpener::openUrl(url));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"UrlOpener: failed to open", url.toString(), "No such file"}));
}

void TestUrlOpener::unhandledSchemeWarns()
{
    TestSupport::MessageLog log;
    QVERIFY(!UrlOpener::openUrl(QUrl("http://127.0.0.1:1/proxy/clip.mov")));
    QVERIFY(log.contains(QtWarningMsg, "UrlOpener: unhandled url scheme"));
}

void TestUrlOpener::setInstanceReplacesAndDeletesThePreviousOpener()
{
    QVERIFY(!UrlOpener::avInstance());
    int firstDestroyed = 0, secondDestroyed = 0;
    UrlOpener::setInstance(new MemoryOpener("first", &firstDestroyed));
    // Before the first setInstance(), avInstance() is null; from here on it gives the same opener
    // as instance().
    QCOMPARE(UrlOpener::avInstance(), UrlOpener::instance());
    QCOMPARE(UrlOpener::openUrl(QUrl("mem:clip"))->readAll(), QByteArray("first"));
    UrlOpener::setInstance(new MemoryOpener("second", &secondDestroyed));
    // The replaced opener is deleted within setInstance() itself, so the caller must not delete it
    // or keep using a pointer to it. The new one is still alive at this point.
    QCOMPARE(firstDestroyed, 1);
    QCOMPARE(secondDestroyed, 0);
    QCOMPARE(UrlOpener::openUrl(QUrl("mem:clip"))->readAll(), QByteArray("second"));
    // Other schemes still reach the base behaviour.
    TestSupport::MessageLog log;
    QVERIFY(!UrlOpener::openUrl(QUrl("ftp://127.0.0.1/clip")));
    QVERIFY(log.contains(QtWarningMsg, "UrlOpener: unhandled url scheme"));
}

QTEST_GUILESS_MAIN(TestUrlOpener)
#include "tst_urlopener.moc"
