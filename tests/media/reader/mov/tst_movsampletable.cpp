/*
 * Checks how MOV atoms are walked and how the sample table read from an "stbl" payload answers
 * lookups of time, byte range, sync state and composition offset. Each test assembles its atoms in
 * memory, reads them through the parser and compares the answers with values worked out by hand.
 * No state is shared between tests. Damaged input is expected to end a walk, refuse the whole
 * table or give a neutral answer, and where a warning is expected it is checked through a message
 * log. The last tests start from empty tables and append runs and samples, as a fragmented file
 * needs.
 */
#include "media/reader/mov/parser.h"
#include "media/reader/mov/sampletable.h"
#include "movatoms.h"
#include "support/messagelog.h"

#include <QTest>

#include <limits>

using namespace MovAtoms;

Q_DECLARE_METATYPE(Media::ByteRange)

namespace {

//! The sample table of an "stbl" atom's payload.
std::unique_ptr<Mov::SampleTable> readStbl(const QByteArray &stblPayload)
{
    // The bytes live only as long as this call, while callers query the returned table afterwards,
    // so the table must have taken what it needs from the reader by then. A refused payload comes
    // back as a null pointer, which is why callers check the result before using it.
    Bytes bytes(atom("stbl", stblPayload));
    Mov::Parser parser(bytes.reader());
    const Mov::Atom stbl = parser.first();
    Binary::Reader reader = parser.readerFor(stbl);
    return Mov::SampleTable::read(reader);
}

// Parallel lists: the same index in each describes the same atom. Sizes are those of the payload
// without the header, so an "ftyp" atom holding "isom" counts as 4.
struct Walked
{
    QStringList types;
    QList<qint64> positions;
    QList<qint64> sizes;
};

Walked walk(const QByteArray &bytes)
{
    Bytes device(bytes);
    Mov::Parser parser(device.device());
    Walked walked;
    // An invalid atom ends the loop both at the end of the data and at a header the parser
    // refuses. The lists look alike in the two cases, so only the logged warning tells them apart.
    for (Mov::Atom a = parser.first(); a.isValid(); a = parser.next()) {
        walked.types << a.type().toString();
        walked.positions << a.position();
        walked.sizes << a.size();
    }
    return walked;
}

} // namespace

// QtTest runs the private slots as tests. A slot with the suffix _data fills the table of rows for
// the slot of the same name, which then runs once for each row, so the two names must stay in
// step.
class TestMovSampleTable : public QObject
{
    Q_OBJECT

private slots:
    void atomWalks_data();
    void atomWalks();
    void payloadReaderStaysInsideItsAtom();
    void timeToSample_data();
    void timeToSample();
    void chunksAndRanges();
    void stscOutOfOrderEntryIsSkipped();
    void descriptionFormats_data();
    void descriptionFormats();
    void syncAndCompositionTables();
    void fixedSampleSizeOfSound();
    void brokenTablesRefuseOrAnswerNeutrally_data();
    void brokenTablesRefuseOrAnswerNeutrally();
    void longRecordingTimesStayExact();
    void fragmentRunsResolveToTheirChunk();
    void fragmentTimesFollowTheDecodeTimes_data();
    void fragmentTimesFollowTheDecodeTimes();
};

