/*
 * Checks the base that data records share: typed custom fields in JSON, marks for modified fields,
 * and the small conversion helpers. On the wire, values sit under "custom" and their type names
 * under "customtypes", joined by the field name. Reading converts each value to its type, stores
 * it and marks it. Writing turns it back into text or a plain value, on request for marked fields
 * only. Probe gives access to the base without adding fields of its own.
 */
#include "data/systemdata.h"
#include "support/messagelog.h"
#include "util/cronconfig.h"

#include <QColor>
#include <QJsonDocument>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

using Kelm::CustomSystemData;
using Kelm::SystemData;
using TestSupport::MessageLog;

namespace {

// The smallest record with custom fields and one embedded child, to reach the base.
class Probe : public CustomSystemData
{
public:
    // Starts from an empty map, so the result holds nothing but what the base writes for custom
    // fields.
    QVariant toJSON(int flags = 0) const override
    {
        QVariantMap json;
        return customToJSON(json, flags);
    }
    bool fromJSON(const QVariant &json) override { return customFromJSON(json.toMap()); }
    // The parent's clearModified() has to reach embedded records too, and this override is the
    // link to child that marks() relies on.
    void clearModifiedChildren() override { child.clearModified(); }

    // Used for its marks only, so the JSON methods are stubs that write nothing and accept any
    // body.
    struct Child : CustomSystemData {
        QVariant toJSON(int) const override { return QVariant(); }
        bool fromJSON(const QVariant &) override { return true; }
    } child;
};

// Builds a body with the one custom field "a". An empty type leaves out "customtypes" altogether:
// body("12", "int") has both maps, body(5, QString()) only "custom".
QVariantMap body(const QVariant &value, const QString &type)
{
    QVariantMap json{{"custom", QVariantMap{{"a", value}}}};
    if (!type.isEmpty())
        json.insert("customtypes", QVariantMap{{"a", type}});
    return json;
}

} // namespace

