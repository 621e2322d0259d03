#include "support/messagelog.h"
#include "util/variantstream.h"

#include <QBuffer>
#include <QColor>
#include <QPolygon>
#include <QtTest>

namespace {

QByteArray streamed(const QVariant &value, int version = QDataStream::Qt_DefaultCompiledVersion)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(version);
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

//! A registered type whose own reader reads a variant, as a search filter's
//! does its value: the variant may hold the type again.
struct Envelope
{
    QVariant inside;
};

QDataStream &operator<<(QDataStream &stream, const Envelope &envelope)
{
    return stream << envelope.inside;
}

QDataStream &operator>>(QDataStream &stream, Envelope &envelope)
{
    return Util::readVariant(stream, envelope.inside);
}

} // namespace

Q_DECLARE_METATYPE(Envelope)

class TestVariantStream : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatQtReads_data();
    void readsWhatQtReads();
    void valuesSettle_data();
    void valuesSettle();
    void refusesHostileStreams_data();
    void refusesHostileStreams();
    void sequentialDeviceKeepsOneBudget();
};

void TestVariantStream::readsWhatQtReads_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("version");
    const QVariantList list{ 1, QStringLiteral("two"), 3.5, QVariant(), true };
    QVariantMap map{ { "list", list }, { "uuid", QUuid::createUuid() }, { "when", QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8), Qt::UTC) } };
    QVariantHash hash{ { "map", map }, { "bytes", QByteArray("\0\1\2", 3) } };
    const QList<QPair<QVariant, const char *>> values{
        { QVariant(), "invalid" },
        { QVariant(42), "int" },
        { QVariant(QStringLiteral("über")), "text" },
        { QVariant(QString()), "null text" },
        { QVariant(QVariant::String), "null-flagged text" },
        { QVariant(list), "list" },
        { QVariant(map), "map" },
        { QVariant(hash), "hash" },
        { QVariant(QStringList{ "a", "", "c" }), "string list" },
        { QVariant::fromValue(QByteArrayList{ "x", "yz" }), "byte array list" },
        { QVariant(QVariantList()), "empty list" },
        { QVariant(Q_INT64_C(-1234567890123)), "long long" },
        { QVariant(QUrl(QStringLiteral("https://example.org/a?b=c"))), "url" },
        // Types Qt 4 numbered otherwise: the extended core types and the null pointer.
        { QVariant::fromValue(1.5f), "float" },
        { QVariant::fromValue(short(-7)), "short" },
        { QVariant::fromValue(char('k')), "char" },
        { QVariant::fromValue(qulonglong(1) << 40), "unsigned long long" },
        { QVariant::fromValue(nullptr), "null pointer" },
        { QVariant(QDate(2021, 2, 3)), "date" },
        { QVariant(QTime(4, 5, 6, 7)), "time" },
        { QVariant(QColor(10, 20, 30, 40)), "colour" },
        { QVariant(QUuid::createUuid()), "uuid" },
    };
    // QSettings keeps values at Qt 4.0's version; Qt 4.2 added the null flag.
    const QList<QPair<int, const char *>> versions{ { QDataStream::Qt_4_0, "4.0" },
                                                    { QDataStream::Qt_4_2, "4.2" },
                                                    { QDataStream::Qt_4_6, "4.6" },
                                                    { QDataStream::Qt_5_0, "5.0" },
                                                    { QDataStream::Qt_DefaultCompiledVersion, "this Qt" } };
    for (const auto &version : versions) {
        for (const auto &value : values)
            QTest::addRow("%s at %s", value.second, version.second) << value.first << version.first;
    }
}

void TestVariantStream::readsWhatQtReads()
{
    QFETCH(QVariant, value);
    QFETCH(int, version);
    const QByteArray bytes = streamed(value, version);
    QVariant expected;
    {
        QDataStream in(bytes);
        in.setVersion(version);
        in >> expected;
        QCOMPARE(in.status(), QDataStream::Ok);
    }
    QDataStream in(bytes);
    in.setVersion(version);
    QVariant read;
    Util::readVariant(in, read);
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    QCOMPARE(read.userType(), expected.userType());
    QCOMPARE(read.isNull(), expected.isNull());
    QCOMPARE(read, expected);
    // Written again at that version, the value is what Qt writes of the value it
    // read: the bytes it was read from, but for a hash, whose order of keys
    // follows the process's hash seed and the order they went in.
    QCOMPARE(streamed(read, version), streamed(expected, version));
    if (value.userType() != QMetaType::QVariantHash)
        QCOMPARE(streamed(read, version), bytes);
}

void TestVariantStream::valuesSettle_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Bytes Qt's readers take but would never write, at this Qt's version.
    const auto value = [](quint32 type, const std::function<void(QDataStream &)> &write) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << type << qint8(0);
        write(out);
        return bytes;
    };
    QTest::newRow("time spec out of range") << value(QMetaType::QDateTime, [](QDataStream &out) {
        out << QDate(2022, 1, 2) << QTime(3, 4, 5) << qint8(-126);
    });
    QTest::newRow("no date, time spec out of range") << value(QMetaType::QDateTime, [](QDataStream &out) {
        out << qint64(Q_INT64_C(0x0040000000000000)) << quint32(0x8282) << qint8(-126);
    });
    QTest::newRow("url spelled otherwise") << value(QMetaType::QUrl, [](QDataStream &out) {
        out << QByteArray("HTTP://Example.ORG:80/a%7eb/../c d");
    });
    QTest::newRow("locale spelled otherwise") << value(QMetaType::QLocale, [](QDataStream &out) {
        out << QStringLiteral("de-de.UTF-8@euro");
    });
}

void TestVariantStream::valuesSettle()
{
    // What is read is written and read back as itself: a stored value does not
    // change each time it is stored again.
    QFETCH(QByteArray, bytes);
    TestSupport::MessageLog log;
    QDataStream in(bytes);
    QVariant read;
    Util::readVariant(in, read);
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(read.isValid());
    const QByteArray written = streamed(read);
    QDataStream again(written);
    QVariant back;
    Util::readVariant(again, back);
    QCOMPARE(again.status(), QDataStream::Ok);
    QCOMPARE(streamed(back), written);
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

    // Each envelope's reader starts a read of its own: the nesting counts on.
    qRegisterMetaTypeStreamOperators<Envelope>("Envelope");
    const QByteArray int1 = streamed(QVariant(1));
    const QByteArray envelope = streamed(QVariant::fromValue(Envelope{ 1 }));
    const QByteArray hop = envelope.left(envelope.size() - int1.size());
    QTest::newRow("envelopes 100,000 deep") << hop.repeated(100000) + int1 << "nesting deeper";
    QTest::newRow("envelopes and lists, 40 of each") << (hop + nested.left(9 * 40)).repeated(40) + int1 << "nesting deeper";

    QByteArray unknown;
    {
        QDataStream out(&unknown, QIODevice::WriteOnly);
        out << quint32(QMetaType::User) << qint8(0) << QByteArray("NoSuchType");
    }
    QTest::newRow("unknown user type") << unknown << "unknown type name";
    // Qt reads it, and crashes writing it.
    QByteArray unknownZone;
    {
        QDataStream out(&unknownZone, QIODevice::WriteOnly);
        out << quint32(QMetaType::QDateTime) << qint8(0) << QDate(2022, 1, 2) << QTime(3, 4, 5) << qint8(Qt::TimeZone)
            << QStringLiteral("Nowhere/Atlantis");
    }
    QTest::newRow("date-time in an unknown time zone") << unknownZone << "time zone that is not known";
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
