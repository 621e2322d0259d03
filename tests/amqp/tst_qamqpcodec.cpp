// The wire codec: frames, method-argument values, field tables and the login
// response, checked byte by byte and against pika's own table codec.
#include "amqp/qamqpcontentbodyframe.h"
#include "amqp/qamqpcontentframe.h"
#include "amqp/qamqpframe.h"
#include "amqp/qamqpmethodframe.h"
#include "amqp/qamqpplainauthenticator.h"
#include "amqp/qamqptable.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <limits>

// Turns frames, single fields and whole tables into byte arrays, compares them with hand-written
// hex, and feeds literal, damaged or deeply nested bytes back through the readers. The helpers in
// the unnamed namespace put a QDataStream around a QByteArray, so a test handles plain bytes on
// one side and Qt values with a stream status on the other. Slots ending in _data supply the rows
// for the slot of the same name. The test class has no data members, so the tests do not depend on
// their order. Expected warnings are looked up in a message log, which has to exist before the
// call that should raise them. Two tests start a Python process with pika as an independent second
// codec.
Q_DECLARE_METATYPE(QAmqpMetaType::ValueType)

namespace {

// Returns the frame as it goes on the wire: the seven header bytes, the payload and the closing
// 0xCE. Tests that want only the payload have to cut both ends off.
QByteArray frameBytes(const QAmqpFrame &frame)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << frame;
    return bytes;
}

// The result begins with the table's own four-byte big-endian length, so callers skip four bytes
// to reach the first entry.
QByteArray tableBytes(const QAmqpTable &table)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << table;
    return bytes;
}

// Returns whatever table the reader produced, even when the stream failed. A caller that cares
// about damage has to pass status, since an empty table alone does not tell failure from a table
// of length zero.
QAmqpTable readTable(const QByteArray &bytes, QDataStream::Status *status = nullptr)
{
    QDataStream in(bytes);
    QAmqpTable table;
    in >> table;
    if (status)
        *status = in.status();
    return table;
}

// Writes the bare value without a tag octet, unlike an entry in a table. A short string therefore
// starts with its one length byte and a timestamp is just eight bytes.
QByteArray fieldBytes(QAmqpMetaType::ValueType type, const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    QAmqpFrame::writeAmqpField(out, type, value);
    return bytes;
}

// The bytes carry no tag, so the caller names the type to read. It must be the one the bytes were
// written as.
QVariant readField(const QByteArray &bytes, QAmqpMetaType::ValueType type, QDataStream::Status *status = nullptr)
{
    QDataStream in(bytes);
    const QVariant value = QAmqpFrame::readAmqpField(in, type);
    if (status)
        *status = in.status();
    return value;
}

// One python run of pika's table codec: the argument is hex, the answer JSON.
QByteArray runPython(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.start(TestSupport::python(), QStringList{QStringLiteral("-c"), script} + arguments);
    // A process that cannot start, runs longer than 60 seconds or exits with a non-zero code ends
    // here, with its error output as a warning. The empty result is the only failure signal, so
    // callers check for it before parsing; a Python assertion or a missing pika module shows up
    // this way.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << "python:" << process.readAllStandardError();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

} // namespace

// QtTest calls the private slots by name through the meta-object, so a new test needs only a slot
// here. A data slot must keep its test's name plus _data, or its rows are not found.
class TstQAmqpCodec : public QObject
{
    Q_OBJECT

private slots:
    void frameLayouts_data();
    void frameLayouts();
    void methodFrameReadsBack();
    void contentHeaderOrderAndFlags();
    void contentHeaderReadsBack();
    void bodyFrameReadsExactlyItsSize();
    void tableTags_data();
    void tableTags();
    void emptyAndSmallTables();
    void voidValueIsFollowedAtOnceByTheNextKey();
    void unknownTagStopsOnlyItsTable();
    void stringsAreUtf8BothWays_data();
    void stringsAreUtf8BothWays();
    void shortStringLengthIsUnsigned();
    void overlongShortStringIsCutAtACharacter();
    void timestampsBeyond2038();
    void truncatedInputFailsWithoutAllocating_data();
    void truncatedInputFailsWithoutAllocating();
    void deepNestingIsRefused();
    void deepNestingOfEveryKindIsRefused_data();
    void deepNestingOfEveryKindIsRefused();
    void plainLoginResponse();
    void pikaDecodesOurTable();
    void weDecodePikasTable();
};

