/*
 * Pins the audio encoding table and the ways into it: lookup by internal name or by sample
 * packing, factory calls and a data stream. Expected ids, families and names stand here as
 * literals, so renumbering or renaming an entry fails. A lookup that finds nothing gives a null
 * encoding and logs a warning, which a MessageLog in the test collects. Qt Test runs the slots in
 * order of declaration, and the thread case has to stay first, since a case ahead of it would
 * already have used the table.
 */
#include "media/audioencoding.h"
#include "support/messagelog.h"

#include <QDataStream>
#include <QTest>

#include <thread>
#include <vector>

using Media::AudioPacking;
using TestSupport::MessageLog;

namespace QTest {
// QCOMPARE prints both sides through this when they differ. The id stands beside the name because
// equality goes by id alone: aes3302m(20) and aes3302m(24) have different names but the same id,
// 903.
template<>
char *toString(const AudioEncoding &e)
{
    // qPrintable points into a temporary that dies at the end of the statement, and Qt Test frees
    // the result with delete[], so the text has to be copied with qstrdup.
    return qstrdup(qPrintable(QString("%1 (%2)").arg(e.internalName()).arg(e.id())));
}
} // namespace QTest

class TestAudioEncoding : public QObject
{
    Q_OBJECT

private slots:
    void firstLookupFromManyThreads();
    void registry();
    void factories();
    void nullEncoding();
    void fromInternalName();
    void fromAudioPacking_data();
    void fromAudioPacking();
    void smpte302m();
    void dataStream();
    void packingDebugForm();
};

void TestAudioEncoding::firstLookupFromManyThreads()
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so the buffer never moves while they write. Each thread has
    // its own element, so no lock is needed.
    std::vector<int> ids(16, -1);
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&ids, i] { ids[i] = AudioEncoding::fromInternalName("pcm24le").id(); });
    // Joining comes before the ids are read: it makes the writes visible here, and destroying a
    // thread that is still joinable would end the program.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(ids, std::vector<int>(16, 300));
    QCOMPARE(AudioEncoding::all().size(), 31);
}

