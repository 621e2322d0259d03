#include "media/reader/mxf/file.h"
#include "media/reader/mxf/mxfcontainer.h"
#include "media/reader/mxf/package.h"
#include "media/reader/mxf/partition.h"
#include "media/reader/mxf/partitions.h"
#include "media/reader/mxf/reader.h"
#include "media/reader/mxf/sequence.h"
#include "media/reader/mxf/sourceclip.h"
#include "media/reader/mxf/timecodecomponent.h"
#include "media/reader/mxf/track.h"
#include "media/reader/videostream.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "support/threadcputime.h"
#include "support/widemxf.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <limits>

namespace Fixtures = TestSupport::MediaFixtures;
namespace Wide = TestSupport::WideMxf;

namespace
{

// Far above what these files take once the reader's cost follows their size
// (well under a second), far below what they took when it grew faster
// (20 to 500 s). Counted in the reading thread's processor time: on a busy
// machine the wall clock of the widest open came within 1.3x of the bound.
constexpr qint64 OpenBoundMs = 10000;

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

// What a container tells of a clip, offsets in the file left out: the wide
// forms move the essence along.
QStringList summary(Media::Container &container)
{
    QStringList lines;
    lines << QStringLiteral("frames %1 video %2 audio %3 data %4")
                 .arg(container.frameCount())
                 .arg(container.videoStreamCount())
                 .arg(container.audioStreamCount())
                 .arg(container.dataStreamCount());
    lines << container.frameRate().toRationalString() << container.startTimecode().toString()
          << container.clipName() << container.sourceName()
          << container.creationDate().toString(Qt::ISODateWithMs);
    if (const std::optional<Media::VideoDescriptor> video = container.videoDescriptor(0))
        lines << video->masterMobId << video->fileMobId << video->sourceMobId;
    for (int i = 0; i < container.audioStreamCount(); ++i) {
        if (const std::optional<Media::AudioDescriptor> audio = container.audioDescriptor(i))
            lines << audio->fileMobId;
    }
    if (Media::VideoStream *video = container.videoStream(0)) {
        const Mem::Section packet = video->getData();
        lines << QString::number(packet.size()) + QLatin1Char(' ') +
                     QString::fromLatin1(
                         QByteArray(reinterpret_cast<const char *>(packet.data()), int(packet.size()))
                             .toHex()
                             .left(64));
    }
    return lines;
}

// Opens the file as the reading framework does; an empty list when it does
// not initialise.
QStringList opened(const QString &path, qint64 *elapsedMs = nullptr)
{
    const TestSupport::ThreadCpuTimer timer;
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::mxf());
    std::unique_ptr<Media::Container> container = Media::MxfContainer::create(spec);
    const bool ok = container && container->initialize();
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return ok ? summary(*container) : QStringList();
}

struct Loaded {
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<Mxf::File> file;
    std::unique_ptr<Mxf::Partition> partition;
};

// The one partition of header-metadata sets behind a header pack.
std::unique_ptr<Loaded> loadedPartition(const QByteArray &sets)
{
    QByteArray pack = QByteArray::fromHex("00010003") + QByteArray(4, '\0');
    pack[7] = 1;
    pack +=
        QByteArray(56, '\0') + QByteArray::fromHex("060e2b34040101010d01020101010900") + QByteArray(4, '\0');
    pack += QByteArray::fromHex("00000010");
    auto loaded = std::make_unique<Loaded>();
    loaded->bytes = QByteArray::fromHex("060e2b34020501010d0102010102040083") + QByteArray(1, '\0') +
                    QByteArray(1, char(pack.size() >> 8)) + QByteArray(1, char(pack.size() & 0xff)) + pack +
                    sets;
    loaded->buffer.setData(loaded->bytes);
    loaded->buffer.open(QIODevice::ReadOnly);
    loaded->file = std::make_unique<Mxf::File>(&loaded->buffer);
    loaded->partition = std::make_unique<Mxf::Partition>(loaded->file.get(), 0, 0);
    return loaded;
}

struct Chain {
    QBuffer buffer;
    std::unique_ptr<Mxf::File> file;
    std::unique_ptr<Mxf::Partitions> partitions;
};

