// The binary forms of the values that travel over the RPC connections: each is
// checked byte for byte against bytes built by Python's struct module, read back
// and written again, and every list reader refuses counts a peer cannot back.

#include "../support/data_streamoracle.h"
#include "../support/messagelog.h"
#include "../support/testsupport.h"

#include "data/ingestdevicetype.h"
#include "data/outputformat.h"
#include "data/proxymanagementconfig.h"
#include "data/restorejob.h"
#include "data/serverinfo.h"
#include "data/userdata.h"
#include "data/zuvrecords.h"
#include "util/timeinterval.h"

#include <QTest>
#include <functional>

using namespace Zuv;

namespace {

// The stream writes straight into the array, so the bytes are complete on return even though the
// stream is still alive. Other tests also use the size of the result to find where a field starts
// inside a longer record.
template<typename T>
QByteArray bytesOf(const T &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

//! Reads a value from bytes, demands a clean and complete read, and writes it again.
template<typename T>
QByteArray rewrite(const QByteArray &bytes, bool *clean)
{
    T value;
    QDataStream stream(bytes);
    // Ok status catches a reader that wants more bytes than there are, and atEnd catches one that
    // leaves some unread. The result is written again either way, so a caller has to check both
    // the bytes and the flag.
    stream >> value;
    *clean = stream.status() == QDataStream::Ok && stream.atEnd();
    return bytesOf(value);
}

// One case with its type erased: the two functions hold the C++ type, so values of unrelated types
// fit in one vector. The items are "type:value" texts from which the Python oracle packs the
// expected bytes, in stream order.
struct Golden
{
    const char *name;
    QStringList items;
    std::function<QByteArray()> write;
    std::function<QByteArray(const QByteArray &, bool *)> reread;
};

// The value is captured by copy, so the case outlives the locals it was built from. T is deduced,
// which sends a single enum value and a QFlags set through their own stream operators.
template<typename T>
Golden golden(const char *name, const T &value, const QStringList &items)
{
    return {name, items, [value] { return bytesOf(value); }, &rewrite<T>};
}

// Seven items for one timecode: four int32 fields, then the frame rate as numerator, denominator
// and a one-byte drop flag, 25 bytes in all.
QStringList timecodeItems(int h, int m, int s, int f, int num, int den, bool drop)
{
    return {QString("i32:%1").arg(h), QString("i32:%1").arg(m), QString("i32:%1").arg(s), QString("i32:%1").arg(f),
            QString("i32:%1").arg(num), QString("i32:%1").arg(den), QString("bool:%1").arg(int(drop))};
}

const QString kUuidA = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kUuidB = QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");

// Neighbouring fields get different values, so two fields swapped in a stream operator change the
// bytes. The second of the two uuids in the stream is left unset and travels as a null uuid.
RestoreItem sampleItem()
{
    RestoreItem item;
    item.id = QUuid(kUuidA);
    item.clipId = 7;
    item.imageId = -1;
    item.fileId = 9;
    item.fourthId = 3;
    item.name = QStringLiteral("Clip Ä");
    item.start = Media::Timecode(10, 0, 1, 2, Media::FrameRate(25, 1, false));
    item.end = Media::Timecode(10, 0, 5, 0, Media::FrameRate(25, 1, false));
    item.text = QStringLiteral("t");
    item.state = 2;
    item.uuid1 = QUuid(kUuidB);
    item.number = 5;
    item.flag1 = true; // never travels
    item.count = 4;
    // The second message is a null string, which QDataStream marks with the length 0xffffffff. An
    // empty string would have the length 0, so the two have to stay apart.
    item.messages = QStringList{QStringLiteral("m1"), QString()};
    return item;
}

QStringList sampleItemItems()
{
    // The order here is the wire order. Near the end, i32:4 is the item's count field, while the
    // i32:2 after it is the length of the message list.
    return QStringList{"uuid:" + kUuidA, "i32:7", "i32:-1", "i32:9", "i32:3", QStringLiteral("str:Clip Ä")}
        + timecodeItems(10, 0, 1, 2, 25, 1, false) + timecodeItems(10, 0, 5, 0, 25, 1, false)
        + QStringList{"str:t", "i32:2", "uuid:" + kUuidB, "uuid:00000000-0000-0000-0000-000000000000", "i32:5",
                      "i32:4", "i32:2", "str:m1", "nullstr"};
}

// The position of a case in this vector is also its position in m_expected, so the order matters
// only in that both lists share it.
QVector<Golden> goldens()
{
    Util::ServerInfo server;
    server.masterServerName = QStringLiteral("master");
    server.serverName = QStringLiteral("fs1");
    server.netbiosName = QString();
    // The number travels as 16 bits, so 65535 appears in the expected items as i16:-1: the bits
    // are the same. The default QHostAddress covers the form of an address that is not set.
    server.interfaces = {{24, QHostAddress(QStringLiteral("10.0.0.5"))}, {65535, QHostAddress()}};

    RestoreJob job;
    job.id = 12;
    job.text1 = QStringLiteral("one");
    job.text2 = QStringLiteral("two");
    job.name = QStringLiteral("Restore");
    // On the wire text4 comes before text3, which is why the expected items list "fourth" ahead of
    // "third". Anyone who sorts the stream operators by member name breaks the format.
    job.text3 = QStringLiteral("third");
    job.text4 = QStringLiteral("fourth");
    job.items = {sampleItem()};
    job.target = QStringLiteral("raid");
    job.targetLocation = QStringLiteral("/restore");
    // A UTC time travels as Julian day, milliseconds since midnight and a byte for the time spec.
    // 01:02:03 is 3600 + 120 + 3 seconds, hence u32:3723000, and the spec byte 1 is Qt::UTC.
    job.time = QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3), Qt::UTC);
    job.linkToSource = true;
    job.state = 3;
    job.messages = QStringList{QStringLiteral("queued")};

