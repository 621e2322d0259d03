/*
 * Runs the search page against a real settings store and checks what it shows, stores and sends
 * out. A test usually puts descriptions in the store with store(), builds a SearchPage, calls
 * load(), drives it through clicks and signals, and then reads the outcome back from the page or
 * through storedAt() and storedKeys(). Settings::instance() is shared by all the tests, so init()
 * clears the search keys before each one. Seeding has to come before load(), as the tests expect
 * the page to show what the store held at that moment. One test swaps in a settings file built
 * byte by byte to check that old and damaged entries survive a session.
 */
#include "browser/searchfieldwidget.h"
#include "support/windowwait.h"
#include "browser/searchitem.h"
#include "browser/searchpage.h"
#include "data/customconfigurationdata.h"
#include "support/messagelog.h"
#include "support/xvfbdisplay.h"
#include "util/settings.h"
#include "util/settingsstore.h"
#include "widgets/mediaspacesource.h"

#include <QColor>
#include <QCompleter>
#include <QScopeGuard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Search;

namespace {

// Each saved search is one key below this group, such as "search/saved/search-0".
const Settings::Key savedGroup("search/saved");

// Gives the last part of each key, so "search/saved/search-0" becomes "search-0". The list is
// sorted as text to make comparisons independent of the store's order; "search-10" would therefore
// come before "search-2".
QStringList storedKeys()
{
    QStringList names;
    for (const Settings::Key &key : Settings::instance()->keys(savedGroup))
        names << key.toString().section(QLatin1Char('/'), -1);
    names.removeDuplicates();
    names.sort();
    return names;
}

// A missing key, or a value that cannot be converted, comes back as a default-constructed
// Description, so a lost entry shows up as a failed comparison and not as an error here.
Description storedAt(const QString &name)
{
    return Settings::instance()->value(Settings::Key(savedGroup, Settings::Key(name))).value<Description>();
}

// The value goes in as a QVariant holding a Description, the type storedAt() asks for when it
// takes it out.
void store(const QString &name, const Description &description)
{
    Settings::instance()->setValue(Settings::Key(savedGroup, Settings::Key(name)), QVariant::fromValue(description));
}

// The smallest useful search: one filter on the root node and no child nodes.
Description tapeSearch(const QString &name, const QString &tape)
{
    Description description(name);
    description.root.filters << Filter(TAPE, CONTAINS, tape);
    return description;
}

QStringList itemNames(const SearchPage &page)
{
    QStringList names;
    for (int i = 0; i < page.itemCount(); ++i)
        names << page.item(i)->name();
    return names;
}

// Returns the first active item, or -1 if none is active. It stops there, so it does not notice a
// second active item.
int activeIndex(const SearchPage &page)
{
    for (int i = 0; i < page.itemCount(); ++i) {
        if (page.item(i)->isActive())
            return i;
    }
    return -1;
}

// Bytes that stream as they are: QSettings writes them inside "@Variant(...)" in
// its own escaped form, behind the name of their type, which is as long as the
// description's and is put in its place in the file afterwards.
struct RawValue
{
    QByteArray bytes;
};

// writeRawData() adds nothing of its own. Streaming the QByteArray with << would put a four-byte
// length in front and shift everything a reader expects after the type name.
QDataStream &operator<<(QDataStream &out, const RawValue &value)
{
    out.writeRawData(value.bytes.constData(), value.bytes.size());
    return out;
}

// Registering stream operators needs both directions, but this type is only ever written, so
// nothing is read and the value stays as it was.
QDataStream &operator>>(QDataStream &in, RawValue &)
{
    return in;
}

// Must have as many characters as "Search::Description", 19 in both. QVariant streams the name of
// a custom type behind its length (20 with the closing zero), so a replacement of another length
// would leave that number wrong. It must also differ from the real name, which belongs to
// Description.
const char rawTypeName[] = "Search:_Description";

// The lambda initialises a static, so the registration happens once, at the first call. The id
// lets a QVariant be built from a RawValue, and the stream operators let QSettings write it.
int rawType()
{
    static const int id = [] {
        qRegisterMetaTypeStreamOperators<RawValue>(rawTypeName);
        return qRegisterMetaType<RawValue>(rawTypeName);
    }();
    return id;
}

// A stored description's form at QSettings' stream version.
QByteArray atQt4(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Has to be set before write() runs: the layout of some types, QDateTime among them, depends
    // on the stream's version.
    out.setVersion(QDataStream::Qt_4_0);
    write(out);
    return bytes;
}

//! Stands for the storage server: the media spaces it has fetched so far.
class FetchedSpaces : public Storage::MediaSpaceSource
{
public:
    QList<Kelm::MediaSpaceData> mediaSpaces() override { return spaces; }
    // Adds silently. A page that already exists learns of the new space only when the test emits
    // mediaSpacesChanged().
    void add(const QString &name)
    {
        Kelm::MediaSpaceData space;
        space.setName(name);
        spaces.append(space);
    }

