#include "media/reader/mxf/file.h"
#include "media/reader/mxf/indextablesegment.h"
#include "media/reader/mxf/klvpacket.h"
#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"
#include "media/reader/mxf/mxfcontainer.h"
#include "media/reader/mxf/package.h"
#include "media/reader/mxf/parser.h"
#include "media/reader/mxf/partition.h"
#include "media/reader/mxf/primer.h"
#include "media/reader/mxf/reader.h"
#include "media/reader/mxf/sequence.h"
#include "media/reader/mxf/sourceclip.h"
#include "media/reader/mxf/timecodecomponent.h"
#include "media/reader/mxf/track.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "support/widemxf.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace Fixtures = TestSupport::MediaFixtures;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

using TestSupport::WideMxf::be32;
using TestSupport::WideMxf::be64;
using TestSupport::WideMxf::klv;

const QByteArray ClosedCompleteHeader = hex("060e2b34020501010d01020101020400");
const QByteArray PrimerKey = hex("060e2b34020501010d01020101050100");
const QByteArray FillKey = hex("060e2b34010101010301021001000000");

// The value of a partition pack: versions 1.3, KAG 1, the offsets given,
// OP1a and no essence containers.
QByteArray partitionPackValue(quint64 self, quint64 previous, quint64 footer)
{
    QByteArray v;
    v += hex("00010003") + be32(1) + be64(self) + be64(previous) + be64(footer) + be64(0) + be64(0) + be32(0)
       + be64(0) + be32(0);
    v += hex("060e2b34040101010d01020101010900");
    v += be32(0) + be32(16);
    return v;
}

// A local set item: two-byte tag, two-byte length, value.
QByteArray item(quint16 tag, const QByteArray &value)
{
    QByteArray b(4, '\0');
    qToBigEndian(tag, b.data());
    qToBigEndian(quint16(value.size()), b.data() + 2);
    return b + value;
}

// The instance UID that a header-metadata set of the fixture is known by.
QByteArray uid(char name)
{
    return QByteArray(16, name);
}

QByteArray uidBatch(const QByteArray &names)
{
    QByteArray batch = be32(quint32(names.size())) + be32(16);
    for (const char name : names)
        batch += uid(name);
    return batch;
}

// One header-metadata set of a small clip graph: material package P holds
// track T, T names sequence S, S lists source clip C and timecode component K;
// sequence X is listed by no track and lists a component that does not exist.
QByteArray headerSet(char name)
{
    const QByteArray self = item(0x3C0A, uid(name));
    switch (name) {
    case 'P':
        return klv(Mxf::Key::materialPackage().bytes(), self + item(0x4403, uidBatch("T")));
    case 'T':
        return klv(Mxf::Key::track().bytes(), self + item(0x4803, uid('S')));
    case 'S':
        return klv(Mxf::Key::sequence().bytes(), self + item(0x1001, uidBatch("CK")));
    case 'X':
        return klv(Mxf::Key::sequence().bytes(), self + item(0x1001, uidBatch("Z")));
    case 'C':
        return klv(Mxf::Key::sourceClip().bytes(), self);
    case 'K':
        return klv(Mxf::Key::timecodeComponent().bytes(), self);
    }
    return QByteArray();
}

QUuid uuidOf(char name)
{
    return QUuid::fromRfc4122(uid(name));
}

struct Opened
{
    QBuffer buffer;
    std::unique_ptr<Mxf::Parser> parser;
};

std::unique_ptr<Opened> parserOver(const QByteArray &bytes)
{
    auto opened = std::make_unique<Opened>();
    opened->buffer.setData(bytes);
    opened->buffer.open(QIODevice::ReadOnly);
    opened->parser = std::make_unique<Mxf::Parser>(&opened->buffer);
    return opened;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Opens the file as the reading framework does; true when the container
// initialised. Whatever the bytes, this must return.
bool opens(const QString &path, int *frames = nullptr)
{
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::mxf());
    std::unique_ptr<Media::Container> container = Media::MxfContainer::create(spec);
    if (!container || !container->initialize())
        return false;
    if (frames)
        *frames = container->frameCount();
    return true;
}

} // namespace

class TestMxfParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void berLengths_data();
    void berLengths();
    void valueBeyondTheFileIsNotRead();
    void runInAndFill();
    void primerCountIsBoundByItsValue();
    void batchCountsAreCheckedBeforeReading_data();
    void batchCountsAreCheckedBeforeReading();
    void uuidBatchOfAnotherEntrySizeWarnsOnce_data();
    void uuidBatchOfAnotherEntrySizeWarnsOnce();
    void partitionChainThatLoopsEnds();
    void damagedLengthsInARealFile();
    void truncatedFiles();
    void indexEntryArrayLongerThanItsLength_data();
    void indexEntryArrayLongerThanItsLength();
    void componentsBeforeTheirOwners_data();
    void componentsBeforeTheirOwners();

private:
    QTemporaryDir m_dir;
    QByteArray m_op1a;
};

void TestMxfParser::initTestCase()
{
    KELM_REQUIRE_PROGRAMS({"ffmpeg"});
    QVERIFY(m_dir.isValid());
    const QList<Fixtures::Output> outputs = {
        {"op1a.mxf", QStringList{"-map", "0:v", "-map", "1:a", "-ar", "48000", "-vf", "scale=720:576", "-c:v",
                                 "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-f", "mxf"}}};
    QCOMPARE(Fixtures::make(m_dir.path(), outputs, 0.12).size(), 1);
    m_op1a = readFile(m_dir.filePath("op1a.mxf"));
    QVERIFY(m_op1a.size() > 100000);
}

void TestMxfParser::berLengths_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("short form") << hex("05") << qint64(5);
    QTest::newRow("0x80 is zero") << hex("80") << qint64(0);
    QTest::newRow("three bytes") << hex("83000100") << qint64(256);
    QTest::newRow("eight bytes") << hex("880000000000000010") << qint64(16);
    QTest::newRow("nine bytes: the last eight") << hex("89ff0000000000000007") << qint64(7);
    QTest::newRow("all bits set is refused") << hex("88ffffffffffffffff") << qint64(-1);
    QTest::newRow("beyond any offset is refused") << hex("887fffffffffffffff") << qint64(-1);
    QTest::newRow("length bytes cut off") << hex("8400") << qint64(-1);
}

void TestMxfParser::berLengths()
{
    QFETCH(QByteArray, length);
    QFETCH(qint64, expected);
    const QByteArray bytes = ClosedCompleteHeader + length + QByteArray(expected < 0 ? 0 : 32, '\0');
    auto opened = parserOver(bytes);
    TestSupport::MessageLog log;
    const Mxf::KlvPacket packet = opened->parser->packetAt(0);
    if (expected < 0) {
        QVERIFY(packet.isNull());
        return;
    }
    QVERIFY(!packet.isNull());
    QCOMPARE(packet.key(), Mxf::Key(ClosedCompleteHeader));
    QCOMPARE(packet.valueOffset(), qint64(16 + length.size()));
    QCOMPARE(packet.valueLength(), expected);
}

void TestMxfParser::valueBeyondTheFileIsNotRead()
{
    // A length of 2 GiB in a file of a few bytes: the value is refused
    // without allocating it, and the next packet cannot be found.
    auto opened = parserOver(PrimerKey + hex("84") + be32(0x7fffffff) + QByteArray(8, '\0'));
    TestSupport::MessageLog log;
    const Mxf::KlvPacket packet = opened->parser->packetAt(0);
    QVERIFY(!packet.isNull());
    QCOMPARE(packet.valueLength(), qint64(0x7fffffff));
    QVERIFY(packet.bytes().isEmpty());
    QVERIFY(opened->parser->nextPacket().isNull());
    const Mxf::Primer primer = Mxf::Primer::fromData(packet);
    QCOMPARE(primer.size(), 0);
}

