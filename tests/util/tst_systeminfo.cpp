/*
 * Checks DiskInfo, SystemInfo and two helpers of Util. Arithmetic and message texts are compared
 * with fixed tables, while facts that differ between hosts are checked by rules, such as a lower
 * bound or agreement between two calls. The resource test makes its own compressed resource with
 * rcc, since it needs data known to be packed.
 */
#include <QBuffer>
#include <QDataStream>
#include <QHostInfo>
#include <QResource>
#include <QtTest>

#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/diskinfo.h"
#include "util/systeminfo.h"

using TestSupport::MessageLog;

class TestSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void diskInfo_data();
    void diskInfo();
    void diskInfoStream();
    void machineFacts();
    void broadcastCheck_data();
    void broadcastCheck();
    void addresses();
    void resourceData();
};

void TestSystemInfo::diskInfo_data()
{
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("used");
    QTest::addColumn<quint64>("free");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("valid");

    // Free space is total less used, and the percentage is cut, not rounded: 2 of 3 gives 66.
    QTest::newRow("normal") << quint64(1000) << quint64(250) << quint64(750) << 25 << true;
    QTest::newRow("truncated percent") << quint64(3) << quint64(2) << quint64(1) << 66 << true;
    // A total of zero cannot be divided by, so it counts as 100 percent used and as not valid.
    QTest::newRow("empty total") << quint64(0) << quint64(0) << quint64(0) << 100 << false;
    // Free space stops at 0 and does not wrap around below it, while the percentage may go above
    // 100.
    QTest::newRow("over full") << quint64(100) << quint64(150) << quint64(0) << 150 << true;
    // 2^59 * 100 does not fit in 64 bits, so multiplying first in quint64 would give a wrong
    // percentage.
    QTest::newRow("huge") << (quint64(1) << 60) << (quint64(1) << 59) << (quint64(1) << 59) << 50 << true;
}

void TestSystemInfo::diskInfo()
{
    QFETCH(quint64, total);
    QFETCH(quint64, used);
    QFETCH(quint64, free);
    QFETCH(int, percent);
    QFETCH(bool, valid);
    const DiskInfo info(total, used);
    QCOMPARE(info.free, free);
    QCOMPARE(info.percentUsed, percent);
    QCOMPARE(info.isValid(), valid);
    QVERIFY(!DiskInfo().isValid());
}

void TestSystemInfo::diskInfoStream()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << DiskInfo(1000, 250);
    }
    // The stream holds total, used and free as 64-bit numbers and the percentage as a 32-bit one,
    // high byte first: 0x3e8 is 1000, 0xfa is 250, 0x2ee is 750 and 0x19 is 25. A change of order
    // or width breaks this format.
    QCOMPARE(bytes.toHex(), QByteArray("00000000000003e8"
                                       "00000000000000fa"
                                       "00000000000002ee"
                                       "00000019"));
    // Read back exactly as sent, nothing recomputed.
    QByteArray odd = QByteArray::fromHex("000000000000000a000000000000000300000000000000010000005a");
    // The record contradicts itself on purpose of the check: from 10 and 3, free would be 7 and
    // the percentage 30, but it carries 1 and 90.
    QDataStream in(odd);
    DiskInfo info;
    in >> info;
    QCOMPARE(info.total, quint64(10));
    QCOMPARE(info.used, quint64(3));
    QCOMPARE(info.free, quint64(1));
    QCOMPARE(info.percentUsed, 90);
    QCOMPARE(QMetaType::type("DiskInfo"), qMetaTypeId<DiskInfo>());
}

void TestSystemInfo::machineFacts()
{
    const auto info = SystemInfo::instance();
    QCOMPARE(SystemInfo::instance(), info);
    QVERIFY(!info->osName().isEmpty());
    QVERIFY(info->platform().startsWith(info->osName() + "; "));
    // A floor of 64 MiB, which catches a value reported in kilobytes or left at zero on ordinary
    // machines.
    QVERIFY(info->totalMemory() > quint64(64) * 1024 * 1024);
    QVERIFY(info->logicalCpuCount() >= 1);
    // cpuCount() keeps only the low eight bits: with 300 logical processors it would give 300 &
    // 0xff = 44.
    QCOMPARE(int(info->cpuCount()), info->logicalCpuCount() & 0xff);
    QVERIFY(info->cpuPackages() >= 0);
    QCOMPARE(info->hostName(), QHostInfo::localHostName());
    // A null first argument gives a null string, which is stricter than an empty one.
    QVERIFY(Util::registryString(nullptr, "Software", "x").isNull());
}

void TestSystemInfo::broadcastCheck_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("broadcast");
    QTest::addColumn<QString>("warning");

    // The expected broadcast address is the address with its last number replaced by 255. No
    // netmask is passed in, so the /16 row warns although its broadcast address fits such a
    // network.
    QTest::newRow("class C") << "192.168.1.10" << "192.168.1.255" << "";
    QTest::newRow("/16") << "192.168.1.10" << "192.168.255.255"
                         << "\nUnexpected broadcast IP for 192.168.1.10\n Expected: '192.168.1.255'\n"
                            " Actual:   '192.168.255.255'\n";
    QTest::newRow("not .255") << "10.0.0.7" << "10.0.0.127"
                              << "\nUnexpected broadcast IP for 10.0.0.7\n Expected: '10.0.0.255'\n"
                                 " Actual:   '10.0.0.127'\n";
}

