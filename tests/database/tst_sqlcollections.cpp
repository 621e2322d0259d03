/*
 * Checks asset collections and media spaces against a MariaDB server at two levels: functions that
 * trade ids, rows and plain values, and functions that build or save whole Kelm records. Each test
 * inserts its own rows, calls the functions and compares what they return, or what a direct query
 * then finds in the tables. Collections are read, changed and deleted, and a change of members
 * must succeed as a whole or not at all. Media spaces are only read.
 */
#include "databasetest.h"

#include "database/sqlassetcollection.h"
#include "data/storagekind.h"
#include "database/sqlmediaspace.h"

#include <QtTest>

using TestSupport::MariaDbServer;
namespace AC = SQL::AssetCollection;

namespace {

// SQL can't bind a table name as a parameter, so it is pasted into the text; callers pass
// literals.
int count(const QString &table)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.%1").arg(table)).toInt();
}

} // namespace

class TestSqlCollections : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    // There is no common seed: tests insert the same ids, such as collection 1, again and again,
    // so each must start with empty tables.
    void init() { KELM_DB_INIT(); }

    void collections()
    {
        // Asset 7 is linked twice under different names, which is allowed. The third member has no
        // asset and a negative type, to show how such values are read.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.asset_collections VALUES (1, '{eeeeeeee-0000-0000-0000-000000000001}', "
                           "'one'), (2, '{eeeeeeee-0000-0000-0000-000000000002}', 'empty')"),
            QStringLiteral("INSERT INTO quillmere.asset_collection_links VALUES (1, 7, 3, 'clip'), (1, 7, 3, 'again'), "
                           "(1, NULL, -2, 'no asset')")}));
        QUuid uuid;
        QString name;
        QList<AC::MemberRow> members;
        // The result tells whether the collection exists, not whether it has members: collection 2
        // is empty and still gives true, while the unknown id 3 and the invalid id 0 give false.
        QVERIFY(AC::readCollection(1, &uuid, &name, &members));
        QCOMPARE(uuid, QUuid(QStringLiteral("{eeeeeeee-0000-0000-0000-000000000001}")));
        QCOMPARE(name, QStringLiteral("one"));
        QCOMPARE(members.size(), 3);
        // The NULL asset is read as 0, and so is the stored type -2.
        QCOMPARE(members[2].assetId, 0);
        QCOMPARE(members[2].assetType, 0);
        // The list still holds three members from the call before, so finding it empty shows that
        // old content is not kept.
        QVERIFY(AC::readCollection(2, &uuid, &name, &members));
        QVERIFY(members.isEmpty());
        QVERIFY(!AC::readCollection(3, &uuid, &name, &members));
        QVERIFY(!AC::readCollection(0, &uuid, &name, &members));
        // Two links to asset 7 still give the collection's id only once.
        QCOMPARE(AC::collectionIdsForAsset(7), QList<int>{1});

        // The result is 1 when the name was written and 2 when the row already had it, so callers
        // must not take every non-zero value for a change.
        QCOMPARE(AC::writeName(1, QStringLiteral("renamed")), 1);
        QCOMPARE(AC::writeName(1, QStringLiteral("renamed")), 2);
        QVERIFY(AC::replaceMembers(1, {{0, 2, QStringLiteral("image")}, {9, 1, QStringLiteral("file")}}));
        QVERIFY(AC::readCollection(1, &uuid, &name, &members));
        QCOMPARE(members.size(), 2);
        // Asset id 0 is stored as NULL, the reverse of the reading above.
        QVERIFY(MariaDbServer::scalar(QStringLiteral(
                                          "SELECT linked_asset_id FROM quillmere.asset_collection_links WHERE name = 'image'"))
                    .isNull());
        DatabaseTest::LogCapture log;
        // Without a collection id nothing can be linked, so the call fails and logs the reason.
        // The capture has to exist before the call to catch the message.
        QVERIFY(!AC::insertMember(0, {}));
        QVERIFY(log.contains(QStringLiteral("can't create if no collection id")));
    }

    void replacingIsAllOrNothing()
    {
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.asset_collections VALUES (1, NULL, 'c')"),
            QStringLiteral("INSERT INTO quillmere.asset_collection_links VALUES (1, 7, 3, 'kept')")}));
        // The second member is too long for its column: the whole replacement fails.
        QVERIFY(!AC::replaceMembers(1, {{8, 3, QStringLiteral("new")}, {9, 3, QString(300, QLatin1Char('x'))}}));
        // The old member must be back and "new" must be gone, so both the removal of the old rows
        // and the first insert were undone.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT name FROM quillmere.asset_collection_links")).toString(),
                 QStringLiteral("kept"));
        QCOMPARE(count(QStringLiteral("asset_collection_links")), 1);
    }

    void deletionTakesTheMembers()
    {
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.asset_collections VALUES (1, NULL, 'c')"),
            QStringLiteral("INSERT INTO quillmere.asset_collection_links VALUES (1, 7, 3, 'm')")}));
        QVERIFY(AC::deleteCollection(1));
        QCOMPARE(count(QStringLiteral("asset_collections")), 0);
        // This lookup goes through the link rows, so an empty answer shows that the member went
        // together with its collection.
        QVERIFY(AC::collectionIdsForAsset(7).isEmpty());
        QVERIFY(!AC::deleteCollection(0));
    }

    void mediaSpaces()
    {
        // The two escaped bytes are the UTF-8 form of one umlaut. Spelled this way, the test
        // doesn't depend on the encoding of the source, and fromUtf8() is needed to decode them.
        QVERIFY(MariaDbServer::exec(QString::fromUtf8(
            "INSERT INTO quillmere.media_spaces ( media_space_id, uuid, media_space_name, media_space_content_type, "
            "scan_whitelist ) VALUES (3, '{ffffffff-0000-0000-0000-000000000003}', 'M\xc3\xbcnchen', 'universal', "
            "'a;;b;')")));
        const QVariantList row = SQL::MediaSpace::mediaSpaceRow(3);
        // The row is read by position: index 2 is the name and index 21 the whitelist. A column
        // added or moved in the query shifts these, and this size check is the first to notice.
        QCOMPARE(row.size(), 27);
        QCOMPARE(DatabaseUtil::variantToString(row[2]), QString::fromUtf8("M\xc3\xbcnchen"));
        // Empty pieces are dropped: 'a;;b;' splits into a, nothing, b and nothing, which leaves a
        // and b.
        QCOMPARE(SQL::MediaSpace::splitList(row[21]), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(SQL::MediaSpace::mediaSpaceRow(4).isEmpty());
        QVERIFY(SQL::MediaSpace::mediaSpaceRow(0).isEmpty());
        QCOMPARE(SQL::MediaSpace::mediaSpaceIdForName(QString::fromUtf8("M\xc3\xbcnchen")), 3);
        // The quote in the name must not end the string in the statement; the whole text is one
        // name that nobody has, hence -1.
        QCOMPARE(SQL::MediaSpace::mediaSpaceIdForName(QStringLiteral("x' OR '1'='1")), -1);

        QCOMPARE(SQL::MediaSpace::contentTypeForUuid(QUuid(QStringLiteral("{ffffffff-0000-0000-0000-000000000003}"))),
                 QStringLiteral("universal"));
        // An unknown uuid is answered without adding a media space.
        QVERIFY(SQL::MediaSpace::contentTypeForUuid(QUuid(QStringLiteral("{ffffffff-0000-0000-0000-000000000009}")))
                    .isEmpty());
        QCOMPARE(count(QStringLiteral("media_spaces")), 1);
    }

    void collectionRecords()
    {
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.asset_collections VALUES (1, '{eeeeeeee-0000-0000-0000-000000000001}', 'c')"),
            QStringLiteral("INSERT INTO quillmere.asset_collection_links VALUES (1, 7, 3, 'a'), (1, 7, 3, 'b')")}));
        Kelm::AssetCollectionData c = AC::getAssetCollection(1);
        QCOMPARE(c.collectionID(), 1);
        QCOMPARE(c.members().size(), 2);
        QCOMPARE(AC::collectionsForAsset(7).size(), 1);
        // For an invalid id the caller gets an empty record with id -1, so the id is what to test.
        QCOMPARE(AC::getAssetCollection(0).collectionID(), -1);
        c.setName(QStringLiteral("renamed"));
        // The first call writes the new name and returns 1; repeating it at once with the same
        // record returns 2.
        QCOMPARE(AC::updateAssetCollection(c), 1);
        QCOMPARE(AC::updateAssetCollection(c), 2);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT name FROM quillmere.asset_collections")).toString(),
                 QStringLiteral("renamed"));
        // Read back as written: the members are marked and written again whole.
        Kelm::AssetCollectionData again = AC::getAssetCollection(1);
        QCOMPARE(AC::updateAssetCollection(again), 1);
        // The count is still two, so the members were replaced and not added a second time.
        QCOMPARE(count(QStringLiteral("asset_collection_links")), 2);
        QVERIFY(AC::deleteAssetCollection(again));
        QCOMPARE(count(QStringLiteral("asset_collection_links")), 0);
        Kelm::AssetCollectionData none;
        // A record without a collection id can't be saved, which gives 0, distinct from both 1 and
        // 2.
        QCOMPARE(AC::updateAssetCollection(none), 0);
    }

    void mediaSpaceRecords()
    {
        // Space 5 has an old type name and a real site; space 6 has a current type and site id 0.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.sites ( site_id, uuid, name ) VALUES "
                           "(2, '{aaaaaaaa-0000-0000-0000-000000000002}', 'there')"),
            QStringLiteral("INSERT INTO quillmere.media_spaces ( media_space_id, uuid, media_space_name, media_space_type, "
                           "media_space_vendor, media_space_server, created, read_only, scan_blacklist, site_id ) VALUES "
                           "(5, '{ffffffff-0000-0000-0000-000000000005}', 'legacy', 'auto', '', '10.0.0.1', "
                           "'2024-01-01 00:00:00', 1, ';x;', 2), "
                           "(6, '{ffffffff-0000-0000-0000-000000000006}', 'disk', 'local', '', '192.168.1.2', NULL, 0, "
                           "NULL, 0)")}));
        DatabaseTest::LogCapture log;
        const Kelm::MediaSpaceData legacy = SQL::MediaSpace::getMediaSpace(5);
        QVERIFY(log.contains(QStringLiteral("legacy media space type 'auto' in use for media space")));
        QCOMPARE(legacy.mediaSpaceID(), 5);
        QCOMPARE(legacy.name(), QStringLiteral("legacy"));
        // The stored 'auto' is translated while reading and gives the same kind as the name
        // 'quillmere'. The row itself keeps its old text, so the warning above is what points to
        // it.
        QCOMPARE(legacy.mountType(), Kelm::storageKindFromString(QStringLiteral("quillmere")));
        QCOMPARE(legacy.site().siteID(), 2);
        QVERIFY(legacy.site().name().isEmpty()); // the id only
        // A record fresh from the database must not count as changed.
        QVERIFY(!legacy.isModified());
        // Looking the space up by name also fills in the site's name, which getMediaSpace() leaves
        // empty. Code that needs more than the site id has to mind which of the two it calls.
        const Kelm::MediaSpaceData named = Kelm::MediaSpace::namedSpace(QStringLiteral("legacy"));
        QCOMPARE(named.site().name(), QStringLiteral("there"));
        const Kelm::MediaSpaceData local = SQL::MediaSpace::getMediaSpace(6);
        QCOMPARE(local.mountType(), 5);
        // Compared with a default record instead of a fixed number, so the check holds whatever
        // the default id is.
        QCOMPARE(SQL::MediaSpace::getMediaSpace(0).mediaSpaceID(), Kelm::MediaSpaceData().mediaSpaceID());
        QCOMPARE(Kelm::MediaSpace::namedSpace(QStringLiteral("none")).mediaSpaceID(),
                 Kelm::MediaSpaceData().mediaSpaceID());
    }
};

QTEST_GUILESS_MAIN(TestSqlCollections)
#include "tst_sqlcollections.moc"
