/*
 * Builds small RIFF and IFF files in memory, walks them with IffContainer and compares the chunks,
 * and in several cases the warnings, with what was put in. chunk() nests to make whole files,
 * withSize() then falsifies a size field, and File offers the bytes as an open device for a
 * Reader. walk() reduces a container to its ids and data, so that most cases come down to one
 * comparison. An expected warning is announced, or a MessageLog created, before the call that logs
 * it. The last case reads a WAV file made by ffmpeg and checks it against Python.
 */
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/iff.h"

#include <QtEndian>
#include <QtTest>

using Binary::IffChunk;
using Binary::IffContainer;
using Binary::Reader;
using TestSupport::MessageLog;

namespace {

// One chunk as it sits in a file; the pad byte after odd data is optional so
// that files which leave it out can be written too.
QByteArray chunk(const char *id, const QByteArray &data, bool bigEndian, bool pad = true)
{
    QByteArray bytes(id, 4);
    char size[4];
    if (bigEndian)
        qToBigEndian<quint32>(quint32(data.size()), size);
    else
        qToLittleEndian<quint32>(quint32(data.size()), size);
    // The size counts the data alone, not the header or the pad byte: "12345" gets size 5 but
    // takes 8 + 5 + 1 = 14 bytes in the file. A container around it does count that pad byte, as
    // part of its own data.
    bytes.append(size, 4).append(data);
    if (pad && data.size() % 2)
        bytes.append('\0');
    return bytes;
}

// Overwrites the four size bytes at offset `at` and leaves the length as it is, so the header can
// disagree with the data. The outermost size is at offset 4, behind the id.
QByteArray withSize(QByteArray bytes, int at, quint32 size, bool bigEndian)
{
    char field[4];
    if (bigEndian)
        qToBigEndian<quint32>(size, field);
    else
        qToLittleEndian<quint32>(size, field);
    bytes.replace(at, 4, field, 4);
    return bytes;
}

struct File
{
    explicit File(const QByteArray &data)
        : bytes(data)
        , buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
    }
    // The buffer works on this array through a pointer, so the array is declared first: it is
    // built before the buffer and destroyed after it.
    QByteArray bytes;
    QBuffer buffer;
};

// The ids and data of a container's chunks, in order, until the walk ends.
QList<QPair<QByteArray, QByteArray>> walk(IffContainer container)
{
    // The container comes by value: a caller can pass a const one, and its own copy is not the one
    // advanced. An empty chunk is still listed, as only a null chunk ends the loop.
    QList<QPair<QByteArray, QByteArray>> chunks;
    for (IffChunk c = container.nextChunk(); !c.isNull(); c = container.nextChunk()) {
        Reader data = c.reader();
        chunks.append({c.id(), data.readBytes(int(data.size()))});
    }
    return chunks;
}

using Chunks = QList<QPair<QByteArray, QByteArray>>;

} // namespace

class TestIff : public QObject
{
    Q_OBJECT

private slots:
    void walksRiffAndIff_data();
    void walksRiffAndIff();
    void oddLastChunkWithoutPadIsKept_data();
    void oddLastChunkWithoutPadIsKept();
    void sizeFieldHoldingTheFileLength();
    void hugeChunkSizeEndsTheWalk();
    void chunkRunningPastItsContainerGrowsIt();
    void zeroSizedChunks();
    void malformedTopLevel();
    void truncatedHeaderEndsTheWalk();
    void waveFileFromFfmpeg();
};

void TestIff::walksRiffAndIff_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("riff") << false;
    QTest::newRow("iff") << true;
}