void TestMxfParser::runInAndFill()
{
    // A run-in of junk, a header pack, fill, then a primer.
    const QByteArray runIn(3000, '\x5a');
    const QByteArray header = klv(ClosedCompleteHeader, partitionPackValue(0, 0, 0));
    const QByteArray fill = klv(FillKey, QByteArray(100, '\0'));
    const QByteArray primer = klv(PrimerKey, be32(0) + be32(18));
    auto opened = parserOver(runIn + header + fill + primer);
    const Mxf::KlvPacket first = opened->parser->firstPacket();
    QCOMPARE(first.keyOffset(), qint64(runIn.size()));
    QVERIFY(first.key().isPartitionPack());
    QCOMPARE(first.partitionPack().majorVersion, quint16(1));
    QCOMPARE(first.partitionPack().minorVersion, quint16(3));

    const qint64 fillOffset = runIn.size() + header.size();
    QCOMPARE(opened->parser->packetAt(fillOffset).key(), Mxf::Key(FillKey));
    const Mxf::KlvPacket skipped = opened->parser->packetAtSkippingFill(fillOffset);
    QCOMPARE(skipped.key(), Mxf::Key(PrimerKey));
    QCOMPARE(skipped.keyOffset(), fillOffset + fill.size());
    // Fill of another version is answered like any packet.
    QByteArray newerFill = FillKey;
    newerFill[7] = 0x02;
    auto newer = parserOver(header + klv(newerFill, QByteArray(100, '\0')) + primer);
    QCOMPARE(newer->parser->packetAtSkippingFill(header.size()).key(), Mxf::Key(newerFill));

    // The same run-in before a real file: it opens with every frame.
    const QString path = m_dir.filePath("run-in.mxf");
    QVERIFY(writeFile(path, runIn + m_op1a));
    int plain = 0, withRunIn = 0;
    QVERIFY(opens(m_dir.filePath("op1a.mxf"), &plain));
    QVERIFY(opens(path, &withRunIn));
    QCOMPARE(withRunIn, plain);
    QCOMPARE(plain, 3);
}

void TestMxfParser::primerCountIsBoundByItsValue()
{
    QByteArray entries;
    entries += hex("3c0a") + hex("060e2b34010101010101150200000000");
    entries += hex("3b02") + hex("060e2b34010101020702011002040000");
    QBuffer buffer;
    buffer.setData(klv(PrimerKey, be32(1000000) + be32(18) + entries));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Mxf::Parser parser(&buffer);
    TestSupport::MessageLog log;
    const Mxf::Primer primer = Mxf::Primer::fromData(parser.packetAt(0));
    QCOMPARE(primer.size(), 2);
    QCOMPARE(primer.localTag(Mxf::Key(hex("060e2b34010101020702011002040000"))).value(), quint16(0x3b02));
    QVERIFY(log.contains(QtWarningMsg, "beyond the value"));

    buffer.close();
    buffer.setData(klv(PrimerKey, be32(2) + be32(17) + entries));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Mxf::Parser badSize(&buffer);
    QCOMPARE(Mxf::Primer::fromData(badSize.packetAt(0)).size(), 0);
}

void TestMxfParser::batchCountsAreCheckedBeforeReading_data()
{
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<int>("entries");

    QTest::newRow("count and size that fit") << be32(2) + be32(4) + be32(7) + be32(9) << 2;
    QTest::newRow("huge count") << be32(0xffffffff) + be32(4) + be32(7) << 0;
    QTest::newRow("count times size overflows 32 bits") << be32(0x40000001) + be32(4) + be32(7) << 0;
    QTest::newRow("zero size with a count") << be32(5) + be32(0) << 0;
    QTest::newRow("header cut off") << be32(1) << 0;
}

void TestMxfParser::batchCountsAreCheckedBeforeReading()
{
    QFETCH(QByteArray, batch);
    QFETCH(int, entries);
    auto opened = parserOver(batch + QByteArray(16, '\0'));
    TestSupport::MessageLog log;
    const Media::ByteRange range(0, batch.size());
    QCOMPARE(opened->parser->parseInt32Array(range).size(), entries);
    QCOMPARE(opened->parser->parseDeltaEntryArray(range).size(), 0);
    QCOMPARE(opened->parser->parseIndexEntryArray(range, 0).size(), 0);
}

void TestMxfParser::uuidBatchOfAnotherEntrySizeWarnsOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("warnings");

    QTest::newRow("entries of 16 bytes") << 3 << 16 << 0;
    // A set's item holds up to 64 KB: a warning for each entry flooded the log.
    QTest::newRow("entries of one byte") << 65000 << 1 << 1;
    QTest::newRow("entries of 4 bytes") << 1000 << 4 << 1;
}

