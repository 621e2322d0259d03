/*
 * Checks the tokens from which names are built: how each kind renders its text, how a list of them
 * is joined, and how they travel as JSON. Tokens come from the static factories, may be changed
 * through setValue or increment, and render on text(). Values read from JSON are limited so that a
 * rendered name stays short and a counter stays in range.
 */
#include "data/stringtoken.h"

#include <QDate>
#include <QRegularExpression>
#include <QTest>

class TestStringToken : public QObject
{
    Q_OBJECT

private slots:
    void render_data()
    {
        QTest::addColumn<StringToken>("token");
        QTest::addColumn<int>("increments");
        QTest::addColumn<QString>("text");
        QTest::newRow("counter padded") << StringToken::autoIncrementToken(1, 4) << 0 << "0001";
        QTest::newRow("counter advanced") << StringToken::autoIncrementToken(1, 4) << 3 << "0004";
        QTest::newRow("counter unpadded") << StringToken::autoIncrementToken(12, 0) << 0 << "12";
        // Padding is a minimum width: three digits in a width of 2 are not cut.
        QTest::newRow("counter longer than padding") << StringToken::autoIncrementToken(123, 2) << 0 << "123";
        StringToken fixed = StringToken::fixedTextToken("CAM");
        fixed.setValue("ignored");
        QTest::newRow("fixed text ignores value") << fixed << 0 << "CAM";
        StringToken time = StringToken::timeToken("yyyy");
        // A value that has been set is rendered as it stands, without going through the format.
        // With no value, as in the last row, the format is applied to the current time.
        time.setValue("x");
        QTest::newRow("time with value") << time << 0 << "x";
        QTest::newRow("time now") << StringToken::timeToken("yyyy") << 0 << QDate::currentDate().toString("yyyy");
    }

    void render()
    {
        QFETCH(StringToken, token);
        QFETCH(int, increments);
        QFETCH(QString, text);
        for (int i = 0; i < increments; ++i)
            token.increment();
        QCOMPARE(token.text(), text);
    }

    void joinAndRoundTrip()
    {
        // The number token and both metadata tokens have no value set and render as nothing. The
        // joined name is therefore just "A_", then 7 padded to "007", then the list value.
        QList<StringToken> tokens{StringToken::fixedTextToken("A_"), StringToken::autoIncrementToken(7, 3),
                                  StringToken::listToken({"x", "y"}, "x"), StringToken::numberToken(1, 50, 2, 5),
                                  StringToken::metadataToken("CLIPNAME"), StringToken::metadataToken("mood")};
        tokens[2].setValue("y");
        QCOMPARE(StringToken::joinTokens(tokens), QString("A_007y"));
        QVERIFY(!tokens[4].isCustomFieldToken());
        // "mood" names no fixed field and so counts as a custom one. An empty name is neither, as
        // the next line shows.
        QVERIFY(tokens[5].isCustomFieldToken());
        QVERIFY(!StringToken::metadataToken(QString()).isCustomFieldToken());

        QList<StringToken> back;
        QVERIFY(StringToken::listFromJSON(StringToken::listToJSON(tokens), back));
        QCOMPARE(back, tokens);
        QVERIFY(back[5].isCustomFieldToken());
        // A body that is no list empties the target and still reports success.
        QVERIFY(StringToken::listFromJSON(QVariant("no list"), back));
        QVERIFY(back.isEmpty());
    }

    // A padding or counter from the server at the ends of the int range: the
    // rendered name stays a name (no gigabytes of zeros), the counter never wraps.
    void extremesFromServer()
    {
        StringToken counter;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^StringToken::fromJSON - padding 2000000000 cut to 255"));
        QVERIFY(counter.fromJSON(QVariantMap{{"type", "auto_increment"}, {"start", 1}, {"counter", 2147483647},
                                             {"padding", 2000000000}}));
        QCOMPARE(counter.padding(), StringToken::maxPadding);
        // Ten digits in a width of 255 means 245 leading zeros.
        QCOMPARE(counter.text(), QString("2147483647").rightJustified(255, '0'));
        counter.increment();
        QCOMPARE(counter.counter(), 2147483647);

        // The factory applies the same limit as reading does; 1 << 30 still fits an int but lies
        // far beyond 255.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^StringToken::numberToken - padding"));
        QCOMPARE(StringToken::numberToken(0, 9, 1 << 30, 0).padding(), StringToken::maxPadding);
        QCOMPARE(StringToken::autoIncrementToken(1, 255).text().size(), 255);
    }

    void json()
    {
        QCOMPARE(StringToken().toJSON().toMap(), (QVariantMap{{"type", "invalid"}}));
        StringToken number;
        // A missing maximum depends on the type: 0 for a number, 9999 for free_text below.
        QVERIFY(number.fromJSON(QVariantMap{{"type", "number"}}));
        QCOMPARE(number.maximum(), 0);
        StringToken other;
        QVERIFY(other.fromJSON(QVariantMap{{"type", "free_text"}}));
        QCOMPARE(other.maximum(), 9999);
        // Type names are case sensitive. An unknown one does not fail the read but makes the token
        // Invalid, even though it held a valid type before.
        QVERIFY(other.fromJSON(QVariantMap{{"type", "FREE_TEXT"}}));
        QCOMPARE(other.type(), StringToken::Invalid);

        StringToken a = StringToken::fixedTextToken("a");
        StringToken b = a;
        // The label takes no part in comparison, so tokens that differ in nothing else are equal.
        b.setLabel("other");
        QCOMPARE(a, b);

        StringToken list = StringToken::listToken({"A", "B"}, "A");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not one of the allowed values"));
        // The allowed values are compared with case, so "a" is not "A". It draws a warning but is
        // stored all the same.
        list.setValue("a");
        QCOMPARE(list.value(), QString("a"));
    }
};

QTEST_GUILESS_MAIN(TestStringToken)
#include "tst_stringtoken.moc"
