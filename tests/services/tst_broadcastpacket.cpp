/*
 * Checks how BroadcastPacket is decoded from a datagram or a variant map, how two packets compare
 * and how one is printed. Most input starts from fullPacket(), a valid map that a test then spoils
 * or alters in a known place. On the wire a packet is a four-byte big-endian length followed by a
 * zlib stream of JSON, and the rejected forms run as a table through brokenDatagrams().
 * fieldRules() leaves the wire form out and hands maps straight to fromVariant(). The tests share
 * constants but no mutable state, so their order is free.
 */
#include "services/broadcastpacket.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QtTest>

using TestSupport::BroadcastSender;

namespace {

const QUuid hostId("{6f1c2d3e-4a5b-4c6d-8e7f-0123456789ab}");
const QUuid groupId("{0a0b0c0d-1111-4222-8333-444455556666}");

// Each call puts a new random UUID into bids, so two calls do not return equal maps. A test that
// needs equal packets has to parse once and copy, as comparison() does.
QVariantMap fullPacket()
{
    QVariantMap map = BroadcastSender::packet(hostId, "10.0.0.7",
                                              { BroadcastSender::service("admin", 12104),
                                                BroadcastSender::service("amqp", 5672, "stopped", true) },
                                              groupId, "Studio A", "2023.1");
    // One entry is a UUID and one is not. readsDatagram() expects a single bid, so a bad entry is
    // dropped without failing the packet.
    map.insert("bids", QVariantList{ QUuid::createUuid().toString(), "not a uuid" });
    map.insert("key", "announce");
    return map;
}

} // namespace

class TestBroadcastPacket : public QObject
{
    Q_OBJECT

private slots:
    void readsDatagram();
    void readsWhatPythonWrites();
    void brokenDatagrams_data();
    void brokenDatagrams();
    void fieldRules_data();
    void fieldRules();
    void comparison();
    void debugOutput();
};

void TestBroadcastPacket::readsDatagram()
{
    const BroadcastPacket packet = BroadcastPacket::fromJSON(BroadcastSender::datagram(fullPacket()));
    QCOMPARE(packet.id, hostId);
    QCOMPARE(packet.ip, QHostAddress("10.0.0.7"));
    QCOMPARE(packet.hostname, QStringLiteral("host-10.0.0.7"));
    QCOMPARE(packet.groupId, groupId);
    QCOMPARE(packet.groupName, QStringLiteral("Studio A"));
    QCOMPARE(packet.version, Version(2023, 1));
    // fullPacket() sets no build id. BroadcastSender::packet() supplies it, so a new default there
    // has to be followed here and in fieldRules_data().
    QCOMPARE(packet.buildId, QStringLiteral("20230101.120000.abc"));
    QCOMPARE(packet.bids.size(), 1);
    QCOMPARE(packet.key, QStringLiteral("announce"));
    QCOMPARE(packet.data.toList().size(), 2);
    // fromJSON() is given bytes only, so receivedOn stays null until a caller sets it.
    QVERIFY(packet.receivedOn.isNull());
}

// If BroadcastSender and the parser shared a wrong idea of the layout, the other tests would still
// pass; bytes packed by Python would not. A Python interpreter is needed to run this.
void TestBroadcastPacket::readsWhatPythonWrites()
{
    // Another implementation of the datagram form: Python's struct and zlib.
    const QString script = QStringLiteral(
        "import json, struct, sys, zlib\n"
        "text = json.dumps({'id': '%1', 'ip': '192.168.5.9', 'group_name': 'G\\u00fcnther',"
        " 'revision': 'r77', 'data': [{'name': 'search', 'port': 12304, 'state': 'running'}]}).encode()\n"
        "sys.stdout.buffer.write(struct.pack('>I', len(text)) + zlib.compress(text))\n")
                               .arg(hostId.toString(QUuid::WithoutBraces));
    QByteArray datagram;
    QByteArray errors;
    QCOMPARE(TestSupport::runProgram(TestSupport::python(), { "-c", script }, &datagram, &errors), 0);
    const BroadcastPacket packet = BroadcastPacket::fromJSON(datagram);
    QCOMPARE(packet.id, hostId);
    QCOMPARE(packet.ip, QHostAddress("192.168.5.9"));
    // A hex escape swallows every hex digit after it. This one ends because n is none; before a
    // letter from a to f the literal would have to be split.
    QCOMPARE(packet.groupName, QString::fromUtf8("G\xc3\xbcnther"));
    QCOMPARE(packet.buildId, QStringLiteral("r77"));
    // The script sends no version, which leaves an invalid Version and does not refuse the packet.
    QVERIFY(!packet.version.isValid());
    QCOMPARE(packet.data.toList().first().toMap().value("port").toInt(), 12304);
}