// The partitions of a file, read as the frame-wrapped reader reads them; null
// when they do not read.
std::unique_ptr<Chain> readChain(const QByteArray &bytes)
{
    auto chain = std::make_unique<Chain>();
    chain->buffer.setData(bytes);
    if (!chain->buffer.open(QIODevice::ReadOnly))
        return nullptr;
    chain->file = std::make_unique<Mxf::File>(&chain->buffer);
    chain->partitions = std::make_unique<Mxf::Partitions>(chain->file.get(), Mxf::Partition::FrameWrapped);
    return chain->partitions->read() ? std::move(chain) : nullptr;
}

QByteArray clip(char kind, int n)
{
    return Wide::set(0x11, Wide::item(0x3C0A, Wide::uid(kind, n)));
}

QByteArray timecode(int n)
{
    return Wide::set(0x14, Wide::item(0x3C0A, Wide::uid('k', n)));
}

QByteArray sequence(int n, const QList<QByteArray> &components)
{
    return Wide::set(0x0F,
                     Wide::item(0x3C0A, Wide::uid('s', n)) + Wide::item(0x1001, Wide::batch(components)));
}

QByteArray sourcePackage(int n, int tracks)
{
    QList<QByteArray> uids;
    for (int t = 0; t < tracks; ++t)
        uids << Wide::uid('t', n * 1000 + t);
    return Wide::set(0x37, Wide::item(0x3C0A, Wide::uid('p', n)) + Wide::item(0x4403, Wide::batch(uids)));
}

QByteArray track(int n, int sequenceNumber)
{
    return Wide::set(0x3B, Wide::item(0x3C0A, Wide::uid('t', n)) +
                               Wide::item(0x4803, Wide::uid('s', sequenceNumber)));
}

// "c3 c1 | k2" for a sequence's clips and its timecode component.
QString components(const Mxf::Sequence &sequence)
{
    QStringList names;
    for (const Mxf::SourceClip *clip : sequence.sourceClips()) {
        const QByteArray bytes = clip->instanceUid().toRfc4122();
        names << QLatin1Char(bytes.at(0)) + QString::number(qFromBigEndian<quint32>(bytes.constData() + 12));
    }
    if (const Mxf::TimecodeComponent *component = sequence.timecodeComponent()) {
        const QByteArray bytes = component->instanceUid().toRfc4122();
        names << QStringLiteral("| k%1").arg(qFromBigEndian<quint32>(bytes.constData() + 12));
    }
    return names.join(QLatin1Char(' '));
}

} // namespace

class TestMxfWide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wideFilesOpenInTime_data();
    void wideFilesOpenInTime();
    void componentsGoWhereTheyWent_data();
    void componentsGoWhereTheyWent();
    void everyPartitionOfAWideChainInOrder();
    void essenceAcrossBodyPartitions();
    void bodyPartitionsFoundWhereTheirOffsetsFall();

private:
    QTemporaryDir m_dir;
    QByteArray m_op1a;
    QStringList m_plain;
};

void TestMxfWide::initTestCase()
{
    KELM_REQUIRE_PROGRAMS({"ffmpeg"});
    QVERIFY(m_dir.isValid());
    const QList<Fixtures::Output> outputs = {
        {"op1a.mxf", QStringList{"-map", "0:v", "-map", "1:a", "-ar", "48000", "-vf", "scale=720:576", "-c:v",
                                 "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-f", "mxf"}}};
    QCOMPARE(Fixtures::make(m_dir.path(), outputs, 0.12).size(), 1);
    m_op1a = readFile(m_dir.filePath("op1a.mxf"));
    QVERIFY(m_op1a.size() > 100000);
    TestSupport::MessageLog log;
    m_plain = opened(m_dir.filePath("op1a.mxf"));
    QVERIFY(!m_plain.isEmpty());
    QVERIFY2(m_plain.first().startsWith(QLatin1String("frames 3 video 1 audio 1")),
             qPrintable(m_plain.first()));
}

