/*
 * Checks how SavedSearchList stores searches in the settings under search/saved and reads them
 * back. The entries lie under numbered keys, search-0, search-1 and so on, and a list has to be
 * loaded before it may save. Some tests write values straight into the settings to see how the
 * list treats what it cannot read or edit. The settings object is shared by the tests, so init()
 * empties the group before each of them.
 */
#include "browser/savedsearchlist.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtTest>

using namespace Search;
using TestSupport::MessageLog;

namespace {

const Settings::Key savedGroup("search/saved");

Description named(const QString &name, const QString &tape)
{
    Description description(name);
    description.root.filters << Filter(TAPE, CONTAINS, tape);
    return description;
}

// Gives the last part of each key, such as "search-0", sorted so that a comparison does not depend
// on the order the settings give. The sort is by text and would put search-10 before search-2.
QStringList storedKeys()
{
    QStringList names;
    for (const Settings::Key &key : Settings::instance()->keys(savedGroup))
        names << key.toString().section(QLatin1Char('/'), -1);
    names.removeDuplicates();
    names.sort();
    return names;
}

QVariant stored(const QString &name)
{
    return Settings::instance()->value(Settings::Key(savedGroup, Settings::Key(name)));
}

void store(const QString &name, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(savedGroup, Settings::Key(name)), value);
}

} // namespace

class TestSavedSearchList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip();
    void removingRenumbers();
    void unreadableValueIsNeverWiped();
    void treeTheEditorCannotShowIsKept();
    void noSaveBeforeLoad();
};

void TestSavedSearchList::init()
{
    for (const QString &name : storedKeys())
        Settings::instance()->remove(Settings::Key(savedGroup, Settings::Key(name)));
}

void TestSavedSearchList::roundTrip()
{
    MessageLog log;
    SavedSearchList list;
    list.load();
    QCOMPARE(list.count(), 0);
    Description quick = Description::fromQuickSearch(QStringLiteral("red OR car"), {});
    quick.name = QStringLiteral("quick");
    list.append(named("one", "T1"));
    list.append(quick);
    QVERIFY(list.save());
    QCOMPARE(storedKeys(), (QStringList{ "search-0", "search-1" }));

    // A second list reads the settings afresh, so what is compared has been through the store.
    SavedSearchList read;
    read.load();
    QCOMPARE(read.count(), 2);
    QCOMPARE(read.at(0).description.name, QStringLiteral("one"));
    QCOMPARE(read.at(0).description, named("one", "T1"));
    QCOMPARE(read.at(1).description, quick);
    QVERIFY(!read.at(0).kept);
    QVERIFY(read.at(1).kept); // word nodes: more than the editor shows
}

void TestSavedSearchList::removingRenumbers()
{
    MessageLog log;
    SavedSearchList list;
    list.load();
    for (int i = 0; i < 4; ++i)
        list.append(named(QStringLiteral("s%1").arg(i), QStringLiteral("T%1").arg(i)));
    QVERIFY(list.save());
    // Of s0 to s3 the second goes and the later ones move up: s2 is then under search-1, and
    // search-3 must not stay behind.
    list.removeAt(1);
    QVERIFY(list.save());
    QCOMPARE(storedKeys(), (QStringList{ "search-0", "search-1", "search-2" }));
    QCOMPARE(stored("search-1").value<Description>().name, QStringLiteral("s2"));
}

// A value that is no search keeps its key whatever changes around it. After the removal the list
// holds it and "third", then "new" is added. It stays at search-1, so "third" takes search-0 and
// "new" takes search-2.
void TestSavedSearchList::unreadableValueIsNeverWiped()
{
    MessageLog log;
    store("search-0", QVariant::fromValue(named("first", "A")));
    store("search-1", QStringLiteral("not a search"));
    store("search-2", QVariant::fromValue(named("third", "C")));
    SavedSearchList list;
    list.load();
    QCOMPARE(list.count(), 3);
    QVERIFY(list.at(1).unreadable);
    QVERIFY(log.contains(QtWarningMsg, "kept as stored"));
    list.removeAt(0);
    list.append(named("new", "N"));
    QVERIFY(list.save());
    QCOMPARE(stored("search-1"), QVariant(QStringLiteral("not a search")));
    QCOMPARE(stored("search-0").value<Description>().name, QStringLiteral("third"));
    QCOMPARE(stored("search-2").value<Description>().name, QStringLiteral("new"));
    QCOMPARE(storedKeys(), (QStringList{ "search-0", "search-1", "search-2" }));

    // Written over by the user, it may go.
    SavedSearchList again;
    again.load();
    again.replace(1, named("mended", "M"));
    QVERIFY(again.save());
    QCOMPARE(stored("search-1").value<Description>().name, QStringLiteral("mended"));
}

void TestSavedSearchList::treeTheEditorCannotShowIsKept()
{
    MessageLog log;
    // Two shapes the editor cannot show: a node below the root, and a match that combines two
    // flags. A save without any edit must leave both trees as they were.
    Description nested(QStringLiteral("nested"));
    SearchNode child;
    child.filters << Filter(SCENE, EQUAL_TO, QStringLiteral("3"));
    nested.root.children << child;
    Description oddMatch = named("odd", "T");
    oddMatch.root.filters.first().match = Match(CONTAINS | EQUAL_TO);
    store("search-0", QVariant::fromValue(nested));
    store("search-1", QVariant::fromValue(oddMatch));
    SavedSearchList list;
    list.load();
    QVERIFY(list.at(0).kept);
    QVERIFY(list.at(1).kept);
    QVERIFY(list.save());
    QCOMPARE(stored("search-0").value<Description>().root, nested.root);
    QCOMPARE(stored("search-1").value<Description>().root, oddMatch.root);
}

// A list that was not loaded does not know what is stored, so its save is refused; otherwise
// "other" would be written over "precious" at search-0.
void TestSavedSearchList::noSaveBeforeLoad()
{
    MessageLog log;
    store("search-0", QVariant::fromValue(named("precious", "P")));
    SavedSearchList list;
    list.append(named("other", "O"));
    QVERIFY(!list.save());
    QCOMPARE(stored("search-0").value<Description>().name, QStringLiteral("precious"));
    QCOMPARE(storedKeys(), QStringList{ "search-0" });
}

QTEST_MAIN(TestSavedSearchList)
#include "tst_savedsearchlist.moc"
