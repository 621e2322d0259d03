#include "support/testsupport.h"
#include "util/boundeduncompress.h"

#include <QtTest>

namespace {

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

class TestBoundedUncompress : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatQtPacks_data();
    void readsWhatQtPacks();
    void refusesBadForms_data();
    void refusesBadForms();
    void bombStopsAtItsLength();
};

void TestBoundedUncompress::readsWhatQtPacks_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("text") << QByteArray("{\"id\":\"a\",\"ip\":\"127.0.0.1\"}");
    QByteArray noise(200 * 1024, '\0');
    quint32 state = 7;
    for (char &c : noise) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    // Past the first step of output room, so the room grows on the way.
    QTest::newRow("noise of 200 KiB") << noise;
    QTest::newRow("zeros of 1 MiB") << QByteArray(1 << 20, '\0');
}

void TestBoundedUncompress::readsWhatQtPacks()
{
    QFETCH(QByteArray, plain);
    QByteArray out("left over");
    QString error;
    QVERIFY2(Util::uncompressBounded(qCompress(plain), plain.size(), &out, &error), qPrintable(error));
    QCOMPARE(out, plain);
    QVERIFY(error.isEmpty());
    // A larger bound changes nothing.
    QVERIFY(Util::uncompressBounded(qCompress(plain), 8 << 20, &out, &error));
    QCOMPARE(out, plain);
}

void TestBoundedUncompress::refusesBadForms_data()
{
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("error");
    const QByteArray text = qCompress("the password");
    QTest::newRow("nothing") << QByteArray() << 100 << "too short";
    QTest::newRow("three bytes") << QByteArray("\0\0\0", 3) << 100 << "too short";
    QTest::newRow("length above the bound") << text << 5 << "above the limit";
    QTest::newRow("length of four gigabytes") << bigEndian(0xffffffffu) + text.mid(4) << INT_MAX
                                              << "above the limit";
    QTest::newRow("length shorter than the stream") << bigEndian(4) + text.mid(4) << 100 << "more than its length";
    QTest::newRow("length 0 before a stream") << bigEndian(0) + text.mid(4) << 100 << "more than its length";
    QTest::newRow("stream cut short") << text.left(text.size() - 5) << 100 << "cut short";
    QTest::newRow("no zlib stream") << bigEndian(12) + QByteArray("plain text!!") << 100 << "zlib error";
}

void TestBoundedUncompress::refusesBadForms()
{
    QFETCH(QByteArray, packed);
    QFETCH(int, maxBytes);
    QFETCH(QString, error);
    QByteArray out("left over");
    QString reason;
    QVERIFY(!Util::uncompressBounded(packed, maxBytes, &out, &reason));
    QVERIFY2(reason.contains(error), qPrintable(reason));
    QVERIFY(out.isEmpty());
}

void TestBoundedUncompress::bombStopsAtItsLength()
{
    // 16 KiB of stream that unpack to 16 MiB of zeros, behind a length of a
    // kilobyte: qUncompress would hand back the 16 MiB.
    const QByteArray packed = TestSupport::packedZeros(1024, 16 << 20);
    QVERIFY(!packed.isEmpty() && packed.size() < (32 << 10));
    QByteArray out;
    QString error;
    QVERIFY(!Util::uncompressBounded(packed, 4096, &out, &error));
    QVERIFY2(error.contains("more than its length of 1024 bytes"), qPrintable(error));
    QVERIFY(out.isEmpty());
}

QTEST_GUILESS_MAIN(TestBoundedUncompress)
#include "tst_boundeduncompress.moc"