void TestSystemInfo::broadcastCheck()
{
    QFETCH(QString, address);
    QFETCH(QString, broadcast);
    QFETCH(QString, warning);
    QCOMPARE(SystemInfo::checkBroadcastAddresses({{address, broadcast}}), warning);
}

void TestSystemInfo::addresses()
{
    const auto info = SystemInfo::instance();
    QString error = QStringLiteral("untouched");
    // A literal address is returned as it is, and the error text is not touched on success, not
    // even cleared.
    QCOMPARE(info->lookupHost(QStringLiteral("10.1.2.3"), &error), QHostAddress(QStringLiteral("10.1.2.3")));
    QCOMPARE(error, QStringLiteral("untouched"));
    // The .invalid ending is reserved and never resolves, so this lookup fails on any host with
    // standard name service.
    QVERIFY(info->lookupHost(QStringLiteral("no-such-host.invalid"), &error).isNull());
    QVERIFY2(error.startsWith(QStringLiteral("dns lookup failed for host no-such-host.invalid. ")), qPrintable(error));

    // The loopback address does not count as the machine's own, neither in the single check nor in
    // the list.
    QVERIFY(!info->ownsAddress(QHostAddress(QStringLiteral("127.0.0.1"))));
    const QList<QHostAddress> own = info->ownAddresses();
    QVERIFY(!own.contains(QHostAddress(QStringLiteral("127.0.0.1"))));
    for (const QHostAddress &address : own)
        QVERIFY(info->ownsAddress(address));
    // Addresses read once are compared as ownsAddress compares them.
    const QList<QHostAddress> read{QHostAddress(QStringLiteral("10.1.2.3"))};
    QVERIFY(SystemInfo::isAmong(QHostAddress(QStringLiteral("10.1.2.3")), read));
    // An IPv4 address written in its IPv6-mapped form counts as the same address.
    QVERIFY(SystemInfo::isAmong(QHostAddress(QStringLiteral("::ffff:10.1.2.3")), read));
    QVERIFY(!SystemInfo::isAmong(QHostAddress(QStringLiteral("10.1.2.4")), read));
    // A null address matches nothing.
    QVERIFY(!SystemInfo::isAmong(QHostAddress(), read));
    for (const QHostAddress &address : info->localAddresses()) {
        QVERIFY(info->ownsAddress(address));
        QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
    }
    // Every line of the network text names an address of an interface that is up.
    for (const QString &line : info->networkText().split('\n', Qt::SkipEmptyParts))
        QVERIFY2(line.count(" : ") >= 2 && line.contains(" / "), qPrintable(line));
}

void TestSystemInfo::resourceData()
{
    MessageLog capture;
    // An invalid resource gives empty data and a warning.
    QVERIFY(Util::resourceData(QResource(QStringLiteral(":/no/such/resource"))).isEmpty());
    QVERIFY(capture.contains(QtWarningMsg, "getResourceData: resource is invalid"));

    // A compressed resource built in memory: the tree, names and data of a
    // one-file resource are tedious, so register a tiny .rcc made by rcc.
    KELM_REQUIRE_PROGRAMS({QStringLiteral("rcc")}, {QStringLiteral("/usr/lib/qt5/bin")});
    // Looks in PATH first; with a directory list, findExecutable() searches only that list, hence
    // the second call.
    QString rcc = QStandardPaths::findExecutable("rcc");
    if (rcc.isEmpty())
        rcc = QStandardPaths::findExecutable("rcc", {"/usr/lib/qt5/bin"});
    QTemporaryDir dir;
    // 19 characters repeated 200 times make 3800 bytes, which pack well.
    const QByteArray text = QByteArray("compress me please ").repeated(200);
    QFile data(dir.filePath("big.txt"));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write(text);
    data.close();
    QFile qrc(dir.filePath("r.qrc"));
    QVERIFY(qrc.open(QIODevice::WriteOnly));
    qrc.write("<RCC><qresource prefix=\"/t\"><file>big.txt</file></qresource></RCC>");
    qrc.close();
    QProcess process;
    // The file names given to rcc and the one inside r.qrc are relative, so they need this
    // directory.
    process.setWorkingDirectory(dir.path());
    // The algorithm and the threshold are given so that rcc stores the file packed.
    process.start(rcc, {"-binary", "-compress-algo", "zlib", "-threshold", "0", "r.qrc", "-o", "r.rcc"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QResource::registerResource(dir.filePath("r.rcc")));
    const QResource resource(QStringLiteral(":/t/big.txt"));
    QVERIFY(resource.isValid());
    // Without this check the comparison below could pass on data that was never compressed.
    QCOMPARE(resource.compressionAlgorithm(), QResource::ZlibCompression);
    QCOMPARE(Util::resourceData(resource), text);
    // Registration holds for the whole program, so it is undone under the same file name.
    QResource::unregisterResource(dir.filePath("r.rcc"));
}

QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