void TestMovSampleTable::atomWalks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QList<qint64>>("sizes");
    // An empty string means that the walk must log no warning at all, not just that none is
    // checked.
    QTest::addColumn<QString>("warning");

    const QByteArray two = atom("ftyp", "isom") + atom("free");
    QTest::newRow("two atoms") << two << QStringList{"ftyp", "free"} << QList<qint64>{4, 0} << QString();
    QTest::newRow("zero fillers are stepped over")
        << (atom("ftyp", "isom") + be32(0) + be32(0) + atom("free")) << QStringList{"ftyp", "free"}
        << QList<qint64>{4, 0} << QString();
    // A 32-bit size of 1 announces a 64-bit size after the type. The header is then 16 bytes long,
    // so a total of 20 leaves the 4 bytes "abcd" as payload.
    QTest::newRow("extended size") << (be32(1) + QByteArray("mdat") + be64(20) + "abcd" + atom("free"))
                                   << QStringList{"mdat", "free"} << QList<qint64>{4, 0} << QString();
    // The size counts its own 8-byte header, so 2 and 7 cannot be true sizes. The atoms found
    // before the bad one must still be reported.
    for (const quint32 bad : {2u, 7u}) {
        QTest::addRow("size %u ends the walk", bad)
            << (atom("ftyp", "isom") + be32(bad) + "free") << QStringList{"ftyp"} << QList<qint64>{4}
            << QString("Mov::Parser: bad size");
    }
    // 16 is just the length of the extended header and is expected to be refused too. The other
    // value has the top bit set and would turn negative as a signed 64-bit size.
    for (const quint64 bad : {quint64(16), quint64(0x8000000000000000ull)}) {
        QTest::addRow("extended size %llx ends the walk", bad)
            << (be32(1) + QByteArray("mdat") + be64(bad) + QByteArray(8, 0)) << QStringList() << QList<qint64>()
            << QString("Mov::Parser: bad extended size");
    }
    // Six bytes follow "ftyp" here, two short of a full header, so the type cannot be read.
    QTest::newRow("truncated header") << (atom("ftyp", "isom") + be32(20) + "fr") << QStringList{"ftyp"}
                                      << QList<qint64>{4} << QString("not enough bytes");
    // The claimed size is reported as it stands, 1000 - 8 = 992, although far fewer bytes follow.
    // The "free" atom lies inside the claimed span and so must not be found.
    QTest::newRow("atom longer than its file is the last") << (be32(1000) + "mdat" + "xyz" + atom("free"))
                                                           << QStringList{"mdat"} << QList<qint64>{992} << QString();
}

void TestMovSampleTable::atomWalks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, types);
    QFETCH(QList<qint64>, sizes);
    QFETCH(QString, warning);

    // The log is created before the walk because the warnings arise during it.
    TestSupport::MessageLog log;
    const Walked walked = walk(bytes);
    QCOMPARE(walked.types, types);
    QCOMPARE(walked.sizes, sizes);
    if (warning.isEmpty())
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    else
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestMovSampleTable::payloadReaderStaysInsideItsAtom()
{
    // The inner atom claims 100 bytes but its parent holds 12: the sub-reader
    // is clamped to the parent and the reads past it fail.
    const QByteArray inner = be32(100) + "stsz" + "abcd";
    Bytes bytes(atom("moov", inner) + atom("free", "zzzz"));
    Mov::Parser top(bytes.device());
    const Mov::Atom moov = top.first();
    // An atom's position is that of its payload: the header of "moov" takes bytes 0 to 7.
    QCOMPARE(moov.position(), qint64(8));
    // The second parser works on the payload of "moov" alone, so its end is the end of that atom
    // and not of the device.
    Mov::Parser parser(top.readerFor(moov));
    TestSupport::MessageLog log;
    const Mov::Atom stsz = parser.first();
    QCOMPARE(stsz.type().toString(), QString("stsz"));
    Binary::Reader reader = parser.readerFor(stsz);
    QCOMPARE(reader.readBytes(4), QByteArray("abcd"));
    QVERIFY(reader.readBytes(1).isEmpty());
    QVERIFY(!parser.next().isValid());
    // Reading within "moov" must not disturb the outer parser, which still steps from the end of
    // "moov" to its sibling.
    QCOMPARE(top.next().type().toString(), QString("free"));
}