void TstQAmqpCodec::frameLayouts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    // Type 08, channel 0000, size 00000000 and the end octet: a frame without payload is still
    // eight bytes long.
    QTest::newRow("heartbeat") << frameBytes(QAmqpHeartbeatFrame())
                               << QByteArray::fromHex("08000000000000CE");
    // The size 00000004 counts only the class 000A and the method 0033, that is 10 and 51, and not
    // the end octet.
    QTest::newRow("method 10.51 without arguments")
        << frameBytes(QAmqpMethodFrame(10, 51)) << QByteArray::fromHex("01000000000004000A0033CE");
    QAmqpContentBodyFrame body;
    body.setChannel(3);
    body.setBody("hello");
    // Type 03, channel 0003, size 5, then the five letters of "hello" and CE.
    QTest::newRow("body on channel 3") << frameBytes(body) << QByteArray::fromHex("030003000000056865" "6C6C6FCE");
}

void TstQAmqpCodec::frameLayouts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    // Both sides are compared as spaced hex, so a failure prints readable bytes instead of control
    // characters.
    QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
}

void TstQAmqpCodec::methodFrameReadsBack()
{
    QAmqpMethodFrame frame(50, 10);
    frame.setChannel(7);
    // The explicit length is needed: the data starts with a zero byte, at which a plain C string
    // would end.
    frame.setArguments(QByteArray("\x00\x01xyz", 5));
    const QByteArray bytes = frameBytes(frame);
    QDataStream in(bytes);
    QAmqpMethodFrame read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.channel(), quint16(7));
    QCOMPARE(read.methodClass(), quint16(50));
    QCOMPARE(read.id(), quint16(10));
    QCOMPARE(read.arguments(), frame.arguments());
}

void TstQAmqpCodec::contentHeaderOrderAndFlags()
{
    QAmqpContentFrame header(60);
    header.setChannel(1);
    header.setBodySize(5);
    header.setProperty(QAmqpMessage::Expiration, 60000u); // a number goes out as its digits
    header.setProperty(QAmqpMessage::ContentType, QStringLiteral("text/plain"));
    const QByteArray bytes = frameBytes(header);
    // Drops one byte of type, two of channel and four of size in front and the end octet behind,
    // eight bytes in all.
    const QByteArray payload = bytes.mid(7, bytes.size() - 8);
    // Fourteen bytes: class 60 as 003C, a zero weight, the body size in eight bytes, then the
    // flags. In 8100 the top bit 15 stands for the content type and bit 8 for the expiration.
    QCOMPARE(payload.left(14).toHex(' '), QByteArray::fromHex("003C" "0000" "0000000000000005" "8100").toHex(' '));
    // Values follow the order of the flag bits, not the order of the setProperty calls: the
    // content type comes first although it was set last. The literal is split after \x05 because
    // the digits of 60000 would otherwise be taken into the hex escape.
    QCOMPARE(payload.mid(14), QByteArray("\x0Atext/plain\x05" "60000"));
}