void TestAudioEncoding::registry()
{
    // Given by code point, so the expected text does not depend on how the compiler reads the
    // bytes of this source.
    const QString mu = QString(QChar(0x03bc)) + "-law";
    // Rows stand in table order, since the loop below compares by position. The bits are those of
    // the sample and not of its container, so pcm24in32le has 24.
    const struct { int id; int family; int bits; const char *name; QString display; QString familyName; } rows[] = {
        {1, 1, 0, "unknown", "Unknown", "Unknown"},
        {100, 2, 8, "pcm8s", "PCM 8 bit signed", "PCM"},
        {101, 2, 8, "pcm8u", "PCM 8 bit unsigned", "PCM"},
        {200, 2, 16, "pcm16le", "PCM 16 bit little-endian", "PCM"},
        {250, 2, 16, "pcm16be", "PCM 16 bit big-endian", "PCM"},
        {300, 2, 24, "pcm24le", "PCM 24 bit little-endian", "PCM"},
        {301, 2, 24, "pcm24in32le", "PCM 24/32 bit little-endian", "PCM"},
        {350, 2, 24, "pcm24be", "PCM 24 bit big-endian", "PCM"},
        {351, 2, 24, "pcm24in32be", "PCM 24/32 bit big-endian", "PCM"},
        {400, 2, 32, "pcm32le", "PCM 32 bit little-endian", "PCM"},
        {450, 2, 32, "pcm32be", "PCM 32 bit big-endian", "PCM"},
        {500, 2, 64, "pcm64le", "PCM 64 bit little-endian", "PCM"},
        {550, 2, 64, "pcm64be", "PCM 64 bit big-endian", "PCM"},
        {600, 2, 16, "pcmf16le", "PCM 16 bit float little-endian", "PCM"},
        {601, 2, 24, "pcmf24le", "PCM 24 bit float little-endian", "PCM"},
        {602, 2, 32, "pcmf32le", "PCM 32 bit float little-endian", "PCM"},
        {603, 2, 64, "pcmf64le", "PCM 64 bit float little-endian", "PCM"},
        {650, 2, 32, "pcmf32be", "PCM 32 bit float big-endian", "PCM"},
        {700, 3, 8, "alaw", "A-law", "A-law"},
        {800, 4, 8, "mulaw", mu, mu},
        {900, 5, 16, "aes316", "AES3 16-bit eight-channel", "AES"},
        {901, 5, 20, "aes320", "AES3 20-bit eight-channel", "AES"},
        {902, 5, 24, "aes324", "AES3 24-bit eight-channel", "AES"},
        {1000, 6, 16, "mp1", "MPEG layer 1", "MP1"},
        {1001, 6, 16, "mp2", "MPEG layer 2", "MP2"},
        {1002, 6, 16, "mp3", "MP3", "MP3"},
        {1100, 7, 16, "wma", "WMA", "WMA"},
        {1200, 8, 16, "aac", "AAC", "AAC"},
        {1300, 9, 32, "ndiFloat", "NDI float", "NDI"},
        {1400, 10, 16, "ac3", "AC3", "AC3"},
        {1401, 10, 16, "eac3", "EAC3", "EAC3"},
    };
    const QList<AudioEncoding> all = AudioEncoding::all();
    QCOMPARE(all.size(), int(sizeof(rows) / sizeof(rows[0])));
    for (int i = 0; i < all.size(); ++i) {
        const AudioEncoding &e = all.at(i);
        QCOMPARE(e.id(), rows[i].id);
        QCOMPARE(int(e.family()), rows[i].family);
        QCOMPARE(e.bits(), rows[i].bits);
        QCOMPARE(e.internalName(), QString(rows[i].name));
        QCOMPARE(e.displayName(), rows[i].display);
        QCOMPARE(e.familyName(), rows[i].familyName);
        QVERIFY(!e.hasOption());
        QCOMPARE(e.option(), 0);
        // This holds only while names are unique: with two rows of one name, the lookup would give
        // the same id for both.
        QCOMPARE(AudioEncoding::fromInternalName(rows[i].name), e);
    }
}

void TestAudioEncoding::factories()
{
    // Covers 28 of the 31 entries; pcm24in32le, pcm24in32be and ndiFloat are not among these
    // calls. The order must match the names below, since the two lists are paired by index.
    const QList<AudioEncoding> made = {
        AudioEncoding::unknown(),  AudioEncoding::pcm8s(),    AudioEncoding::pcm8u(),    AudioEncoding::pcm16le(),
        AudioEncoding::pcm16be(),  AudioEncoding::pcm24le(),  AudioEncoding::pcm24be(),  AudioEncoding::pcm32le(),
        AudioEncoding::pcm32be(),  AudioEncoding::pcm64le(),  AudioEncoding::pcm64be(),  AudioEncoding::pcmf16le(),
        AudioEncoding::pcmf24le(), AudioEncoding::pcmf32le(), AudioEncoding::pcmf64le(), AudioEncoding::pcmf32be(),
        AudioEncoding::alaw(),     AudioEncoding::mulaw(),    AudioEncoding::aes316(),   AudioEncoding::aes320(),
        AudioEncoding::aes324(),   AudioEncoding::mp1(),      AudioEncoding::mp2(),      AudioEncoding::mp3(),
        AudioEncoding::wma(),      AudioEncoding::aac(),      AudioEncoding::ac3(),      AudioEncoding::eac3(),
    };
    const QStringList names = {"unknown", "pcm8s",    "pcm8u",    "pcm16le",  "pcm16be",  "pcm24le", "pcm24be",
                               "pcm32le", "pcm32be",  "pcm64le",  "pcm64be",  "pcmf16le", "pcmf24le", "pcmf32le",
                               "pcmf64le", "pcmf32be", "alaw",    "mulaw",    "aes316",   "aes320",  "aes324",
                               "mp1",     "mp2",      "mp3",      "wma",      "aac",      "ac3",     "eac3"};
    QCOMPARE(made.size(), names.size());
    for (int i = 0; i < made.size(); ++i) {
        QCOMPARE(made[i].internalName(), names[i]);
        const AudioEncoding registered = AudioEncoding::fromInternalName(names[i]);
        // Compared one by one, because == would pass on a matching id even if the family or bits
        // were wrong.
        QCOMPARE(made[i].id(), registered.id());
        QCOMPARE(made[i].family(), registered.family());
        QCOMPARE(made[i].bits(), registered.bits());
    }
}