    QList<Kelm::MediaSpaceData> spaces;
};

//! The names the media-space criterion offers as it is typed.
QStringList offeredSpaces(const SearchItem *item)
{
    // A missing line edit or completer gives an empty list, the same result as a completer with
    // nothing in it.
    auto *value = item->criterion(0)->findChild<QLineEdit *>();
    QStringList names;
    if (!value || !value->completer())
        return names;
    // Reads the completer's source model and not its completion model, so the names are not
    // narrowed down to those matching the text already in the field.
    const QAbstractItemModel *model = value->completer()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

} // namespace

// QtTest runs the private slots one by one in the order they are declared, and calls init() before
// each instead of treating it as a test.
class TestSearchPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStartShowsOneSearch();
    void namingAddingAndRemoving();
    void savedSearchesSurviveEditsOfOthers();
    void settingsFileKeptByteForByte();
    void runningASavedSearch();
    void quickSearchHistory();
    void mediaSpacesReachTheCriteria();
    void buttonsHaveTheirPictures();
    void picture();
};

// Makes the tests independent of their order. The loop walks a list of names taken beforehand, so
// removing keys does not disturb it. The history and the quick search lie outside the saved group
// and are removed by themselves.
void TestSearchPage::init()
{
    for (const QString &name : storedKeys())
        Settings::instance()->remove(Settings::Key(savedGroup, Settings::Key(name)));
    Settings::instance()->remove(Settings::Key("search/history"));
    Settings::instance()->remove(Settings::Key("search/quick"));
}

// With nothing stored, load() is expected to supply one search and make it active, so the user
// never starts with an empty page.
void TestSearchPage::firstStartShowsOneSearch()
{
    SearchPage page;
    page.load();
    QCOMPARE(itemNames(page), QStringList{"Search 1"});
    QCOMPARE(activeIndex(page), 0);
}

void TestSearchPage::namingAddingAndRemoving()
{
    store("search-0", tapeSearch("Search 1", "A"));
    store("search-1", tapeSearch("Dailies 4", "B"));
    store("search-2", tapeSearch("Rushes", "C"));
    store("search-3", tapeSearch("Four", "D"));
    SearchPage page;
    page.load();
    QCOMPARE(itemNames(page), (QStringList{"Search 1", "Dailies 4", "Rushes", "Four"}));
    auto *add = page.findChild<QToolButton *>("add_search_button");
    auto *remove = page.findChild<QToolButton *>("remove_search_button");
    QTest::mouseClick(add, Qt::LeftButton);
    // The number follows the position: four searches exist, so the fifth is "Search 5", although
    // "Search 2" is not taken.
    QCOMPARE(page.item(4)->name(), QStringLiteral("Search 5"));
    QCOMPARE(activeIndex(page), 4);
    QCOMPARE(storedKeys().size(), 5);
    // Removing the last makes the new last one active; the keys stay numbered from 0.
    QTest::mouseClick(remove, Qt::LeftButton);
    // Five items were there with index 4 active; one removal leaves 0 to 3 with 3 active. The next
    // leaves 0 to 2, so "search-2" must be "Rushes".
    QCOMPARE(activeIndex(page), 3);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(storedKeys(), (QStringList{"search-0", "search-1", "search-2"}));
    QCOMPARE(storedAt("search-2").name, QStringLiteral("Rushes"));
    while (page.itemCount() > 0)
        QTest::mouseClick(remove, Qt::LeftButton);
    // Emptying the page by hand leaves it empty. The default search of a first start does not come
    // back here, and no keys remain.
    QCOMPARE(activeIndex(page), -1);
    QCOMPARE(storedKeys(), QStringList());
}