void TstQAmqpCodec::contentHeaderReadsBack()
{
    QAmqpTable headers;
    headers.insert(QStringLiteral("x"), 1);
    QAmqpContentFrame header(60);
    // A size above 65535 shows that more than the low 16 bits survive the trip.
    header.setBodySize(300000);
    header.setProperty(QAmqpMessage::Headers, QVariant::fromValue(headers));
    header.setProperty(QAmqpMessage::DeliveryMode, 2);
    header.setProperty(QAmqpMessage::Timestamp, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    header.setProperty(QAmqpMessage::AppId, QStringLiteral("kelm"));
    const QByteArray bytes = frameBytes(header);
    QDataStream in(bytes);
    QAmqpContentFrame read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.bodySize(), qint64(300000));
    QCOMPARE(read.property(QAmqpMessage::Headers).value<QAmqpTable>().value(QStringLiteral("x")), QVariant(1));
    QCOMPARE(read.property(QAmqpMessage::DeliveryMode).toInt(), 2);
    QCOMPARE(read.property(QAmqpMessage::Timestamp).toDateTime(),
             QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    QCOMPARE(read.property(QAmqpMessage::AppId).toString(), QStringLiteral("kelm"));
    // The count catches a reader that invents properties whose flags were not set.
    QCOMPARE(read.properties().size(), 4);
}

void TstQAmqpCodec::bodyFrameReadsExactlyItsSize()
{
    QAmqpContentBodyFrame body;
    body.setBody(QByteArray(1000, 'b'));
    const QByteArray bytes = frameBytes(body);
    QDataStream in(bytes);
    QAmqpContentBodyFrame read;
    in >> read;
    QCOMPARE(read.body().size(), 1000);
    // Reading the frame has to leave the end octet in the stream for the caller. A reader that
    // took one byte too many would leave nothing here, and one that took too few would yield a
    // 'b'.
    quint8 end = 0;
    in >> end;
    QCOMPARE(end, quint8(0xCE));
}

// Each row gives a value, the tag it must be written with and the bytes after that tag. Key and
// table length are added by the test. A tag of zero marks a value that cannot be written at all.
void TstQAmqpCodec::tableTags_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<char>("tag");
    QTest::addColumn<QByteArray>("valueBytes");

    QTest::newRow("bool") << QVariant(true) << 't' << QByteArray::fromHex("01");
    QTest::newRow("int 127") << QVariant(127) << 'b' << QByteArray::fromHex("7F");
    // The width is chosen by magnitude: 128 is above 127, so -128 takes two bytes although a
    // signed octet could hold it.
    QTest::newRow("int -128 by magnitude") << QVariant(-128) << 's' << QByteArray::fromHex("FF80");
    QTest::newRow("int 32768") << QVariant(32768) << 'I' << QByteArray::fromHex("00008000");
    // The magnitude 2147483648 is one more than the largest int, so by the same rule the value
    // goes out sign-extended to 64 bits.
    QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min()) << 'l'
                             << QByteArray::fromHex("FFFFFFFF80000000");
    QTest::newRow("uint 60000") << QVariant(60000u) << 'I' << QByteArray::fromHex("0000EA60");
    // Written in 32 bits, B2D05E00 would be read back as -1294967296, hence the 64-bit tag.
    QTest::newRow("uint above int max stays positive")
        << QVariant(3000000000u) << 'l' << QByteArray::fromHex("00000000B2D05E00");
    // In 16 signed bits 9C40 would mean -25536, so the value moves up to 32 bits.
    QTest::newRow("ushort 40000 stays positive") << QVariant::fromValue<ushort>(40000) << 'I'
                                                 << QByteArray::fromHex("00009C40");
    // The octet C8 would read back as -56 under the signed 'b' tag; two bytes keep it at 200.
    QTest::newRow("uchar 200") << QVariant::fromValue<uchar>(200) << 's' << QByteArray::fromHex("00C8");
    // A 64-bit type keeps the 'l' tag even for a small number, whereas an int is narrowed to fit.
    QTest::newRow("qlonglong 5") << QVariant(qlonglong(5)) << 'l' << QByteArray::fromHex("0000000000000005");
    QTest::newRow("qulonglong 2^40") << QVariant(qulonglong(1) << 40) << 'l'
                                     << QByteArray::fromHex("0000010000000000");
    QTest::newRow("double keeps its precision") << QVariant(0.1) << 'd' << QByteArray::fromHex("3FB999999999999A");
    // The largest float is about 3.4e38, so narrowing this value would turn it into minus
    // infinity.
    QTest::newRow("double below float range") << QVariant(-1e300) << 'd' << QByteArray::fromHex("FE37E43C8800759C");
    QTest::newRow("float") << QVariant(1.5f) << 'f' << QByteArray::fromHex("3FC00000");
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << 'S' << QByteArray::fromHex("00000003616263");
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\xFF", 2)) << 'x' << QByteArray::fromHex("0000000200FF");
    // The length 4 counts bytes, not elements: 62 01 is the octet 1 and 74 01 is true. Elements
    // have tags but no keys.
    QTest::newRow("list") << QVariant(QVariantList{1, true}) << 'A' << QByteArray::fromHex("000000046201" "7401");
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("k"), 2}}) << 'F'
                          << QByteArray::fromHex("00000004016B6202");
    QTest::newRow("own table type") << QVariant::fromValue(QAmqpTable(QVariantHash{{QStringLiteral("k"), 2}})) << 'F'
                                    << QByteArray::fromHex("00000004016B6202");
    // One day after the epoch is 86400 seconds, hex 15180, in eight bytes.
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC)) << 'T'
                               << QByteArray::fromHex("0000000000015180");
    // One octet of scale, then the unscaled number in four bytes: 3039 is 12345, and scale 2 makes
    // it 123.45.
    QTest::newRow("decimal") << QVariant::fromValue(QAMQP::Decimal{2, 12345}) << 'D'
                             << QByteArray::fromHex("0200003039");
    QTest::newRow("invalid is void") << QVariant() << 'V' << QByteArray();
    // The wire's 64-bit integer is signed, so a number above its maximum is refused rather than
    // wrapped to a negative one.
    QTest::newRow("qulonglong above int64 has no tag")
        << QVariant(std::numeric_limits<qulonglong>::max()) << char(0) << QByteArray();
    QTest::newRow("string list has no tag") << QVariant(QStringList{QStringLiteral("a")}) << char(0) << QByteArray();
}

