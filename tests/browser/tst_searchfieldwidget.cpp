/*
 * Tests SearchFieldWidget, one row of the search panel: a field chooser, a match chooser and a
 * value editor made to suit the field, which together give a Filter. prepare() hands over custom
 * fields, media space names and groups and then calls populate(), which fills the field chooser; a
 * filter set before or after that must come back unchanged. The helpers find the controls by
 * object name, and filter(true) also returns a criterion that still lacks its value. The last test
 * lays the row out in narrow panels and checks that its controls stay whole and clickable.
 */
#include "browser/searchfieldwidget.h"
#include "support/windowwait.h"
#include "util/settings.h"
#include "widgets/colorbutton.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/fakemetadataservice.h"
#include "widgets/int64spinbox.h"
#include "widgets/markercolours.h"
#include "widgets/rowsscrollarea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace Search;

namespace {

// Decides whether custom fields come before the built-in ones. ordering() sets it, and init()
// removes it so that other tests see the default.
const Settings::Key customFirstKey("mediabrowser/custom-fields-first");

// The type is text for all of these fields. With allowed values the widget has something to
// suggest; without them the field takes free text.
Kelm::CustomMetaDataFieldData custom(const QString &key, const QString &name, Kelm::CustomMetaDataField::Extends extends,
                                     const QStringList &allowed = {})
{
    Kelm::CustomMetaDataFieldData field;
    field.setDbKey(key);
    field.setName(name);
    field.setType(QMetaType::QString);
    field.setExtends(extends);
    field.setAllowedValues(FakeMetadataService::allowedValues(allowed));
    return field;
}

// An asset field, a log field and a marker field (never offered).
QList<Kelm::CustomMetaDataFieldData> customFields()
{
    return {custom("MOOD", "Mood", Kelm::CustomMetaDataField::Assets, {"calm", "tense"}),
            custom("CAMERA", "Camera", Kelm::CustomMetaDataField::Logs),
            custom("NOTE", "Note", Kelm::CustomMetaDataField::Markers)};
}

// The lists go in before populate(), so the field chooser is filled once with all of them known.
// The names "Demo" and "News" are what the media space completer is later counted against.
void prepare(SearchFieldWidget &widget, bool extra, const QList<Group> &groups = {SEARCH_ALL_FIELDS})
{
    widget.setCustomFields(customFields());
    widget.setMediaSpaceNames({"Demo", "News"});
    widget.setGroups(groups);
    widget.setExtraFields(extra);
    widget.populate();
}

// This and the next two helpers depend on the object names "field", "match" and "fieldValueLayout"
// in the widget; a renamed child gives a null pointer here.
QComboBox *fieldChooser(const SearchFieldWidget &widget)
{
    return widget.findChild<QComboBox *>("field");
}

QComboBox *matchChooser(const SearchFieldWidget &widget)
{
    return widget.findChild<QComboBox *>("match");
}

// The editor is the last item of its layout. The widget replaces it when the kind of value
// changes, so a pointer got here may be stale after a new field, match or list; call it again
// then. Null means that no editor has been made yet.
QWidget *editorWidget(const SearchFieldWidget &widget)
{
    auto *layout = widget.findChild<QHBoxLayout *>("fieldValueLayout");
    return layout && layout->count() > 0 ? layout->itemAt(layout->count() - 1)->widget() : nullptr;
}

QStringList texts(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

QStringList fieldNames(const SearchFieldWidget &widget)
{
    return texts(fieldChooser(widget));
}

// Finds the field by the name the user reads, so it works just for fields the widget offers at
// that moment. A failed check returns from this helper alone: the calling test is marked as failed
// but runs on.
void choose(SearchFieldWidget &widget, Field field)
{
    const int index = fieldChooser(widget)->findText(fieldAsUserName(field));
    QVERIFY2(index >= 0, qPrintable(fieldAsUserName(field)));
    fieldChooser(widget)->setCurrentIndex(index);
}

// Looks the match up by the value stored with the item, not by its text, so it does not depend on
// the wording.
void chooseMatch(SearchFieldWidget &widget, Match match)
{
    const int index = matchChooser(widget)->findData(int(match));
    QVERIFY2(index >= 0, qPrintable(matchAsString(match)));
    matchChooser(widget)->setCurrentIndex(index);
}

// Writes the filter inside a QVariant and reads it back, which shows what is lost on the way
// through a stored setting. The inner block ends the writing stream before the bytes are read.
Filter throughStream(const Filter &filter)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(filter);
    }
    QDataStream in(bytes);
    QVariant read;
    in >> read;
    return read.value<Filter>();
}

// These lists are compared whole with the match chooser, so the order counts as well as the texts.
// The first entry is the match a newly chosen field starts with.
const QStringList textMatches{"is", "is not", "contains", "does not contain", "begins with", "ends with"};
const QStringList numberMatches{"is", "is not", "less than", "greater than"};
const QStringList timeMatches{"is", "is not", "later than", "later than or equal to", "earlier than",
                              "earlier than or equal to"};
// Built from timeMatches, so it has to stay below it: objects of one source file are initialised
// in the order of their definitions. The two age matches are there for plain dates but not for
// dates with a time.
const QStringList dateMatches = timeMatches + QStringList{"is older than", "is newer than"};

} // namespace

class TestSearchFieldWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void beforePopulating();
    void fieldsOffered_data();
    void fieldsOffered();
    void ordering();
    void rebuildOnlyOnChange();
    void fieldKinds_data();
    void fieldKinds();
    void storedCriteria_data();
    void storedCriteria();
    void incompleteCriteria();
    void summaryText_data();
    void summaryText();
    void ageMatchSwapsTheDateEditor();
    void announcing();
    void criterionSurvivesNewLists();
    void fieldOfTheCurrentTemplate();
    void templateFieldNamedAsABuiltInOne();
    void fieldNameIsReadWhole_data();
    void fieldNameIsReadWhole();
};

