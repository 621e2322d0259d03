// Cutting the server's byte stream into packets: whole, split at every byte,
// coalesced by the thousand, empty, negative and oversized, with the work a
// burst costs bounded by its size.

#include "clients/rpc/packetreader.h"

#include <QBuffer>
#include <QDataStream>
#include <QTest>

using QRPC::PacketReader;

namespace {

// QDataStream writes id and length as big-endian 32-bit numbers and then the raw bytes, so
// packet(7, "hello") takes 4 + 4 + 5 = 13 bytes. A null QByteArray goes out with length -1, an
// empty but non-null one with length 0.
QByteArray packet(qint32 id, const QByteArray &payload)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << id << payload;
    return bytes;
}

QByteArray header(qint32 id, qint32 length)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << id << length;
    return bytes;
}

struct Cut
{
    qint32 id;
    QByteArray payload;
};

// NeedMore and Oversized end the loop alike, so a caller notices a stop that came too early only
// from the number of cuts or from buffered().
QList<Cut> drain(PacketReader &reader)
{
    QList<Cut> cuts;
    Cut cut;
    while (reader.next(&cut.id, &cut.payload) == PacketReader::Packet)
        cuts.append(cut);
    return cuts;
}

} // namespace

class TestPacketReader : public QObject
{
    Q_OBJECT

private slots:
    void splitAtEveryByte()
    {
        // Three packets of 13, 8 and 308 bytes. The middle payload is null, so its header says -1
        // and the packet is complete on its eighth byte.
        const QByteArray stream = packet(7, "hello") + packet(0, QByteArray()) + packet(8, QByteArray(300, 'x'));
        PacketReader reader(1024);
        QList<Cut> cuts;
        for (char byte : stream) {
            reader.append(&byte, 1);
            cuts += drain(reader);
        }
        QCOMPARE(cuts.size(), 3);
        QCOMPARE(cuts.at(0).id, 7);
        QCOMPARE(cuts.at(0).payload, QByteArray("hello"));
        QCOMPARE(cuts.at(1).id, 0);
        QVERIFY(cuts.at(1).payload.isEmpty());
        QCOMPARE(cuts.at(2).payload, QByteArray(300, 'x'));
        QCOMPARE(reader.buffered(), 0);
    }

    // Reading straight from the socket into the buffer cuts what appending does,
    // whatever sizes the reads come in, also when they leave a consumed front.
    void readingFromADeviceCutsTheSamePackets_data()
    {
        QTest::addColumn<int>("chunk");
        for (int chunk : { 1, 5, 13, 300, 4096 })
            QTest::newRow(qPrintable(QString::number(chunk))) << chunk;
    }

    void readingFromADeviceCutsTheSamePackets()
    {
        QFETCH(int, chunk);
        QByteArray stream;
        // The remainder makes payload sizes uneven, 666 bytes for i = 18 and 2 for i = 19, all
        // below the cap of 1024. The fill letter changes with i, so a cut in the wrong place shows
        // in the comparison.
        for (int i = 1; i <= 40; ++i)
            stream += packet(i, QByteArray(i * 37 % 701, char('a' + i % 26)));
        QBuffer device(&stream);
        QVERIFY(device.open(QIODevice::ReadOnly));
        PacketReader reader(1024);
        QList<Cut> cuts;
        while (reader.readFrom(&device, chunk) > 0)
            cuts += drain(reader);
        QCOMPARE(cuts.size(), 40);
        for (int i = 1; i <= 40; ++i) {
            QCOMPARE(cuts.at(i - 1).id, i);
            QCOMPARE(cuts.at(i - 1).payload, QByteArray(i * 37 % 701, char('a' + i % 26)));
        }
        QCOMPARE(reader.buffered(), 0);
        QCOMPARE(reader.readFrom(&device, chunk), 0); // at the end: nothing read, nothing buffered
        QCOMPARE(reader.buffered(), 0);
    }