void TstQAmqpCodec::tableTags()
{
    QFETCH(QVariant, value);
    QFETCH(char, tag);
    QFETCH(QByteArray, valueBytes);

    QAmqpTable table;
    table.insert(QStringLiteral("k"), value);
    // Created before the table is written, so that the warning about a value without a tag is
    // caught.
    TestSupport::MessageLog log;
    const QByteArray bytes = tableBytes(table);
    if (!tag) {
        // A value without a tag is left out whole, key included.
        QCOMPARE(bytes, QByteArray::fromHex("00000000"));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("no field-table type")));
        return;
    }
    // The whole entry, for int 127 the bytes 01 6B 62 7F: key length, key, tag, value. The table's
    // length must then be 4.
    const QByteArray entry = QByteArray("\x01k", 2) + tag + valueBytes;
    QCOMPARE(bytes.mid(4).toHex(' '), entry.toHex(' '));
    QCOMPARE(qFromBigEndian<quint32>(bytes.constData()), quint32(entry.size()));

    QDataStream::Status status;
    const QAmqpTable read = readTable(bytes, &status);
    QCOMPARE(status, QDataStream::Ok);
    // Looking up a missing key also yields an invalid QVariant, so without this check the void row
    // would pass even if its entry had been lost.
    QVERIFY(read.contains(QStringLiteral("k")));
    const QVariant back = read.value(QStringLiteral("k"));
    // Narrowing can change the C++ type on the way back; a uchar of 200 travels as a 16-bit
    // number. Numbers are therefore compared by value, and a table of either kind as a
    // QVariantHash, while the remaining tags must give back an equal variant.
    if (tag == 'd' || tag == 'f')
        QCOMPARE(back.toDouble(), value.toDouble());
    else if (tag == 'F')
        QCOMPARE(back.toHash(), value.canConvert<QAmqpTable>() && value.userType() != QMetaType::QVariantHash
                                    ? QVariantHash(value.value<QAmqpTable>())
                                    : value.toHash());
    else if (tag == 'D')
        QCOMPARE(back.value<QAMQP::Decimal>(), value.value<QAMQP::Decimal>());
    else if (tag == 'V')
        QVERIFY(!back.isValid());
    else if (tag == 'b' || tag == 's' || tag == 'I' || tag == 'l')
        QCOMPARE(back.toLongLong(), value.toLongLong());
    else
        QCOMPARE(back, value);
}

void TstQAmqpCodec::emptyAndSmallTables()
{
    QCOMPARE(tableBytes(QAmqpTable()), QByteArray::fromHex("00000000"));
    QDataStream::Status status;
    QVERIFY(readTable(QByteArray::fromHex("00000000"), &status).isEmpty());
    QCOMPARE(status, QDataStream::Ok);

    QAmqpTable table;
    table.insert(QStringLiteral("a"), 5);
    QCOMPARE(tableBytes(table), QByteArray::fromHex("0000000401616205"));
    QCOMPARE(readTable(QByteArray::fromHex("0000000401616205")).value(QStringLiteral("a")), QVariant(5));

    // A key that occurs twice keeps its last value.
    QCOMPARE(readTable(QByteArray::fromHex("00000008016162050161620A")).value(QStringLiteral("a")), QVariant(10));
}

void TstQAmqpCodec::voidValueIsFollowedAtOnceByTheNextKey()
{
    // Three bytes for "a" with its tag V and four for "b" make the length 7. If the reader took
    // even one byte as the void's value, the key "b" would be misread.
    const QAmqpTable read = readTable(QByteArray::fromHex("00000007" "016156" "01626207"));
    QCOMPARE(read.size(), 2);
    QVERIFY(read.contains(QStringLiteral("a")));
    QVERIFY(!read.value(QStringLiteral("a")).isValid());
    QCOMPARE(read.value(QStringLiteral("b")), QVariant(7));
}