void TestSearchFieldWidget::init()
{
    Settings::instance()->remove(customFirstKey);
}

// Before populate() the field chooser is empty and no editor exists, yet a filter set this early
// must not be lost: it is held and shown once the fields are there.
void TestSearchFieldWidget::beforePopulating()
{
    SearchFieldWidget widget;
    widget.setCustomFields(customFields());
    widget.setFilter(Filter(TAPE, CONTAINS, QStringLiteral("A")));
    QCOMPARE(fieldChooser(widget)->count(), 0);
    // Without a field the match chooser holds a general list of text matches that starts with
    // "contains", in another order than textMatches.
    QCOMPARE(texts(matchChooser(widget)), (QStringList{"contains", "is", "begins with", "ends with", "does not contain"}));
    QVERIFY(!editorWidget(widget));
    // Has to stand before the call that warns. It also makes the warning required: QtTest fails
    // the test when the message does not come.
    QTest::ignoreMessage(QtWarningMsg, "SearchFieldWidget::filter: invalid search field");
    QVERIFY(!widget.filter(true).isValid());
    QCOMPARE(widget.filterText(), QString());
    // The stored filter is what populating shows.
    widget.populate();
    QCOMPARE(widget.filter(false), Filter(TAPE, CONTAINS, QStringLiteral("A")));
}

// The groups are given as plain numbers and turned into Group values in the test. The count pins
// the whole size of the list, so a field that is added or dropped shows up even when no row names
// it.
void TestSearchFieldWidget::fieldsOffered_data()
{
    QTest::addColumn<QList<int>>("groupValues");
    QTest::addColumn<bool>("extra");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<int>("count");

    // The fields that appear when extra fields are switched on. There are five, which is why the
    // count rises from 43 to 48; the + 2 stands for Mood and Camera, as the marker field Note is
    // not offered.
    const QStringList extras{"Clip duration", "Media type", "Has a thumbnail", "Audio Sample Rate", "Scan Type"};
    QTest::newRow("all fields") << QList<int>{SEARCH_ALL_FIELDS} << false
                                << QStringList{"Clipname", "Tape", "Marker colour", "Media Space", "Mood", "Camera"}
                                << (extras + QStringList{"Note", "Username", "Avid master mob id", "Is in a project"})
                                << 43 + 2;
    QTest::newRow("all fields and extras") << QList<int>{SEARCH_ALL_FIELDS} << true << extras
                                           << QStringList{"Note", "Channel Name"} << 48 + 2;
    // Seven marker fields and the custom log field Camera make up the 8. Mood extends assets and
    // therefore stays out.
    QTest::newRow("logs") << QList<int>{SEARCH_LOGS} << true
                          << QStringList{"Marker colour", "Marker description", "Marker name", "Marker rating",
                                         "Marker in time", "Marker out time", "Marker approved", "Camera"}
                          << QStringList{"Clipname", "Mood", "Comments"} << 8;
    // The test is on the exact group, not on bits: SEARCH_FILES | SEARCH_LOGS is no group.
    QTest::newRow("no such group") << QList<int>{SEARCH_FILES | SEARCH_LOGS} << false << QStringList()
                                   << QStringList{"Clipname", "Marker name"} << 0;
    // Several groups add up. Mood comes in with the assets, while Camera, a log field, does not.
    QTest::newRow("assets and sequences") << QList<int>{SEARCH_ASSETS, SEARCH_SEQUENCES} << false
                                          << QStringList{"Comments", "Mood", "Sequence Name", "Sequence comments"}
                                          << QStringList{"Clipname", "Camera"} << 5;
}

void TestSearchFieldWidget::fieldsOffered()
{
    QFETCH(QList<int>, groupValues);
    QFETCH(bool, extra);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(int, count);

    QList<Group> groups;
    for (int group : groupValues)
        groups << Group(group);
    SearchFieldWidget widget;
    prepare(widget, extra, groups);
    const QStringList names = fieldNames(widget);
    for (const QString &name : present)
        QVERIFY2(names.contains(name), qPrintable(name));
    for (const QString &name : absent)
        QVERIFY2(!names.contains(name), qPrintable(name));
    QCOMPARE(names.size(), count);
    QCOMPARE(widget.choices().size(), count);
    // No name may appear twice: the user tells the fields apart by name, and choose() finds them
    // by it.
    QCOMPARE(names.size(), QSet<QString>(names.begin(), names.end()).size());
}

void TestSearchFieldWidget::ordering()
{
    // Compares neighbours in the user's locale. Equal names are allowed, so this checks the order
    // and not that names are unique.
    const auto sorted = [](const QStringList &names) {
        for (int i = 1; i < names.size(); ++i) {
            if (QString::localeAwareCompare(names.at(i - 1), names.at(i)) > 0)
                return false;
        }
        return true;
    };
    SearchFieldWidget mixed;
    prepare(mixed, true);
    QVERIFY(sorted(fieldNames(mixed)));
    // Camera is a custom field and stands after a built-in one, so the two kinds are mixed in a
    // single order.
    QVERIFY(fieldNames(mixed).indexOf("Camera") > fieldNames(mixed).indexOf("Audio Sample Rate"));

    // Set before the second widget is made and populated. The custom fields then lead, sorted
    // among themselves, and the built-in ones follow in their own order.
    Settings::instance()->setValue(customFirstKey, true);
    SearchFieldWidget first;
    prepare(first, true);
    const QStringList names = fieldNames(first);
    QCOMPARE(names.mid(0, 2), (QStringList{"Camera", "Mood"}));
    QVERIFY(sorted(names.mid(2)));
}