class TestSystemData : public QObject
{
    Q_OBJECT

private slots:
    void customRead_data()
    {
        QTest::addColumn<QVariantMap>("json");
        // The result of the read and the mark are separate columns, because a conversion that
        // fails must leave the field unmarked as well as report false.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("warning");

        QTest::newRow("no custom key") << QVariantMap{{"x", 1}} << true << false << QVariant() << QString();
        // A date that cannot be parsed must not become the value sent back to the server.
        QTest::newRow("bad date") << body("2024-02-30", "QDate") << false << false << QVariant()
                                  << "customFromJSON can't convert: \"2024-02-30\" to a date";
        QTest::newRow("bad time") << body("25:99", "QTime") << false << false << QVariant()
                                  << "customFromJSON can't convert: \"25:99\" to a time";
        QTest::newRow("bad datetime") << body("soon", "QDateTime") << false << false << QVariant()
                                      << "customFromJSON can't convert: \"soon\" to a datetime";
        // These texts stand for no date. Unlike a malformed date they succeed and store an invalid
        // QDate, marked as read. The row with "was UNDEFINED" shows that the word is found inside
        // a longer text and in capitals.
        QTest::newRow("NaN date") << body("NaN", "QDate") << true << true << QVariant(QDate()) << QString();
        QTest::newRow("empty date") << body("", "QDate") << true << true << QVariant(QDate()) << QString();
        QTest::newRow("Null date") << body("Null", "QDate") << true << true << QVariant(QDate()) << QString();
        QTest::newRow("undefined date") << body("was UNDEFINED", "QDate") << true << true << QVariant(QDate())
                                        << QString();
        // 2024 is a leap year, so the 29th is the last valid day of February and the 30th above is
        // not.
        QTest::newRow("good date") << body("2024-02-29", "QDate") << true << true << QVariant(QDate(2024, 2, 29))
                                   << QString();
        // A missing type is not an error: the value is stored as it came and marked, with a
        // warning. An unknown type name in the next row is treated the same way.
        QTest::newRow("untyped") << body(5, QString()) << true << true << QVariant(5)
                                 << "customFromJSON can't convert: QVariant(int, 5) - no type information supplied";
        QTest::newRow("unknown type") << body(5, "NoSuchType") << true << true << QVariant(5)
                                      << "customFromJSON can't convert: QVariant(int, 5) - no type information supplied";
        // There is no separate type name for string lists. A list typed QString is stored as a
        // QStringList, the counterpart of how customWrite sees one written.
        QTest::newRow("list typed QString") << body(QVariantList{"x", "y"}, "QString") << true << true
                                            << QVariant(QStringList{"x", "y"}) << QString();
        QTest::newRow("text typed QString") << body("x", "QString") << true << true << QVariant("x") << QString();
        QTest::newRow("number typed QString") << body(7, "QString") << true << true << QVariant("7") << QString();
        QTest::newRow("map typed QVariantMap") << body(QVariantMap{{"k", 1}}, "QVariantMap") << true << true
                                               << QVariant(QString()) << QString();
        QTest::newRow("int from text") << body("12", "int") << true << true << QVariant(12) << QString();
        // A value that does not convert is neither stored nor marked: the next
        // update would send it back to the server changed.
        QTest::newRow("int from junk") << body(QVariantList{1}, "int") << false << false << QVariant()
                                       << "customFromJSON failed to convert: QVariant(QVariantList, (QVariant(int, 1))) to type: int";
        QTest::newRow("int from word") << body("abc", "int") << false << false << QVariant()
                                       << "customFromJSON failed to convert: QVariant(QString, \"abc\") to type: int";
        QTest::newRow("colour from word") << body("reddish", "QColor") << false << false << QVariant()
                                          << "customFromJSON failed to convert: QVariant(QString, \"reddish\") to type: QColor";
        // A rectangle needs four numbers; with three the read fails instead of storing an empty
        // one.
        QTest::newRow("rectangle of three") << body("1,2,3", "QRect") << false << false << QVariant()
                                            << "customFromJSON failed to convert: QVariant(QString, \"1,2,3\") to type: QRect";
        QTest::newRow("colour") << body("#0a0b0c", "QColor") << true << true << QVariant(QColor(10, 11, 12)) << QString();
        QTest::newRow("rectangle") << body("1, 2, 3, 4", "QRect") << true << true << QVariant(QRect(1, 2, 3, 4))
                                   << QString();
        // JSON null, as the JSON helpers and as Qt's own JSON classes give it: no
        // value of any type, held as a null variant.
        QTest::newRow("null int") << body(QVariant(), "int") << true << true << QVariant() << QString();
        QTest::newRow("null colour") << body(QVariant::fromValue(nullptr), "QColor") << true << true << QVariant()
                                     << QString();
        // Null needs no type, so the warning about missing type information does not appear here,
        // in contrast to the untyped 5.
        QTest::newRow("null untyped") << body(QVariant::fromValue(nullptr), QString()) << true << true << QVariant()
                                      << QString();
        // Empty text for a number means no value and is held as a null variant, not as 0. For a
        // date, above, it becomes an invalid QDate instead.
        QTest::newRow("empty int") << body("", "int") << true << true << QVariant() << QString();
        QTest::newRow("url") << body("http://h/a b", "QUrl") << true << true
                             << QVariant(QUrl("http://h/a b", QUrl::TolerantMode)) << QString();
    }

    void customRead()
    {
        QFETCH(QVariantMap, json);
        QFETCH(bool, ok);
        QFETCH(bool, marked);
        QFETCH(QVariant, stored);
        QFETCH(QString, warning);

        Probe probe;
        // Put in through custom(), which sets no mark. It must still be there after the read,
        // since reading merges into the fields held and does not replace them.
        probe.custom().insert("keep", 1);
        MessageLog log;
        QCOMPARE(probe.customFromJSON(json), ok);
        // The variant's own conversion may add a warning of its own before ours.
        const QStringList warnings = log.warnings().filter(QRegularExpression("^(?!CustomSystemData::convertCustomValue)"));
        // Compares whole lists, so an unexpected extra warning fails the row just as a missing one
        // does.
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
        QCOMPARE(probe.isCustomModified("a"), marked);
        // For a failed read the field was never stored, and asking for an absent field gives the
        // null variant the table expects.
        QCOMPARE(probe.customValue("a"), stored);
        QCOMPARE(probe.customValue("keep"), QVariant(1));
        QVERIFY(!probe.isCustomModified("keep"));
        // Nothing read is ever written back typed as JSON null.
        const QByteArray written = QJsonDocument::fromVariant(probe.toJSON(0)).toJson();
        QVERIFY2(!written.contains("nullptr"), written.constData());
    }