void TestSearchPage::savedSearchesSurviveEditsOfOthers()
{
    // A tree the criteria cannot show and a match they do not offer.
    Description tree = tapeSearch("Tree", "T");
    SearchNode child;
    child.filters << Filter(SCENE, EQUAL_TO, QStringLiteral("12"));
    tree.root.children << child;
    Description odd("Odd");
    odd.root.filters << Filter(CLIP_DURATION, GREATER_THAN, QStringLiteral("00:01:00:00"));
    store("search-0", tree);
    store("search-1", odd);
    store("search-2", tapeSearch("Plain", "P"));
    SearchPage page;
    page.load();
    QCOMPARE(page.itemCount(), 3);
    // The user edits the plain one; the others are written back as they were.
    SearchItem *plain = page.item(2);
    auto *value = plain->criterion(0)->findChild<QLineEdit *>();
    value->setText(QStringLiteral("Q"));
    // setText() does not emit editingFinished(), which normally follows Enter or loss of focus, so
    // the test emits it to make the edit count as done.
    emit value->editingFinished();
    QCOMPARE(storedAt("search-0"), tree);
    // Checks the nested node directly, so the test does not depend on what the comparison of two
    // descriptions covers.
    QCOMPARE(storedAt("search-0").root.children.size(), 1);
    QCOMPARE(storedAt("search-1").root.filters, odd.root.filters);
    QCOMPARE(storedAt("search-2").root.filters.first().value.toString(), QStringLiteral("Q"));
    // The unoffered match is shown as it is, not turned into another one.
    QCOMPARE(page.item(1)->description().root.filters, odd.root.filters);
}