void TestSearchFieldWidget::rebuildOnlyOnChange()
{
    SearchFieldWidget widget;
    prepare(widget, false, {SEARCH_FILES, SEARCH_LOGS});
    // Made after prepare(), so the first filling is not counted. Inserted rows are taken as the
    // sign that the chooser was filled again.
    QSignalSpy refills(fieldChooser(widget)->model(), &QAbstractItemModel::rowsInserted);
    widget.setGroups({SEARCH_FILES, SEARCH_LOGS});
    widget.setExtraFields(false);
    QCOMPARE(refills.count(), 0);
    // The same groups in another order count as a change, so the chooser is filled anew.
    widget.setGroups({SEARCH_LOGS, SEARCH_FILES});
    QVERIFY(refills.count() > 0);
    refills.clear();
    widget.setExtraFields(true);
    QVERIFY(refills.count() > 0);
}

// One row for each kind of field: the class of its editor, the matches in their order and, where
// the editor is a combo box, the labels in it.
void TestSearchFieldWidget::fieldKinds_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("editor");
    QTest::addColumn<QStringList>("matches");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("rating") << int(LOG_RATING) << QByteArray("Int64SpinBox") << numberMatches << QStringList();
    QTest::newRow("captured") << int(CAPTURED) << QByteArray("QDateEdit") << dateMatches << QStringList();
    QTest::newRow("captured time") << int(CAPTURED_TIME) << QByteArray("QDateTimeEdit") << timeMatches << QStringList();
    QTest::newRow("marker in") << int(LOG_IN_TIME) << QByteArray("QTimeEdit") << timeMatches << QStringList();
    // This flag and "in a sequence" offer "is" alone, while the other check box fields below also
    // offer "is not".
    QTest::newRow("has a proxy") << int(HAS_A_PROXY) << QByteArray("QCheckBox") << QStringList{"is"} << QStringList();
    QTest::newRow("in a sequence") << int(IN_A_SEQUENCE) << QByteArray("QCheckBox") << QStringList{"is"}
                                   << QStringList();
    QTest::newRow("placeholder") << int(IS_PLACEHOLDER) << QByteArray("QCheckBox") << QStringList{"is", "is not"}
                                 << QStringList();
    QTest::newRow("has a thumbnail") << int(HAS_A_THUMBNAIL) << QByteArray("QCheckBox")
                                     << QStringList{"is", "is not"} << QStringList();
    QTest::newRow("approved") << int(LOG_APPROVED) << QByteArray("QCheckBox") << QStringList{"is", "is not"}
                              << QStringList();
    QTest::newRow("colour") << int(LOG_COLOR) << QByteArray("ColorButton") << QStringList{"is", "is not"}
                            << QStringList();
    QTest::newRow("frame rate") << int(FRAME_RATE) << QByteArray("QComboBox") << QStringList{"is", "is not"}
                                << QStringList{"23.98", "24", "25", "29.97", "30", "50", "59.94", "60"};
    QTest::newRow("scan type") << int(SCAN_TYPE) << QByteArray("QComboBox") << textMatches
                               << QStringList{"Interlaced", "Progressive"};
    QTest::newRow("media type") << int(MEDIA_TYPE) << QByteArray("QComboBox") << textMatches
                                << QStringList{"Video", "Audio", "Image Sequence", "Image", "File", "Sequence",
                                               "Marker"};
    QTest::newRow("status") << int(STATUS) << QByteArray("QComboBox") << QStringList{"is", "is not"}
                            << QStringList{"online", "offline", "archived"};
    QTest::newRow("archive type") << int(ARCHIVE_TYPE) << QByteArray("QComboBox") << QStringList{"is", "is not"}
                                  << QStringList{"any", "disk", "tape"};
    QTest::newRow("tape") << int(TAPE) << QByteArray("QLineEdit") << textMatches << QStringList();
    QTest::newRow("media space") << int(MEDIA_SPACES_NAMES) << QByteArray("QLineEdit") << textMatches
                                 << QStringList();
    QTest::newRow("file size") << int(FILE_SIZE) << QByteArray("FileSizeEdit") << numberMatches << QStringList();
    QTest::newRow("frame width") << int(FRAME_WIDTH) << QByteArray("Int64SpinBox") << numberMatches << QStringList();
    QTest::newRow("sample rate") << int(AUDIO_SAMPLE_RATE) << QByteArray("Int64SpinBox") << numberMatches
                                 << QStringList();
}