void TestMxfWide::wideFilesOpenInTime_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("share");

    // 150,000 clips in 40 sequences of 3,750 (9.6 MB): each clip was
    // compared with every component of every sequence (45 s and more).
    QTest::newRow("stray sequences and their clips") << 0 << 150000 << 40;
    // 2,000 packages whose components come ahead of their tracks, after 64
    // stray sequences of 500 components (1.3 MB): every package compared
    // every stray component with every waiting one again (minutes).
    QTest::newRow("components ahead of their tracks") << 1 << 2000 << 64;
    // 200,000 partitions (23 MB): each one searched the partitions seen
    // and was put before all of them (37 s).
    QTest::newRow("empty partitions before the footer") << 2 << 200000 << 0;
}

// The wide forms of a small clip open as fast as their size allows and read
// as the clip does.
void TestMxfWide::wideFilesOpenInTime()
{
    QFETCH(int, shape);
    QFETCH(int, count);
    QFETCH(int, share);
    QByteArray bytes;
    if (shape == 0)
        bytes = Wide::withSetsAfterPrimer(m_op1a, Wide::strayComponents(count, share));
    else if (shape == 1)
        bytes = Wide::withSetsAfterPrimer(m_op1a, Wide::componentsAheadOfTracks(count, share, 500));
    else
        bytes = Wide::withEmptyPartitionsBeforeFooter(m_op1a, count);
    QVERIFY(bytes.size() > 1000000);
    const QString path = m_dir.filePath(QStringLiteral("wide-%1.mxf").arg(shape));
    QVERIFY(writeFile(path, bytes));

    TestSupport::MessageLog log;
    qint64 elapsed = 0;
    const QStringList wide = opened(path, &elapsed);
    QVERIFY2(
        elapsed < OpenBoundMs,
        qPrintable(QStringLiteral("%1 ms of processor time for %2 bytes").arg(elapsed).arg(bytes.size())));
    QCOMPARE(wide, m_plain);

    // The metadata reader sees every set where it belongs.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Mxf::Reader reader(&file);
    const TestSupport::ThreadCpuTimer timer;
    QVERIFY(reader.open());
    QVERIFY2(timer.elapsed() < OpenBoundMs,
             qPrintable(QStringLiteral("%1 ms of processor time").arg(timer.elapsed())));
    const Mxf::Partition *partition = reader.metadataPartition();
    QVERIFY(partition);
    QCOMPARE(partition->orphanSourceClipCount(), 0);
    QCOMPARE(partition->orphanTimecodeComponentCount(), 0);
    if (shape == 0)
        QCOMPARE(partition->orphanSequenceCount(), share);
    if (shape == 1) {
        QCOMPARE(partition->orphanSequenceCount(), share);
        const QList<Mxf::Package *> packages = partition->sourcePackages();
        QCOMPARE(packages.size(), count + 1);
        for (const int p : {0, count / 2, count - 1}) {
            const QList<Mxf::Track *> tracks = packages.at(p)->tracks();
            QCOMPARE(tracks.size(), 1);
            QCOMPARE(tracks.first()->sequences().size(), 1);
            QCOMPARE(components(*tracks.first()->sequences().first()), QStringLiteral("c%1 | k%1").arg(p));
        }
    }
    if (shape == 2)
        QCOMPARE(reader.partitions()->partitions().size(), count + 2);
}