    void customWrite()
    {
        // One hour east of UTC, so 15:07:09.250 local time has to be written as 14:07:09Z, with
        // the milliseconds dropped.
        QTimeZone plusOne(3600);
        Probe probe;
        // Setting the whole map marks nothing, which is why the first ModifiedOnly output further
        // down has no custom part.
        probe.setCustom({{"when", QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9, 250), plusOne)},
                         {"never", QDateTime()},
                         {"day", QDate(2024, 1, 2)},
                         {"clock", QTime(1, 2, 3)},
                         {"list", QStringList{"a", "b"}},
                         {"rect", QRect(1, 2, 3, 4)},
                         {"colour", QColor(255, 0, 16)},
                         {"null", QVariant()},
                         {"n", 3}});
        const QVariantMap json = probe.toJSON(0).toMap();
        const QVariantMap values = json.value("custom").toMap();
        const QVariantMap types = json.value("customtypes").toMap();
        QCOMPARE(values.value("when"), QVariant("2024-03-05T14:07:09Z"));
        // An invalid date and time keeps its key and is written as null. A null variant, checked
        // below, vanishes from both maps because it has no type to name.
        QVERIFY(values.contains("never") && values.value("never").isNull());
        QCOMPARE(values.value("day"), QVariant("2024-01-02"));
        QCOMPARE(values.value("clock"), QVariant("01:02:03"));
        QCOMPARE(values.value("list"), QVariant(QStringList{"a", "b"}));
        QCOMPARE(types.value("list"), QVariant("QString"));
        QCOMPARE(values.value("rect"), QVariant("1, 2, 3, 4"));
        QCOMPARE(values.value("colour"), QVariant("#ff0010"));
        QCOMPARE(types.value("colour"), QVariant("QColor"));
        QVERIFY(!values.contains("null") && !types.contains("null"));
        QCOMPARE(types.value("n"), QVariant("int"));

        // Round trip through the typed form keeps the value and its type.
        Probe back;
        QVERIFY(back.fromJSON(json));
        QCOMPARE(back.customValue("day"), QVariant(QDate(2024, 1, 2)));
        QCOMPARE(back.customValue("list"), QVariant(QStringList{"a", "b"}));
        QCOMPARE(back.customValue("rect"), QVariant(QRect(1, 2, 3, 4)));
        QCOMPARE(back.customValue("colour"), QVariant(QColor(255, 0, 16)));
        // The value comes back in UTC and without the 250 ms: the same moment to the second, but
        // not the same local clock time.
        QCOMPARE(back.customValue("when").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));

        QVERIFY(!probe.toJSON(SystemData::ModifiedOnly).toMap().contains("custom"));
        QVERIFY(!probe.toJSON(SystemData::ModifiedOnly).toMap().contains("customtypes"));
        // Setting one value marks that field, so "n" alone appears in the next output.
        probe.setCustomValue("n", 4);
        // The flags combine: ModifiedOnly selects the fields, NoCustomTypes leaves out the type
        // map.
        const QVariantMap modified = probe.toJSON(SystemData::ModifiedOnly | SystemData::NoCustomTypes).toMap();
        QCOMPARE(modified.value("custom"), QVariant(QVariantMap{{"n", 4}}));
        QVERIFY(!modified.contains("customtypes"));
    }

    void typedValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        // Blanks around the numbers and at the ends are accepted.
        QTest::newRow("rect") << int(QMetaType::QRect) << " 1, 2 ,3,4 " << QVariant(QRect(1, 2, 3, 4));
        // At this level three numbers give an empty rectangle and the call still reports success,
        // whereas customRead expects the whole read to refuse the same text.
        QTest::newRow("rect three") << int(QMetaType::QRect) << "1,2,3" << QVariant(QRect());
        QTest::newRow("colour") << int(QMetaType::QColor) << "#0a0b0c" << QVariant(QColor(10, 11, 12));
        QTest::newRow("date") << int(QMetaType::QDate) << "2020-05-06" << QVariant(QDate(2020, 5, 6));
        // The id of a type that is not built into Qt is assigned at run time, hence qMetaTypeId.
        // The row expects text because the slot converts the schedule back before comparing.
        QTest::newRow("cron schedule") << qMetaTypeId<Cron::Config>() << "0 5 * * 1" << QVariant("0 5 * * 1");
        // A type with no special text form is left alone and success is reported: the value is
        // still the text "5", not the number.
        QTest::newRow("other type untouched") << int(QMetaType::Int) << "5" << QVariant("5");
    }

    void typedValues()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        // The conversion works in place, so v goes in as text and comes out as the typed value.
        QVariant v = text;
        QVERIFY(CustomSystemData::customValueFromJSON(type, v));
        if (type == qMetaTypeId<Cron::Config>()) {
            // The schedule travels as its text both ways.
            QCOMPARE(v.userType(), type);
            // Back to text, so that the comparison below can serve this row as well as the others.
            QVERIFY(CustomSystemData::customValueToJSON(type, v));
        }
        QCOMPARE(v, value);
    }

    void conversions()
    {
        // Ids start at 1; 0 and -1 mean no id and become null.
        QCOMPARE(SystemData::idToVariant(0), QVariant());
        QCOMPARE(SystemData::idToVariant(-1), QVariant());
        QCOMPARE(SystemData::idToVariant(1), QVariant(1));
        const QVariantMap json{{"s", "7"}, {"n", 7}, {"abc", "abc"}, {"null", QVariant()}};
        QCOMPARE(SystemData::intFromJSON(json, "s"), 7);
        QCOMPARE(SystemData::intFromJSON(json, "n"), 7);
        // -1 stands for no usable number, whether the text is not numeric, the value is null or
        // the key is missing.
        QCOMPARE(SystemData::intFromJSON(json, "abc"), -1);
        QCOMPARE(SystemData::intFromJSON(json, "null"), -1);
        QCOMPARE(SystemData::intFromJSON(json, "missing"), -1);

        // Starts as false so that the check after the first call proves that the call sets it.
        bool ok = false;
        // Empty text is a valid way to say no date: the result is invalid but ok is true. For
        // "yesterday" the result is equally invalid and only ok tells the two apart.
        QVERIFY(!SystemData::dateTimeFromJSON(QString(), &ok).isValid());
        QVERIFY(ok);
        QTest::ignoreMessage(QtDebugMsg, "invalid date string: \"yesterday\"");
        QVERIFY(!SystemData::dateTimeFromJSON("yesterday", &ok).isValid());
        QVERIFY(!ok);
        QCOMPARE(SystemData::dateTimeToJSON(QDateTime()), QVariant());
        QCOMPARE(SystemData::stringToVariant(QString()), QVariant());
        // The fraction is cut, not rounded: 3.999 seconds become 3.
        QCOMPARE(SystemData::truncateToSeconds(QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3, 999), Qt::UTC)),
                 QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3), Qt::UTC));
    }

    void marks()
    {
        Probe probe;
        QVERIFY(!probe.isModified());
        probe.markModified(3);
        // Parent and child keep their own marks, so both are set before copying to see that the
        // copy takes both along.
        probe.child.markModified(1);
        Probe copy = probe;
        copy.unmarkModified(3);
        QVERIFY(probe.isFieldModified(3)); // copies own their marks
        probe.clearModified();
        QVERIFY(!probe.isModified());
        QVERIFY(!probe.child.isModified());
        // Clearing the original, child included, must not reach the copy's child.
        QVERIFY(copy.child.isModified());
    }

    void nonMapBody()
    {
        QVariantMap map;
        // The third argument ends up in the message, in front of ::fromJSON, so the log tells
        // which record was given the bad body.
        QTest::ignoreMessage(QtWarningMsg, "Probe::fromJSON - body is not an object: QVariantList");
        QVERIFY(!SystemData::bodyToMap(QVariantList{1}, map, "Probe"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("body is not an object"));
        // A null variant is refused like a list is; it is not taken for an empty map.
        QVERIFY(!SystemData::bodyToMap(QVariant(), map, "Probe"));
    }
};

QTEST_GUILESS_MAIN(TestSystemData)
#include "tst_systemdata.moc"
