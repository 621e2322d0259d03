#include "archive/mediaspacebrowser.h"
#include "browser/assetbrowser.h"
#include "browser/assetview.h"
#include "browser/devicestore.h"
#include "browser/directorystore.h"
#include "browser/searchstore.h"
#include "data/mediaspacedata.h"
#include "logger/mediabrowser.h"
#include "support/messagelog.h"
#include "archive/storageserver.h"
#include "util/settings.h"
#include "widgets/customui/customui.h"

#include <QtTest>

#include <QTabWidget>
#include <QTemporaryDir>

using TestSupport::MessageLog;

namespace {

//! Stands where the search page goes: it announces searches and restores itself.
class FakeSearchPage : public QWidget
{
    Q_OBJECT

public:
    int loads = 0;

signals:
    void search(Search::Description description);

public slots:
    void load() { ++loads; }
};

Kelm::MediaSpaceData space(const QString &name)
{
    Kelm::MediaSpaceData data;
    data.setName(name);
    return data;
}

} // namespace

class TestMediaBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void restoresItsMediaSpace();
    void disabledPanelOnlySelects();
    void passesSearchesAndEntriesOn();
    void cardsAndFoldersFillTheBrowser();
    void opensOnTheChosenTab_data();
    void opensOnTheChosenTab();

private:
    QStringList lookups()
    {
        QMutexLocker lock(&m_lookupsMutex);
        return m_lookups;
    }
    void clearLookups()
    {
        QMutexLocker lock(&m_lookupsMutex);
        m_lookups.clear();
    }

    QMutex m_lookupsMutex;
    QStringList m_lookups;
};

void TestMediaBrowser::initTestCase()
{
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    Logging::MediaBrowser::setMediaSpaceLookup([this](const QString &name) {
        // Called on a worker thread.
        QMutexLocker lock(&m_lookupsMutex);
        m_lookups << name;
        return space(name);
    });
    Settings::instance()->remove(Settings::Key("mediabrowser/mediaspace"));
}

void TestMediaBrowser::cleanupTestCase()
{
    Logging::MediaBrowser::setMediaSpaceLookup(nullptr);
    CustomUI::shutdownInstance(2000);
    // The media-space source is process-wide; its worker must end while the
    // application still runs (left to the end of the process it crashes).
    delete Storage::Server::instance();
}

void TestMediaBrowser::restoresItsMediaSpace()
{
    MessageLog log;
    clearLookups();
    {
        Logging::MediaBrowser panel;
        QCOMPARE(panel.tabs()->currentIndex(), 1); // "Search" until the panel has started
        QTRY_COMPARE(lookups(), QStringList{ QString() });
        // The lookup runs on a worker; its answer is applied here afterwards.
        QTRY_COMPARE(panel.tabs()->currentIndex(), 0);
        QCOMPARE(Settings::instance()->value(Settings::Key("mediabrowser/mode")).toString(), QStringLiteral("mediaspace"));
        QVERIFY(qobject_cast<SearchStore *>(panel.assetBrowser()->view()->store()));
        emit panel.mediaSpaceBrowser()->mediaSpaceChosen(space(QStringLiteral("Studio B")));
        QCOMPARE(Settings::instance()->value(Settings::Key("mediabrowser/mediaspace")).toString(),
                 QStringLiteral("Studio B"));
    }
    Logging::MediaBrowser again;
    QTRY_COMPARE(lookups().size(), 2);
    QCOMPARE(lookups().last(), QStringLiteral("Studio B"));
}

void TestMediaBrowser::disabledPanelOnlySelects()
{
    MessageLog log;
    clearLookups();
    Logging::MediaBrowser panel;
    panel.setEnabled(false);
    QTRY_COMPARE(lookups().size(), 1);
    QTRY_COMPARE(panel.tabs()->currentIndex(), 0); // the space is applied
    QCOMPARE(panel.assetBrowser()->view()->store(), nullptr);
}