void TstQAmqpCodec::unknownTagStopsOnlyItsTable()
{
    // A table with an unknown tag 'Q' inside a method's arguments, then a
    // short string that must still be read.
    QByteArray args = QByteArray::fromHex("0000000B" "016162" "05" "01625100000000") + QByteArray("\x02ok", 3);
    // The length 0B covers four bytes for "a" and seven for "b" with its unknown tag. The size of
    // that value cannot be known, so the reader has to leave the table by its declared length;
    // otherwise the next read would start inside the zero bytes instead of at \x02ok.
    TestSupport::MessageLog log;
    QDataStream in(args);
    QAmqpTable table;
    in >> table;
    QCOMPARE(table.value(QStringLiteral("a")), QVariant(5));
    // The key of the unreadable entry stays in the table with an invalid value, so contains alone
    // does not say that a value was understood.
    QVERIFY(table.contains(QStringLiteral("b")));
    QVERIFY(!table.value(QStringLiteral("b")).isValid());
    QCOMPARE(QAmqpFrame::readAmqpField(in, QAmqpMetaType::ShortString).toString(), QStringLiteral("ok"));
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("unknown field type")));
}

void TstQAmqpCodec::stringsAreUtf8BothWays_data()
{
    // The enum can be a column type only because it is declared as a metatype at the top.
    QTest::addColumn<QAmqpMetaType::ValueType>("type");
    // Number of length bytes in front of the text: one for a short string, four for a long one.
    QTest::addColumn<int>("prefix");
    QTest::newRow("short string") << QAmqpMetaType::ShortString << 1;
    QTest::newRow("long string") << QAmqpMetaType::LongString << 4;
}

void TstQAmqpCodec::stringsAreUtf8BothWays()
{
    QFETCH(QAmqpMetaType::ValueType, type);
    QFETCH(int, prefix);
    const QString text = QStringLiteral("Grüße, 日本 – ok");
    const QByteArray bytes = fieldBytes(type, text);
    // The length has to count UTF-8 bytes, not characters: "Grüße" alone is five characters but
    // seven bytes, and a character count would cut off the end when read back.
    QCOMPARE(bytes.mid(prefix), text.toUtf8());
    QCOMPARE(bytes.size() - prefix, text.toUtf8().size());
    QCOMPARE(readField(bytes, type).toString(), text);
}

void TstQAmqpCodec::shortStringLengthIsUnsigned()
{
    const QByteArray text(200, 'z');
    // The length octet is C8. Taken as a signed char it would be -56 and the text would be lost.
    const QByteArray bytes = QByteArray(1, char(200)) + text;
    QDataStream::Status status;
    QCOMPARE(readField(bytes, QAmqpMetaType::ShortString, &status).toString(), QString::fromLatin1(text));
    QCOMPARE(status, QDataStream::Ok);
}

void TstQAmqpCodec::overlongShortStringIsCutAtACharacter()
{
    // 127 two-byte characters and one more: 256 bytes, cut to 254 so that no
    // character is split and the length octet matches the bytes.
    const QString text = QString(128, QChar(0x00E9));
    TestSupport::MessageLog log;
    const QByteArray bytes = fieldBytes(QAmqpMetaType::ShortString, text);
    QCOMPARE(quint8(bytes.at(0)), quint8(254));
    // One length octet and 254 bytes of text. The warning checked below names the limit of 255,
    // not the length that was kept.
    QCOMPARE(bytes.size(), 255);
    QCOMPARE(readField(bytes, QAmqpMetaType::ShortString).toString(), QString(127, QChar(0x00E9)));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("cut to 255")));
}

void TstQAmqpCodec::timestampsBeyond2038()
{
    const QDateTime when(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    const QByteArray bytes = fieldBytes(QAmqpMetaType::Timestamp, when);
    // 4102444800 seconds lies above 2147483647, the last second a signed 32-bit time can hold.
    QCOMPARE(bytes.toHex(), QByteArray("00000000f4865700"));
    QCOMPARE(readField(bytes, QAmqpMetaType::Timestamp).toDateTime(), when);
    // A number no date could be reads as an invalid date, without overflow.
    QVERIFY(!readField(QByteArray::fromHex("7FFFFFFFFFFFFFFF"), QAmqpMetaType::Timestamp).toDateTime().isValid());
}

void TstQAmqpCodec::truncatedInputFailsWithoutAllocating_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QAmqpMetaType::ValueType>("type");
    // Announces nearly 4 GiB with two bytes behind it.
    QTest::newRow("table longer than the buffer") << QByteArray::fromHex("FFFFFFF0" "0161") << QAmqpMetaType::Hash;
    QTest::newRow("long string longer than the buffer") << QByteArray::fromHex("7FFFFFFF41") << QAmqpMetaType::LongString;
    QTest::newRow("short string longer than the buffer") << QByteArray::fromHex("0541") << QAmqpMetaType::ShortString;
    QTest::newRow("entry cut inside its value") << QByteArray::fromHex("00000005016149" "0000") << QAmqpMetaType::Hash;
    // The outer length 7 is correct as well; it is the array inside that claims FFFFFFFF bytes
    // with nothing behind it.
    QTest::newRow("array longer than its table")
        << QByteArray::fromHex("00000007" "016141" "FFFFFFFF") << QAmqpMetaType::Hash;
}

