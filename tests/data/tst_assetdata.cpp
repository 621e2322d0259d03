/*
 * Checks how asset, site, vendor and shared resource records read and write JSON, and how
 * ResourceLocation turns a resource name into a path. Much of it concerns what happens when a key
 * is absent, empty or unreadable, and whether reading or setting a value marks the field as
 * modified. Tests call clearModified() before such a check where earlier setters would have left
 * marks. Expected warnings are announced before the call that logs them.
 */
#include "data/assetdata.h"
#include "data/resourcelocation.h"
#include "data/sharedresourcedata.h"

#include <QRegularExpression>
#include <QTest>

using namespace Kelm;

class TestAssetData : public QObject
{
    Q_OBJECT

private slots:
    void defaultHeader()
    {
        const QVariantMap json = AssetData().toJSON(0).toMap();
        // QVariantMap keeps its keys sorted, so the expected list has to be alphabetical.
        QCOMPARE(json.keys(), QStringList({"asset_type", "asset_type_id", "asset_type_text", "asset_version", "comment",
                                           "last_modified", "nle_id", "revision", "thumbnail", "uuid"}));
        // Unset values are written in two ways: the uuid and type id as null, the revision as the
        // number -1.
        QVERIFY(json.value("uuid").isNull() && json.value("asset_type_id").isNull());
        QCOMPARE(json.value("revision"), QVariant(-1));
    }

    void readType_data()
    {
        QTest::addColumn<QVariantMap>("json");
        QTest::addColumn<int>("type");
        // Whether reading the row is expected to mark AssetTypeField.
        QTest::addColumn<bool>("marked");
        // With the number at 0 the text decides, so "clip" gives 3, and a type found that way is
        // not marked.
        QTest::newRow("text only") << QVariantMap{{"asset_type", 0}, {"asset_type_text", "clip"}} << 3 << false;
        QTest::newRow("number") << QVariantMap{{"asset_type", 3}} << 3 << true;
        QTest::newRow("unknown text") << QVariantMap{{"asset_type_text", "folder"}} << 0 << false;
        // A number this code has no name for is kept and written back as 70, not turned into 0.
        QTest::newRow("number of a newer server") << QVariantMap{{"asset_type", 70}} << 70 << true;
    }

    void readType()
    {
        QFETCH(QVariantMap, json);
        QFETCH(int, type);
        QFETCH(bool, marked);
        AssetData asset;
        // Only this row may announce the warning, because QTest fails a test whose announced
        // message never arrives.
        if (json.value("asset_type_text") == "folder")
            QTest::ignoreMessage(QtWarningMsg, "unknown type of asset \"folder\"");
        QVERIFY(asset.fromJSON(json));
        QCOMPARE(int(asset.assetType()), type);
        QCOMPARE(asset.isFieldModified(AssetData::AssetTypeField), marked);
        QCOMPARE(asset.toJSON(0).toMap().value("asset_type").toInt(), type);
    }

    void readResets()
    {
        AssetData asset;
        asset.setComment("keep");
        asset.setNleID("n");
        asset.clearModified();
        QTest::ignoreMessage(QtWarningMsg, "AssetData::fromJSON: use 'comment' rather than 'comments'");
        // When both spellings are sent, "comments" wins. The absent nle_id empties the stored "n",
        // yet leaves no mark.
        QVERIFY(asset.fromJSON(QVariantMap{{"comment", "a"}, {"comments", "b"}}));
        QCOMPARE(asset.comment(), QString("b"));
        QVERIFY(asset.nleID().isEmpty());
        QVERIFY(!asset.isFieldModified(AssetData::NleIDField));
        // An empty reply keeps the comment, unlike nle_id above, so absence does not mean the same
        // for each key.
        QVERIFY(asset.fromJSON(QVariantMap{}));
        QCOMPARE(asset.comment(), QString("b"));
        QVERIFY(!asset.toJSON(0).toMap().contains("associated_assets"));
        // Having received an empty list differs from having received none: the key is now written,
        // as an empty list.
        QVERIFY(asset.fromJSON(QVariantMap{{"associated_assets", QVariantList()}}));
        QCOMPARE(asset.toJSON(0).toMap().value("associated_assets"), QVariant(QVariantList()));
        // A date the server cannot have meant keeps the stored one and no change is sent.
        const QDateTime before = asset.lastModified();
        QVERIFY(asset.fromJSON(QVariantMap{{"last_modified", "yesterday"}}));
        QCOMPARE(asset.lastModified(), before);
        QVERIFY(!asset.isFieldModified(AssetData::LastModifiedField));
    }