void TestAudioEncoding::nullEncoding()
{
    const AudioEncoding null;
    QCOMPARE(null.id(), 0);
    QCOMPARE(null.family(), AudioEncoding::FamilyUnknown);
    QCOMPARE(null.bits(), 0);
    QVERIFY(null.internalName().isEmpty());
    QVERIFY(null.isNull());
    QCOMPARE(null.displayName(), QString("Unknown"));
    QCOMPARE(null.familyName(), QString("Unknown"));
    QCOMPARE(AudioEncoding(5, AudioEncoding::FamilyNull, 0, "x").displayName(), QString("Null"));
    QCOMPARE(AudioEncoding(5, AudioEncoding::Family(11), 0, "x").displayName(), QString("Unknown"));
    // An id outside the table still gets a text made from its family and bits, with a plain word
    // for the part that is not known.
    QCOMPARE(AudioEncoding(199, AudioEncoding::FamilyPcm, 12, "x").displayName(), QString("PCM 12 bit unknown"));
    QCOMPARE(AudioEncoding(1003, AudioEncoding::FamilyMpeg, 16, "x").familyName(), QString("MP?"));
    QCOMPARE(AudioEncoding(1402, AudioEncoding::FamilyAc3, 16, "x").displayName(), QString("AC3 unknown"));
    // Equality is by id alone.
    QCOMPARE(AudioEncoding(200, AudioEncoding::FamilyAac, 1, "other"), AudioEncoding::pcm16le());
}

void TestAudioEncoding::fromInternalName()
{
    MessageLog log;
    QCOMPARE(AudioEncoding::fromInternalName("pcm24le").id(), 300);
    QVERIFY(log.warnings().isEmpty());
    // Matching is case-sensitive, so the upper-case form of a listed name is a miss.
    const AudioEncoding missing = AudioEncoding::fromInternalName("PCM24LE");
    QVERIFY(missing.isNull());
    QCOMPARE(missing.family(), AudioEncoding::FamilyUnknown);
    QCOMPARE(log.warnings(), QStringList{"AudioEncoding::fromInternalName: can't find \"PCM24LE\""});
    log.clear();
    // A factory produces this name, yet the table has no such entry, so it cannot be looked up.
    // After the clear, the count is for this miss alone.
    QVERIFY(AudioEncoding::fromInternalName("aes3302m24").isNull());
    QCOMPARE(log.warnings().size(), 1);
}

void TestAudioEncoding::fromAudioPacking_data()
{
    // The four packing arguments are sample bits, big-endian flag, container bits and float flag:
    // 24, 0, 32, 0 prints as "le 24 in 32". An empty name stands for a miss, an empty warning for
    // silence.
    QTest::addColumn<AudioPacking>("packing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning");
    QTest::newRow("24 in 32 le") << AudioPacking(24, 0, 32, 0) << "pcm24in32le" << QString();
    QTest::newRow("24 in 32 be") << AudioPacking(24, 1, 32, 0) << "pcm24in32be" << QString();
    QTest::newRow("24 le") << AudioPacking(24, 0, 24, 0) << "pcm24le" << QString();
    QTest::newRow("16 be") << AudioPacking(16, 1, 16, 0) << "pcm16be" << QString();
    QTest::newRow("32 float be") << AudioPacking(32, 1, 32, 1) << "pcmf32be" << QString();
    QTest::newRow("32 float le") << AudioPacking(32, 0, 32, 1) << "pcmf32le" << QString();
    QTest::newRow("64 float le") << AudioPacking(64, 0, 64, 1) << "pcmf64le" << QString();
    QTest::newRow("32 int le") << AudioPacking(32, 0, 32, 0) << "pcm32le" << QString();
    // Eight-bit PCM: the byte order tells signed (AIFF) from unsigned (WAV).
    QTest::newRow("8 le unsigned") << AudioPacking(8, 0, 8, 0) << "pcm8u" << QString();
    QTest::newRow("8 be signed") << AudioPacking(8, 1, 8, 0) << "pcm8s" << QString();
    QTest::newRow("20 bits") << AudioPacking(20, 0, 20, 0) << ""
                             << "AudioEncoding::fromAudioPacking: can't find le 20";
    // 16 bits are listed on their own but not in a 32-bit container, so the lookup has to compare
    // the container size too.
    QTest::newRow("16 in 32") << AudioPacking(16, 0, 32, 0) << ""
                              << "AudioEncoding::fromAudioPacking: can't find le 16 in 32";
    QTest::newRow("float be 64") << AudioPacking(64, 1, 64, 1) << ""
                                 << "AudioEncoding::fromAudioPacking: can't find be 64 float";
}