void TestMovSampleTable::timeToSample_data()
{
    QTest::addColumn<QByteArray>("sttsAtom");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("constant");
    QTest::addColumn<QList<qint64>>("times");   // sampleAtTime probes
    QTest::addColumn<QList<qint64>>("samples"); // -1: refused
    QTest::addColumn<qint64>("sample");
    QTest::addColumn<qint64>("timeOfSample");

    // 100 samples of 1001 units last 100100. Time 1000 still belongs to sample 0 and 1001 starts
    // sample 1. The end is exclusive, so 100100 is refused just as -1 is.
    QTest::newRow("one entry") << stts({{100, 1001}}) << qint64(100100) << true
                               << QList<qint64>{0, 1000, 1001, 100100, -1} << QList<qint64>{0, 0, 1, -1, -1}
                               << qint64(99) << qint64(99099);
    // Samples start at 0, 10, 20, 40 and 60, so time 45 falls in sample 3. The probes then go back
    // to 19 and 20, the two sides of the border between the entries, so an answer must not depend
    // on the lookup before it.
    QTest::newRow("two entries") << stts({{2, 10}, {3, 20}}) << qint64(80) << false << QList<qint64>{45, 19, 20}
                                 << QList<qint64>{3, 1, 2} << qint64(3) << qint64(40);
    // The entry with no samples adds nothing to the total of 4 * 25 = 100, and time 0 must find a
    // sample of the second entry. The duration does not count as constant here, although the
    // samples that exist all last 25.
    QTest::newRow("empty entry is replaced") << stts({{0, 50}, {4, 25}}) << qint64(100) << false
                                             << QList<qint64>{0, 99} << QList<qint64>{0, 3} << qint64(2) << qint64(50);
}

void TestMovSampleTable::timeToSample()
{
    QFETCH(QByteArray, sttsAtom);
    QFETCH(qint64, total);
    QFETCH(bool, constant);
    QFETCH(QList<qint64>, times);
    QFETCH(QList<qint64>, samples);
    QFETCH(qint64, sample);
    QFETCH(qint64, timeOfSample);

    // The description atom comes along because a table is refused when it has no description
    // entry. The other tables may be absent for lookups by time.
    const auto st = readStbl(stsd("avc1") + sttsAtom);
    QVERIFY(st);
    QCOMPARE(st->totalDuration(), total);
    QCOMPARE(st->hasConstantDuration(), constant);
    QCOMPARE(st->timeOf(sample), timeOfSample);
    for (int i = 0; i < times.size(); ++i) {
        // A fresh log for each probe ties a warning to the time that caused it: it must appear
        // exactly when the time is refused.
        TestSupport::MessageLog log;
        const std::optional<qint64> found = st->sampleAtTime(times[i]);
        QCOMPARE(found.value_or(-1), samples[i]);
        QCOMPARE(log.contains(QtWarningMsg, "Mov::SampleTable: time out of range"), samples[i] < 0);
    }
}

void TestMovSampleTable::chunksAndRanges()
{
    // The "stsc" entries read as first chunk, samples per chunk, description. Chunks 1 and 2 thus
    // hold four samples each and chunks 3 and 4 two each, which makes the 12 samples of 10 bytes
    // that "stsz" declares.
    const auto st = readStbl(stsd("avc1") + stts({{12, 1}}) + table("stsc", 2, words({1, 4, 1, 3, 2, 1}))
                                + fullAtom("stsz", 0, words({10, 12})) + table("stco", 4, words({100, 200, 300, 400})));
    QVERIFY(st);
    QCOMPARE(st->sampleCount(), qint64(12));
    // The probes are mainly the first and last samples of the chunks, where a wrong step to the
    // next chunk would show. Sample 7 is the fourth of chunk 2: 200 + 3 * 10 = 230.
    const QList<std::pair<qint64, Media::ByteRange>> expected{
        {0, {100, 10}}, {3, {130, 10}}, {4, {200, 10}}, {7, {230, 10}},
        {8, {300, 10}}, {9, {310, 10}}, {10, {400, 10}}, {11, {410, 10}}};
    for (const auto &e : expected)
        QCOMPARE(st->rangeOfSample(e.first), e.second);

    qint64 obtained = 0;
    // A range never crosses into another chunk, as the next one may lie elsewhere in the file.
    // From sample 8 only 8 and 9 are left in chunk 3, so five requested samples yield two, and the
    // caller learns this from the last argument.
    QCOMPARE(st->rangeOfSamples(8, 5, obtained), Media::ByteRange(300, 20));
    QCOMPARE(obtained, qint64(2));
    QCOMPARE(st->rangeOfSamples(0, 3, obtained), Media::ByteRange(100, 30));
    QCOMPARE(obtained, qint64(3));

    // Listed sizes: a sample's offset adds the sizes before it in its chunk,
    // and a run whose first and last sizes differ is refused.
    const auto listed = readStbl(stsd("avc1") + stts({{3, 1}}) + table("stsc", 1, words({1, 3, 1}))
                                 + fullAtom("stsz", 0, words({0, 3, 5, 7, 5})) + table("stco", 1, words({1000})));
    QVERIFY(listed);
    // A common size of 0 in "stsz" means that the sizes are listed: 5, 7 and 5. Sample 2 starts at
    // 1000 + 5 + 7 = 1012.
    QCOMPARE(listed->rangeOfSample(2), Media::ByteRange(1012, 5));
    // The first and last sizes are both 5, so the differing 7 between them does not refuse the
    // run, and the length is the true sum of 17.
    QCOMPARE(listed->rangeOfSamples(0, 3, obtained), Media::ByteRange(1000, 17));
    TestSupport::MessageLog log;
    QVERIFY(listed->rangeOfSamples(0, 2, obtained).isNull());
    QVERIFY(log.contains(QtWarningMsg, "Mov::SampleTable::findSampleByIndex: sample sizes differ"));
}