    void setters()
    {
        AssetData asset;
        // Setting a clip id also sets the type, and neither counts as a modification.
        asset.setClipID(42);
        QCOMPARE(asset.assetType(), AssetData::Clip);
        QCOMPARE(asset.assetTypeID(), 42);
        QVERIFY(!asset.isModified());
        // A change of type drops the type id to -1, since 42 identified a clip and would mean
        // nothing for a file.
        asset.setAssetType(AssetData::File);
        QCOMPARE(asset.assetTypeID(), -1);
        QVERIFY(asset.isFieldModified(AssetData::AssetTypeField));

        // Fractions of a second are cut off, not rounded: 12:00:00.500 is stored as 12:00:00.
        asset.setVersionCreationTime(QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0, 500), Qt::UTC));
        QCOMPARE(asset.versionCreationTime().time(), QTime(12, 0, 0));

        SiteData site;
        site.setIsLocal(true);
        site.setUuid(QUuid::createUuid());
        site.setSiteID(9);
        asset.setOriginSite(site);
        // The asset clears is_local in the site it holds, though the site passed in had it set.
        QVERIFY(!asset.originSite().isLocal());
        QVERIFY(asset.toJSON(0).toMap().contains("origin_site"));
        QVERIFY(!asset.toJSON(SystemData::NoOriginSite).toMap().contains("origin_site"));
        asset.setRevision(5);
        asset.setAssetID(3);
        // Resetting clears the asset's own id and that of its origin site, but the revision of 5
        // stays.
        asset.resetIDs();
        QCOMPARE(asset.assetID(), -1);
        QCOMPARE(asset.originSite().siteID(), -1);
        QCOMPARE(asset.revision(), 5);

        asset.clearModified();
        // Even with no marks left, the three type keys and the origin site are written under
        // ModifiedOnly.
        const QVariantMap modified = asset.toJSON(SystemData::ModifiedOnly).toMap();
        QCOMPARE(modified.keys(), QStringList({"asset_type", "asset_type_id", "asset_type_text", "origin_site"}));
    }

    void site()
    {
        SiteData site;
        QVariantMap json = site.toJSON(0).toMap();
        QCOMPARE(json.keys(), QStringList({"connected", "is_local", "label", "name", "storage"}));
        site.setGatewayWanAddress("wan");
        // The WAN address is held back until a LAN address is set as well; once it is, both
        // appear.
        QVERIFY(!site.toJSON(0).toMap().contains("gateway_wan_address"));
        site.setGatewayLanAddress("lan");
        json = site.toJSON(0).toMap();
        QCOMPARE(json.value("hostname"), QVariant("lan"));
        QVERIFY(json.contains("gateway_wan_address"));

        // When both names for the LAN address are sent, hostname takes precedence.
        QVERIFY(site.fromJSON(QVariantMap{{"gateway_lan_address", "a"}, {"hostname", "b"}}));
        QCOMPARE(site.gatewayLanAddress(), QString("b"));
        site.setColor(Qt::red);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("readColor - ignoring unreadable"));
        // An unreadable colour keeps the stored red and logs a warning; the read as a whole still
        // succeeds.
        QVERIFY(site.fromJSON(QVariantMap{{"color", "not a colour"}}));
        QCOMPARE(site.color(), QColor(Qt::red));
        QVERIFY(site.storage());
    }

    void vendor()
    {
        VendorData vendor;
        // Reading keeps "ACME" as sent and turns the number 5 into text, whereas the setter below
        // lowers its argument.
        QVERIFY(vendor.fromJSON(QVariantMap{{"vendor", "ACME"}, {"value", 5}}));
        QCOMPARE(vendor.vendor(), QString("ACME"));
        QCOMPARE(vendor.value(), QVariant("5"));
        vendor.setVendor("ACME2");
        QCOMPARE(vendor.vendor(), QString("acme2"));

        // Milliseconds are dropped, so 03:04:05.678 becomes 03:04:05, and the missing last_seen
        // takes the value of first_seen.
        QVERIFY(vendor.fromJSON(QVariantMap{{"first_seen", "2024-01-02T03:04:05.678Z"}}));
        QCOMPARE(vendor.firstSeen(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(vendor.lastSeen(), vendor.firstSeen());

        // A single object in place of a list is accepted and gives a list of one.
        QCOMPARE(VendorData::listFromJSON(QVariantMap{{"key", "k"}}).size(), 1);
        QCOMPARE(VendorData::listFromJSON(QVariantList()).size(), 0);
    }

    void resourcePaths_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        const QString uuid = "0b6f1b55-3c3c-4a33-9c5e-6a7c1d2e3f7f";
        // The directory is named after the last two characters of the uuid, here "7f". A suffix
        // such as "-small", braces or the extension do not alter that, as the next rows show.
        QTest::newRow("uuid") << 2 << uuid + ".jpg" << "images/images-7f/" + uuid + ".jpg";
        QTest::newRow("uuid with suffix") << 2 << uuid + "-small.jpg" << "images/images-7f/" + uuid + "-small.jpg";
        QTest::newRow("braces") << 2 << "{" + uuid + "}.png" << "images/images-7f/{" + uuid + "}.png";
        // A name of two characters is just long enough: "ab" is the directory ending as well as
        // the file.
        QTest::newRow("no dot") << 4 << "ab" << "shared/shared-ab/ab";
        QTest::newRow("proxy") << 1 << uuid + ".mp4" << "proxy/proxy-7f/" + uuid + ".mp4";
    }

    void resourcePaths()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(ResourceLocation::pathFor(type, name), path);
        // The URL is the path without its first component: shared/shared-ab/ab becomes
        // shared-ab/ab.
        QCOMPARE(ResourceLocation::urlFor(type, name), path.mid(path.indexOf('/') + 1));
    }

    void resourceFailures()
    {
        QTest::ignoreMessage(QtWarningMsg, "unknown ResourceType 7");
        QCOMPARE(ResourceLocation::typeName(7), QString("unknown"));
        QTest::ignoreMessage(QtWarningMsg, "ResourceLocation: name too short to extract directory name");
        // Without the extension one character remains, too few for a directory ending, so the
        // directory part comes out empty.
        QCOMPARE(ResourceLocation::pathFor(2, "a.jpg"), QString("/a.jpg"));

        SharedResourceData shared;
        // The LL suffix makes the product 64-bit; 5368709120 would overflow a 32-bit int.
        shared.setFileSize(5LL * 1024 * 1024 * 1024);
        QCOMPARE(shared.toJSON(0).toMap().value("filesize").toLongLong(), 5LL * 1024 * 1024 * 1024);
        shared.setFileSize(0);
        // A size of 0 is written as null, an empty filename as empty text, and the path not at
        // all.
        const QVariantMap json = shared.toJSON(0).toMap();
        QVERIFY(json.value("filesize").isNull());
        QCOMPARE(json.value("filename"), QVariant(""));
        QVERIFY(!json.contains("filepath"));
        QVERIFY(shared.fromJSON(QVariantMap{}));
        QCOMPARE(shared.id(), -1);
    }
};

QTEST_GUILESS_MAIN(TestAssetData)
#include "tst_assetdata.moc"