void TstQAmqpCodec::truncatedInputFailsWithoutAllocating()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QAmqpMetaType::ValueType, type);
    TestSupport::MessageLog log;
    QDataStream::Status status;
    const QVariant value = readField(bytes, type, &status);
    // For tables two outcomes are accepted: the stream fails, or it stays good and the damaged
    // entry "a" has no valid value. Strings have no enclosing table to limit the damage, so they
    // must fail the stream.
    if (type == QAmqpMetaType::Hash && status == QDataStream::Ok) {
        // The damage stays inside the table: its bad entry is left out.
        QVERIFY(!value.toHash().value(QStringLiteral("a")).isValid());
        return;
    }
    QVERIFY(status != QDataStream::Ok);
    // A failed read must not hand out a partial value; an invalid QVariant meets both conditions.
    QVERIFY(value.toString().isEmpty() && value.toHash().isEmpty());
}

void TstQAmqpCodec::deepNestingIsRefused()
{
    QVariant value = 1;
    // A hundred hashes are wrapped around the 1, and the table built below adds one more level.
    for (int i = 0; i < 100; ++i)
        value = QVariantHash{{QStringLiteral("n"), value}};
    QAmqpTable table;
    table.insert(QStringLiteral("n"), value);
    const QByteArray bytes = tableBytes(table);
    // Starts only after the table has been written, so the warning found can come from reading
    // alone.
    TestSupport::MessageLog log;
    QDataStream::Status status;
    readTable(bytes, &status);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("nested too deep")));
}

void TstQAmqpCodec::deepNestingOfEveryKindIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    // A table of one key "n" whose value nests `depth` tables ('F') or arrays
    // ('A'), each the whole of the one around it, written as a broker would
    // send them: every length is the bytes after it.
    const auto nested = [](char tag, int depth) {
        // A table level costs four bytes of length, two of key and one of tag; an array level has
        // no key and costs five.
        const int step = tag == 'F' ? 7 : 5; // a table's level has a key of its own
        QByteArray bytes;
        bytes.reserve(7 + step * depth);
        const auto be32 = [&bytes](quint32 v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.append(char(v >> shift));
        };
        // Length of the outermost table: three bytes for its key and tag, four for the first
        // nested length, and a full step for each further level. With tag F and depth 2 that is
        // 14, in 18 bytes overall.
        be32(quint32(3 + 4 + step * (depth - 1)));
        bytes.append("\x01n", 2);
        bytes.append(tag);
        for (int level = 1; level <= depth; ++level) {
            // Counts what lies deeper than this level. With tag F and depth 2, level 1 writes 7,
            // the key, tag and length of level 2, and level 2 writes 0.
            be32(quint32(step * (depth - level)));
            // The innermost container is empty, so nothing may follow its zero length.
            if (level == depth)
                break;
            if (tag == 'F')
                bytes.append("\x01n", 2);
            bytes.append(tag);
        }
        return bytes;
    };
    QTest::newRow("tables 8 deep") << nested('F', 8) << false;
    QTest::newRow("arrays 8 deep") << nested('A', 8) << false;
    // About 700,000 bytes, built in a loop. A reader that recursed once per level without a limit
    // could run out of stack here.
    QTest::newRow("tables 100,000 deep") << nested('F', 100000) << true;
    QTest::newRow("arrays 100,000 deep") << nested('A', 100000) << true;
}

// Tables and arrays a broker nests past any header's are refused with a
// warning; those of real headers are read whole.
void TstQAmqpCodec::deepNestingOfEveryKindIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    TestSupport::MessageLog log;
    QDataStream::Status status;
    const QAmqpTable table = readTable(bytes, &status);
    // Refusing the nesting is not a stream error: the lengths are consistent, so whatever follows
    // the table can still be read. Only the warning tells the two cases apart.
    QCOMPARE(status, QDataStream::Ok);
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("nested too deep")), refused);
    // Comparing bytes works because no table here has more than one key, so the order of a hash's
    // entries cannot matter.
    if (!refused) {
        // Read whole: written again, the same bytes.
        QCOMPARE(tableBytes(table).toHex(), bytes.toHex());
    }
}