void TestMovSampleTable::stscOutOfOrderEntryIsSkipped()
{
    TestSupport::MessageLog log;
    const auto st = readStbl(stsd("avc1") + stts({{8, 1}}) + table("stsc", 2, words({3, 4, 1, 2, 2, 1}))
                                + fullAtom("stsz", 0, words({1, 8})) + table("stco", 4, words({0, 10, 20, 30})));
    QVERIFY(st);
    // The second entry names chunk 2 after chunk 3. Only that entry is dropped, and the table
    // stays readable.
    QVERIFY(log.contains(QtWarningMsg, "Mov::SampleToChunkTable: out of order, ignoring entry"));
    // The first entry stays: four samples a chunk, sample 0 in chunk 3.
    QCOMPARE(st->rangeOfSample(5), Media::ByteRange(31, 1));

    log.clear();
    // Chunk numbers start at 1. A first chunk of 0 refuses the whole table, unlike an entry out of
    // order.
    QVERIFY(!readStbl(stsd("avc1") + table("stsc", 1, words({0, 4, 1}))));
    QVERIFY(log.contains(QtWarningMsg, "Mov::Reader: bad first chunk number"));
}

void TestMovSampleTable::descriptionFormats_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("same format") << QByteArray("avc1") << QByteArray("avc1") << true;
    QTest::newRow("Avid DNx pair") << QByteArray("AVdh") << QByteArray("AVdn") << true;
    QTest::newRow("different codecs") << QByteArray("mp4v") << QByteArray("avc1") << false;
}

void TestMovSampleTable::descriptionFormats()
{
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, first);
    QFETCH(bool, accepted);

    // Builds one description entry: size, format, six reserved bytes, a two-byte index and then
    // the data. The size counts its own four bytes, hence the + 4.
    const auto entry = [](const QByteArray &format, const QByteArray &data) {
        const QByteArray e = format + QByteArray(6, 0) + be16(1) + data;
        return be32(quint32(e.size() + 4)) + e;
    };
    TestSupport::MessageLog log;
    const auto st = readStbl(table("stsd", 2, entry(first, "first") + entry(second, QByteArray())));
    QCOMPARE(bool(st), accepted);
    // The warning depends only on the formats being different, not on the outcome: the pair "AVdn"
    // and "AVdh" is accepted and still logs it.
    QCOMPARE(log.contains(QtWarningMsg, "multiple stsd entries with different formats"), first != second);
    if (st) {
        // With two entries accepted, the format and data are those of the first. The second entry
        // carries no data, so a mix-up would show.
        QCOMPARE(st->firstDescriptionFormat().bytes(), first);
        QCOMPARE(st->firstDescriptionData(), QByteArray("first"));
    }

    log.clear();
    QVERIFY(!readStbl(table("stsd", 0, QByteArray())));
    QVERIFY(log.contains(QtWarningMsg, "Mov::Reader: no stsd entries"));
}

