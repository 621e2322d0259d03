/*
 * Pins down the search vocabulary: the texts of fields, groups, matches and item types, the
 * splitting of typed search text into words and a rule, and the JSON form of a sort order. Typed
 * text is taken apart in two steps, first into words that keep their quotes and stars, then word
 * by word into plain text and a match. The field texts are exchanged as stored names, so spelling
 * and case count.
 */
#include "data/searchsorting.h"

#include <QRegularExpression>
#include <QTest>

using namespace Search;

// The rule and match columns of the data tables hold these enums in a QVariant, which needs them
// declared as metatypes.
Q_DECLARE_METATYPE(Search::Rule)
Q_DECLARE_METATYPE(Search::Match)

class TestSearchVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void codes()
    {
        QCOMPARE(fieldsString(90), QString("LAST_MODIFIED"));
        QCOMPARE(fieldsString(CLIPNAME), QString("CLIPNAME"));
        // An expected message has to be registered before the call that logs it, and the test
        // fails if it never arrives.
        QTest::ignoreMessage(QtWarningMsg, "fieldsString: unknown Field: 9");
        QCOMPARE(fieldsString(9), QString("Unknown Field"));
        QTest::ignoreMessage(QtWarningMsg, "fieldsString: unknown Field: 91");
        QCOMPARE(fieldsString(91), QString("Unknown Field"));
        QCOMPARE(fieldFromString("CLIPNAME"), CLIPNAME);
        QTest::ignoreMessage(QtWarningMsg, "fieldFromString: unknown Field: \"clipname\"");
        QCOMPARE(fieldFromString("clipname"), NO_FIELD);
        // With false as second argument a miss still gives NO_FIELD, and no warning is expected
        // for it here.
        QCOMPARE(fieldFromString("clipname", false), NO_FIELD);
        // Every field with a code reads back from it.
        for (int field = 0; field <= 90; ++field) {
            // Code 9 is the gap in the range 0 to 90: it has no name, so there is nothing to read
            // back.
            if (field != 9)
                QCOMPARE(int(fieldFromString(fieldsString(field))), field);
        }
        QCOMPARE(fieldAsUserName(30), QString("Marker description"));
        // Code 16 has a stored name, as the loop above shows, but no user name: the result is an
        // empty string plus a warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("fieldAsUserName: unhandled for"));
        QCOMPARE(fieldAsUserName(16), QString());
        QCOMPARE(fieldMetaType(FILE_SIZE), int(QMetaType::ULongLong));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SEQUENCE_MARKER_DESCRIPTION"));
        QCOMPARE(fieldMetaType(80), 0);
        QCOMPARE(groupsAsString(1023), QString("SEARCH_ALL_FIELDS"));
        // 3 has two bits set and gets no combined name, whereas 1023, the lowest ten bits
        // together, has one.
        QTest::ignoreMessage(QtWarningMsg, "groupsAsString: unknown Group: 3");
        QCOMPARE(groupsAsString(3), QString("Unknown Group"));
        QCOMPARE(matchesAsStrings({CONTAINS, LATER_THAN_EQUAL_TO}), QStringList({"CONTAINS", "LATER_THAN_EQUAL_TO"}));
        QCOMPARE(itemTypesAsStrings({Video, LogEntry}), QStringList({"video", "log_entry"}));
        QCOMPARE(itemTypeAsUserString(LogEntry), QString("Marker"));
    }

    void parseSearchText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<Search::Rule>("rule");
        QTest::newRow("comma") << "red,car" << QStringList{"red", "car"} << MATCH_ALL;
        QTest::newRow("AND") << "red AND car" << QStringList{"red", "car"} << MATCH_ALL;
        // A single OR decides the rule for the whole text, even though & also separates words
        // here.
        QTest::newRow("OR wins") << "red OR car & boat" << QStringList{"red", "car", "boat"} << MATCH_ANY;
        // Operators count in capitals only, so a lower case "and" is searched for as a word.
        QTest::newRow("lower case") << "red and car" << QStringList{"red", "and", "car"} << MATCH_ALL;
        // The quotes stay on the phrase because parseMatchText needs them to choose the match.
        QTest::newRow("phrase") << "\"big car\" boat" << QStringList{"\"big car\"", "boat"} << MATCH_ALL;
        QTest::newRow("empty quotes") << "\"\"" << QStringList{} << MATCH_ALL;
        QTest::newRow("empty") << "" << QStringList{} << MATCH_ALL;
        // An operator is taken out even between quotes, but the phrase is not split: "a AND b"
        // becomes "a b", still quoted.
        QTest::newRow("separator in quotes") << "\"a AND b\"" << QStringList{"\"a b\""} << MATCH_ALL;
    }

    void parseSearchText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QFETCH(Search::Rule, rule);
        // The Search:: prefix is needed because the slot of the same name hides the free function.
        // The same holds in parseMatchText below.
        const ParsedText parsed = Search::parseSearchText(text);
        QCOMPARE(parsed.words, words);
        QCOMPARE(parsed.rule, rule);
    }

    void parseMatchText_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Search::Match>("match");
        QTest::newRow("=") << "=abc" << "abc" << EQUAL_TO;
        QTest::newRow("trailing star") << "ab*" << "ab" << BEGINS_WITH;
        QTest::newRow("leading star") << "*ab" << "ab" << ENDS_WITH;
        // Both stars are stripped, and the trailing one decides the match.
        QTest::newRow("both stars") << "*ab*" << "ab" << BEGINS_WITH;
        QTest::newRow("plain") << "ab" << "ab" << CONTAINS;
        QTest::newRow("quoted word") << "\"ab\"" << "ab" << CONTAINS_WORD;
        QTest::newRow("quoted phrase") << "\"a b\"" << "a b" << CONTAINS;
        // The one character serves as opening and closing quote, leaving an empty text.
        QTest::newRow("lone quote") << "\"" << "" << CONTAINS_WORD;
    }

    void parseMatchText()
    {
        QFETCH(QString, word);
        QFETCH(QString, text);
        QFETCH(Search::Match, match);
        // CONTAINS is the fallback for a word without markers, as in the row named plain.
        const MatchText result = Search::parseMatchText(word, CONTAINS);
        QCOMPARE(result.text, text);
        QCOMPARE(result.match, match);
    }

    void keywordsAndTerms()
    {
        ParsedText parsed = parseSearchTextForKeywords("red OR car OR boat");
        QCOMPARE(parsed.words, QStringList({"red", "car", "boat"}));
        QCOMPARE(parsed.rule, MATCH_ANY);
        parsed = parseSearchTextForKeywords("red");
        QCOMPARE(parsed.words, QStringList({"red"}));
        QCOMPARE(parsed.rule, MATCH_ALL);
        QCOMPARE(splitSearchTerms("red, car\nboat"), QStringList({"red", "car", "boat"}));
        // A quote that is never closed protects the rest of the text, so the comma does not split
        // it.
        QCOMPARE(splitSearchTerms("\"a,b"), QStringList({"\"a,b"}));
        QCOMPARE(splitSearchTerms("red;;car"), QStringList({"red", "car"}));
        // Separators side by side give no empty term, but a blank between them does: it is trimmed
        // to "" and kept.
        QCOMPARE(splitSearchTerms("red; ;car"), QStringList({"red", "", "car"}));
    }

    void sorting()
    {
        Sorting sorting;
        QVERIFY(!sorting.isValid());
        QVERIFY(sorting.fromJSON(QVariantMap{{"custom_field", "mood"}, {"sort_order", "descending"}}));
        QCOMPARE(sorting, Sorting(NO_FIELD, "mood", 1));
        QCOMPARE(sorting.toJSON().toMap(), (QVariantMap{{"custom_field", "mood"}, {"sort_order", "descending"}}));
        // When both fields are set the fixed one is written and "mood" is left out.
        QCOMPARE(Sorting(CLIPNAME, "mood", 0).toJSON().toMap(),
                 (QVariantMap{{"fixed_field", "CLIPNAME"}, {"sort_order", "ascending"}}));
        // The order text is case sensitive: "Descending" is not recognised and resets the order
        // from 1 to 0, yet the read succeeds.
        QVERIFY(sorting.fromJSON(QVariantMap{{"sort_order", "Descending"}}));
        QCOMPARE(sorting.order, 0);
        QCOMPARE(sorting.customField, QString("mood")); // missing keys keep their values
        QTest::ignoreMessage(QtWarningMsg, "fieldFromString: unknown Field: \"NOPE\"");
        // An unknown field name does not fail the read; it leaves NO_FIELD and a warning.
        QVERIFY(sorting.fromJSON(QVariantMap{{"fixed_field", "NOPE"}}));
        QCOMPARE(sorting.fixedField, int(NO_FIELD));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("body is not an object"));
        QVERIFY(!sorting.fromJSON(QVariantList{}));
    }
};

QTEST_GUILESS_MAIN(TestSearchVocabulary)
#include "tst_searchvocabulary.moc"
