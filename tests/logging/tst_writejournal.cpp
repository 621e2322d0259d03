// The journal of changes the metadata service has not stored yet: one file per
// site and user, the user's own, rewritten whole, removed when nothing waits; a
// file that cannot be read is set aside, never dropped; the parts of sources
// that ended are kept for the next taker.

#include "journalrun.h"

#include "support/messagelog.h"
#include "util/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

using Logging::WriteJournal;

namespace {

// The road decides which take() call is handed the item; the other value is a label by which the
// tests recognise it.
QVariantMap item(const QString &road, const QString &what)
{
    return { { QStringLiteral("road"), road }, { QStringLiteral("what"), what } };
}

// The labels are sorted, so comparisons do not depend on the order in which the journal returns
// its items. Expected lists must therefore be written in sorted order.
QStringList whats(const QVariantList &items)
{
    QStringList list;
    for (const QVariant &value : items)
        list.append(value.toMap().value(QStringLiteral("what")).toString());
    list.sort();
    return list;
}

bool opened(WriteJournal &journal, const QString &site, const QString &user)
{
    return openJournal(site, user, false, &journal);
}

//! Leaves \a whatsLeft in the journal of \a site, as a run that ended with them unsent.
bool leftBy(const QString &site, const QStringList &whatsLeft)
{
    WriteJournal earlier;
    QObject table;
    if (!opened(earlier, site, QStringLiteral("ann")))
        return false;
    QVariantList items;
    for (const QString &what : whatsLeft)
        items.append(item("log", what));
    // The order matters: retire() keeps items only for a source that already had a part in the
    // journal, so setPart() comes first. The address of the table serves as the identity of the
    // source.
    earlier.setPart(&table, items, true);
    earlier.retire(&table, items);
    return earlier.flush(5000);
}

//! The items waiting for \a site, read as a start would, and kept for the next.
QStringList waitingFor(const QString &site, const QString &former = QString())
{
    // Acts as one whole program start: open, take, put back, write. Since the items are put back,
    // it can be called repeatedly for the same site and should give the same answer.
    WriteJournal journal;
    QSignalSpy loaded(&journal, &WriteJournal::loaded);
    journal.open(site, QStringLiteral("ann"), former);
    // The marker text matches no expected list, so a journal that was never loaded fails the
    // comparison and is not mistaken for an empty one.
    if (!loaded.wait(5000))
        return { QStringLiteral("not read") };
    const QVariantList items = journal.take(QStringLiteral("log"));
    // As a taker that could not send them.
    QObject taker;
    // take() removes the items from the journal; without these steps the next reader would find
    // nothing.
    journal.setPart(&taker, items, true);
    journal.retire(&taker, items);
    journal.flush(5000);
    return whats(items);
}

// Returns only the permission bits; the mask drops the file type that st_mode also carries. A path
// that cannot be examined gives 0, which matches neither 0600 nor 0700.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

} // namespace