void TestSearchFieldWidget::fieldKinds()
{
    QFETCH(int, field);
    QFETCH(QByteArray, editor);
    QFETCH(QStringList, matches);
    QFETCH(QStringList, listed);

    SearchFieldWidget widget;
    // Extra fields are switched on because some rows, such as the scan type and the audio sample
    // rate, are offered just then.
    prepare(widget, true);
    // Come from a field of another kind, so the editor is made anew.
    choose(widget, field == TAPE ? SCENE : TAPE);
    choose(widget, Field(field));
    QWidget *value = editorWidget(widget);
    QVERIFY(value);
    // Compares the exact class name. A cast would not do: QDateEdit and QTimeEdit both derive from
    // QDateTimeEdit and would pass for one.
    QCOMPARE(QByteArray(value->metaObject()->className()), editor);
    QCOMPARE(texts(matchChooser(widget)), matches);
    if (auto *list = qobject_cast<QComboBox *>(value))
        QCOMPARE(texts(list), listed);
    if (field == LOG_RATING) {
        // Whole numbers of every width are kept: the range shows in what it takes.
        auto *spin = static_cast<Int64SpinBox *>(value);
        // A rating runs from 1 to 5: both ends are taken, and the values just outside, 0 and 6,
        // are refused.
        QVERIFY(spin->setVariantValue(1));
        QVERIFY(spin->setVariantValue(5));
        QVERIFY(!spin->setVariantValue(0));
        QVERIFY(!spin->setVariantValue(6));
    }
    if (field == CAPTURED) {
        // A plain date starts at today and counts as a value at once, so filter(false) already
        // gives a complete criterion.
        QCOMPARE(static_cast<QDateEdit *>(value)->date(), QDate::currentDate());
        QCOMPARE(widget.filter(false).value.toDate(), QDate::currentDate());
    }
    if (field == MEDIA_SPACES_NAMES) {
        auto *line = static_cast<QLineEdit *>(value);
        QVERIFY(line->completer());
        // The completer suggests the two names given in prepare().
        QCOMPARE(line->completer()->model()->rowCount(), 2);
    }
    if (field == LOG_COLOR) {
        const QList<QColor> colours = NLE::allMarkerColours();
        QVERIFY(!colours.isEmpty());
        // A colour field starts with the first marker colour, so it has a value without any choice
        // by the user.
        QCOMPARE(widget.filter(false).value.value<QColor>(), colours.first());
    }
    // A list choice puts the value into the filter, not the label.
    if (field == SCAN_TYPE) {
        // Entry 1 is labelled "Progressive", but the value searched for is "progressive" in lower
        // case.
        static_cast<QComboBox *>(value)->setCurrentIndex(1);
        QCOMPARE(widget.filter(false).value.toString(), QStringLiteral("progressive"));
    }
    if (field == FRAME_RATE) {
        // Entry 2, counted from 0, is "25" in the list 23.98, 24, 25.
        static_cast<QComboBox *>(value)->setCurrentIndex(2);
        QCOMPARE(widget.filter(false).value.toString(), QStringLiteral("25"));
    }
    // Only the fields this widget is about are in the filter.
    const Filter filter = widget.filter(true);
    QCOMPARE(filter.field, SearchField(Field(field)));
    QCOMPARE(filter.match, Match(matchChooser(widget)->itemData(0).toInt()));
}

void TestSearchFieldWidget::storedCriteria_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QString>("matchShown");

    QTest::newRow("text") << Filter(TAPE, CONTAINS, QStringLiteral("A001")) << "contains";
    // "is" with an empty text is a complete criterion, unlike "contains" with an empty text, which
    // incompleteCriteria() shows to be unfinished.
    QTest::newRow("empty text is") << Filter(COMMENTS, EQUAL_TO, QString()) << "is";
    QTest::newRow("rating") << Filter(LOG_RATING, GREATER_THAN, 3) << "greater than";
    QTest::newRow("date") << Filter(CAPTURED, LATER_THAN, QDate(2021, 3, 5)) << "later than";
    // An age is stored as a date counted from 1 January 1900. 8 January 1900 is an age of 7 days,
    // 1 April 1900 in the next row one of 3 months, and 1 January 1902 one of 2 years.
    QTest::newRow("age in days") << Filter(CAPTURED, IS_OLDER_THAN, QDate(1900, 1, 8)) << "is older than";
    QTest::newRow("age in months") << Filter(ARCHIVE_DATE, IS_NEWER_THAN, QDate(1900, 4, 1)) << "is newer than";
    QTest::newRow("age in years") << Filter(MODIFIED, IS_OLDER_THAN, QDate(1902, 1, 1)) << "is older than";
    QTest::newRow("time") << Filter(LOG_IN_TIME, EARLIER_THAN, QTime(10, 0, 5)) << "earlier than";
    QTest::newRow("date and time") << Filter(CREATED_TIME, LATER_THAN_EQUAL_TO, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)))
                                   << "later than or equal to";
    QTest::newRow("colour") << Filter(LOG_COLOR, IS_NOT_EQUAL_TO, QColor(Qt::red)) << "is not";
    // A colour outside the marker palette must come back as it is and not be drawn to the nearest
    // palette entry.
    QTest::newRow("colour of no palette") << Filter(LOG_COLOR, EQUAL_TO, QColor(0x12, 0x34, 0x56)) << "is";
    QTest::newRow("frame rate") << Filter(FRAME_RATE, EQUAL_TO, QStringLiteral("29.97")) << "is";
    QTest::newRow("scan type") << Filter(SCAN_TYPE, EQUAL_TO, QStringLiteral("interlaced")) << "is";
    QTest::newRow("flag") << Filter(HAS_A_PROXY, EQUAL_TO, true) << "is";
    // 3 shifted by 30 bits is 3221225472, more than a signed 32-bit number holds, so the row also
    // shows that large sizes are not cut.
    QTest::newRow("file size") << Filter(FILE_SIZE, GREATER_THAN, qulonglong(3) << 30) << "greater than";
    QTest::newRow("media space") << Filter(MEDIA_SPACES_NAMES, EQUAL_TO, QStringLiteral("News")) << "is";
    QTest::newRow("custom list")
        << Filter(SearchField(SEARCH_ASSETS, QStringLiteral("MOOD"), QMetaType::QString), EQUAL_TO,
                  QStringLiteral("tense"))
        << "is";
    QTest::newRow("custom log text")
        << Filter(SearchField(SEARCH_LOGS, QStringLiteral("CAMERA"), QMetaType::QString), BEGINS_WITH,
                  QStringLiteral("B"))
        << "begins with";
    // Kept as stored: a field no list offers and a match the field does not offer.
    QTest::newRow("unoffered field") << Filter(CLIP_PARENT, EQUAL_TO, 12) << "is";
    QTest::newRow("unoffered match") << Filter(TAPE, LESS_THAN, QStringLiteral("B")) << "less than";
    QTest::newRow("unknown custom field")
        << Filter(SearchField(SEARCH_ASSETS, QStringLiteral("GONE"), QMetaType::QString), CONTAINS,
                  QStringLiteral("x"))
        << "contains";
}