void TestMxfWide::componentsGoWhereTheyWent_data()
{
    QTest::addColumn<QByteArray>("sets");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("strayClips");

    // One package of two tracks: t0 names s0, t1 names s1 (where there is one).
    const QByteArray package = sourcePackage(0, 2);
    const QByteArray tracks = track(0, 0) + track(1, 1);
    QTest::newRow("clips in the order read, not the order listed")
        << clip('c', 2) + clip('c', 1) + sequence(0, {Wide::uid('c', 1), Wide::uid('c', 2)}) + package +
               tracks
        << QStringList{"s0: c2 c1"} << 0;
    QTest::newRow("the first sequence read that lists a clip takes it")
        << clip('c', 1) + sequence(1, {Wide::uid('c', 1)}) + sequence(0, {Wide::uid('c', 1)}) + package +
               tracks
        << QStringList{"s0: ", "s1: c1"} << 0;
    QTest::newRow("a clip listed twice by one sequence comes once")
        << clip('c', 1) + sequence(0, {Wide::uid('c', 1), Wide::uid('c', 1)}) + package + tracks
        << QStringList{"s0: c1"} << 0;
    QTest::newRow("two clips of one UID both go to the sequence")
        << clip('c', 1) + clip('c', 1) + sequence(0, {Wide::uid('c', 1)}) + package + tracks
        << QStringList{"s0: c1 c1"} << 0;
    QTest::newRow("a waiting sequence before a placed one")
        << clip('c', 1) + sequence(1, {Wide::uid('c', 1)}) + package + track(0, 0) +
               sequence(0, {Wide::uid('c', 1)}) + track(1, 1)
        << QStringList{"s0: ", "s1: c1"} << 0;
    QTest::newRow("a placed sequence takes what no waiting one lists")
        << package + clip('c', 1) + timecode(1) + track(0, 0) +
               sequence(0, {Wide::uid('c', 1), Wide::uid('k', 1)}) + track(1, 1) + sequence(1, {})
        << QStringList{"s0: c1 | k1", "s1: "} << 0;
    QTest::newRow("the last timecode read is kept")
        << timecode(1) + timecode(2) + sequence(0, {Wide::uid('k', 2), Wide::uid('k', 1)}) + package + tracks
        << QStringList{"s0: | k2"} << 0;
    QTest::newRow("a clip nothing lists stays aside")
        << clip('c', 9) + clip('c', 1) + sequence(0, {Wide::uid('c', 1)}) + package + tracks
        << QStringList{"s0: c1"} << 1;
    QTest::newRow("a clip without an instance UID matches nothing")
        << Wide::set(0x11, QByteArray()) + sequence(0, {QByteArray(16, '\0')}) + package + tracks
        << QStringList{"s0: "} << 1;
}

// Sets read before their owners are attached as they always were: by
// instance UID, the first owner in reading order taking each, in the order
// the sets were read.
void TestMxfWide::componentsGoWhereTheyWent()
{
    QFETCH(QByteArray, sets);
    QFETCH(QStringList, expected);
    QFETCH(int, strayClips);
    auto loaded = loadedPartition(sets);
    TestSupport::MessageLog log;
    QVERIFY(loaded->partition->load());
    QCOMPARE(loaded->partition->sourcePackages().size(), 1);
    QStringList found;
    for (const Mxf::Track *track : loaded->partition->sourcePackages().first()->tracks()) {
        for (const Mxf::Sequence *sequence : track->sequences()) {
            const QByteArray bytes = sequence->instanceUid().toRfc4122();
            found << QStringLiteral("s%1: ").arg(qFromBigEndian<quint32>(bytes.constData() + 12)) +
                         components(*sequence);
        }
    }
    QCOMPARE(found, expected);
    QCOMPARE(loaded->partition->orphanSourceClipCount(), strayClips);
}

// A chain of many partitions is read whole and in file order, each at its
// own offset, the index of the header where it was.
void TestMxfWide::everyPartitionOfAWideChainInOrder()
{
    TestSupport::MessageLog log;
    const std::unique_ptr<Chain> chain = readChain(Wide::withEmptyPartitionsBeforeFooter(m_op1a, 1000));
    QVERIFY(chain);
    const Mxf::Partitions &partitions = *chain->partitions;
    const QList<Mxf::Partition *> list = partitions.partitions();
    QCOMPARE(list.size(), 1002);
    QVERIFY(partitions.header());
    QVERIFY(partitions.footer());
    for (int i = 1; i < list.size(); ++i)
        QVERIFY(list.at(i - 1)->offset() < list.at(i)->offset());
    QCOMPARE(partitions.essencePartitionCount(), 1);
    QCOMPARE(partitions.indexSegments().size(), 1);
    QCOMPARE(partitions.indexOffset(0), list.first()->lastIndexSegmentOffset());
}