void TestIff::walksRiffAndIff()
{
    QFETCH(bool, bigEndian);
    // The inner chunk has three data bytes and a pad byte, so the LIST data is 4 + 8 + 3 + 1 = 16
    // bytes long.
    const QByteArray list = chunk("LIST", QByteArray("INFO") + chunk("INAM", "abc", bigEndian), bigEndian);
    const QByteArray body = QByteArray(bigEndian ? "AIFF" : "WAVE") + chunk("fmt ", QByteArray(16, 'f'), bigEndian)
        + chunk("odd ", "12345", bigEndian) + list + chunk("data", QByteArray(6, 'd'), bigEndian);
    File file(chunk(bigEndian ? "FORM" : "RIFF", body, bigEndian));
    // The byte order has to match the one the chunks were written in, or the sizes would be read
    // reversed.
    const Reader reader(&file.buffer, bigEndian ? Reader::BigEndian : Reader::LittleEndian);

    IffContainer top = bigEndian ? Binary::Iff(reader).topLevelChunk(false) : Binary::Riff(reader).topLevelChunk(false);
    QCOMPARE(top.typeId(), QByteArray(bigEndian ? "AIFF" : "WAVE"));

    IffContainer walker = top;
    QCOMPARE(walker.nextChunk().id(), QByteArray("fmt "));
    const IffChunk odd = walker.nextChunk();
    QCOMPARE(odd.id(), QByteArray("odd "));
    // The pad byte belongs to no chunk.
    QCOMPARE(odd.reader().size(), qint64(5));
    // Reached only if the pad byte after "12345" was skipped; otherwise the header would be read
    // one byte early.
    const IffChunk nested = walker.nextChunk();
    QCOMPARE(walk(nested.asContainer(false)), (Chunks{{"INAM", "abc"}}));
    QCOMPARE(nested.asContainer(false).typeId(), QByteArray("INFO"));
    QCOMPARE(walker.nextChunk().reader().readBytes(6), QByteArray(6, 'd'));
    QVERIFY(walker.nextChunk().isNull());
    // Asking again after the end must give null again.
    QVERIFY(walker.nextChunk().isNull());
}

void TestIff::oddLastChunkWithoutPadIsKept_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("aiff") << true;
    QTest::newRow("wav") << false;
}

void TestIff::oddLastChunkWithoutPadIsKept()
{
    QFETCH(bool, bigEndian);
    // The body is 4 + 12 + 13 = 29 bytes, so the container ends right after "abcde" with no room
    // for a pad byte. The outer call does pad, but that byte lies outside the container.
    const QByteArray body = QByteArray(bigEndian ? "AIFF" : "WAVE") + chunk("COMM", "1234", bigEndian)
        + chunk("SSND", "abcde", bigEndian, false);
    File file(chunk(bigEndian ? "FORM" : "RIFF", body, bigEndian));
    const Reader reader(&file.buffer, bigEndian ? Reader::BigEndian : Reader::LittleEndian);
    const IffContainer top =
        bigEndian ? Binary::Iff(reader).topLevelChunk(false) : Binary::Riff(reader).topLevelChunk(false);

    MessageLog log;
    QCOMPARE(walk(top), (Chunks{{"COMM", "1234"}, {"SSND", "abcde"}}));
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
}

void TestIff::sizeFieldHoldingTheFileLength()
{
    // The body is 26 bytes and the file 34. Writing 34 into the size field makes the chunk claim
    // to end at 8 + 34 = 42, so it has to be cut back to the 26 bytes present.
    const QByteArray body = QByteArray("WAVE") + chunk("fmt ", "abcd", false) + chunk("data", "xy", false);
    const QByteArray bytes = chunk("RIFF", body, false);
    File file(withSize(bytes, 4, quint32(bytes.size()), false));
    const IffContainer top = Binary::Riff(Reader(&file.buffer, Reader::LittleEndian)).topLevelChunk(false);
    QCOMPARE(top.typeId(), QByteArray("WAVE"));
    QCOMPARE(top.reader().section(), Binary::Section(8, bytes.size() - 8));
    // The position counts from the start of the section, and the type id has already been read.
    QCOMPARE(top.reader().pos(), qint64(4));
    QCOMPARE(walk(top), (Chunks{{"fmt ", "abcd"}, {"data", "xy"}}));
}

void TestIff::hugeChunkSizeEndsTheWalk()
{
    const QByteArray body = QByteArray("WAVE") + chunk("fmt ", "abcd", false) + chunk("data", "xyzw", false);
    QByteArray bytes = chunk("RIFF", body, false);
    // The RIFF header with its type id takes 12 bytes and the "fmt " chunk another 12, so the
    // "data" id is at 24 and its size at 28.
    bytes = withSize(bytes, 12 + 12 + 4, 0xfffffff0u, false);
    File file(bytes);
    const IffContainer top = Binary::Riff(Reader(&file.buffer, Reader::LittleEndian)).topLevelChunk(false);
    MessageLog log;
    // The chunk is dropped, not shortened to the four bytes left. The warning's 32 is the file
    // offset just after its header.
    QCOMPARE(walk(top), (Chunks{{"fmt ", "abcd"}}));
    QCOMPARE(log.texts(QtWarningMsg), QStringList(QStringLiteral(
                                 "IffContainer: chunk size 4294967280 is past end of this section. left 4 after 32")));
}

