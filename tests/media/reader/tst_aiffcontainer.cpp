#include "audiofilefixtures.h"
#include "media/reader/aiffcommon.h"
#include "media/reader/aiffcontainer.h"
#include "media/reader/aifffile.h"
#include "media/reader/audiostream.h"
#include "media/reader/byterange.h"
#include "media/reader/reader.h"
#include "media/reader/uncompressedaudiostream.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QTest>

using namespace AudioFileFixtures;
using Media::OpenSpec;

class TestAiffContainer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extendedRate();
    void headers_data();
    void headers();
    void soundDataStartsAfterItsOffset();
    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void byteRanges();

private:
    QTemporaryDir m_dir;
    QMap<QString, QByteArray> m_decoded;
};

void TestAiffContainer::initTestCase()
{
    using TestSupport::MediaFixtures::audio;
    const QStringList made = TestSupport::MediaFixtures::make(
        m_dir.path(), {{"s16.aiff", audio({"-c:a", "pcm_s16be"})},
                       {"s24.aiff", audio({"-c:a", "pcm_s24be", "-ac", "2"})},
                       {"s8.aiff", audio({"-c:a", "pcm_s8"})},
                       {"sowt.aiff", audio({"-c:a", "pcm_s16le", "-f", "aiff"})},
                       {"alaw.aiff", audio({"-c:a", "pcm_alaw", "-f", "aiff"})},
                       {"ulaw.aiff", audio({"-c:a", "pcm_mulaw", "-f", "aiff"})},
                       {"fl32.aiff", audio({"-c:a", "pcm_f32be", "-f", "aiff"})}});
    QCOMPARE(made.size(), 7);
    const QList<QByteArray> decoded = TestSupport::MediaFixtures::decodeEach(made, {"-f", "s16le"}, ".s16");
    QCOMPARE(decoded.size(), made.size());
    for (int i = 0; i < made.size(); ++i)
        m_decoded.insert(QFileInfo(made[i]).fileName(), decoded[i]);
}

void TestAiffContainer::extendedRate()
{
    QCOMPARE(Aiff::Common::extendedToDouble(QByteArray::fromHex("400EAC44000000000000")), 44100.0);
    QCOMPARE(Aiff::Common::extendedToDouble(QByteArray::fromHex("C00EAC44000000000000")), -44100.0);
    QCOMPARE(Aiff::Common::extendedToDouble(extended(48000)), 48000.0);
}

void TestAiffContainer::headers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("warning");
    const QByteArray samples(4000, '\0');
    QTest::newRow("AIFF 18-byte COMM is NONE") << form("AIFF", chunk("COMM", comm(2, 1000, 16, 44100), true)
                                                                   + chunk("SSND", ssnd(0, samples), true))
                                               << true << "pcm16be" << QString();
    QTest::newRow("AIFC sowt 24-bit") << form("AIFC", chunk("COMM", comm(1, 1000, 24, 48000, "sowt"), true)
                                                         + chunk("SSND", ssnd(0, samples), true))
                                      << true << "pcm24le" << QString();
    QTest::newRow("AIFC upper-case ULAW") << form("AIFC", chunk("COMM", comm(1, 1000, 8, 8000, "ULAW"), true)
                                                             + chunk("SSND", ssnd(0, samples), true))
                                          << true << "mulaw" << QString();
    QTest::newRow("fl64 is refused") << form("AIFC", chunk("COMM", comm(1, 100, 64, 48000, "fl64"), true)
                                                        + chunk("SSND", ssnd(0, samples), true))
                                     << false << "" << "AiffContainer: unhandled compression type 4";
    QTest::newRow("12-bit counts two bytes") << form("AIFF", chunk("COMM", comm(2, 1000, 12, 48000), true)
                                                                + chunk("SSND", ssnd(0, samples), true))
                                             << true << "pcm16be" << QString();
    QTest::newRow("SSND too small") << form("AIFF", chunk("COMM", comm(2, 1000, 16, 48000), true)
                                                       + chunk("SSND", QByteArray(8, '\0') + QByteArray(2992, '\0'), true))
                                    << false << "" << "Aiff::File: SSND space 2992 too small for expected data size 4000";
    QTest::newRow("20-bit") << form("AIFF", chunk("COMM", comm(1, 100, 20, 48000), true)
                                               + chunk("SSND", ssnd(0, samples), true))
                            << false << "" << "AiffContainer: unhandled bit depth 20";
    QTest::newRow("unknown compression") << form("AIFC", chunk("COMM", comm(1, 100, 16, 48000, "ima4"), true)
                                                            + chunk("SSND", ssnd(0, samples), true))
                                         << false << "" << "Aiff::Common: compression id \"ima4\" not recognised";
    QTest::newRow("implausible rate") << form("AIFF", chunk("COMM", comm(1, 100, 16, 999), true)
                                                         + chunk("SSND", ssnd(0, samples), true))
                                      << false << "" << "Aiff::Common: implausible frequency 999";
    QTest::newRow("no COMM") << form("AIFF", chunk("SSND", ssnd(0, samples), true)) << false << ""
                             << "Aiff::File: no COMM chunk found";
    QTest::newRow("no SSND") << form("AIFF", chunk("COMM", comm(1, 100, 16, 48000), true)) << false << ""
                             << "Aiff::File: no SSND chunk found";
    QTest::newRow("another form") << form("8SVX", QByteArray()) << false << ""
                                  << "Aiff::File: FORM type not AIFF or AIFC but \"8SVX\"";
    QTest::newRow("SSND offset past its chunk") << form("AIFF", chunk("COMM", comm(1, 0, 16, 48000), true)
                                                                   + chunk("SSND", be32(100000) + be32(0), true))
                                                << true << "pcm16be" << QString();
}