// The warning column holds a fragment of the expected message. It shows which check refused the
// datagram, not merely that one did.
void TestBroadcastPacket::brokenDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("warning");

    const QByteArray good = BroadcastSender::datagram(fullPacket());
    QTest::newRow("empty") << QByteArray() << "too short";
    // The size must be given: the literal starts with a zero byte and would otherwise be taken as
    // an empty string.
    QTest::newRow("three bytes") << QByteArray("\0\0\1", 3) << "too short";
    // Read as a length, the first four characters are 0x7b226964, about two billion, so plain JSON
    // already fails the check of the length.
    QTest::newRow("not compressed") << QByteArray("{\"id\":1,\"ip\":2}") << "above";
    QTest::newRow("length says a gigabyte") << BroadcastSender::withLength(good, 1u << 30) << "above";
    // Held in a signed 32-bit integer this length would be -1 and slip under an upper limit, so
    // the row also guards the type used for the comparison.
    QTest::newRow("length says four gigabytes") << BroadcastSender::withLength(good, 0xffffffffu) << "above";
    QTest::newRow("length too short") << BroadcastSender::withLength(good, 10) << "more than its length";
    QTest::newRow("bomb behind a small length") << BroadcastSender::bomb(100, 50 << 20) << "more than its length";
    // The stated length is the largest one allowed and passes the first check. Only a limit on the
    // bytes really unpacked can stop the 52,428,800 that follow.
    QTest::newRow("bomb behind the largest length") << BroadcastSender::bomb(BroadcastPacket::maxUnpackedSize, 50 << 20)
                                                    << "more than its length";
    // A zlib stream ends with a four-byte checksum, so cutting eight bytes removes it together
    // with the end of the packed data.
    QTest::newRow("stream cut short") << good.left(good.size() - 8) << "no complete zlib stream";
    // The first four bytes are the place of the length, set to 40 here. The filler x is 0x78, a
    // common first byte of zlib, but 0x7878 is no multiple of 31, as a zlib header must be.
    QTest::newRow("corrupt stream") << BroadcastSender::withLength(QByteArray(4, '\0') + QByteArray(40, 'x'), 40)
                                    << "no complete zlib stream";
    QTest::newRow("not JSON") << BroadcastSender::notJson() << "failed to parse JSON data";
    // qCompress() writes the same length prefix and zlib stream, so its result can serve as a
    // datagram directly.
    QTest::newRow("JSON but no object") << qCompress("[1,2,3]") << "failed to parse JSON data";
    QTest::newRow("bare number") << qCompress("5") << "failed to parse JSON data";
    // The keys id and ip must be present, and a missing one is reported like broken JSON. A
    // present but unreadable text is treated differently, see fieldRules_data().
    QVariantMap noIp = fullPacket();
    noIp.remove("ip");
    QTest::newRow("no ip") << BroadcastSender::datagram(noIp) << "failed to parse JSON data";
    QVariantMap noId = fullPacket();
    noId.remove("id");
    QTest::newRow("no id") << BroadcastSender::datagram(noId) << "failed to parse JSON data";
    // A valid announcement but for one raw control byte inside a string: Qt's
    // parser would take it, and lose memory on every such datagram.
    QByteArray control = QJsonDocument::fromVariant(fullPacket()).toJson(QJsonDocument::Compact);
    // The offset 7 is the length of "key":" with its quotes, which puts the byte just before the a
    // of announce, inside the string. It relies on the compact form having no space after the
    // colon.
    control.insert(control.indexOf("\"key\":\"announce") + 7, '\x01');
    QTest::newRow("raw control byte in a string") << qCompress(control) << "raw control character in a string";
}