// The tests work on real files. Several program runs are acted out within one test by WriteJournal
// objects that follow one another on the same folder.
class TestWriteJournal : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Journals outlast the objects that wrote them, so the folder is removed to keep one test
        // from finding the items of another.
        QDir(WriteJournal::folder()).removeRecursively();
    }

    void fileIsTheUsersOwnAndGoesWhenNothingWaits()
    {
        WriteJournal journal;
        QObject table;
        QVERIFY(opened(journal, QStringLiteral("cluster:one"), QStringLiteral("ann")));
        journal.setPart(&table, { item("log", "a"), item("log", "b") }, true);
        QVERIFY(journal.flush(5000));
        QVERIFY(QFile::exists(journal.fileName()));
        // The owner may read and write the file, nobody else may do either; the folder likewise
        // opens to its owner only.
        QCOMPARE(modeOf(journal.fileName()), mode_t(0600));
        QCOMPARE(modeOf(WriteJournal::folder()), mode_t(0700));
        QCOMPARE(journal.pendingCount(), 2);
        QVERIFY(journal.isWaiting());
        // Nothing in it names a secret: records, the site and the user.
        QFile file(journal.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("cluster:one"));
        QVERIFY(!text.contains("password"));
        // An empty part means that this source has nothing waiting. As it is the only source, the
        // next flush removes the file altogether.
        journal.setPart(&table, {}, false);
        QVERIFY(journal.flush(5000));
        QVERIFY(!QFile::exists(journal.fileName()));
        QCOMPARE(journal.pendingCount(), 0);
    }

    void keptForTheSameSiteAndUserOnly_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("same site and user") << "cluster:one" << "ann" << QStringList{ "a", "b" };
        QTest::newRow("another site") << "cluster:two" << "ann" << QStringList{};
        QTest::newRow("another user") << "cluster:one" << "bob" << QStringList{};
    }

    void keptForTheSameSiteAndUserOnly()
    {
        QFETCH(QString, site);
        QFETCH(QString, user);
        QFETCH(QStringList, found);
        {
            // The scope ends the earlier run before the next one opens the journal. There is no
            // flush() here, so the test also relies on the items being on disk once the object is
            // destroyed.
            WriteJournal earlier;
            QObject table;
            QVERIFY(opened(earlier, QStringLiteral("cluster:one"), QStringLiteral("ann")));
            const QVariantList unsent{ item("log", "a"), item("log", "b"), item("marker", "m") };
            earlier.setPart(&table, unsent, true);
            // A run that ends keeps what it could not store.
            earlier.retire(&table, unsent);
        }
        WriteJournal journal;
        QVERIFY(opened(journal, site, user));
        QCOMPARE(whats(journal.take(QStringLiteral("log"))), found);
        // Handed out once.
        QVERIFY(journal.take(QStringLiteral("log")).isEmpty());
        // Taking one road leaves the others: of the three items the marker still waits. For
        // another site or user there was nothing to begin with.
        QCOMPARE(journal.pendingCount(), found.isEmpty() ? 0 : 1);
    }

    // A site made anew at the same address names other records by the same ids:
    // a journal of each road written for one site's records is sent only to a
    // site with the same uuid; one without a uuid (an earlier version's, or a
    // run whose database did not tell it) by the address alone, as before.
    void keptForTheSameGenerationOfTheSiteOnly_data()
    {
        const QUuid first = QUuid::createUuid();
        QTest::addColumn<QUuid>("written");
        QTest::addColumn<QUuid>("current");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same site") << first << first << true;
        QTest::newRow("site made anew") << first << QUuid::createUuid() << false;
        // A journal that names a uuid needs the same one now. Not knowing the current uuid does
        // not count as a match.
        QTest::newRow("site whose uuid the database does not tell") << first << QUuid() << false;
        QTest::newRow("journal of an earlier version") << QUuid() << first << true;
        QTest::newRow("neither tells") << QUuid() << QUuid() << true;
    }

    void keptForTheSameGenerationOfTheSiteOnly()
    {
        QFETCH(QUuid, written);
        QFETCH(QUuid, current);
        QFETCH(bool, taken);
        const QString site = WriteJournal::adminSiteName(QStringLiteral("127.0.0.1"), 12100);
        const QString user = QStringLiteral("ann");
        const QVariantList unsent{ item("log", "a"), item("marker", "m"), item("clip", "c") };
        QString fileName;
        {
            WriteJournal earlier;
            QObject table;
            QSignalSpy loaded(&earlier, &WriteJournal::loaded);
            // The uuid is the fourth argument of open(), which the opened() helper does not pass,
            // so the journal is opened and waited for directly. The spy is set up first so that
            // the signal cannot be missed.
            earlier.open(site, user, QString(), written);
            QVERIFY(loaded.wait(5000));
            earlier.setPart(&table, unsent, true);
            earlier.retire(&table, unsent);
            QVERIFY(earlier.flush(5000));
            fileName = earlier.fileName();
        }
        WriteJournal journal;
        QSignalSpy loaded(&journal, &WriteJournal::loaded);
        journal.open(site, user, QString(), current);
        QVERIFY(loaded.wait(5000));
        // All three roads are asked for, as the rule covers the journal as a whole and not just
        // its log entries.
        const QStringList roads{ "log", "marker", "clip" };
        QStringList found;
        for (const QString &road : roads)
            found += whats(journal.take(road));
        found.sort();
        if (taken) {
            QCOMPARE(found, (QStringList{ "a", "c", "m" }));
            QCOMPARE(journal.setAsideCount(), 0);
            return;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
        QCOMPARE(journal.pendingCount(), 0);
        // Kept whole beside, never sent, and this run's writes leave it alone.
        QCOMPARE(journal.setAsideCount(), 3);
        QVERIFY(journal.setAsideFile().startsWith(fileName + QStringLiteral(".other-site-")));
        QObject table;
        // This run now writes a journal of its own under the usual name. The file read next must
        // still hold the three old items and not the new one.
        journal.setPart(&table, { item("log", "new") }, true);
        QVERIFY(journal.flush(5000));
        QFile aside(journal.setAsideFile());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        const QVariantMap root = Util::JSON::toVariant(aside.readAll()).toMap();
        QCOMPARE(whats(root.value(QStringLiteral("items")).toList()), (QStringList{ "a", "c", "m" }));
        // The file set aside keeps the uuid of the site it was written for, not that of the site
        // open now.
        QCOMPARE(QUuid(root.value(QStringLiteral("site_uuid")).toString()), written);
    }

    void unreadableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray("{\"format\":1,\"site\":\"cluster:one\",\"user\":\"ann\",\"items\":[{\"ro");
        QTest::newRow("another format")
            << QByteArray("{\"format\":7,\"site\":\"cluster:one\",\"user\":\"ann\",\"items\":[]}");
        QTest::newRow("another site inside")
            << QByteArray("{\"format\":1,\"site\":\"cluster:two\",\"user\":\"ann\",\"items\":[{\"road\":\"log\"}]}");
        // The length is given because the text begins with a zero byte, at which a plain C string
        // would end: three control bytes and eight characters make 11.
        QTest::newRow("not JSON") << QByteArray("\x00\x01\x02 journal", 11);
    }

    void unreadableFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QString fileName;
        {
            // A real journal is written first, only to learn the file name belonging to this site
            // and user. It is closed before its content is replaced below.
            WriteJournal earlier;
            QObject table;
            QVERIFY(opened(earlier, QStringLiteral("cluster:one"), QStringLiteral("ann")));
            earlier.setPart(&table, { item("log", "a") }, false);
            QVERIFY(earlier.flush(5000));
            fileName = earlier.fileName();
            earlier.close(5000);
        }
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Has to exist before the journal is opened, since the warning about the file comes while
        // it is read.
        TestSupport::MessageLog log;
        WriteJournal journal;
        QVERIFY(opened(journal, QStringLiteral("cluster:one"), QStringLiteral("ann")));
        // The row with another site inside does hold a log item, so this also shows that such an
        // item is not handed out.
        QVERIFY(journal.take(QStringLiteral("log")).isEmpty());
        QVERIFY(!log.warnings().filter("is kept as").isEmpty());
        const QStringList aside = QDir(WriteJournal::folder()).entryList({ QStringLiteral("*.unreadable-*") });
        QCOMPARE(aside.size(), 1);
        QFile kept(QDir(WriteJournal::folder()).filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The file is kept byte for byte under its new name, and the old name is free for a new
        // journal.
        QCOMPARE(kept.readAll(), content);
        QVERIFY(!QFile::exists(fileName));
    }

    void siteOfAnAdminServerIsItsHostAndPort_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("former");
        // Only port 12100 has a former name, which was the host without a port; any other port
        // gives an empty one. In the current name an IPv6 address stands in brackets, which keeps
        // its colons apart from the one before the port.
        QTest::newRow("usual port") << "10.0.0.5" << 12100 << "admin:10.0.0.5:12100" << "admin:10.0.0.5";
        QTest::newRow("a second site") << "10.0.0.5" << 12101 << "admin:10.0.0.5:12101" << "";
        QTest::newRow("IPv6") << "fd00::5" << 12100 << "admin:[fd00::5]:12100" << "admin:fd00::5";
    }

    void siteOfAnAdminServerIsItsHostAndPort()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, name);
        QFETCH(QString, former);
        QCOMPARE(WriteJournal::adminSiteName(host, quint16(port)), name);
        QCOMPARE(WriteJournal::formerAdminSiteName(host, quint16(port)), former);
    }

    void twoSitesOnOneHostKeepTheirOwnChanges()
    {
        const QString host = QStringLiteral("10.0.0.5");
        const QString first = WriteJournal::adminSiteName(host, 12100);
        const QString second = WriteJournal::adminSiteName(host, 12101);
        QVERIFY(leftBy(first, { "first's entry 56" }));
        QVERIFY(leftBy(second, { "second's entry 56" }));
        // The former name for port 12101 is empty, so the second site looks for no older file. The
        // same entry number in both labels shows that the items are told apart by site.
        QCOMPARE(waitingFor(second, WriteJournal::formerAdminSiteName(host, 12101)), QStringList{ "second's entry 56" });
        QCOMPARE(waitingFor(first, WriteJournal::formerAdminSiteName(host, 12100)), QStringList{ "first's entry 56" });
    }

    void journalUnderTheFormerNameIsTakenOverOnce_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("already"); // under the current name before this start
        QTest::addColumn<QStringList>("found");   // what this start is offered
        QTest::addColumn<bool>("formerStays");    // the former file, unread, where it was
        QTest::addColumn<int>("setAside");
        // The old file holds a and b under the bare host name. Port 12100 has that as its former
        // name, so it is offered both and the old file goes; port 12101 has no former name, finds
        // nothing and leaves the old file alone.
        QTest::newRow("usual port") << 12100 << QStringList{} << QStringList{ "a", "b" } << false << 0;
        QTest::newRow("another port") << 12101 << QStringList{} << QStringList{} << true << 0;
        QTest::newRow("another port with its own") << 12101 << QStringList{ "c" } << QStringList{ "c" } << true << 0;
        // A start that ended between writing the new file and removing the old.
        QTest::newRow("taken over before") << 12100 << QStringList{ "a", "b" } << QStringList{ "a", "b" } << false << 1;
    }

    void journalUnderTheFormerNameIsTakenOverOnce()
    {
        QFETCH(int, port);
        QFETCH(QStringList, already);
        QFETCH(QStringList, found);
        QFETCH(bool, formerStays);
        QFETCH(int, setAside);
        const QString host = QStringLiteral("10.0.0.5");
        const QString site = WriteJournal::adminSiteName(host, quint16(port));
        const QString former = WriteJournal::formerAdminSiteName(host, quint16(port));
        const QString oldName = QStringLiteral("admin:10.0.0.5");
        QVERIFY(leftBy(oldName, { "a", "b" }));
        if (!already.isEmpty())
            QVERIFY(leftBy(site, already));
        QCOMPARE(waitingFor(site, former), found);
        // The next start is offered the same: nothing lost, nothing twice.
        QCOMPARE(waitingFor(site, former), found);
        if (!found.isEmpty()) {
            // The file of the current name names the site so inside.
            WriteJournal journal;
            QVERIFY(opened(journal, site, QStringLiteral("ann")));
            QFile file(journal.fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains(site.toUtf8()));
            journal.close(5000);
        }
        const QStringList stays = formerStays ? QStringList{ "a", "b" } : QStringList();
        // Opens the old site name directly. Finding a and b shows the former file untouched,
        // finding nothing shows that it is no longer there to be offered again.
        QCOMPARE(waitingFor(oldName), stays);
        QCOMPARE(QDir(WriteJournal::folder()).entryList({ QStringLiteral("*.unreadable-*") }).size(), setAside);
    }

    void partsOfEndedSourcesWaitForTheNextTaker()
    {
        WriteJournal journal;
        QVERIFY(opened(journal, QStringLiteral("cluster:one"), QStringLiteral("ann")));
        // Set up after the opening, so signals sent while the journal was read are not counted.
        QSignalSpy changed(&journal, &WriteJournal::changed);
        {
            QObject writer;
            journal.setPart(&writer, { item("marker", "x") }, true);
            journal.retire(&writer, { item("marker", "x") });
            // A source that kept nothing here leaves nothing.
            QObject silent;
            // This source never called setPart(), so the items it passes here are not accepted.
            journal.retire(&silent, { item("marker", "never kept") });
        }
        QVERIFY(changed.count() >= 2);
        // Another source at the same address is not the ended one.
        QObject next;
        journal.setPart(&next, { item("marker", "y") }, false);
        // One item comes from the ended writer and one from the source still alive.
        QCOMPARE(journal.pendingCount(), 2);
        // Only the ended source's item is handed out; y stays with the source that still looks
        // after it, and so the file must remain after the flush.
        QCOMPARE(whats(journal.take(QStringLiteral("marker"))), QStringList{ "x" });
        QVERIFY(journal.flush(5000));
        QVERIFY(QFile::exists(journal.fileName()));
    }
};

QTEST_MAIN(TestWriteJournal)
#include "tst_writejournal.moc"