void TestIff::chunkRunningPastItsContainerGrowsIt()
{
    // The top-level size stops short of the last chunk, as a file whose header
    // was written before its data ended does.
    const QByteArray body = QByteArray("AIFF") + chunk("COMM", "12", true) + chunk("SSND", "abcdefgh", true);
    QByteArray bytes = chunk("FORM", body, true);
    // Counts the type id, the whole COMM chunk, the SSND header and two of its eight data bytes:
    // 24. The container thus ends at 32 while the data runs from 30 to 38. Unlike a size past the
    // end of the file, these bytes exist, so the chunk is kept whole.
    bytes = withSize(bytes, 4, 4 + 10 + 8 + 2, true);
    File file(bytes);
    const IffContainer top = Binary::Iff(Reader(&file.buffer)).topLevelChunk(false);
    QTest::ignoreMessage(QtWarningMsg, "IffContainer: chunk size 8 is past end of this section. left 2 after 30");
    QCOMPARE(walk(top), (Chunks{{"COMM", "12"}, {"SSND", "abcdefgh"}}));
}

void TestIff::zeroSizedChunks()
{
    // "rest" has no header of its own but counts towards the RIFF size. The "data" header ends at
    // 8 + 4 + 10 + 8 = 30, with four bytes left.
    const QByteArray body = QByteArray("WAVE") + chunk("fmt ", "ab", false) + chunk("data", "", false) + "rest";
    File file(chunk("RIFF", body, false));
    const Reader reader(&file.buffer, Reader::LittleEndian);

    // With the flag the empty chunk takes everything after its header.
    QTest::ignoreMessage(QtWarningMsg, "IffContainer: chunk size is 0 for 'data'. left 4 after 30");
    QCOMPARE(walk(Binary::Riff(reader).topLevelChunk(true)), (Chunks{{"fmt ", "ab"}, {"data", "rest"}}));

    // Without it the chunk is empty and the walk goes on after its header
    // (here into bytes that are too few for another header).
    MessageLog log;
    QCOMPARE(walk(Binary::Riff(reader).topLevelChunk(false)), (Chunks{{"fmt ", "ab"}, {"data", ""}}));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("IffContainer: chunk size is 0 for 'data'. left 4 after 30")));
}

void TestIff::malformedTopLevel()
{
    const QByteArray riff = chunk("RIFF", QByteArray("WAVE") + chunk("data", "ab", false), false);
    {
        // A RIFF file read as IFF: its size is nonsense in the other byte order.
        File file(riff);
        QTest::ignoreMessage(QtWarningMsg, "IffBase: no top-level chunk found");
        QVERIFY(Binary::Iff(Reader(&file.buffer)).topLevelChunk(false).typeId().isEmpty());
    }
    {
        // Here the size is big-endian and readable, so the check gets as far as the id. The
        // warning shows both ids as hex: "RIFF" found, "FORM" wanted.
        File file(chunk("RIFF", QByteArray("WAVE") + chunk("data", "ab", true), true));
        QTest::ignoreMessage(QtWarningMsg, "IffBase: top-level type was 52494646 not 464f524d");
        const IffContainer top = Binary::Iff(Reader(&file.buffer)).topLevelChunk(false);
        QVERIFY(top.typeId().isEmpty());
        QCOMPARE(top.reader().size(), qint64(0));
        // nextChunk() advances the container, hence the copy of the const one. A failed top level
        // still has to be walkable and simply hold no chunks.
        QVERIFY(IffContainer(top).nextChunk().isNull());
    }
    {
        File file(riff + chunk("JUNK", "zz", false));
        QTest::ignoreMessage(QtWarningMsg, "IffBase: ignoring top-level chunks after first");
        const IffContainer top = Binary::Riff(Reader(&file.buffer, Reader::LittleEndian)).topLevelChunk(false);
        QCOMPARE(walk(top), (Chunks{{"data", "ab"}}));
    }
    {
        // Braces are needed: with parentheses this line would declare a function.
        File file{QByteArray()};
        QTest::ignoreMessage(QtWarningMsg, "IffBase: no top-level chunk found");
        QVERIFY(Binary::Riff(Reader(&file.buffer, Reader::LittleEndian)).topLevelChunk(false).typeId().isEmpty());
    }
    {
        // A top-level chunk too short for its type id.
        File file(chunk("RIFF", "WA", false));
        QTest::ignoreMessage(QtWarningMsg, "IffChunk::asContainer: didn't get a type id");
        const IffContainer top = Binary::Riff(Reader(&file.buffer, Reader::LittleEndian)).topLevelChunk(false);
        QVERIFY(top.typeId().isEmpty());
        QVERIFY(IffContainer(top).nextChunk().isNull());
    }
}