// Loads each criterion in four ways: direct or through a stream, and before or after the widget is
// populated. Showing a stored criterion is not a change by the user, so changed() must stay silent
// in all of them.
void TestSearchFieldWidget::storedCriteria()
{
    QFETCH(Filter, filter);
    QFETCH(QString, matchShown);

    // As the page loads it: the filter read back from the settings (whose field
    // keeps only group and names), into a new widget.
    for (const Filter &stored : {filter, throughStream(filter)}) {
        SearchFieldWidget widget;
        widget.setFilter(stored);
        // Listens before the widget is populated, so a signal sent while the lists are filled
        // would be caught as well.
        QSignalSpy changed(&widget, &SearchFieldWidget::changed);
        prepare(widget, true);
        QCOMPARE(matchChooser(widget)->currentText(), matchShown);
        // The result is compared with the filter of the data row, also when the widget was given
        // the streamed copy. What the stream dropped has to be found again from the offered
        // fields.
        QCOMPARE(widget.filter(true), filter);
        QCOMPARE(widget.filter(false), filter);
        QCOMPARE(widget.filter(false).value, filter.value);
        QCOMPARE(changed.count(), 0);
        // Loading into a populated widget does the same.
        SearchFieldWidget again;
        prepare(again, true);
        QSignalSpy changedAgain(&again, &SearchFieldWidget::changed);
        again.setFilter(stored);
        QCOMPARE(again.filter(false), filter);
        QCOMPARE(changedAgain.count(), 0);
    }
}

void TestSearchFieldWidget::incompleteCriteria()
{
    SearchFieldWidget widget;
    prepare(widget, false);
    widget.setFilter(Filter(COMMENTS, EQUAL_TO, QString()));
    QCOMPARE(widget.filter(false), Filter(COMMENTS, EQUAL_TO, QString()));
    // The criterion is complete, but there is no value to name, so the summary stays empty.
    QCOMPARE(widget.filterText(), QString());
    chooseMatch(widget, CONTAINS);
    // A text match without a text is unfinished. filter(false) gives an invalid filter for it,
    // while filter(true) still tells which field and match were chosen.
    QVERIFY(!widget.filter(false).isValid());
    QCOMPARE(widget.filter(true), Filter(COMMENTS, CONTAINS, QString()));
    // A time editor starts without a time: nothing to search yet.
    choose(widget, LOG_OUT_TIME);
    QVERIFY(!widget.filter(false).isValid());
    QCOMPARE(widget.filterText(), QString());
}

// The text shown for a criterion: field name, match and value. An age is turned into the date it
// means today, so those rows work out their expected text from the current date.
void TestSearchFieldWidget::summaryText_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QString>("text");

    QTest::newRow("text") << Filter(TAPE, CONTAINS, QStringLiteral("A001")) << "Tape contains A001";
    // Named colours are shown by name: dark magenta reads as "purple". A colour without a name is
    // given by its hex digits, so 0x12, 0x34, 0x56 becomes #123456.
    QTest::newRow("purple") << Filter(LOG_COLOR, EQUAL_TO, QColor(Qt::darkMagenta)) << "Marker colour is purple";
    QTest::newRow("orange") << Filter(LOG_COLOR, IS_NOT_EQUAL_TO, QColor("orange")) << "Marker colour is not orange";
    QTest::newRow("other colour") << Filter(LOG_COLOR, EQUAL_TO, QColor(0x12, 0x34, 0x56))
                                  << "Marker colour is #123456";
    // 8 January 1900 is 7 days after the start of the count, so the text names the date 7 days
    // before today.
    QTest::newRow("seven days") << Filter(CAPTURED, IS_OLDER_THAN, QDate(1900, 1, 8))
                                << "Captured is older than " + QDate::currentDate().addDays(-7).toString(Qt::TextDate);
    // The editor counts from 1900: a date of 2000 is a century, not nothing.
    QTest::newRow("a century and seven days")
        << Filter(CAPTURED, IS_OLDER_THAN, QDate(2000, 1, 8))
        << "Captured is older than " + QDate::currentDate().addDays(-7).addYears(-100).toString(Qt::TextDate);
    // 2050 less 1900 is 150 years, with no months or days left over.
    QTest::newRow("150 years") << Filter(CREATED, IS_NEWER_THAN, QDate(2050, 1, 1))
                               << "Created is newer than " + QDate::currentDate().addYears(-150).toString(Qt::TextDate);
    // 1 February 1902 is 2 years and 1 month after 1 January 1900. Both parts are taken off
    // today's date.
    QTest::newRow("a month and two years")
        << Filter(CREATED, IS_NEWER_THAN, QDate(1902, 2, 1))
        << "Created is newer than " + QDate::currentDate().addMonths(-1).addYears(-2).toString(Qt::TextDate);
    // With a match that is not an age the date is taken literally. It is written in the form
    // QVariant gives a date, 2021-03-05, and not in the text form of the ages.
    QTest::newRow("plain date") << Filter(CREATED, EQUAL_TO, QDate(2021, 3, 5))
                                << "Created is " + QVariant(QDate(2021, 3, 5)).toString();
    QTest::newRow("list value") << Filter(STATUS, EQUAL_TO, QStringLiteral("offline")) << "Status is offline";
}

void TestSearchFieldWidget::summaryText()
{
    QFETCH(Filter, filter);
    QFETCH(QString, text);

    SearchFieldWidget widget;
    prepare(widget, false);
    widget.setFilter(filter);
    QCOMPARE(widget.filterText(), text);
}

