/*
 * Writes a 1000-byte file once, then has each test open its own context on it and free that
 * context at the end. The callbacks behind the context are mostly called directly with its opaque
 * pointer, so results and device position are seen without FFmpeg's buffering in between. The seek
 * cases come from a table whose rows give a starting position, the seek, its return value, the
 * position afterwards and the warning expected.
 */
#include "media/reader/ffmpeg/avformatprotocolhandler.h"
#include "support/messagelog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

using namespace Media;

//! FFmpeg's input through the program's URL opener: reads, the end of the
//! medium, and seeks at and past its bounds.
class TestAvFormatProtocolHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTheWholeFileThenEndOfFile();
    void seeks_data();
    void seeks();
    void unopenableUrlGivesNoContext();

private:
    QTemporaryDir m_dir;
    QString m_path;
    // The file's expected content, filled once in initTestCase() and only read by the tests after
    // it.
    QByteArray m_bytes;
};

void TestAvFormatProtocolHandler::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath("medium.bin");
    // The pattern repeats only every 256 bytes, as 7 is odd, so a read that lands a few bytes off
    // gives a different value.
    for (int i = 0; i < 1000; ++i)
        m_bytes.append(char(i * 7));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when it goes out of scope here, before a test opens the path.
    QCOMPARE(file.write(m_bytes), qint64(m_bytes.size()));
}

void TestAvFormatProtocolHandler::readsTheWholeFileThenEndOfFile()
{
    AVIOContext *context = AvFormatProtocolHandler::create(QUrl::fromLocalFile(m_path));
    QVERIFY(context);
    QByteArray read(2000, '\0');
    // Asks for 2000 bytes where 1000 exist: the short count is the result, not an error.
    const int n = avio_read(context, reinterpret_cast<unsigned char *>(read.data()), read.size());
    QCOMPARE(n, m_bytes.size());
    QCOMPARE(read.left(n), m_bytes);
    // At the end FFmpeg is told of an end of file, not an I/O error.
    QVERIFY(avio_feof(context));
    QCOMPARE(context->error, 0);
    uint8_t byte = 0;
    QCOMPARE(AvFormatProtocolHandler::readPacket(context->opaque, &byte, 1), AVERROR_EOF);
    AvFormatProtocolHandler::freeContext(context);
    QVERIFY(!context);
}

void TestAvFormatProtocolHandler::seeks_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("whence");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("warning");
    const qint64 error = AVERROR(EIO);
    // Apart from the size query, which returns 1000, a successful seek returns 0 and not the new
    // position.
    QTest::newRow("size query does not move") << 10LL << int(AVSEEK_SIZE) << 0LL << 1000LL << 10LL << QString();
    QTest::newRow("from the start") << 10LL << int(SEEK_SET) << 300LL << 0LL << 300LL << QString();
    QTest::newRow("exactly the end") << 10LL << int(SEEK_SET) << 1000LL << 0LL << 1000LL << QString();
    QTest::newRow("one past the end")
        << 10LL << int(SEEK_SET) << 1001LL << error << 10LL << "AvFormatProtocolHandler::seek out of range";
    QTest::newRow("back from the current position") << 500LL << int(SEEK_CUR) << -200LL << 0LL << 300LL << QString();
    QTest::newRow("back before the start")
        << 100LL << int(SEEK_CUR) << -101LL << error << 100LL << "AvFormatProtocolHandler::seek out of range";
    QTest::newRow("from the end") << 0LL << int(SEEK_END) << -1LL << 0LL << 999LL << QString();
    // 500 plus the largest qint64 does not fit in a qint64, so the range has to be checked without
    // relying on that sum.
    QTest::newRow("an offset that would overflow")
        << 500LL << int(SEEK_CUR) << std::numeric_limits<qint64>::max() << error << 500LL
        << "AvFormatProtocolHandler::seek out of range";
    // With AVSEEK_FORCE added the value no longer equals AVSEEK_SIZE, and it is refused as an
    // unknown whence, not as out of range.
    QTest::newRow("forced size query")
        << 10LL << int(AVSEEK_SIZE | AVSEEK_FORCE) << 0LL << error << 10LL
        << "AvFormatProtocolHandler::seek unexpected whence";
}

void TestAvFormatProtocolHandler::seeks()
{
    QFETCH(qint64, start);
    QFETCH(int, whence);
    QFETCH(qint64, offset);
    QFETCH(qint64, result);
    QFETCH(qint64, position);
    QFETCH(QString, warning);
    AVIOContext *context = AvFormatProtocolHandler::create(QUrl::fromLocalFile(m_path));
    QVERIFY(context);
    void *opaque = context->opaque;
    QCOMPARE(AvFormatProtocolHandler::seek(opaque, start, SEEK_SET), 0LL);
    // Created after the positioning seek, so the warnings checked are those of the seek under
    // test.
    TestSupport::MessageLog log;
    QCOMPARE(AvFormatProtocolHandler::seek(opaque, offset, whence), result);
    if (warning.isEmpty())
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    else
        QVERIFY(log.contains(QtWarningMsg, warning));
    // Where the device stands: the next byte read is the one at `position`.
    uint8_t byte = 0;
    // Position 1000 is valid but has no byte to compare, so there the read must report the end.
    if (position < m_bytes.size()) {
        QCOMPARE(AvFormatProtocolHandler::readPacket(opaque, &byte, 1), 1);
        QCOMPARE(char(byte), m_bytes.at(int(position)));
    } else {
        QCOMPARE(AvFormatProtocolHandler::readPacket(opaque, &byte, 1), AVERROR_EOF);
    }
    AvFormatProtocolHandler::freeContext(context);
}

void TestAvFormatProtocolHandler::unopenableUrlGivesNoContext()
{
    TestSupport::MessageLog log;
    QVERIFY(!AvFormatProtocolHandler::create(QUrl::fromLocalFile(m_dir.filePath("missing.avi"))));
    QVERIFY(!log.warnings().isEmpty());
}

QTEST_GUILESS_MAIN(TestAvFormatProtocolHandler)
#include "tst_avformatprotocolhandler.moc"