void TestSearchPage::settingsFileKeptByteForByte()
{
    // Created before the page loads, since the warning about the damaged entry is looked up in it
    // afterwards.
    TestSupport::MessageLog log;
    // The forms a settings file of an older or this version holds: format 1 (name,
    // rule, filters), format 2 (the same and a uuid), format 3 with child nodes,
    // and one cut short. Values of several types, as QSettings streams them.
    const QList<Filter> oldFilters{ Filter(TAPE, CONTAINS, QStringLiteral("T1")),
                                    Filter(CREATED, GREATER_THAN, QDate(2020, 1, 2)) };
    const QList<Filter> filters2{ Filter(MEDIA_SPACES_NAMES, EQUAL_TO, QStringList{ "Space 1", "Space 2" }),
                                  Filter(SCENE, EQUAL_TO, 3), Filter(LOG_COLOR, EQUAL_TO, QColor(Qt::red)),
                                  Filter(LOG_APPROVED, EQUAL_TO, true) };
    Description tree = Description::fromQuickSearch(QStringLiteral("harbour OR quay"), {});
    tree.name = QStringLiteral("Format three");
    tree.uuid = QUuid(QStringLiteral("{0c0c0c0c-1111-4222-8333-444455556666}"));
    const QDateTime then(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    // The quick search must yield at least one child node, or first() would have nothing to
    // return. The time is in UTC, so the streamed bytes do not vary with the machine's time zone.
    tree.root.children.first().filters << Filter(CREATED_TIME, LATER_THAN, then);
    const QByteArray format3 = atQt4([&](QDataStream &out) { out << tree; });
    // Pairs of key and exact bytes. Numbers and the match rule are cast to qint32 to fix their
    // width at four bytes. The last entry is the first half of the third, so reading it runs out
    // of data partway.
    const QList<QPair<QString, QByteArray>> values{
        { "search-0", atQt4([&](QDataStream &out) {
              out << qint32(1) << QStringLiteral("Format one") << qint32(MATCH_ANY) << oldFilters;
          }) },
        { "search-1", atQt4([&](QDataStream &out) {
              out << qint32(2) << QStringLiteral("Format two") << qint32(MATCH_ALL) << filters2
                  << QUuid(QStringLiteral("{0b0b0b0b-1111-4222-8333-444455556666}"));
          }) },
        { "search-2", format3 },
        { "search-3", format3.left(format3.size() / 2) },
    };

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString seedPath = folder.filePath("seed.ini");
    {
        // The inner block destroys this QSettings before the file is read back. sync() is called
        // explicitly so that status() can report a failed write.
        QSettings seed(seedPath, QSettings::IniFormat);
        for (const auto &value : values) {
            const RawValue raw{ value.second };
            // QVariant copies the value behind the pointer, so raw may go out of scope after each
            // round.
            seed.setValue("search/saved/" + value.first, QVariant(rawType(), &raw));
        }
        seed.setValue("search/quick", QStringLiteral("harbour"));
        seed.sync();
        QCOMPARE(seed.status(), QSettings::NoError);
    }
    QFile seedFile(seedPath);
    QVERIFY(seedFile.open(QIODevice::ReadOnly));
    QByteArray original = seedFile.readAll();
    original.replace(rawTypeName, "Search::Description");
    // One type name per stored value, four here. Any other count would mean that an entry was not
    // written in the expected form.
    QCOMPARE(original.count("Search::Description"), values.size());
    const QString path = folder.filePath("kelm.ini");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(original), qint64(original.size()));
    }

    Settings *settings = Settings::instance();
    // Done before the page exists, so that load() reads the prepared file and everything written
    // from here on goes to it.
    settings->setStore(Settings::LocalStore, new SettingsStore(path, QSettings::IniFormat));
    {
        // The block ends the page's life before the store is replaced below, so whatever it writes
        // while closing still lands in the prepared file.
        SearchPage page;
        page.load();
        QCOMPARE(itemNames(page),
                 (QStringList{ "Format one", "Format two", "Format three", "Unreadable saved search" }));
        QCOMPARE(storedAt("search-0").root.filters, oldFilters);
        QCOMPARE(storedAt("search-1").root.filters, filters2);
        QCOMPARE(storedAt("search-2").root, tree.root);
        QVERIFY(log.contains(QtWarningMsg, "kept as stored"));
        // The start of the program writes to the same file.
        settings->setValue(Settings::Key("logger/launch-time"), QStringLiteral("then"));
        // The key just written has nothing to do with searches; it makes sure the file is saved
        // again with the old entries in it, which is when their form could change.
        settings->sync();
    }
    // Quitting: the store is written out and closed.
    settings->setStore(Settings::LocalStore, new SettingsStore);

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // An INI file keeps each value on one line, so finding the same line again means the value is
    // unchanged byte for byte. The check goes one way: added lines, such as the launch time, and
    // another order are accepted.
    const QList<QByteArray> lines = written.readAll().split('\n');
    for (const QByteArray &line : original.split('\n'))
        QVERIFY2(lines.contains(line), line.constData());
}