void TestBroadcastPacket::brokenDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, warning);
    TestSupport::MessageLog log;
    const BroadcastPacket packet = BroadcastPacket::fromJSON(datagram);
    // The result carries no error flag, so refusal shows as a null id, a null ip and invalid data.
    // Fields read before the failure must not leak out: the row without ip does hold a good id.
    QVERIFY(packet.id.isNull());
    QVERIFY(packet.ip.isNull());
    QVERIFY(!packet.data.isValid());
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join('\n')));
    // A broken datagram is reported by an excerpt, never whole.
    for (const QString &text : log.texts())
        QVERIFY(text.size() < 400);
}

void TestBroadcastPacket::fieldRules_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<bool>("validIdAndIp");

    QVariantMap both = fullPacket();
    both.insert("revision", "r1");
    QVariantMap revision = fullPacket();
    revision.remove("build_id");
    revision.insert("revision", "r2");
    // Both values are texts but neither can be parsed. The packet is accepted with null fields, so
    // a caller has to test id and ip even after fromVariant() returned true.
    QVariantMap invalidTexts = fullPacket();
    invalidTexts.insert("id", "nonsense");
    invalidTexts.insert("ip", "nowhere");
    QVariantMap idList = fullPacket();
    idList.insert("id", QVariantList{ 1 });
    QTest::newRow("build_id wins") << both << true << "20230101.120000.abc" << true;
    QTest::newRow("revision alone") << revision << true << "r2" << true;
    QTest::newRow("present but not valid") << invalidTexts << true << "20230101.120000.abc" << false;
    // A list in place of a text refuses the whole packet. The last two columns are not looked at,
    // because fieldRules() returns early for refused maps.
    QTest::newRow("id that is no text") << idList << false << "" << false;
}

void TestBroadcastPacket::fieldRules()
{
    QFETCH(QVariantMap, map);
    QFETCH(bool, accepted);
    QFETCH(QString, buildId);
    QFETCH(bool, validIdAndIp);
    BroadcastPacket packet;
    QCOMPARE(packet.fromVariant(map), accepted);
    if (!accepted)
        return;
    QCOMPARE(packet.buildId, buildId);
    QCOMPARE(!packet.id.isNull() && !packet.ip.isNull(), validIdAndIp);
    // The packet is already filled at this point, and a variant that is no map must still be
    // answered with false.
    QVERIFY(!packet.fromVariant(QVariant(QStringLiteral("text"))));
}

void TestBroadcastPacket::comparison()
{
    BroadcastPacket a;
    QVERIFY(a.fromVariant(fullPacket()));
    BroadcastPacket b = a;
    // These five fields are left out of the comparison, so they can all change at once and the
    // packets still count as equal. Code that relies on != will not notice a new host name or
    // version.
    b.hostname = QStringLiteral("other");
    b.version = Version(1, 2);
    b.groupName = QStringLiteral("renamed");
    b.buildId = QStringLiteral("x");
    b.receivedOn = QHostAddress("10.9.9.9");
    QVERIFY(!(a != b));
    // Every change is applied to a fresh copy of a. On a shared copy the first difference would
    // hide whether the later fields are compared at all.
    const auto differs = [&a](const std::function<void(BroadcastPacket &)> &change) {
        BroadcastPacket c = a;
        change(c);
        return a != c;
    };
    QVERIFY(differs([](BroadcastPacket &p) { p.id = QUuid::createUuid(); }));
    QVERIFY(differs([](BroadcastPacket &p) { p.ip = QHostAddress("10.0.0.8"); }));
    QVERIFY(differs([](BroadcastPacket &p) { p.groupId = QUuid(); }));
    QVERIFY(differs([](BroadcastPacket &p) { p.bids.clear(); }));
    QVERIFY(differs([](BroadcastPacket &p) { p.key = QStringLiteral("k"); }));
    QVERIFY(differs([](BroadcastPacket &p) { p.data = QVariantList(); }));
}

void TestBroadcastPacket::debugOutput()
{
    BroadcastPacket packet;
    QVERIFY(packet.fromVariant(fullPacket()));
    QString text;
    QDebug(&text) << packet;
    // The leader text can come only from amqp, the one service in fullPacket() given a leader
    // flag; it is printed although that service is stopped.
    for (const char *piece : { "BroadcastPacket:", "Source host: \"10.0.0.7\"", "Routed through:", "Group: \"Studio A\"",
                               "Name:  admin", "HA:    leader" })
        QVERIFY2(text.contains(QLatin1String(piece)), qPrintable(text));
}

QTEST_APPLESS_MAIN(TestBroadcastPacket)
#include "tst_broadcastpacket.moc"