void TstQAmqpCodec::plainLoginResponse()
{
    QAmqpPlainAuthenticator auth(QStringLiteral("u"), QStringLiteral("p"));
    QCOMPARE(auth.type(), QStringLiteral("AMQPLAIN"));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    auth.write(out);
    // One length octet and eight letters. The literal is split because the A of AMQPLAIN is a hex
    // digit and would be drawn into the escape.
    QCOMPARE(bytes.left(9), QByteArray("\x08" "AMQPLAIN"));
    const QByteArray response = bytes.mid(9);
    // Four bytes of table length and 27 of entries, 12 for the login and 15 for the password.
    QCOMPARE(response.size(), 31);
    QCOMPARE(qFromBigEndian<quint32>(response.constData()), quint32(27));
    const QByteArray login = QByteArray("\x05LOGINS\x00\x00\x00\x01u", 12);
    const QByteArray password = QByteArray("\x08PASSWORDS\x00\x00\x00\x01p", 15);
    // The order of the entries in a hash is not fixed, so either is accepted.
    QVERIFY(response.mid(4) == login + password || response.mid(4) == password + login);

    // A null password must still be sent as an entry. The key is checked separately because a
    // missing one would also read as an empty string.
    QAmqpPlainAuthenticator empty(QStringLiteral("u"), QString());
    QByteArray emptyBytes;
    QDataStream emptyOut(&emptyBytes, QIODevice::WriteOnly);
    empty.write(emptyOut);
    const QAmqpTable table = readTable(emptyBytes.mid(9));
    QVERIFY(table.contains(QStringLiteral("PASSWORD")));
    QCOMPARE(table.value(QStringLiteral("PASSWORD")).toString(), QString());
}