void TestMovSampleTable::syncAndCompositionTables()
{
    // "stss" and "stps" number samples from 1 while the lookups count from 0: the listed 1 and 25
    // are samples 0 and 24, and 13 is sample 12.
    const auto st = readStbl(stsd("avc1") + stts({{25, 1001}}) + table("stss", 2, words({1, 25}))
                                + table("stps", 1, words({13}))
                                + table("ctts", 3, words({1, 1001, 1, 2002, 1, 0})));
    QVERIFY(st);
    QVERIFY(st->hasSyncTable());
    QVERIFY(st->isSync(0));
    QVERIFY(st->isSync(24));
    QVERIFY(!st->isSync(1));
    QVERIFY(st->isPartialSync(12));
    QVERIFY(st->hasCompositionOffsets());
    QCOMPARE(st->compositionOffsetOf(1), 2002);
    TestSupport::MessageLog log;
    // The three "ctts" entries cover samples 0 to 2. Past them the offset is 0, with a warning,
    // instead of a failure.
    QCOMPARE(st->compositionOffsetOf(3), 0);
    QVERIFY(log.contains(QtWarningMsg, "Mov::ComposTimeToSampleTable: out of range"));
    // Without a size table the earliest presentation is 0; with one it is
    // the smallest decode time plus offset of the first samples.
    QCOMPARE(st->earliestPresentation(), qint64(0));
    const auto sized = readStbl(stsd("avc1") + stts({{3, 1001}}) + fullAtom("stsz", 0, words({5, 3}))
                                + table("ctts", 3, words({1, 1001, 1, 2002, 1, 0})));
    QVERIFY(sized);
    // Decode times 0, 1001 and 2002 plus offsets 1001, 2002 and 0 give 1001, 3003 and 2002. The
    // smallest is the answer, so neither the first sample's decode time nor the smallest offset
    // would do.
    QCOMPARE(sized->earliestPresentation(), qint64(1001));
}

void TestMovSampleTable::fixedSampleSizeOfSound()
{
    const auto st = readStbl(stsd("twos") + stts({{2000, 1}}) + table("stsc", 1, words({1, 2000, 1}))
                                + fullAtom("stsz", 0, words({1, 2000})) + table("stco", 1, words({5000})));
    QVERIFY(st);
    // The size set here replaces the 1 given by "stsz" in each later lookup. Sample 1000 then lies
    // at 5000 + 1000 * 4 = 9000.
    st->setFixedSampleSize(4);
    QCOMPARE(st->firstSampleSize(), 4u);
    QCOMPARE(st->rangeOfSample(1000), Media::ByteRange(9000, 4));
    qint64 obtained = 0;
    // Only 1000 of the 2000 samples are left from sample 1000 on, so the request for 10000 is cut
    // to 1000 * 4 = 4000 bytes.
    QCOMPARE(st->rangeOfSamples(1000, 10000, obtained), Media::ByteRange(9000, 4000));
    QCOMPARE(obtained, qint64(1000));
}

void TestMovSampleTable::brokenTablesRefuseOrAnswerNeutrally_data()
{
    QTest::addColumn<QByteArray>("payload");
    // False means that reading must return no table. True means that the table is read and the
    // lookups have to cope with what it lacks.
    QTest::addColumn<bool>("readable");

    // The count is given apart from the entries, so it can claim a million of them over the bytes
    // of a single one. Such a count has to be refused, not trusted for reading.
    QTest::newRow("stts count beyond its bytes") << (stsd("avc1") + table("stts", 1000000, words({1, 1}))) << false;
    QTest::newRow("stsz count beyond its bytes") << (stsd("avc1") + fullAtom("stsz", 0, words({0, 0x7fffffff})))
                                                 << false;
    QTest::newRow("co64 truncated") << (stsd("avc1") + table("co64", 2, be64(1))) << false;
    QTest::newRow("stsd entry size below its header")
        << table("stsd", 1, be32(3) + "avc1" + QByteArray(10, 0)) << false;
    QTest::newRow("no chunk tables") << (stsd("avc1") + stts({{4, 1}}) + fullAtom("stsz", 0, words({1, 4})))
                                     << true;
    QTest::newRow("zero samples per chunk")
        << (stsd("avc1") + stts({{4, 1}}) + table("stsc", 1, words({1, 0, 1})) + fullAtom("stsz", 0, words({1, 4}))
            + table("stco", 1, words({0})))
        << true;
    // With one sample per chunk, sample 3 needs chunk 4, but only chunk 1 has an offset.
    QTest::newRow("chunk beyond the offsets")
        << (stsd("avc1") + stts({{4, 1}}) + table("stsc", 1, words({1, 1, 1})) + fullAtom("stsz", 0, words({1, 4}))
            + table("stco", 1, words({0})))
        << true;
    QTest::newRow("no time-to-sample table") << stsd("avc1") << true;
}