void TestIff::truncatedHeaderEndsTheWalk()
{
    // The file is 24 bytes, so the cuts run from 0 to 23. From 20 on the "fmt " header is complete
    // and only its data is short, which still must not yield a chunk.
    const QByteArray full = chunk("RIFF", QByteArray("WAVE") + chunk("fmt ", "abcd", false), false);
    // Every cut of the file ends the walk cleanly, never with a wrong chunk.
    for (int cut = 0; cut < full.size(); ++cut) {
        File file(full.left(cut));
        MessageLog log;
        const IffContainer top = Binary::Riff(Reader(&file.buffer, Reader::LittleEndian)).topLevelChunk(false);
        const Chunks chunks = walk(top);
        QVERIFY2(chunks.isEmpty(), qPrintable(QString::number(cut)));
    }
}

void TestIff::waveFileFromFfmpeg()
{
    KELM_REQUIRE_PROGRAMS({QStringLiteral("ffmpeg"), TestSupport::python()});
    QTemporaryDir dir;
    const QStringList made = TestSupport::MediaFixtures::make(
        dir.path(), {{QStringLiteral("tone.wav"),
                      TestSupport::MediaFixtures::audio({QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")})}});
    QCOMPARE(made.size(), 1);
    const QString path = made.first();

    // Python's wave module is the reference for the format and data chunks.
    QByteArray out;
    const QString script = QStringLiteral("import wave,sys\nw=wave.open(sys.argv[1])\n"
                                          "print(w.getnchannels(),w.getsampwidth(),w.getframerate(),w.getnframes())");
    QCOMPARE(TestSupport::runProgram(TestSupport::python(), {QStringLiteral("-c"), script, path}, &out), 0);
    // The order is channels, bytes per sample, sample rate, frames; simplified() also removes the
    // newline print adds.
    const QList<QByteArray> expected = out.simplified().split(' ');
    QCOMPARE(expected.size(), 4);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    IffContainer top = Binary::Riff(Reader(&file, Reader::LittleEndian)).topLevelChunk(false);
    QCOMPARE(top.typeId(), QByteArray("WAVE"));
    // Stays -1 if no data chunk turns up, which no product of the expected values can equal.
    qint64 dataSize = -1;
    bool sawFormat = false;
    for (IffChunk c = top.nextChunk(); !c.isNull(); c = top.nextChunk()) {
        Reader r = c.reader();
        if (c.id() == "fmt ") {
            sawFormat = true;
            // Fields are read in file order: the format tag is passed over here, and the six bytes
            // skipped below are the byte rate and block align. The bits per sample that follow are
            // divided by 8 to match Python's width, 16 giving 2.
            r.readUInt16();
            QCOMPARE(QByteArray::number(r.readUInt16().value), expected.at(0));
            QCOMPARE(QByteArray::number(r.readUInt32().value), expected.at(2));
            r.skipBytes(6);
            QCOMPARE(QByteArray::number(r.readUInt16().value / 8), expected.at(1));
        } else if (c.id() == "data") {
            dataSize = r.size();
        }
    }
    QVERIFY(sawFormat);
    // PCM data holds one sample per channel in each frame, so its length is channels times sample
    // width times frames.
    QCOMPARE(dataSize, expected.at(0).toLongLong() * expected.at(1).toLongLong() * expected.at(3).toLongLong());
}

QTEST_GUILESS_MAIN(TestIff)
#include "tst_iff.moc"