void TstQAmqpCodec::pikaDecodesOurTable()
{
    QAmqpTable table;
    table.insert(QStringLiteral("text"), QStringLiteral("Grüße 日本"));
    table.insert(QStringLiteral("int"), 5);
    // Too large for 16 signed bits, so pika has to read the sign from a wider integer.
    table.insert(QStringLiteral("neg"), -40000);
    table.insert(QStringLiteral("uint"), 3000000000u);
    table.insert(QStringLiteral("long"), qlonglong(1) << 40);
    table.insert(QStringLiteral("double"), 0.1);
    table.insert(QStringLiteral("bool"), true);
    table.insert(QStringLiteral("bytes"), QByteArray("\x00\x01", 2));
    table.insert(QStringLiteral("list"), QVariantList{1, QStringLiteral("a")});
    table.insert(QStringLiteral("nested"), QVariantHash{{QStringLiteral("k"), QStringLiteral("v")}});
    table.insert(QStringLiteral("void"), QVariant());
    table.insert(QStringLiteral("time"), QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
    table.insert(QStringLiteral("decimal"), QVariant::fromValue(QAMQP::Decimal{2, 12345}));
    // The marker searched for is the key's length octet, its six letters and the tag d, eight
    // bytes together, so the double starts at index + 8. JSON has no bytes, decimals or dates;
    // plain() turns them into strings whose prefix shows which Python type pika produced. The
    // assertion on end checks that pika consumed exactly the bytes written.
    const QString script = QStringLiteral(
        "import sys, json, decimal, datetime\n"
        "from pika import data\n"
        "import struct\n"
        "raw = bytes.fromhex(sys.argv[1])\n"
        "t, end = data.decode_table(raw, 0)\n"
        "assert end == len(raw)\n"
        "# pika reads a double as an integer: the double is read with struct\n"
        "at = raw.index(b'\\x06doubled')\n"
        "t['double'] = struct.unpack_from('>d', raw, at + 8)[0]\n"
        "def plain(v):\n"
        "    if isinstance(v, bytes): return 'hex:' + v.hex()\n"
        "    if isinstance(v, decimal.Decimal): return 'dec:' + str(v)\n"
        "    if isinstance(v, datetime.datetime): return 'time:' + v.strftime('%Y-%m-%dT%H:%M:%S')\n"
        "    if isinstance(v, dict): return {k: plain(x) for k, x in v.items()}\n"
        "    if isinstance(v, list): return [plain(x) for x in v]\n"
        "    return v\n"
        "print(json.dumps(plain(t), sort_keys=True))\n");
    // Passed as hex, since a command-line argument cannot hold zero bytes.
    const QByteArray out = runPython(script, {QString::fromLatin1(tableBytes(table).toHex())});
    QVERIFY(!out.isEmpty());
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    QCOMPARE(json.value(QStringLiteral("text")).toString(), QStringLiteral("Grüße 日本"));
    QCOMPARE(json.value(QStringLiteral("int")).toInt(), 5);
    QCOMPARE(json.value(QStringLiteral("neg")).toInt(), -40000);
    QCOMPARE(json.value(QStringLiteral("uint")).toDouble(), 3000000000.0);
    // 2^40 does not fit an int but is exact as a double, so comparing for equality is sound.
    QCOMPARE(json.value(QStringLiteral("long")).toDouble(), 1099511627776.0);
    QCOMPARE(json.value(QStringLiteral("double")).toDouble(), 0.1);
    QCOMPARE(json.value(QStringLiteral("bool")).toBool(), true);
    QCOMPARE(json.value(QStringLiteral("bytes")).toString(), QStringLiteral("hex:0001"));
    QCOMPARE(json.value(QStringLiteral("list")).toVariant(), QVariant(QVariantList{1, QStringLiteral("a")}));
    QCOMPARE(json.value(QStringLiteral("nested")).toObject().value(QStringLiteral("k")).toString(),
             QStringLiteral("v"));
    // A missing key would be undefined rather than null, so this also proves that the void entry
    // arrived.
    QVERIFY(json.value(QStringLiteral("void")).isNull());
    QCOMPARE(json.value(QStringLiteral("time")).toString(), QStringLiteral("time:2100-01-01T00:00:00"));
    QCOMPARE(json.value(QStringLiteral("decimal")).toString(), QStringLiteral("dec:123.45"));
}

void TstQAmqpCodec::weDecodePikasTable()
{
    // The double and the float are appended by hand as entries "d" and "f", 11 and 7 bytes. The
    // table's length must grow by these 18, or our reader would stop before them. The result is
    // printed as hex so that text output cannot alter it.
    const QString script = QStringLiteral(
        "import sys, struct, decimal, datetime\n"
        "from pika import data\n"
        "pieces = []\n"
        "data.encode_table(pieces, {'text': 'Grüße 日本', 'int': 7, 'big': 2**40, 'bool': False,\n"
        "    'bytes': b'\\x00\\xff', 'list': [1, 'a', None], 'nested': {'k': 'v'},\n"
        "    'decimal': decimal.Decimal('1.25'), 'time': datetime.datetime(2100, 1, 1)})\n"
        "table = b''.join(pieces)\n"
        "extra = b'\\x01d' + b'd' + struct.pack('>d', 0.1) + b'\\x01f' + b'f' + struct.pack('>f', 2.5)\n"
        "size = struct.unpack('>I', table[:4])[0] + len(extra)\n"
        "sys.stdout.write((struct.pack('>I', size) + table[4:] + extra).hex())\n");
    const QByteArray hex = runPython(script, {});
    QVERIFY(!hex.isEmpty());
    QDataStream::Status status;
    const QAmqpTable table = readTable(QByteArray::fromHex(hex), &status);
    QCOMPARE(status, QDataStream::Ok);
    QCOMPARE(table.value(QStringLiteral("text")).toString(), QStringLiteral("Grüße 日本"));
    QCOMPARE(table.value(QStringLiteral("int")).toInt(), 7);
    QCOMPARE(table.value(QStringLiteral("big")).toLongLong(), qlonglong(1) << 40);
    QCOMPARE(table.value(QStringLiteral("bool")), QVariant(false));
    QCOMPARE(table.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\xff", 2));
    const QVariantList list = table.value(QStringLiteral("list")).toList();
    // The None at the end must count as an element although it has no bytes after its tag.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(1).toString(), QStringLiteral("a"));
    QVERIFY(!list.at(2).isValid());
    QCOMPARE(table.value(QStringLiteral("nested")).toHash().value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    // 1.25 travels as scale 2 and number 125. The extra parentheses keep the comma inside the
    // braces from splitting the macro's arguments.
    QCOMPARE(table.value(QStringLiteral("decimal")).value<QAMQP::Decimal>(), (QAMQP::Decimal{2, 125}));
    QCOMPARE(table.value(QStringLiteral("time")).toDateTime(), QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
    // The type is checked as well as the value, so that the tag d cannot quietly come back as a
    // float or an integer.
    QCOMPARE(table.value(QStringLiteral("d")).userType(), int(QMetaType::Double));
    QCOMPARE(table.value(QStringLiteral("d")).toDouble(), 0.1);
    QCOMPARE(table.value(QStringLiteral("f")).toFloat(), 2.5f);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstQAmqpCodec)
#include "tst_qamqpcodec.moc"