// Entries of another size than a UID's read as UIDs that name nothing, as
// many as the batch counts.
void TestMxfParser::uuidBatchOfAnotherEntrySizeWarnsOnce()
{
    QFETCH(int, count);
    QFETCH(int, size);
    QFETCH(int, warnings);
    const QByteArray batch = be32(quint32(count)) + be32(quint32(size)) + QByteArray(count * size, '\x5a');
    auto opened = parserOver(batch + QByteArray(16, '\0'));
    TestSupport::MessageLog log;
    const QList<QUuid> uuids = opened->parser->parseUuidArray(Media::ByteRange(0, batch.size()));
    QCOMPARE(uuids.size(), count);
    QCOMPARE(uuids.first().isNull(), size != 16);
    QCOMPARE(uuids.last().isNull(), size != 16);
    QCOMPARE(log.warnings().size(), warnings);
}

void TestMxfParser::partitionChainThatLoopsEnds()
{
    // A footer whose previous partition is itself, and a header that names
    // that footer: the walk stops at the repeated offset.
    const QByteArray header = klv(ClosedCompleteHeader, partitionPackValue(0, 0, 0));
    const quint64 footerAt = quint64(header.size());
    const QByteArray footer =
        klv(hex("060e2b34020501010d01020101040400"), partitionPackValue(footerAt, footerAt, footerAt));
    const QByteArray patched = klv(ClosedCompleteHeader, partitionPackValue(0, 0, footerAt));
    const QString path = m_dir.filePath("loop.mxf");
    QVERIFY(writeFile(path, patched + footer));
    TestSupport::MessageLog log;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Mxf::Reader reader(&file);
    reader.open();
    QVERIFY(!opens(path));
}

void TestMxfParser::damagedLengthsInARealFile()
{
    // Every packet before the essence gets, in turn, a length that runs far
    // past the file (the length field keeps its size, so later offsets stay
    // put). Each damaged file must open or fail with warnings, never crash.
    QBuffer buffer(&m_op1a);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Mxf::Parser parser(&buffer);
    QList<QPair<qint64, int>> lengthFields;
    for (Mxf::KlvPacket packet = parser.firstPacket(); !packet.isNull() && lengthFields.size() < 40;
         packet = parser.nextPacket()) {
        if (packet.key().isEssenceElement())
            break;
        const qint64 at = packet.keyOffset() + 16;
        const int size = int(packet.valueOffset() - at);
        if (size > 1)
            lengthFields << qMakePair(at, size);
    }
    QVERIFY(lengthFields.size() > 10);
    const QString path = m_dir.filePath("damaged.mxf");
    TestSupport::MessageLog log;
    for (const auto &field : qAsConst(lengthFields)) {
        QByteArray damaged = m_op1a;
        damaged[int(field.first)] = char(0x80 | (field.second - 1));
        for (int i = 1; i < field.second; ++i)
            damaged[int(field.first + i)] = char(0x7f);
        QVERIFY(writeFile(path, damaged));
        int frames = 0;
        if (opens(path, &frames))
            QVERIFY2(frames <= 3, qPrintable(QString::number(field.first)));
    }
}

void TestMxfParser::truncatedFiles()
{
    // Cut in the header pack, in the header metadata, in the essence and in
    // the footer: the reader gives a defined answer each time.
    const QString path = m_dir.filePath("cut.mxf");
    TestSupport::MessageLog log;
    for (const double share : {0.0001, 0.002, 0.01, 0.3, 0.6, 0.95, 0.999}) {
        QVERIFY(writeFile(path, m_op1a.left(int(m_op1a.size() * share))));
        int frames = 0;
        if (opens(path, &frames))
            QVERIFY(frames <= 3);
    }
    QVERIFY(writeFile(path, QByteArray()));
    QVERIFY(!opens(path));
}

QTEST_GUILESS_MAIN(TestMxfParser)
// An index entry array of more than 65535 bytes whose 16-bit item length was
// stored modulo 65536 (as some writers do for long clips) is taken at the size
// its own count gives, when that is consistent and stays inside the set.
void TestMxfParser::indexEntryArrayLongerThanItsLength_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lengthDelta");
    QTest::addColumn<int>("expected");
    QTest::newRow("6000 entries, length modulo 65536") << 6000 << 0 << 6000;
    QTest::newRow("small array, exact length") << 10 << 0 << 10;
    QTest::newRow("length that is not the modulo") << 6000 << 1 << 0;
}

