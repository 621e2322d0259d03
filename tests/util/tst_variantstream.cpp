#include "support/messagelog.h"
#include "util/variantstream.h"

#include <QBuffer>
#include <QPolygon>
#include <QtTest>

namespace {

QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// A stream that starts like Qt's form of a value of the type and then announces
// a count, with nothing after it.
QByteArray announcing(quint32 type, quint32 count)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << type << qint8(0) << count;
    return bytes;
}

} // namespace

class TestVariantStream : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatQtReads_data();
    void readsWhatQtReads();
    void refusesHostileStreams_data();
    void refusesHostileStreams();
    void sequentialDeviceKeepsOneBudget();
};

void TestVariantStream::readsWhatQtReads_data()
{
    QTest::addColumn<QVariant>("value");
    const QVariantList list{ 1, QStringLiteral("two"), 3.5, QVariant(), true };
    QVariantMap map{ { "list", list }, { "uuid", QUuid::createUuid() }, { "when", QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8), Qt::UTC) } };
    QVariantHash hash{ { "map", map }, { "bytes", QByteArray("\0\1\2", 3) } };
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("int") << QVariant(42);
    QTest::newRow("text") << QVariant(QStringLiteral("über"));
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("list") << QVariant(list);
    QTest::newRow("map") << QVariant(map);
    QTest::newRow("hash") << QVariant(hash);
    QTest::newRow("string list") << QVariant(QStringList{ "a", "", "c" });
    QTest::newRow("byte array list") << QVariant::fromValue(QByteArrayList{ "x", "yz" });
    QTest::newRow("empty list") << QVariant(QVariantList());
    QTest::newRow("long long") << QVariant(Q_INT64_C(-1234567890123));
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("https://example.org/a?b=c")));
}

void TestVariantStream::readsWhatQtReads()
{
    QFETCH(QVariant, value);
    const QByteArray bytes = streamed(value);
    QVariant expected;
    {
        QDataStream in(bytes);
        in >> expected;
        QCOMPARE(in.status(), QDataStream::Ok);
    }
    QDataStream in(bytes);
    QVariant read;
    Util::readVariant(in, read);
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    QCOMPARE(read.userType(), expected.userType());
    QCOMPARE(read, expected);
}

void TestVariantStream::refusesHostileStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("warning");

    QTest::newRow("list of two billion") << announcing(QMetaType::QVariantList, 0x7fffffff) << "element count";
    QTest::newRow("list of four billion") << announcing(QMetaType::QVariantList, 0xffffffff) << "element count";
    QTest::newRow("map of a million") << announcing(QMetaType::QVariantMap, 1 << 20) << "element count";
    QTest::newRow("string list") << announcing(QMetaType::QStringList, 100000) << "element count";
    QTest::newRow("polygon") << streamed(QPolygon(QVector<QPoint>{ { 1, 2 } })) << "value type not taken";

    QByteArray nested;
    {
        QDataStream out(&nested, QIODevice::WriteOnly);
        for (int i = 0; i < 200; ++i)
            out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
        out << QVariant(1);
    }
    QTest::newRow("nested 200 deep") << nested << "nesting deeper";

    QByteArray unknown;
    {
        QDataStream out(&unknown, QIODevice::WriteOnly);
        out << quint32(QMetaType::User) << qint8(0) << QByteArray("NoSuchType");
    }
    QTest::newRow("unknown user type") << unknown << "unknown type name";
    QByteArray bareId;
    {
        QDataStream out(&bareId, QIODevice::WriteOnly);
        out << quint32(QMetaType::User + 7) << qint8(0) << qint32(1);
    }
    QTest::newRow("bare id past the built-in types") << bareId << "value type not taken";
    QTest::newRow("truncated map") << streamed(QVariantMap{ { "a", 1 }, { "b", 2 } }).chopped(2) << QString();
}

void TestVariantStream::refusesHostileStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    TestSupport::MessageLog log;
    QDataStream in(bytes);
    QVariant read(QStringLiteral("before"));
    Util::readVariant(in, read);
    QVERIFY(in.status() != QDataStream::Ok);
    QVERIFY(!read.isValid());
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join('\n')));
}

// On a socket the bytes still to come are unknown, so counts cannot be held
// against them: the value's elements together stay under one budget.
void TestVariantStream::sequentialDeviceKeepsOneBudget()
{
    // Two string lists of half the budget each: the first is read whole, the
    // second's count is past what is left of the budget.
    const quint32 half = Util::maxVariantElements / 2;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(2);
        out << quint32(QMetaType::QStringList) << qint8(0) << half;
        for (quint32 i = 0; i < half; ++i)
            out << quint32(0); // an empty text
        out << quint32(QMetaType::QStringList) << qint8(0) << half;
    }
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    struct Sequential : QIODevice
    {
        QIODevice *inner;
        explicit Sequential(QIODevice *d) : inner(d) { open(ReadOnly); }
        bool isSequential() const override { return true; }
        qint64 bytesAvailable() const override { return 0; }
        qint64 readData(char *data, qint64 size) override { return inner->read(data, size); }
        qint64 writeData(const char *, qint64) override { return -1; }
    } socketLike(&buffer);
    TestSupport::MessageLog log;
    QDataStream in(&socketLike);
    QVariant read(QStringLiteral("before"));
    Util::readVariant(in, read);
    QCOMPARE(in.status(), QDataStream::ReadCorruptData);
    QVERIFY(!read.isValid());
    QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("element count")), qPrintable(log.texts().join('\n')));
}

QTEST_GUILESS_MAIN(TestVariantStream)
#include "tst_variantstream.moc"
