// The field values announced per source: which messages are taken and which
// value a new log entry of a capture gets.

#include "logger/loggermessagehandler.h"

#include <QTest>

namespace {

// Hands lists of source, field and value maps to a LoggerMessageHandler and checks which value
// defaultValue then gives for a capture. Each test makes its own handler and fills its sources
// map, capture id to source names, directly, because a lookup goes from the capture to its sources
// and from there to the announced values. Well-formed announcements come from element; malformed
// ones are altered copies of its result or written by hand. The calls are direct, so results are
// checked as soon as handleMessage returns.
QVariantMap element(const QString &source, const QString &field, const QVariant &value)
{
    return { { "source", source }, { "field", field }, { "value", value } };
}

} // namespace

class TestLoggerMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    // An expected QVariant() means that no default is found. The captures refer to the sources set
    // in defaults(): 7 has cam A and cam B, 8 has cam C, and 9 has no entry at all.
    void defaults_data()
    {
        QTest::addColumn<QVariantList>("announced");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("capture");
        QTest::addColumn<QVariant>("expected");
        const QVariantList one{ element("cam B", "Scene", "12") };
        QTest::newRow("second source of the capture") << one << "Scene" << 7 << QVariant("12");
        QTest::newRow("other field") << one << "Take" << 7 << QVariant();
        QTest::newRow("source differs in case") << QVariantList{ element("CAM B", "Scene", "12") } << "Scene" << 7
                                                << QVariant();
        QTest::newRow("field differs in case") << one << "scene" << 7 << QVariant();
        QTest::newRow("capture never selected") << one << "Scene" << 9 << QVariant();
        QTest::newRow("first of two wins")
            << QVariantList{ element("cam A", "Scene", 1), element("cam A", "Scene", 2) } << "Scene" << 7 << QVariant(1);
        // cam C belongs to capture 8 alone, so the lookup for capture 7 passes over its value 1,
        // although it comes first in the list, and gives 2 from cam A.
        QTest::newRow("other source skipped")
            << QVariantList{ element("cam C", "Scene", 1), element("cam A", "Scene", 2) } << "Scene" << 7 << QVariant(2);
        QTest::newRow("element without value")
            << QVariantList{ QVariantMap{ { "source", "cam A" }, { "field", "Scene" } } } << "Scene" << 7 << QVariant();
        QTest::newRow("element that is no map") << QVariantList{ "cam A" } << "Scene" << 7 << QVariant();
    }
    void defaults()
    {
        QFETCH(QVariantList, announced);
        QFETCH(QString, field);
        QFETCH(int, capture);
        QFETCH(QVariant, expected);
        LoggerMessageHandler handler;
        handler.sources[7] = QStringList{ "cam A", "cam B" };
        handler.sources[8] = QStringList{ "cam C" };
        // The message must be taken in every row, also where its only element is unusable: a bad
        // element costs itself, not the whole message.
        QVERIFY(handler.handleMessage(QStringLiteral("set:field:value"), announced));
        QCOMPARE(handler.defaultValue(field, capture), expected);
    }

    void onlyListsOfTheKeyAreTaken()
    {
        LoggerMessageHandler handler;
        handler.sources[7] = QStringList{ "cam A" };
        const QVariantList first{ element("cam A", "Scene", "1") };
        QVERIFY(handler.handleMessage(QStringLiteral("set:field:value"), first));
        // A map in place of the list, or another key, is left to other receivers
        // and keeps the list in place.
        QVERIFY(!handler.handleMessage(QStringLiteral("set:field:value"), element("cam A", "Scene", "2")));
        // This list is well formed, so the key alone is what gets it refused. The value still
        // being "1" afterwards shows that neither "2" nor "3" got in.
        QVERIFY(!handler.handleMessage(QStringLiteral("user:changed"), QVariantList{ element("cam A", "Scene", "3") }));
        QCOMPARE(handler.defaultValue(QStringLiteral("Scene"), 7), QVariant("1"));
        // A later list replaces the earlier one whole; an empty one clears it.
        QVERIFY(handler.handleMessage(QStringLiteral("set:field:value"), QVariantList{ element("cam A", "Take", "4") }));
        QCOMPARE(handler.defaultValue(QStringLiteral("Scene"), 7), QVariant());
        QVERIFY(handler.handleMessage(QStringLiteral("set:field:value"), QVariantList()));
        QCOMPARE(handler.defaultValue(QStringLiteral("Take"), 7), QVariant());
    }

    void malformedElementsAreDropped()
    {
        LoggerMessageHandler handler;
        handler.sources[7] = QStringList{ "cam A" };
        QVariantMap nested = element("cam A", "Lens", "x");
        nested.insert(QStringLiteral("value"), QVariantMap{ { "deep", 1 } });
        QVariantMap numberSource = element("cam A", "Iso", "800");
        numberSource.insert(QStringLiteral("source"), 7);
        QVERIFY(handler.handleMessage(QStringLiteral("set:field:value"),
                                      QVariantList{ QStringLiteral("text"), nested, numberSource,
                                                    element("cam A", "Scene", "5") }));
        // One of four elements is left: the text is no map, the Lens value is itself a map, and
        // the Iso source is the number 7 instead of a string.
        QCOMPARE(handler.values.size(), 1);
        QCOMPARE(handler.defaultValue(QStringLiteral("Scene"), 7), QVariant("5"));
        QCOMPARE(handler.defaultValue(QStringLiteral("Lens"), 7), QVariant());
        QVariantList many;
        // F0 to F1499 have distinct fields and are all well formed, so 1000 kept out of 1500 shows
        // a limit on the list's length, not the element checks at work.
        for (int i = 0; i < 1500; ++i)
            many.append(element("cam A", QStringLiteral("F%1").arg(i), "v"));
        QVERIFY(handler.handleMessage(QStringLiteral("set:field:value"), many));
        QCOMPARE(handler.values.size(), 1000);
    }
};

// No widget is used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLoggerMessageHandler)
#include "tst_loggermessagehandler.moc"