void TestSearchPage::runningASavedSearch()
{
    store("search-0", tapeSearch("Tapes", "RED"));
    SearchPage page;
    page.load();
    // Must be connected before the click, since a spy records only what is emitted after it was
    // made.
    QSignalSpy searches(&page, &SearchPage::search);
    SearchItem *item = page.item(0);
    QTest::mouseClick(item->findChild<QToolButton *>("start_button"), Qt::LeftButton);
    QCOMPARE(searches.count(), 1);
    const Description ran = searches.first().first().value<Description>();
    QCOMPARE(ran.root.filters, tapeSearch("Tapes", "RED").root.filters);
    // A criterion without a value is kept but not run.
    auto *value = item->criterion(0)->findChild<QLineEdit *>();
    value->clear();
    emit value->editingFinished();
    QTest::mouseClick(item->findChild<QToolButton *>("start_button"), Qt::LeftButton);
    QCOMPARE(searches.count(), 1);
    // The count of 1 above shows that the second click ran nothing, while the filter with its
    // empty value is still in the store.
    QCOMPARE(storedAt("search-0").root.filters.size(), 1);
    // The criteria: at least one stays; two get a summary that names the rule.
    QTest::mouseClick(item->criterion(0)->findChild<QPushButton *>("remove"), Qt::LeftButton);
    QCOMPARE(item->criterionCount(), 1);
    QTest::mouseClick(item->criterion(0)->findChild<QPushButton *>("add"), Qt::LeftButton);
    QCOMPARE(item->criterionCount(), 2);
    auto *field = item->criterion(1)->findChild<QComboBox *>("field");
    // findText() compares with the text on display and returns -1 if there is no such entry, so
    // this depends on the label "Tape".
    field->setCurrentIndex(field->findText("Tape"));
    item->criterion(1)->findChild<QLineEdit *>()->setText("x");
    // Filling the line edit from code is not a finished edit, so the criterion's own signal is
    // emitted to have the item renew its summary. Only the start of the tool tip is checked, which
    // leaves the wording of the criteria free.
    emit item->criterion(1)->changed();
    QVERIFY(item->findChild<QLineEdit *>("search_name")->toolTip().startsWith("Match all of:\n"));
}