// Each packet is read from the body partition that holds its stream
// offset: every frame of a clip whose essence spans several partitions comes
// out as ffmpeg copies it out.
void TestMxfWide::essenceAcrossBodyPartitions()
{
    const QList<Fixtures::Output> outputs = {
        {"bodies.mxf",
         Fixtures::video({"-c:v", "mpeg2video", "-g", "12", "-bf", "0", "-b:v", "200k", "-f", "mxf"})}};
    const QStringList made = Fixtures::make(m_dir.path(), outputs, 24);
    QCOMPARE(made.size(), 1);
    const QByteArray expected = Fixtures::decode({"-i", made.first()}, {"-c:v", "copy", "-f", "mpeg2video"});
    QVERIFY(expected.size() > 100000);

    QFile file(made.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    Mxf::File mxf(&file);
    Mxf::Partitions partitions(&mxf, Mxf::Partition::FrameWrapped);
    TestSupport::MessageLog log;
    QVERIFY(partitions.read());
    QVERIFY2(partitions.essencePartitionCount() >= 3,
             qPrintable(QString::number(partitions.essencePartitionCount())));

    Media::OpenSpec spec;
    spec.setPrimary(made.first());
    spec.setFileType(Util::FileType::mxf());
    std::unique_ptr<Media::Container> container = Media::MxfContainer::create(spec);
    QVERIFY(container && container->initialize());
    QCOMPARE(container->frameCount(), 600);
    Media::VideoStream *video = container->videoStream(0);
    QVERIFY(video);
    QByteArray read;
    for (int frame = 0; frame < container->frameCount(); ++frame) {
        const Mem::Section packet = video->getData();
        QVERIFY2(!packet.isNull(), qPrintable(QString::number(frame)));
        read += QByteArray(reinterpret_cast<const char *>(packet.data()), int(packet.size()));
        video->consume(int(packet.size()));
    }
    QCOMPARE(read.size(), expected.size());
    QVERIFY(read == expected);
}

// Body offsets that do not rise (no writer makes them; a file may hold them)
// are looked up as those that do, in time that follows the partitions' count
// for each packet read; a walk over every partition for each packet made the
// packets of a file wide with partitions cost their square.
void TestMxfWide::bodyPartitionsFoundWhereTheirOffsetsFall()
{
    constexpr int Count = 200000;
    constexpr quint64 Beyond = quint64(1) << 40;
    QList<quint64> bodyOffsets;
    for (int i = 0; i < Count; ++i)
        bodyOffsets << Beyond + quint64((qint64(i) * 7919) % Count) * 1000;
    TestSupport::MessageLog log;
    const std::unique_ptr<Chain> chain =
        readChain(Wide::withEssencePartitionsBeforeFooter(m_op1a, bodyOffsets));
    QVERIFY(chain);
    QVERIFY(chain->buffer.size() > 1000000);
    const Mxf::Partitions &partitions = *chain->partitions;
    const int count = partitions.essencePartitionCount();
    QVERIFY2(count > Count, qPrintable(QString::number(count)));
    const int first = count - Count;
    for (int i = 0; i < Count; i += 9973)
        QCOMPARE(partitions.bodyOffset(first + i), bodyOffsets.at(i));

    // As many packets as partitions, each in the clip's own essence or just
    // past a partition's body offset.
    QVector<int> found(Count);
    const TestSupport::ThreadCpuTimer timer;
    found[0] = partitions.essencePartitionHolding(0);
    for (int i = 1; i < Count; ++i)
        found[i] = partitions.essencePartitionHolding(bodyOffsets.at(i) + quint64(i % 1001));
    QVERIFY2(timer.elapsed() < OpenBoundMs,
             qPrintable(QStringLiteral("%1 ms of processor time").arg(timer.elapsed())));

    // The last partition after the first at or before the offset, found by
    // walking them all, for some of the packets.
    const auto walked = [&](quint64 streamOffset) {
        int chosen = 0;
        for (int p = 1; p < count; ++p) {
            if (partitions.bodyOffset(p) <= streamOffset)
                chosen = p;
        }
        return chosen;
    };
    QCOMPARE(found[0], walked(0));
    QVERIFY(found[0] < first);
    for (int i = 1; i < Count; i += 997)
        QCOMPARE(found[i], walked(bodyOffsets.at(i) + quint64(i % 1001)));
    QCOMPARE(partitions.essencePartitionHolding(Beyond - 1), walked(Beyond - 1));
    QCOMPARE(partitions.essencePartitionHolding(std::numeric_limits<quint64>::max()), count - 1);
}

QTEST_GUILESS_MAIN(TestMxfWide)
#include "tst_mxfwide.moc"