void TestAiffContainer::headers()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, ok);
    QFETCH(QString, encoding);
    QFETCH(QString, warning);
    const QString path = m_dir.filePath("header.aiff");
    QVERIFY(write(path, file));
    OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::aiff());
    Media::AiffContainer container(spec);
    TestSupport::MessageLog log;
    QCOMPARE(container.initialize(), ok);
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    if (ok)
        QCOMPARE(container.audioStream(0)->encoding().internalName(), encoding);
}

void TestAiffContainer::soundDataStartsAfterItsOffset()
{
    const QString path = m_dir.filePath("offset.aiff");
    const QByteArray samples = QByteArray::fromHex("12345678");
    const QByteArray head = form("AIFF", chunk("COMM", comm(1, 2, 16, 48000), true));
    QVERIFY(write(path, form("AIFF", chunk("COMM", comm(1, 2, 16, 48000), true) + chunk("SSND", ssnd(8, samples), true))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Aiff::File aiff(&file);
    QVERIFY(aiff.read());
    // The chunk's data starts after the FORM header (12), COMM (8 + 18) and
    // the SSND header (8); the samples 16 bytes after that.
    const qint64 chunkData = 12 + 8 + 18 + 8;
    QCOMPARE(aiff.soundOffset(), chunkData + 16);
    QCOMPARE(aiff.soundLength(), qint64(4));
    QCOMPARE(aiff.sampleFrames(), qint64(2));
}

void TestAiffContainer::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("AIFF 16-bit") << "s16.aiff" << "pcm16be" << 0;
    QTest::newRow("AIFF 24-bit stereo") << "s24.aiff" << "pcm24be" << 0;
    QTest::newRow("AIFF 8-bit") << "s8.aiff" << "pcm8s" << 0;
    QTest::newRow("AIFF-C sowt") << "sowt.aiff" << "pcm16le" << 0;
    QTest::newRow("AIFF-C alaw") << "alaw.aiff" << "alaw" << 0;
    QTest::newRow("AIFF-C ulaw") << "ulaw.aiff" << "mulaw" << 1;
    QTest::newRow("AIFF-C fl32") << "fl32.aiff" << "pcmf32be" << 1;
}

void TestAiffContainer::decodesLikeFfmpeg()
{
    QFETCH(QString, name);
    QFETCH(QString, encoding);
    QFETCH(int, tolerance);
    const QString difference =
        compareWithFfmpeg(m_dir.filePath(name), Util::FileType::aiff(), encoding, m_decoded.value(name), tolerance);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestAiffContainer::byteRanges()
{
    const Media::ByteRange null;
    QVERIFY(null.isNull());
    QCOMPARE(null.offset(), qint64(-1));
    QCOMPARE(null.length(), qint64(0));
    QCOMPARE(null.end(), qint64(-1));
    const Media::ByteRange empty(100, 0);
    QVERIFY(!empty.isNull());
    QCOMPARE(empty.end(), qint64(100));
    QVERIFY(Media::ByteRange(-1, 10).isNull());
}

QTEST_GUILESS_MAIN(TestAiffContainer)
#include "tst_aiffcontainer.moc"