void TestAudioEncoding::fromAudioPacking()
{
    QFETCH(AudioPacking, packing);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    MessageLog log;
    const AudioEncoding found = AudioEncoding::fromAudioPacking(packing);
    QCOMPARE(found.internalName(), name);
    QCOMPARE(found.isNull(), name.isEmpty());
    QCOMPARE(log.warnings(), warning.isEmpty() ? QStringList() : QStringList{warning});
    // A hit must lead back to the packing that found it, with container size and float flag
    // intact.
    if (!found.isNull())
        QCOMPARE(found.audioPacking(), packing);
}

void TestAudioEncoding::smpte302m()
{
    // Both sizes tried here share id 903, just past the last AES row of the registry; the size
    // shows in the internal name.
    const AudioEncoding e = AudioEncoding::aes3302m(24);
    QCOMPARE(e.id(), 903);
    QCOMPARE(e.family(), AudioEncoding::FamilyAes3);
    QCOMPARE(e.bits(), 24);
    QCOMPARE(e.internalName(), QString("aes3302m24"));
    QCOMPARE(e.displayName(), QString("AES3 other"));
    QCOMPARE(e.familyName(), QString("AES"));
    QCOMPARE(AudioEncoding::aes3302m(20).internalName(), QString("aes3302m20"));
    QCOMPARE(AudioEncoding::aes3302m(20), e);
}

void TestAudioEncoding::dataStream()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << AudioEncoding::aac() << AudioEncoding::aes3302m(16);
    }
    // Reading a plain QString back shows that the stream carries the internal name and not the id,
    // so renaming an encoding breaks data already written.
    QDataStream expected(&bytes, QIODevice::ReadOnly);
    QString first;
    expected >> first;
    QCOMPARE(first, QString("aac"));

    MessageLog log;
    QDataStream in(bytes);
    AudioEncoding aac;
    AudioEncoding smpte;
    in >> aac >> smpte;
    QCOMPARE(aac.id(), 1200);
    // It was written by name like the other, but reading goes through the table, which lacks that
    // name, so it comes back null.
    QVERIFY(smpte.isNull());
    QCOMPARE(log.warnings(), QStringList{"AudioEncoding::fromInternalName: can't find \"aes3302m16\""});
}

void TestAudioEncoding::packingDebugForm()
{
    MessageLog log;
    // The container is printed when it differs from the sample size; 16 in 16 is shortened to 16.
    qDebug() << AudioPacking(24, 0, 32, 0);
    qDebug() << AudioPacking(16, 1, 16, 0);
    qDebug() << AudioPacking(32, 0, 32, 1);
    QCOMPARE(log.texts(QtDebugMsg), QStringList({"le 24 in 32", "be 16", "le 32 float"}));
    QVERIFY(AudioPacking(24, 0, 32, 0) != AudioPacking(24, 0, 24, 0));
    QCOMPARE(AudioPacking(24, 0, 32, 0), AudioPacking(24, 0, 32, 0));
}

QTEST_GUILESS_MAIN(TestAudioEncoding)
#include "tst_audioencoding.moc"