    // The default QByteArray in the second file is null, not merely empty, so its length goes out
    // as 4294967295 with no data after it.
    BackupDetail detail{QStringLiteral("tag"),
                        {{QByteArray::fromHex("0102"), QStringLiteral("/a")}, {QByteArray(), QStringLiteral("/b")}}};

    // The restore target's third text is empty but not null and is expected as "str:", in contrast
    // to the "nullstr" of the unset names elsewhere. A list is its int32 length followed by its
    // elements, and an empty one is the length alone.
    return {
        golden("network interface", Util::NetworkInterface{24, QHostAddress(QStringLiteral("192.168.1.20"))},
               {"i16:24", "ipv4:192.168.1.20"}),
        golden("server description", server,
               {"str:master", "str:fs1", "nullstr", "i32:2", "i16:24", "ipv4:10.0.0.5", "i16:-1", "nulladdr"}),
        golden("restore target", RestoreTarget{"a", "b", "", "d", "e"},
               {"str:a", "str:b", "str:", "str:d", "str:e"}),
        golden("backup", Backup{"x", "y"}, {"str:x", "str:y"}),
        golden("backup location", BackupLocationOnZuvServer{QHostAddress(QStringLiteral("10.1.2.3")), "loc"},
               {"ipv4:10.1.2.3", "str:loc"}),
        golden("tape server", BackupTapeServer{QHostAddress(), "tape"}, {"nulladdr", "str:tape"}),
        golden("raid", BackupRaid{QHostAddress(QStringLiteral("10.9.8.7")), "r1", "r2"},
               {"ipv4:10.9.8.7", "str:r1", "str:r2"}),
        golden("file detail", FileDetail{QByteArray::fromHex("deadbeef"), "/x/y.mxf"},
               {"bytes:deadbeef", "str:/x/y.mxf"}),
        golden("backup detail", detail,
               {"str:tag", "i32:2", "bytes:0102", "str:/a", "u32:4294967295", "str:/b"}),
        golden("backup detail list", BackupDetailList{detail, BackupDetail{}},
               {"i32:2", "str:tag", "i32:2", "bytes:0102", "str:/a", "u32:4294967295", "str:/b", "nullstr",
                "i32:0"}),
        golden("restore item", sampleItem(), sampleItemItems()),
        golden("restore job", job,
               QStringList{"i32:12", "i32:-1", "str:one", "str:two", "str:Restore", "str:fourth", "str:third",
                           "i32:1"}
                   + sampleItemItems()
                   + QStringList{"str:raid", "str:/restore", "jd:2024-03-05", "u32:3723000", "i8:1", "bool:1",
                                 "i32:3", "i32:1", "str:queued"}),
        golden("time interval", TimeInterval(0, 1, 2, 3, 4, 5),
               {"i32:0", "i32:1", "i32:2", "i32:3", "i32:4", "i32:5"}),
        golden("applications", Kelm::Apps(Kelm::LoggerApp | Kelm::IngestApp), {"i32:66"}),
        golden("application", Kelm::InternalApp, {"i32:256"}),
        golden("features", Kelm::Features(Kelm::allFeatures), {"i32:229343"}),
        golden("feature", Kelm::ScanFeature, {"i32:128"}),
        golden("device types", Ingest::DeviceTypes(0x5), {"i32:5"}),
    };
}