// A date field has two editors: a calendar date for the ordinary matches and a count with a unit
// for the two age matches. The match alone decides which one is shown, so changing it may replace
// the editor.
void TestSearchFieldWidget::ageMatchSwapsTheDateEditor()
{
    SearchFieldWidget widget;
    prepare(widget, false);
    choose(widget, CAPTURED);
    QVERIFY(qobject_cast<QDateEdit *>(editorWidget(widget)));
    QSignalSpy changed(&widget, &SearchFieldWidget::changed);
    chooseMatch(widget, IS_OLDER_THAN);
    QWidget *relative = editorWidget(widget);
    QVERIFY(relative && !qobject_cast<QDateEdit *>(relative));
    // The search covers all descendants, so this shows that the old editor is really gone and not
    // merely hidden.
    QCOMPARE(widget.findChildren<QDateEdit *>().size(), 0);
    // The age editor's value is an encoded period: a few days after 1 January 1900.
    auto *count = relative->findChild<QSpinBox *>();
    QVERIFY(count);
    // The unit is days to begin with, so 3 gives 1 January 1900 plus 3 days, which is 4 January.
    count->setValue(3);
    QCOMPARE(widget.filter(false), Filter(CAPTURED, IS_OLDER_THAN, QDate(1900, 1, 4)));
    // At least one, as both the new match and the new count may announce a change; the exact
    // number is left open.
    QVERIFY(changed.count() >= 1);
    // A field of the same type keeps the kind of editor the match needs.
    chooseMatch(widget, IS_NEWER_THAN);
    QVERIFY(!qobject_cast<QDateEdit *>(editorWidget(widget)));
    chooseMatch(widget, EQUAL_TO);
    QVERIFY(qobject_cast<QDateEdit *>(editorWidget(widget)));
    // The encoded age is not carried over into the calendar editor, which would show a date in
    // 1900; it starts at today.
    QCOMPARE(widget.filter(false), Filter(CAPTURED, EQUAL_TO, QDate::currentDate()));
    QCOMPARE(widget.findChildren<QDateEdit *>().size(), 1);
    // Another date field after an age match starts with a plain date again.
    chooseMatch(widget, IS_OLDER_THAN);
    choose(widget, CREATED);
    QVERIFY(qobject_cast<QDateEdit *>(editorWidget(widget)));
    QCOMPARE(widget.filter(false), Filter(CREATED, EQUAL_TO, QDate::currentDate()));
}