void TestMediaBrowser::passesSearchesAndEntriesOn()
{
    MessageLog log;
    Settings::instance()->setValue(Settings::Key("mediabrowser/mediaspace"), QStringLiteral("Kept"));
    Logging::MediaBrowser panel;
    auto page = new FakeSearchPage;
    panel.setSearchPage(page);
    QCOMPARE(panel.searchPage(), page);
    QTRY_COMPARE(page->loads, 1);
    Search::Description description(QStringLiteral("interviews"));
    description.root.filters.append(Search::Filter(Search::CLIPNAME, Search::EQUAL_TO, QStringLiteral("Interview")));
    emit page->search(description);
    auto store = qobject_cast<SearchStore *>(panel.assetBrowser()->view()->store());
    QVERIFY(store);
    QCOMPARE(store->description().name, QStringLiteral("interviews"));
    QCOMPARE(Settings::instance()->value(Settings::Key("mediabrowser/mediaspace")).toString(), QStringLiteral("Kept"));
    QStringList chosen;
    connect(&panel, &Logging::MediaBrowser::entryChosen, this,
            [&chosen](const AssetEntry &entry) { chosen << entry.name(); });
    emit panel.assetBrowser()->entryChosen(AssetEntry());
    QCOMPARE(chosen.size(), 1);
}

void TestMediaBrowser::cardsAndFoldersFillTheBrowser()
{
    MessageLog log;
    QTemporaryDir dir;
    Logging::MediaBrowser panel;
    QTRY_COMPARE(panel.tabs()->currentIndex(), 0);
    // The browsers watch the machine's volumes: none is made before its tab opens.
    QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("folder_browser")));
    QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("device_browser")));

    panel.tabs()->setCurrentWidget(panel.findChild<QWidget *>(QStringLiteral("folders_page")));
    QWidget *folders = panel.findChild<QWidget *>(QStringLiteral("folder_browser"));
    QVERIFY(folders);
    QVERIFY(QMetaObject::invokeMethod(folders, "dirChosen", Q_ARG(QDir, QDir(dir.path())), Q_ARG(bool, false)));
    QVERIFY(qobject_cast<DirectoryStore *>(panel.assetBrowser()->view()->store()));
    // A folder that is a card.
    QVERIFY(QMetaObject::invokeMethod(folders, "dirChosen", Q_ARG(QDir, QDir(dir.path())), Q_ARG(bool, true)));
    QVERIFY(qobject_cast<DeviceStore *>(panel.assetBrowser()->view()->store()));

    panel.tabs()->setCurrentWidget(panel.findChild<QWidget *>(QStringLiteral("devices_page")));
    QWidget *devices = panel.findChild<QWidget *>(QStringLiteral("device_browser"));
    QVERIFY(devices);
    panel.assetBrowser()->setDirectory(QDir(dir.path()));
    QVERIFY(QMetaObject::invokeMethod(devices, "devicesChosen", Q_ARG(QList<QDir>, QList<QDir>{QDir(dir.path())})));
    QVERIFY(qobject_cast<DeviceStore *>(panel.assetBrowser()->view()->store()));
}

void TestMediaBrowser::opensOnTheChosenTab_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("page");
    QTest::newRow("unset") << QVariant() << "media_space_page";
    QTest::newRow("media spaces") << QVariant("media spaces") << "media_space_page";
    QTest::newRow("search") << QVariant("search") << "search_page";
    QTest::newRow("devices") << QVariant("devices") << "devices_page";
    QTest::newRow("folders") << QVariant("folders") << "folders_page";
    // Stored by older versions, whose browser had other tabs.
    QTest::newRow("former local tab") << QVariant("local") << "folders_page";
    QTest::newRow("former projects tab") << QVariant("projects") << "media_space_page";
    QTest::newRow("unknown") << QVariant("archive") << "media_space_page";
    QTest::newRow("case differs") << QVariant("Folders") << "media_space_page";
}

void TestMediaBrowser::opensOnTheChosenTab()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, page);
    MessageLog log;
    const Settings::Key tabKey("mediabrowser/tab");
    const Settings::Key modeKey("mediabrowser/mode");
    if (stored.isValid())
        Settings::instance()->setValue(tabKey, stored);
    else
        Settings::instance()->remove(tabKey);
    Settings::instance()->remove(modeKey);
    Logging::MediaBrowser panel;
    // The mode is written once the stored media space has been restored.
    QTRY_VERIFY(Settings::instance()->value(modeKey).isValid());
    QCOMPARE(panel.tabs()->currentWidget()->objectName(), page);
    // A card or folder tab opened at start makes its browser as when clicked.
    if (page == QLatin1String("folders_page"))
        QVERIFY(panel.findChild<QWidget *>(QStringLiteral("folder_browser")));
    Settings::instance()->remove(tabKey);
}

QTEST_MAIN(TestMediaBrowser)
#include "tst_mediabrowser.moc"
