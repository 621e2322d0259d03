// The system-message record and its JSON text.
#include "services/messages/systemmessage.h"
#include "support/messagelog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Checks the message record in four ways: how it is built, how it becomes JSON, how JSON becomes a
// record again, and how a value is shortened to an excerpt. The _data slots supply rows, and Qt
// Test runs the slot of the matching name once for each row. Writing and reading are checked apart
// against fixed text before roundTrip() joins them, so a failure can be traced to one side. The
// slots share no state.
class TstSystemMessage : public QObject
{
    Q_OBJECT

private slots:
    void constructors();
    void toJson_data();
    void toJson();
    void fromJson_data();
    void fromJson();
    void roundTrip();
    void excerpt_data();
    void excerpt();
};

void TstSystemMessage::constructors()
{
    const SystemMessage none;
    QVERIFY(none.key.isNull());
    QVERIFY(none.origin.isNull());
    // An invalid QVariant means no value at all, which differs from 0 or an empty string; toJSON()
    // leaves it out.
    QVERIFY(!none.value.isValid());
    QVERIFY(!none.isValid());

    const SystemMessage two(QStringLiteral("asset:deleted"), 5);
    QCOMPARE(two.key, QStringLiteral("asset:deleted"));
    QCOMPARE(two.value, QVariant(5));
    QVERIFY(two.origin.isNull());
    QVERIFY(two.isValid());

    const SystemMessage three(QStringLiteral("k"), QVariant(), QStringLiteral("o"));
    QCOMPARE(three.origin, QStringLiteral("o"));
}

void TstSystemMessage::toJson_data()
{
    QTest::addColumn<SystemMessage>("message");
    QTest::addColumn<QString>("defaultOrigin");
    QTest::addColumn<QByteArray>("json");

    // An invalid value produces no "value" member. The message has no origin of its own, so the
    // argument "abc" fills it in.
    QTest::newRow("key and the handler's origin")
        << SystemMessage(QStringLiteral("asset:deleted"), QVariant()) << QStringLiteral("abc")
        << QByteArray(R"({"key":"asset:deleted","origin":"abc"})");
    // The text is compared exactly, so this row also fixes the order key, origin, value and the
    // absence of spaces.
    QTest::newRow("own origin wins, trimmed")
        << SystemMessage(QStringLiteral("k"), 1, QStringLiteral("  mine ")) << QStringLiteral("abc")
        << QByteArray(R"({"key":"k","origin":"mine","value":1})");
    QTest::newRow("no origin anywhere")
        << SystemMessage(QStringLiteral("k"), QVariantMap{{QStringLiteral("capture_id"), 7}}) << QString()
        << QByteArray(R"({"key":"k","value":{"capture_id":7}})");
    QTest::newRow("blank default origin is left out")
        << SystemMessage(QStringLiteral("k"), QStringLiteral("Grüße")) << QStringLiteral("  ")
        << QByteArray(R"({"key":"k","value":"Grüße"})");
}

void TstSystemMessage::toJson()
{
    QFETCH(SystemMessage, message);
    QFETCH(QString, defaultOrigin);
    QFETCH(QByteArray, json);
    QCOMPARE(QString::fromUtf8(message.toJSON(defaultOrigin)), QString::fromUtf8(json));
}

void TstSystemMessage::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("origin");

    QTest::newRow("full") << QByteArray(R"({"key":"a:b","value":{"x":1},"origin":"o","other":2})") << true << "a:b"
                          << "o";
    QTest::newRow("no origin") << QByteArray(R"({"key":"a:b"})") << true << "a:b" << "";
    QTest::newRow("no key") << QByteArray(R"({"value":1})") << false << "" << "";
    QTest::newRow("empty key") << QByteArray(R"({"key":""})") << false << "" << "";
    QTest::newRow("empty object") << QByteArray("{}") << false << "" << "";
    // The array holds a usable object, but the message itself must be the top-level object.
    QTest::newRow("array") << QByteArray(R"([{"key":"a"}])") << false << "" << "";
    QTest::newRow("not json") << QByteArray("key=a") << false << "" << "";
    QTest::newRow("empty") << QByteArray() << false << "" << "";
}

void TstSystemMessage::fromJson()
{
    QFETCH(QByteArray, json);
    TestSupport::MessageLog log; // parse errors are logged
    const SystemMessage message = SystemMessage::fromJSON(json);
    QTEST(message.isValid(), "valid");
    QTEST(message.key, "key");
    QTEST(message.origin, "origin");
}

void TstSystemMessage::roundTrip()
{
    const SystemMessage message(QStringLiteral("capture:logging:added"),
                                QVariantMap{{QStringLiteral("capture_id"), 3}, {QStringLiteral("log_entry_id"), 9}});
    const SystemMessage back = SystemMessage::fromJSON(message.toJSON(QStringLiteral("me")));
    QCOMPARE(back.key, message.key);
    // A JSON number need not come back as an int variant, so the entry is compared through toInt()
    // and not map against map.
    QCOMPARE(back.value.toMap().value(QStringLiteral("log_entry_id")).toInt(), 9);
    QCOMPARE(back.origin, QStringLiteral("me"));
    // No value must stay no value: the member is missing from the text, and reading it back gives
    // an invalid QVariant, not a zero.
    QVERIFY(!SystemMessage::fromJSON(SystemMessage(QStringLiteral("k"), QVariant()).toJSON()).value.isValid());
}

void TstSystemMessage::excerpt_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("ends");
    QVariantList ids;
    for (int id = 1; id <= 100000; ++id)
        ids << id;
    // Each pass wraps the last result in a one-element list, so the 1 ends up inside 5000
    // brackets. Writing them all out would break the length limit in excerpt().
    QVariant deep = 1;
    for (int level = 0; level < 5000; ++level)
        deep = QVariantList{deep};
    QTest::newRow("small map whole") << QVariant(QVariantMap{{"capture_id", 3}, {"log_entry_id", 9}})
                                     << "{capture_id:3,log_entry_id:9}"
                                     << "{capture_id:3,log_entry_id:9}";
    QTest::newRow("a secret masked") << QVariant(QVariantMap{{"password", "hunter2"}, {"user", "ann"}})
                                     << "{password:******,user:ann}"
                                     << "}";
    QTest::newRow("a long list cut, with its count") << QVariant(ids) << "[1,2,3,4"
                                                     << ",... 100000 elements]";
    QTest::newRow("a long text cut, with its length") << QVariant(QString(10000, 'x')) << "xxxx"
                                                      << "... 10000 characters";
    QTest::newRow("deep nesting bounded") << deep << "[[[["
                                          << "]]]]";
    QTest::newRow("no value") << QVariant() << "null"
                              << "null";
}

void TstSystemMessage::excerpt()
{
    QFETCH(QVariant, value);
    QFETCH(QString, starts);
    QFETCH(QString, ends);
    const QString text = SystemMessage::excerpt(value);
    QVERIFY2(text.startsWith(starts), qPrintable(text));
    QVERIFY2(text.endsWith(ends), qPrintable(text));
    // The bound holds for every row, so a text of 10000 characters must be cut and not merely
    // given a suffix.
    QVERIFY2(text.size() < 300, qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("hunter2")));
}

QTEST_GUILESS_MAIN(TstSystemMessage)
#include "tst_systemmessage.moc"