void TestMovSampleTable::brokenTablesRefuseOrAnswerNeutrally()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, readable);

    TestSupport::MessageLog log;
    const auto st = readStbl(payload);
    QCOMPARE(bool(st), readable);
    if (!st)
        return;
    // Every lookup answers without failing hard; a sample the tables cannot
    // place has the null range.
    for (const qint64 sample : {qint64(-1), qint64(0), qint64(3), qint64(1) << 40}) {
        const Media::ByteRange range = st->rangeOfSample(sample);
        QVERIFY(range.isNull() || range.offset() >= 0);
        // From here on the results are not compared: the test is that the calls return for each
        // sample and table.
        st->durationOf(sample);
        st->timeOf(sample);
    }
    qint64 obtained = -1;
    st->rangeOfSamples(0, 100, obtained);
    st->earliestPresentation();
    st->firstSampleSize();
}

void TestMovSampleTable::longRecordingTimesStayExact()
{
    // 14 hours of 48 kHz sound, one table sample per frame, and 8 hours at
    // the 90 kHz time scale: the products pass 2^31 and must stay exact.
    const quint32 soundSamples = 48000u * 3600u * 14u;
    const auto sound = readStbl(stsd("twos") + stts({{soundSamples, 1}}) + table("stsc", 1, words({1, soundSamples, 1}))
                                + fullAtom("stsz", 0, words({1, soundSamples})) + table("stco", 1, words({16})));
    QVERIFY(sound);
    sound->setFixedSampleSize(4);
    QCOMPARE(sound->totalDuration(), qint64(soundSamples));
    QCOMPARE(sound->rangeOfSample(soundSamples - 1), Media::ByteRange(16 + qint64(soundSamples - 1) * 4, 4));
    QCOMPARE(sound->sampleAtTime(qint64(soundSamples) - 1).value_or(-1), qint64(soundSamples) - 1);

    // 720,000 frames of 3600 units last 2,592,000,000, so here the time passes 2^31 while the
    // sample count stays small.
    const quint32 frames = 25u * 3600u * 8u;
    const auto video = readStbl(stsd("avc1") + stts({{frames, 3600}}) + table("stsc", 1, words({1, 1, 1}))
                                + fullAtom("stsz", 0, words({1000, frames}))
                                + table("co64", 1, be64(quint64(1) << 33)));
    QVERIFY(video);
    QCOMPARE(video->totalDuration(), qint64(frames) * 3600);
    QCOMPARE(video->timeOf(frames - 1), qint64(frames - 1) * 3600);
    QCOMPARE(video->sampleAtTime(qint64(frames - 1) * 3600).value_or(-1), qint64(frames - 1));
    QCOMPARE(video->rangeOfSample(0), Media::ByteRange(qint64(1) << 33, 1000));
}

void TestMovSampleTable::fragmentRunsResolveToTheirChunk()
{
    // The tables of a fragmented file's movie header are empty; each run of a
    // fragment becomes a chunk of its own and its samples follow.
    const auto st = readStbl(stsd("avc1") + stts({}) + table("stsc", 0, QByteArray())
                                + fullAtom("stsz", 0, words({0, 0})) + table("stco", 0, QByteArray())
                                + table("stss", 0, QByteArray()));
    QVERIFY(st);
    // A run is announced with its sample count and file offset before its samples are added. The
    // samples then fill it in order, each starting where the one before ended: sample 4 lies at
    // 5000 + 30 + 40 = 5070.
    st->addRun(2, 1000);
    st->addSample(10, 512, true, std::nullopt);
    st->addSample(20, 512, false, std::nullopt);
    st->addRun(3, 5000);
    for (const quint32 size : {30u, 40u, 50u})
        st->addSample(size, 512, size == 30u, 256);
    QCOMPARE(st->sampleCount(), qint64(5));
    QCOMPARE(st->totalDuration(), qint64(5 * 512));
    const QList<Media::ByteRange> expected{{1000, 10}, {1010, 20}, {5000, 30}, {5030, 40}, {5070, 50}};
    for (int s = 0; s < expected.size(); ++s)
        QCOMPARE(st->rangeOfSample(s), expected[s]);
    QVERIFY(st->isSync(0));
    QVERIFY(!st->isSync(1));
    QVERIFY(st->isSync(2));
    QVERIFY(!st->isSync(3));
    QCOMPARE(st->sampleAtTime(3 * 512).value_or(-1), qint64(3));
}