void TestSearchPage::quickSearchHistory()
{
    SearchPage page;
    page.load();
    QSignalSpy searches(&page, &SearchPage::search);
    auto *text = page.findChild<QLineEdit *>("quick_search_text");
    auto *button = page.findChild<QToolButton *>("quick_search_button");
    // Runs "text 0" to "text 32", 33 different texts and thus one more than the 32 the history
    // keeps. The newest comes first and "text 0" drops out.
    for (int i = 0; i < 33; ++i) {
        text->setText(QStringLiteral("text %1").arg(i));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(page.history().size(), 32);
    QCOMPARE(page.history().first(), QStringLiteral("text 32"));
    QVERIFY(!page.history().contains("text 0"));
    text->setText(QStringLiteral("text 5"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(page.history().first(), QStringLiteral("text 5"));
    // Running a text again moves its entry to the front instead of adding a second one.
    QCOMPARE(page.history().count("text 5"), 1);
    QCOMPARE(Settings::instance()->value(Settings::Key("search/quick")).toString(), QStringLiteral("text 5"));
    // 33 runs from the loop and one repeat: a text already in the history is still searched for.
    QCOMPARE(searches.count(), 34);
    // Blank text runs nothing.
    text->setText(QStringLiteral("   "));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(searches.count(), 34);
}

void TestSearchPage::mediaSpacesReachTheCriteria()
{
    Description spaces("Spaces");
    spaces.root.filters << Filter(MEDIA_SPACES_NAMES, EQUAL_TO, QStringLiteral("News"));
    store("search-0", spaces);
    FetchedSpaces source;
    Storage::MediaSpaceSource *before = Storage::MediaSpaceSource::instance();
    Storage::MediaSpaceSource::setInstance(&source);
    // A failed QCOMPARE returns from the test at once, so the old source is put back by a guard.
    // Locals are destroyed in reverse order: first the pages, then this guard, then the source, so
    // the global pointer never outlives the object it points to.
    const auto restore = qScopeGuard([before] { Storage::MediaSpaceSource::setInstance(before); });

    // Before the first fetch has answered there is nothing to offer.
    SearchPage page;
    page.load();
    QCOMPARE(offeredSpaces(page.item(0)), QStringList());
    // Each answer of the storage server reaches the criteria, sorted.
    source.add(QStringLiteral("Sport"));
    // Added after "Sport" on purpose for the check below, which expects "News" first and so proves
    // the sorting.
    source.add(QStringLiteral("News"));
    emit Storage::MediaSpaceSource::notifier()->mediaSpacesChanged();
    QCOMPARE(offeredSpaces(page.item(0)), (QStringList{"News", "Sport"}));
    source.add(QStringLiteral("Archive"));
    emit Storage::MediaSpaceSource::notifier()->mediaSpacesChanged();
    QCOMPARE(offeredSpaces(page.item(0)), (QStringList{"Archive", "News", "Sport"}));
    // A page made after the fetch offers them at once.
    SearchPage later;
    later.load();
    QCOMPARE(offeredSpaces(later.item(0)), (QStringList{"Archive", "News", "Sport"}));
}

void TestSearchPage::buttonsHaveTheirPictures()
{
    SearchPage page;
    page.load();
    // load() supplies one search and this click a second, active one, giving the comparison of
    // header icons an active and an inactive item.
    QTest::mouseClick(page.findChild<QToolButton *>("add_search_button"), Qt::LeftButton);
    QCOMPARE(page.itemCount(), 2);
    // The settings button has to stay last, because buttons.last() is used for the check of the
    // cogs.
    QList<QToolButton *> buttons{ page.findChild<QToolButton *>("quick_search_button"),
                                  page.findChild<QToolButton *>("add_search_button"),
                                  page.findChild<QToolButton *>("remove_search_button"),
                                  page.item(0)->findChild<QToolButton *>("start_button"),
                                  page.item(0)->findChild<QToolButton *>("settings_button") };
    for (QToolButton *button : buttons) {
        QVERIFY(button);
        const QIcon icon = button->icon();
        QVERIFY2(!icon.isNull(), qPrintable(button->objectName()));
        // Under the mouse the button shows another picture.
        const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
        // Compares the rendered pixels, since an icon without a picture for the Active mode can
        // simply hand back the normal one.
        QVERIFY2(normal != icon.pixmap(16, QIcon::Active).toImage(), qPrintable(button->objectName()));
    }
    // The settings button shows its criteria as checked: the cogs change.
    const QIcon cogs = buttons.last()->icon();
    QVERIFY(cogs.pixmap(16, QIcon::Normal, QIcon::On).toImage() != cogs.pixmap(16, QIcon::Normal, QIcon::Off).toImage());
    // The active search's icon stands out from the others'.
    auto headerIcon = [&page](int i) {
        // A missing label and a label without a pixmap both give a null image. The isNull() checks
        // below are needed because a null image also differs from a real one.
        const QLabel *label = page.item(i)->findChild<QLabel *>("header_icon");
        return label && label->pixmap() ? label->pixmap()->toImage() : QImage();
    };
    QVERIFY(page.item(1)->isActive());
    QVERIFY(!headerIcon(0).isNull());
    QVERIFY(!headerIcon(1).isNull());
    QVERIFY(headerIcon(0) != headerIcon(1));
}

void TestSearchPage::picture()
{
    store("search-0", tapeSearch("Dailies", "A001"));
    store("search-1", tapeSearch("Interviews", "B002"));
    // A plain string where a Description belongs: the page must load and draw with such an entry
    // in the store.
    Settings::instance()->setValue(Settings::Key(savedGroup, Settings::Key("search-2")),
                                   QStringLiteral("not a search"));
    SearchPage page;
    page.load();
    page.resize(360, 420);
    page.item(0)->findChild<QToolButton *>("settings_button")->click();
    page.show();
    QVERIFY(TestSupport::exposed(&page));
    // Based on the folder of the test program, so the picture lands in the same place whatever the
    // working directory is.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../../test-artefacts");
    QDir().mkpath(folder);
    // The picture is not compared with anything; the test fails only if it cannot be saved, for
    // instance when the folder could not be made.
    QVERIFY(page.grab().save(QDir(folder).filePath("search-page.png")));
}

// The page is judged as a user sees it: on a real (private) X display.
int main(int argc, char **argv)
{
    // The test class is passed as a type, so main() creates no test object or widget itself. The
    // result becomes the exit code.
    return TestSupport::runOnDisplay<TestSearchPage>(argc, argv);
}
#include "tst_searchpage.moc"