    void lengthZeroOrNegativeTakesTheHeaderOnly_data()
    {
        QTest::addColumn<qint32>("length");
        QTest::newRow("zero") << 0;
        QTest::newRow("minus one") << -1;
        QTest::newRow("most negative") << std::numeric_limits<qint32>::min();
    }
    void lengthZeroOrNegativeTakesTheHeaderOnly()
    {
        QFETCH(qint32, length);
        PacketReader reader(1024);
        // The next id has to start right after the eight header bytes; a length that moved the
        // read position would lose or garble packet 6.
        reader.append(header(5, length) + packet(6, "next"));
        const QList<Cut> cuts = drain(reader);
        QCOMPARE(cuts.size(), 2);
        QCOMPARE(cuts.at(0).id, 5);
        QVERIFY(cuts.at(0).payload.isEmpty());
        QCOMPARE(cuts.at(1).payload, QByteArray("next"));
    }

    void oversizedHeaderIsRefusedBeforeItsBytes_data()
    {
        QTest::addColumn<qint32>("length");
        QTest::newRow("one past the cap") << 1025;
        QTest::newRow("largest") << std::numeric_limits<qint32>::max();
        // Adding the eight header bytes to 2147483640 gives 2147483648, one more than a qint32
        // holds. A cap check on that sum in 32 bits could wrap and let the header through.
        QTest::newRow("past the header's room") << std::numeric_limits<qint32>::max() - 7;
    }
    void oversizedHeaderIsRefusedBeforeItsBytes()
    {
        QFETCH(qint32, length);
        PacketReader reader(1024);
        reader.append(packet(1, "ok") + header(2, length));
        qint32 id = 0;
        qint32 announced = 0;
        QByteArray payload;
        QCOMPARE(reader.next(&id, &payload, &announced), PacketReader::Packet);
        // None of the announced payload was appended, so the refusal rests on the header alone; a
        // reader that waited for the bytes first would answer NeedMore.
        QCOMPARE(reader.next(&id, &payload, &announced), PacketReader::Oversized);
        QCOMPARE(announced, length);
        reader.clear();
        QCOMPARE(reader.buffered(), 0);
        QCOMPARE(reader.next(&id, &payload), PacketReader::NeedMore);
    }

    // The cap is inclusive and counts the payload only: 16 bytes pass a cap of 16 although the
    // whole packet takes 24.
    void payloadAtTheCapIsAccepted()
    {
        PacketReader reader(16);
        reader.append(packet(3, QByteArray(16, 'a')));
        const QList<Cut> cuts = drain(reader);
        QCOMPARE(cuts.size(), 1);
        QCOMPARE(cuts.at(0).payload.size(), 16);
    }

    // Cutting packets by copying the rest of the buffer forward after each one
    // costs the square of a burst; cutting by offset costs its size.
    void burstWorkIsBoundedBySize_data()
    {
        QTest::addColumn<int>("readSize");
        QTest::newRow("one read") << 0;
        QTest::newRow("reads of 4096") << 4096;
        // From id 10000 on a packet is 13 bytes as well, but those before it take 118881 bytes, 9
        // more than a multiple of 13. Each full read from there ends four bytes into a packet and
        // leaves a remainder to carry over.
        QTest::newRow("reads of 13") << 13;
    }
    void burstWorkIsBoundedBySize()
    {
        QFETCH(int, readSize);
        constexpr int kPackets = 20000;
        QByteArray burst;
        for (int i = 1; i <= kPackets; ++i)
            burst += packet(i, QByteArray::number(i));
        PacketReader reader(1024);
        int cut = 0;
        qint32 lastId = 0;
        const int step = readSize > 0 ? readSize : burst.size();
        for (int at = 0; at < burst.size(); at += step) {
            reader.append(burst.mid(at, step));
            qint32 id = 0;
            QByteArray payload;
            while (reader.next(&id, &payload) == PacketReader::Packet) {
                QCOMPARE(payload, QByteArray::number(id));
                QCOMPARE(id, lastId + 1);
                lastId = id;
                ++cut;
            }
        }
        QCOMPARE(cut, kPackets);
        // The burst is 248894 bytes, and that is the limit in each row. Shifting the remainder
        // after every packet of the single read would move about 20000 times half of it, some 2.5
        // billion bytes.
        QVERIFY2(reader.bytesMoved() <= burst.size(), qPrintable(QString::number(reader.bytesMoved())));
    }
};

QTEST_APPLESS_MAIN(TestPacketReader)
#include "tst_packetreader.moc"