// Follows the signals through typing, Return, an emptied text and a new match. The line edit's
// signals are emitted by hand, so the test needs neither a shown window nor the keyboard focus.
void TestSearchFieldWidget::announcing()
{
    SearchFieldWidget widget;
    prepare(widget, false);
    widget.setFilter(Filter(TAPE, CONTAINS, QStringLiteral("A")));
    // The spies are made after setFilter(), so the counts start with the user's first step.
    QSignalSpy changed(&widget, &SearchFieldWidget::changed);
    QSignalSpy activated(&widget, &SearchFieldWidget::activated);
    QSignalSpy added(&widget, &SearchFieldWidget::addClicked);
    QSignalSpy removed(&widget, &SearchFieldWidget::removeClicked);
    auto *line = qobject_cast<QLineEdit *>(editorWidget(widget));
    QVERIFY(line);
    // The same value again is no change.
    emit line->editingFinished();
    QCOMPARE(changed.count(), 0);
    line->setText(QStringLiteral("B"));
    emit line->editingFinished();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(widget.filter(false).value.toString(), QStringLiteral("B"));
    // Return announces a typed value before the search runs, so it is kept.
    line->setText(QStringLiteral("C"));
    emit line->returnPressed();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(activated.count(), 1);
    // A line edit sends editingFinished() as well when Return is pressed. The value was announced
    // already, so the count stays at 2.
    emit line->editingFinished();
    QCOMPARE(changed.count(), 2);
    // No value: nothing to run.
    line->clear();
    emit line->returnPressed();
    QCOMPARE(activated.count(), 1);
    chooseMatch(widget, EQUAL_TO);
    // The count goes from 2 to 4 over the emptied text and the new match: losing the value is a
    // change too, although no search is run for it.
    QCOMPARE(changed.count(), 4);
    QTest::mouseClick(widget.findChild<QPushButton *>("add"), Qt::LeftButton);
    QTest::mouseClick(widget.findChild<QPushButton *>("remove"), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    QCOMPARE(removed.count(), 1);
}

// New lists may arrive while the user has a criterion open, and the widget then builds its
// choosers again. The criterion must come through, also when other fields are dropped from the
// list.
void TestSearchFieldWidget::criterionSurvivesNewLists()
{
    SearchFieldWidget widget;
    prepare(widget, false);
    const Filter space(MEDIA_SPACES_NAMES, EQUAL_TO, QStringLiteral("News"));
    widget.setFilter(space);
    widget.setMediaSpaceNames({"Archive", "News", "Sport"});
    QCOMPARE(widget.filter(false), space);
    auto *line = qobject_cast<QLineEdit *>(editorWidget(widget));
    QVERIFY(line && line->completer());
    // The completer follows the new list of three names, while the value "News" is kept.
    QCOMPARE(line->completer()->model()->rowCount(), 3);
    widget.setCustomFields({});
    // Custom fields and groups change one after the other, so the criterion has to survive two
    // rebuilds in a row.
    widget.setGroups({SEARCH_FILES});
    QCOMPARE(widget.filter(false), space);
    QVERIFY(!fieldNames(widget).contains("Mood"));
    // An announced change is what a rebuild keeps.
    line = qobject_cast<QLineEdit *>(editorWidget(widget));
    line->setText(QStringLiteral("Sport"));
    // Without this the typed text would not have been announced, and it is the announced criterion
    // that the rebuild in the next line restores.
    emit line->editingFinished();
    widget.setExtraFields(true);
    QCOMPARE(widget.filter(false).value.toString(), QStringLiteral("Sport"));
}

// A criterion may name a custom field that was not handed to the widget. The widget then looks in
// the current template: an asset field found there is added to the chooser, while a marker field
// is not.
void TestSearchFieldWidget::fieldOfTheCurrentTemplate()
{
    FakeMetadataService service;
    const Kelm::CustomMetaDataFieldData angle = custom("ANGLE", "Angle", Kelm::CustomMetaDataField::Assets, {"wide", "close"});
    const Kelm::CustomMetaDataFieldData mark = custom("MARK", "Mark", Kelm::CustomMetaDataField::Markers);
    // The template with id 7 holds both fields. It is put into the service before it is made
    // current, since that is when it gets looked up.
    service.configurations.insert(7, FakeMetadataService::configuration(7, "shoot", {angle, mark}));
    service.fields = {angle, mark};
    CustomUI::instance()->setCurrentTemplate(7);
    // The template arrives through the event loop. The widget must not be given the filter before
    // that, or the field would not be found in it.
    QTRY_COMPARE_WITH_TIMEOUT(CustomUI::instance()->currentTemplate().id(), 7, 10000);

    // Not among the held custom fields, but a field of the template: offered for it.
    SearchFieldWidget widget;
    prepare(widget, false);
    const Filter wide(SearchField(SEARCH_ASSETS, QStringLiteral("ANGLE"), QMetaType::QString), EQUAL_TO,
                      QStringLiteral("close"));
    // Announced before setFilter(), which writes the message; QtTest then requires it to appear.
    QTest::ignoreMessage(QtDebugMsg, "search filter is not part of current template - adding stub");
    widget.setFilter(wide);
    QCOMPARE(fieldChooser(widget)->currentText(), QStringLiteral("Angle"));
    auto *line = qobject_cast<QLineEdit *>(editorWidget(widget));
    QVERIFY(line && line->completer());
    // The two allowed values, "wide" and "close", become suggestions.
    QCOMPARE(line->completer()->model()->rowCount(), 2);
    QCOMPARE(widget.filter(false), wide);
    // A marker field of the template is not searched here; the criterion is kept as stored.
    const Filter marked(SearchField(SEARCH_ASSETS, QStringLiteral("MARK"), QMetaType::QString), CONTAINS,
                        QStringLiteral("x"));
    widget.setFilter(marked);
    QCOMPARE(widget.filter(false), marked);
    // The criterion names the field by its key MARK, and the chooser shows that key rather than
    // the template's name "Mark". This tells that the template field was not used.
    QCOMPARE(fieldChooser(widget)->currentText(), QStringLiteral("MARK"));
}

void TestSearchFieldWidget::templateFieldNamedAsABuiltInOne()
{
    // The template names two log fields as built-in asset fields are named, and
    // one asset field twice over (once in other letter case).
    SearchFieldWidget widget;
    widget.setCustomFields({custom("LOG_SCENE", "Scene", Kelm::CustomMetaDataField::Logs),
                            custom("LOG_TAKE", "Take", Kelm::CustomMetaDataField::Logs),
                            custom("MOOD", "Mood", Kelm::CustomMetaDataField::Assets),
                            custom("MOOD_2", "mood", Kelm::CustomMetaDataField::Assets)});
    widget.setGroups({SEARCH_ALL_FIELDS});
    widget.populate();
    const QStringList names = fieldNames(widget);
    // Equal names would leave the user, and a lookup by name, with no way to tell two fields
    // apart.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    // The built-in field keeps its plain name and the template's field gets the suffix. Of two
    // template fields that differ just in letter case, the first stays "Mood" and the second
    // becomes "mood (template)".
    for (const char *name : {"Scene", "Take", "Scene (template)", "Take (template)", "Mood", "mood (template)"})
        QVERIFY2(names.contains(name), qPrintable(names.join(", ")));

    // Each entry searches its own field.
    fieldChooser(widget)->setCurrentIndex(names.indexOf("Scene (template)"));
    // The entry stands for the log field with the key LOG_SCENE. The suffix is for display and
    // does not get into the field that is searched.
    QCOMPARE(widget.filter(true).field, SearchField(SEARCH_LOGS, QStringLiteral("LOG_SCENE"), QMetaType::QString));
    QVERIFY(widget.filterText().isEmpty() || widget.filterText().startsWith("Scene (template) "));
    fieldChooser(widget)->setCurrentIndex(names.indexOf("Scene"));
    QCOMPARE(widget.filter(true).field, SearchField(SCENE));
}

void TestSearchFieldWidget::fieldNameIsReadWhole_data()
{
    QTest::addColumn<int>("field");
    // Rows in the search panel's scroll area, more than fit its height, shown
    // once the panel is up (as a saved search's criteria open).
    QTest::addColumn<bool>("scrolled");
    // The width the panel is given; 0: as narrow as it lets itself be made;
    // negative: that many pixels, however wide its rows would like to be.
    QTest::addColumn<int>("width");
    // The plain case: one row in a panel 480 pixels wide, without a scroll area.
    for (Field field : {ARCHIVE_DATE, MEDIA_SPACES_NAMES, SEQUENCE_ENTRY_COMMENTS, CLIP_START_TIME, LOG_RATING})
        QTest::newRow(qPrintable(fieldAsUserName(field))) << int(field) << false << 480;
    // The scroll bar takes some of the width. The second row of each pair asks for width 0, so the
    // minimum size of the layout decides how narrow the panel gets.
    for (Field field : {ARCHIVE_DATE, SEQUENCE_ENTRY_COMMENTS}) {
        QTest::newRow(qPrintable(fieldAsUserName(field) + " under a scroll bar")) << int(field) << true << 480;
        QTest::newRow(qPrintable(fieldAsUserName(field) + " under a scroll bar, narrowest")) << int(field) << true << 0;
    }
    // The room a criterion gets in the media browser's dock at its 320-pixel
    // minimum: the row is laid out over more lines rather than cut.
    for (Field field : {ARCHIVE_DATE, SEQUENCE_ENTRY_COMMENTS, CLIP_START_TIME, LOG_RATING})
        QTest::newRow(qPrintable(fieldAsUserName(field) + " in a 300-pixel panel")) << int(field) << true << -300;
}

// Builds the panel, shows it, then chooses the field and checks that the name fits and that the
// controls can be seen and clicked. Layout work is done in the event loop, so the measurements are
// repeated with QTRY macros until they hold.
void TestSearchFieldWidget::fieldNameIsReadWhole()
{
    QFETCH(int, field);
    QFETCH(bool, scrolled);
    QFETCH(int, width);
    // As narrow as the search panel in its dock.
    QWidget panel;
    auto *layout = new QVBoxLayout(&panel);
    auto *widget = new SearchFieldWidget;
    prepare(*widget, false);
    QWidget *shown = &panel;
    RowsScrollArea *scroll = nullptr;
    QFrame *rows = nullptr;
    if (scrolled) {
        scroll = new RowsScrollArea;
        auto *contents = new QFrame;
        auto *contentsLayout = new QVBoxLayout(contents);
        rows = new QFrame;
        // Hidden until the panel is up, so the rows are laid out inside a window that already has
        // its size.
        rows->hide();
        contentsLayout->addWidget(rows);
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->addWidget(widget);
        // With the row under test this makes six, more than fit the 120 pixels of height, so the
        // vertical scroll bar has to appear.
        for (int i = 0; i < 5; ++i) {
            auto *more = new SearchFieldWidget;
            prepare(*more, false);
            rowsLayout->addWidget(more);
        }
        scroll->setWidget(contents);
        layout->addWidget(scroll);
        // Widths are measured against the viewport, which leaves out the scroll bar. Measured
        // against the panel, a control under the bar would pass.
        shown = scroll->viewport();
    } else {
        layout->addWidget(widget);
    }
    // A fixed width overrides the minimum the layout asks for: -300 gives exactly 300 pixels. A
    // plain resize() stops at that minimum.
    if (width < 0)
        panel.setFixedWidth(-width);
    // Width 480 is used as given, -300 becomes 300, and 0 becomes 1, which the layout then raises
    // to the narrowest size it allows.
    panel.resize(width > 0 ? width : width < 0 ? -width : 1, 120);
    panel.show();
    QVERIFY(TestSupport::exposed(&panel));
    if (rows)
        rows->show();
    // Chosen after the panel is shown, so the chooser has to find room for the longer name within
    // a finished layout.
    choose(*widget, Field(field));
    QComboBox *chooser = fieldChooser(*widget);
    const QString name = fieldAsUserName(Field(field));
    QCOMPARE(chooser->currentText(), name);
    // The width of the chooser's text area as the style draws it, without the arrow and the frame.
    // The width of the whole combo box would be too generous a measure.
    const auto textRoom = [chooser] {
        QStyleOptionComboBox option;
        option.initFrom(chooser);
        return chooser->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, chooser).width();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(textRoom() >= chooser->fontMetrics().horizontalAdvance(name),
                              qPrintable(QStringLiteral("%1 px for %2 px").arg(textRoom()).arg(chooser->fontMetrics().horizontalAdvance(name))),
                              10000);
    // The row still fits the panel: the value keeps some room.
    QVERIFY(widget->width() <= shown->width());
    if (scroll)
        QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->isVisible(), 10000);

    // Every control of the row is whole in sight and takes a click: none is cut
    // at the right or lies under the scroll bar.
    const QList<QWidget *> controls{chooser, matchChooser(*widget), editorWidget(*widget),
                                    widget->findChild<QWidget *>("add"), widget->findChild<QWidget *>("remove")};
    // A control is checked in two ways: that its right edge ends within the visible width, and
    // that a click on its centre reaches it.
    for (QWidget *control : controls) {
        QVERIFY(control);
        const QString what = control->objectName().isEmpty() ? QString(control->metaObject()->className())
                                                             : control->objectName();
        // The point at the control's full width is mapped into the visible area, so nested layouts
        // and the scroll position are accounted for.
        QTRY_VERIFY2_WITH_TIMEOUT(control->mapTo(shown, QPoint(control->width(), 0)).x() <= shown->width(),
                                  qPrintable(QStringLiteral("%1 ends at %2 of %3 px")
                                                 .arg(what)
                                                 .arg(control->mapTo(shown, QPoint(control->width(), 0)).x())
                                                 .arg(shown->width())),
                                  10000);
        // A row laid out over more lines may reach below the panel: scrolled to.
        const auto hit = [&] {
            // Done again at each attempt, since a late layout may move the control after it was
            // scrolled to. The margins are 0, so it scrolls no further than needed.
            if (scroll)
                scroll->ensureWidgetVisible(control, 0, 0);
            // Gives the innermost widget at that point, or null when there is none.
            return panel.childAt(control->mapTo(&panel, control->rect().center()));
        };
        // The widget that is hit may be a part of the control, such as the line edit inside a spin
        // box, so a descendant counts as well.
        QTRY_VERIFY2_WITH_TIMEOUT(hit() && (hit() == control || control->isAncestorOf(hit())),
                                  qPrintable(what + QStringLiteral(" is covered by ")
                                             + (hit() ? hit()->metaObject()->className() : "nothing")),
                                  10000);
    }
}

QTEST_MAIN(TestSearchFieldWidget)
#include "tst_searchfieldwidget.moc"