void TestMxfParser::indexEntryArrayLongerThanItsLength()
{
    QFETCH(int, count);
    QFETCH(int, lengthDelta);
    QFETCH(int, expected);
    const int entrySize = 11;
    QByteArray array = be32(quint32(count)) + be32(entrySize);
    for (int i = 0; i < count; ++i) {
        QByteArray entry(entrySize, '\0');
        qToBigEndian<quint64>(quint64(i) * 1000, reinterpret_cast<uchar *>(entry.data()) + 3);
        array += entry;
    }
    QByteArray set;
    auto item = [&set](quint16 tag, quint16 length, const QByteArray &value) {
        QByteArray head(4, '\0');
        qToBigEndian<quint16>(tag, reinterpret_cast<uchar *>(head.data()));
        qToBigEndian<quint16>(length, reinterpret_cast<uchar *>(head.data()) + 2);
        set += head + value;
    };
    item(0x3F0C, 8, QByteArray(8, '\0'));
    item(0x3F0A, quint16((array.size() + lengthDelta) & 0xFFFF), array);
    item(0x3F06, 4, be32(7));
    auto opened = parserOver(set);
    TestSupport::MessageLog log;
    const Mxf::LocalSet local = opened->parser->parseLocalSet(Media::ByteRange(0, set.size()));
    const QList<Mxf::IndexEntry> entries = local.indexEntryArray(Mxf::Tags::IndexEntryArray, 0);
    QCOMPARE(entries.size(), expected);
    if (expected > 0) {
        QCOMPARE(entries.last().streamOffset, qint64(expected - 1) * 1000);
        // The item after the array is found where it really is.
        QCOMPARE(local.value<quint32>(Mxf::LocalTag(0x3F06)).value_or(0), quint32(7));
    }
}

void TestMxfParser::componentsBeforeTheirOwners_data()
{
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<int>("warned");
    QTest::addColumn<int>("strays");

    QTest::newRow("usual order") << QByteArray("PTSCK") << 0 << 0;
    QTest::newRow("components before any package") << QByteArray("SCKPT") << 3 << 0;
    QTest::newRow("clip between package and track") << QByteArray("PCTSK") << 1 << 0;
    QTest::newRow("timecode before its sequence") << QByteArray("PTKSC") << 1 << 0;
    QTest::newRow("sequence no track names") << QByteArray("XSCKPT") << 4 << 1;
}

// Sets that come before the set they belong to are attached by instance UID
// once the partition is read; only what nothing names stays aside.
void TestMxfParser::componentsBeforeTheirOwners()
{
    QFETCH(QByteArray, order);
    QFETCH(int, warned);
    QFETCH(int, strays);
    QByteArray bytes = klv(ClosedCompleteHeader, partitionPackValue(0, 0, 0));
    for (const char name : order)
        bytes += headerSet(name);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Mxf::File file(&buffer);
    Mxf::Partition partition(&file, 0, 0);

    TestSupport::MessageLog log;
    QVERIFY(partition.load());
    QCOMPARE(log.warnings().filter(QStringLiteral("Will attempt association")).size(), warned);

    QCOMPARE(partition.orphanSequenceCount(), strays);
    QCOMPARE(partition.orphanSourceClipCount(), 0);
    QCOMPARE(partition.orphanTimecodeComponentCount(), 0);
    QVERIFY(partition.materialPackage());
    const QList<Mxf::Track *> tracks = partition.materialPackage()->tracks();
    QCOMPARE(tracks.size(), 1);
    const QList<Mxf::Sequence *> sequences = tracks.first()->sequences();
    QCOMPARE(sequences.size(), 1);
    const Mxf::Sequence *sequence = sequences.first();
    QCOMPARE(sequence->instanceUid(), uuidOf('S'));
    QCOMPARE(sequence->sourceClips().size(), 1);
    QCOMPARE(sequence->sourceClips().first()->instanceUid(), uuidOf('C'));
    QVERIFY(sequence->timecodeComponent());
    QCOMPARE(sequence->timecodeComponent()->instanceUid(), uuidOf('K'));
}

#include "tst_mxfparser.moc"