// The form of an output format is split in two because the bytes of its video encoding sit in
// between; outputFormat() joins the three pieces.
QStringList outputFormatHead()
{
    return {"str:XDCAM", "str:mxf", "str:HD 50"};
}

// The audio encoding travels by its internal name, asked for at run time so that the fixture
// follows that name. The frame rate comes next, then the remaining flags, and the id is last.
QStringList outputFormatTail()
{
    return {"str:" + AudioEncoding::unknown().internalName(), "i32:30000", "i32:1001", "bool:1", "bool:1",
            "bool:1", "bool:0", "bool:1", "bool:0", "i32:17"};
}

// The values differ from the defaults where it counts: the fifth flag and the last one are false
// here and true by default, and the number is 30 instead of 90. A reader that skipped them would
// be noticed.
QStringList proxyConfigItems()
{
    return {"bool:1", "bool:0", "bool:1", "bool:0", "bool:0", "bool:1", "i32:30", "bool:1", "i32:2", "str:a",
            "str:b", "bool:1", "u32:3600000", "jd:2024-01-31", "i32:0", "i32:0", "i32:1", "i32:0", "i32:0",
            "i32:0", "bool:0"};
}

} // namespace

// The cases are built with the object, then initTestCase() fetches the expected bytes once, and
// the tests only read both. Tests that need no oracle bytes build their own input.
class TestDataStreams : public QObject
{
    Q_OBJECT

    QVector<Golden> m_goldens = goldens();
    // After initTestCase() entry i belongs to m_goldens entry i; the three extra fixtures appended
    // for the run have been taken off again.
    QList<QByteArray> m_expected;
    QByteArray m_proxyConfig;
    QByteArray m_formatHead;
    QByteArray m_formatTail;

private slots:
    // All fixtures go to the oracle in one call. An empty answer stops the run here, before any
    // test can index into a list that has no entries.
    void initTestCase()
    {
        QList<QStringList> fixtures;
        for (const Golden &g : qAsConst(m_goldens))
            fixtures.append(g.items);
        fixtures.append(proxyConfigItems());
        fixtures.append(outputFormatHead());
        fixtures.append(outputFormatTail());
        KELM_REQUIRE_PROGRAMS({TestSupport::python()});
        m_expected = TestSupport::streamOracle(fixtures);
        QVERIFY2(!m_expected.isEmpty(), "the Python oracle of the stream forms failed");
        // Taken from the back, in the reverse of the order in which they were appended. Swapping
        // these lines would hand one test the bytes of another.
        m_formatTail = m_expected.takeLast();
        m_formatHead = m_expected.takeLast();
        m_proxyConfig = m_expected.takeLast();
    }