void TestMovSampleTable::fragmentTimesFollowTheDecodeTimes_data()
{
    // Steps: a duration adds a sample of one byte with it; a negative value
    // is the decode time ("tfdt") of the next fragment, negated.
    QTest::addColumn<QList<qint64>>("steps");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<qint64>("total");

    // The zero is not kept as a duration: the second sample takes over the 1024 of the third,
    // giving 3 * 1024 = 3072 in total.
    QTest::newRow("a sample without duration lasts as long as the next")
        << QList<qint64>{1024, 0, 1024} << QList<qint64>{0, 1024, 2048} << qint64(3072);
    // The first sample ends at 1024 but the next fragment starts at 4864, so its duration grows to
    // 4864 and leaves no gap. The total is 4864 + 1024 = 5888.
    QTest::newRow("a later decode time stretches the last sample")
        << QList<qint64>{1024, -4864, 1024} << QList<qint64>{0, 4864} << qint64(5888);
    QTest::newRow("an earlier decode time leaves the samples alone")
        << QList<qint64>{1024, 1024, -1024, 1024} << QList<qint64>{0, 1024, 2048} << qint64(3072);
    // One sound sample per fragment, every other one without duration and
    // the fragment after it at that sample's time.
    QTest::newRow("ffmpeg's one fragment per frame")
        << QList<qint64>{3840, -3840, 0, -3840, 1024, -5888, 0, -5888, 1024, -7936, 768}
        << QList<qint64>{0, 3840, 4864, 5888, 6912, 7936} << qint64(8704);
    QTest::newRow("a decode time too far after is refused")
        << QList<qint64>{1024, -(qint64(1) << 40), 1024} << QList<qint64>{0, 1024} << qint64(2048);
}

void TestMovSampleTable::fragmentTimesFollowTheDecodeTimes()
{
    QFETCH(QList<qint64>, steps);
    QFETCH(QList<qint64>, times);
    QFETCH(qint64, total);

    const auto st = readStbl(stsd("mp4a") + stts({}) + table("stsc", 0, QByteArray())
                                + fullAtom("stsz", 0, words({0, 0})) + table("stco", 0, QByteArray()));
    QVERIFY(st);
    for (const qint64 step : steps) {
        if (step < 0) {
            // A gap is refused when it does not fit in 32 bits, the width in which sample
            // durations are passed. A refusal changes nothing, and the samples that follow simply
            // continue from the current end.
            const bool far = -step - st->totalDuration() > qint64(std::numeric_limits<quint32>::max());
            QCOMPARE(st->startFragmentAt(-step), !far);
            continue;
        }
        // One run announced for the full number of samples is enough, because this test is about
        // times and not about offsets.
        if (st->sampleCount() == 0)
            st->addRun(quint32(times.size()), 100);
        st->addSample(1, quint32(step), std::nullopt, std::nullopt);
    }
    QCOMPARE(st->sampleCount(), qint64(times.size()));
    for (int s = 0; s < times.size(); ++s) {
        QCOMPARE(st->timeOf(s), times[s]);
        // Looking up each start time must lead back to the same sample. A sample left with no
        // duration would share its start with the next one, and the lookup could not tell them
        // apart.
        QCOMPARE(st->sampleAtTime(times[s]).value_or(-1), qint64(s));
    }
    QCOMPARE(st->totalDuration(), total);
}

// Provides a main() without a GUI application, so the test needs no display. The include after it
// brings in the generated meta-object code, needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestMovSampleTable)
#include "tst_movsampletable.moc"