    // A row carries only the index, since a column type has to be known to the meta-type system
    // and Golden is not.
    void goldenBytes_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_goldens.size(); ++i)
            QTest::newRow(m_goldens.at(i).name) << i;
    }
    // Reading starts from the oracle's bytes and not from the bytes just written, so a mistake
    // made alike in writer and reader cannot cancel itself out. Comparing hex text makes a failure
    // readable.
    void goldenBytes()
    {
        QFETCH(int, index);
        const Golden &g = m_goldens.at(index);
        const QByteArray expected = m_expected.at(index);
        QCOMPARE(g.write().toHex(), expected.toHex());
        bool clean = false;
        QCOMPARE(g.reread(expected, &clean).toHex(), expected.toHex());
        QVERIFY(clean);
    }

    void restoreJobKeepsThirdAndFourthTexts()
    {
        RestoreJob job;
        job.text3 = QStringLiteral("three");
        job.text4 = QStringLiteral("four");
        // The default item in the middle checks that each item's read ends exactly where the next
        // begins: a slip would spoil the clip id 99 behind it.
        job.items = {sampleItem(), RestoreItem(), sampleItem()};
        job.items[2].clipId = 99;
        QDataStream in(bytesOf(job));
        RestoreJob back;
        in >> back;
        QCOMPARE(back.text3, QStringLiteral("three"));
        QCOMPARE(back.text4, QStringLiteral("four"));
        QCOMPARE(back.items.size(), 3);
        QCOMPARE(back.items.at(1).clipId, -1);
        QCOMPARE(back.items.at(2).clipId, 99);
        // sampleItem() sets this flag, but the stream leaves it out, so the item read back shows
        // the default.
        QVERIFY(!back.items.at(0).flag1);
    }

    // The record is written field by field, because the zone name in it is one no real job could
    // supply. The reader is expected to keep the clock time, take it as UTC and warn.
    void restoreJobTimeInUnknownZone()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << qint32(1) << qint32(-1);
            for (int i = 0; i < 5; ++i)
                out << QString();
            // The zone name follows the spec byte only for Qt::TimeZone. The reader has to consume
            // it even though it is unknown, or the link flag and the state 4 behind it would be
            // read from the wrong place.
            out << qint32(0) << QStringLiteral("t") << QStringLiteral("l") << QDate(2024, 1, 1) << QTime(1, 0)
                << qint8(Qt::TimeZone) << QStringLiteral("Nowhere/Land") << true << qint32(4) << qint32(0);
        }
        TestSupport::MessageLog log;
        QDataStream in(bytes);
        RestoreJob job;
        in >> job;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(job.time, QDateTime(QDate(2024, 1, 1), QTime(1, 0), Qt::UTC));
        QCOMPARE(job.state, 4);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("unknown time zone")));
        // Writing the job back, as an update does, must work.
        QVERIFY(!bytesOf(job).isEmpty());
    }

    void proxyManagementConfig()
    {
        ProxyManagementConfig config;
        QDataStream full(m_proxyConfig);
        full >> config;
        QCOMPARE(full.status(), QDataStream::Ok);
        QVERIFY(config.flag1 && !config.flag5 && config.flag6 && config.flag8 && config.flag10 && !config.flag14);
        QCOMPARE(config.number, 30);
        QCOMPARE(config.texts, (QStringList{"a", "b"}));
        QCOMPARE(config.time, QTime(1, 0));
        QCOMPARE(config.date, QDate(2024, 1, 31));
        QCOMPARE(config.interval, TimeInterval(0, 0, 1, 0, 0, 0));

        // A reply that ends after the fourth flag leaves the defaults behind it.
        ProxyManagementConfig early;
        // Each bool takes one byte, so four bytes are exactly the first four flags and the cut
        // falls on a field boundary.
        QDataStream cut(m_proxyConfig.left(4));
        cut >> early;
        QVERIFY(early.flag1 && !early.flag2 && early.flag3);
        // The full fixture sends false for these two flags, so true can only be the default that
        // the reader left alone.
        QVERIFY(early.flag5);
        QVERIFY(early.flag14);
        QCOMPARE(early.number, 90);
        QVERIFY(early.interval.isInvalid());
    }

    void outputFormat()
    {
        Ingest::OutputFormat format;
        format.text1 = QStringLiteral("XDCAM");
        format.text2 = QStringLiteral("mxf");
        format.name = QStringLiteral("HD 50");
        format.frameRate = Media::FrameRate(30000, 1001, true);
        format.flag1 = true;
        format.flag4 = true;
        format.setID(17);
        // The video encoding's own form is the media layer's; the rest is checked here.
        const QByteArray expected = m_formatHead + bytesOf(format.videoEncoding) + m_formatTail;
        QCOMPARE(bytesOf(format).toHex(), expected.toHex());
        QVERIFY(format.isValid());

        // The second format is invalid and hidden. The reader has to keep it in the list, so the
        // indexes of the others hold, and only notes it in the debug log.
        QList<Ingest::OutputFormat> list{format, Ingest::OutputFormat()};
        list[1].visible = false;
        list[1].name = QStringLiteral("hidden");
        TestSupport::MessageLog log;
        QDataStream in(bytesOf(list));
        QList<Ingest::OutputFormat> back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).id(), 17);
        QCOMPARE(back.at(0).frameRate, format.frameRate);
        QCOMPARE(back.at(0).audioEncoding, AudioEncoding::unknown());
        QVERIFY(back.at(0).flag4 && !back.at(0).flag5);
        QVERIFY(!back.at(1).isValid());
        QVERIFY(!back.at(1).visible);
        QCOMPARE(back.at(1).id(), 0);
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("invisible: \"hidden\"")));

        // One filled text is not enough to make a format valid, and a default format is invalid
        // although it is visible.
        Ingest::OutputFormat half;
        half.text1 = QStringLiteral("x");
        QVERIFY(!half.isValid());
        QVERIFY(!Ingest::OutputFormat().isValid());
        QVERIFY(Ingest::OutputFormat().visible);
    }

    void metaTypesStreamInsideVariants_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("restore job") << QVariant::fromValue(RestoreJob());
        QTest::newRow("restore item") << QVariant::fromValue(sampleItem());
        QTest::newRow("backup detail") << QVariant::fromValue(BackupDetail{"t", {}});
        QTest::newRow("raid") << QVariant::fromValue(BackupRaid{QHostAddress(QStringLiteral("1.2.3.4")), "a", "b"});
        QTest::newRow("server description") << QVariant::fromValue(Util::ServerInfo());
        QTest::newRow("time interval") << QVariant::fromValue(TimeInterval(1, 2, 3, 4, 5, 6));
        QTest::newRow("device type") << QVariant::fromValue(Ingest::NoDevice);
        QTest::newRow("features") << QVariant::fromValue(Kelm::Features(Kelm::ScanFeature));
        QTest::newRow("output formats") << QVariant::fromValue(QList<Ingest::OutputFormat>{Ingest::OutputFormat()});
    }
    void metaTypesStreamInsideVariants()
    {
        QFETCH(QVariant, value);
        // Registration has to come before the variant is written: QVariant streams a custom type
        // by its registered name and through its registered stream operators.
        Zuv::registerMetaTypes();
        QVERIFY(QMetaType::type(value.typeName()) != QMetaType::UnknownType);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        QCOMPARE(out.status(), QDataStream::Ok);
        QDataStream in(bytes);
        QVariant back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back.userType(), value.userType());
        // Comparing the bytes of a second write spares the types an equality operator.
        QCOMPARE(bytesOf(back), bytes);
    }

    // A count read from a peer must not drive an allocation or a long loop.
    void refusedCounts_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<qint32>("count");
        // A negative count, the largest int32 and a count that looks reasonable but is too big.
        // The text after the count takes 4 + 24 * 2 = 52 bytes, far too few for 1000 elements.
        for (qint32 count : {qint32(-1), qint32(0x7fffffff), qint32(1000)}) {
            for (int which = 0; which < 5; ++which)
                QTest::addRow("reader %d count %d", which, count) << which << count;
        }
    }
    // Readers 0 to 3 get a stream built here, reader 4 a real job with its item count overwritten.
    // Each must end with an empty list, a failed stream and a warning.
    void refusedCounts()
    {
        QFETCH(int, which);
        QFETCH(qint32, count);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // A server description has three names before its interface count, so they have to be
            // there for the count to be read at the right place.
            if (which == 0)
                out << QStringLiteral("m") << QStringLiteral("s") << QStringLiteral("n");
            out << count << QStringLiteral("only one element's worth");
        }
        TestSupport::MessageLog log;
        QDataStream in(bytes);
        bool empty = false;
        switch (which) {
        case 0: {
            Util::ServerInfo info;
            in >> info;
            // A refused count empties the list but leaves the fields read before it in place.
            empty = info.interfaces.isEmpty() && info.serverName == QLatin1String("s");
            break;
        }
        case 1: {
            // The list starts with one element, so finding it empty proves that the reader cleared
            // it.
            BackupDetailList list{BackupDetail{}};
            in >> list;
            empty = list.isEmpty();
            break;
        }
        case 2: {
            QList<RestoreTarget> list;
            in >> list;
            empty = list.isEmpty();
            break;
        }
        case 3: {
            QList<Ingest::OutputFormat> list;
            in >> list;
            empty = list.isEmpty();
            break;
        }
        default: {
            RestoreItem item = sampleItem();
            RestoreJob job;
            job.items = {item};
            // The item count sits behind two int32 fields and five texts. The offset is summed
            // from the written sizes of those fields; a field added before the items has to be
            // added to the sum too.
            QByteArray head = bytesOf(job);
            // Replace the item count with the test's count.
            const int at = bytesOf(job.id).size() * 2 + bytesOf(job.text1).size() + bytesOf(job.text2).size()
                + bytesOf(job.name).size() + bytesOf(job.text4).size() + bytesOf(job.text3).size();
            // The seek makes the four bytes of the new count replace the old ones in place, and
            // the real item stays behind them.
            QDataStream patch(&head, QIODevice::ReadWrite);
            patch.device()->seek(at);
            patch << count;
            QDataStream jobIn(head);
            // This case checks its own stream and returns. The shared checks below look at "in",
            // which has read nothing here and would still be Ok.
            RestoreJob back;
            jobIn >> back;
            empty = back.items.isEmpty();
            QCOMPARE(jobIn.status() == QDataStream::Ok, false);
            QVERIFY(log.contains(QtWarningMsg, QStringLiteral("refused list count")));
            QVERIFY(empty);
            return;
        }
        }
        QVERIFY(empty);
        QVERIFY(in.status() != QDataStream::Ok);
        QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("refused list count")), qPrintable(log.warningText()));
    }

    // A restore item's timecode from a peer holding fields no timecode can hold
    // fails the read instead of reaching the frame count and its texts.
    void restoreItemWithImpossibleTimecode()
    {
        const RestoreItem item = sampleItem();
        QByteArray bytes = bytesOf(item);
        // Start of the first timecode: 16 bytes of uuid, four int32 ids, then the name with 4
        // bytes of length and 12 of text, which makes 48. The write below therefore hits the
        // hours.
        const int at = bytesOf(item.id).size() + 4 * 4 + bytesOf(item.name).size();
        {
            QDataStream patch(&bytes, QIODevice::ReadWrite);
            patch.device()->seek(at);
            patch << qint32(0x7fffffff);
        }
        TestSupport::MessageLog log;
        QDataStream in(bytes);
        RestoreItem back;
        in >> back;
        // No byte is missing, so the failure is corrupt data and not a read past the end, and the
        // start stays at its default.
        QCOMPARE(in.status(), QDataStream::ReadCorruptData);
        QCOMPARE(back.start, Media::Timecode());
        QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("Timecode: refused out-of-range value from stream:")),
                 qPrintable(log.warningText()));
    }

    // A description that breaks off inside its list keeps the name read before it but none of the
    // interfaces, not even the two that arrived whole.
    void serverDescriptionCutInsideThirdInterface()
    {
        Util::ServerInfo info;
        info.masterServerName = QStringLiteral("m");
        for (int i = 0; i < 4; ++i)
            info.interfaces.append({quint16(i), QHostAddress(quint32(0x0a000001 + i))});
        QByteArray bytes = bytesOf(info);
        // An IPv4 interface takes 2 bytes for the number, 1 for the protocol and 4 for the
        // address, 7 in all. Chopping 7 + 3 leaves two whole interfaces and 4 bytes of the third.
        const int perInterface = bytesOf(info.interfaces.first()).size();
        bytes.chop(perInterface + 3); // the end of the third interface and the whole fourth
        Util::ServerInfo back;
        QDataStream in(bytes);
        in >> back;
        QCOMPARE(back.masterServerName, QStringLiteral("m"));
        QVERIFY(back.interfaces.isEmpty());
        QCOMPARE(in.status(), QDataStream::ReadPastEnd);
    }
};

// The guiless main creates only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDataStreams)
#include "tst_datastreams.moc"
