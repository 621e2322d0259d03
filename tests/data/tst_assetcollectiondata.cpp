// Asset collections and their members.

#include "../support/messagelog.h"

#include "data/assetcollectiondata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Kelm;

// Each slot builds its own collection, so the slots can run alone or in any order.
class TestAssetCollectionData : public QObject
{
    Q_OBJECT

private slots:
    void newCollection()
    {
        AssetCollectionData collection;
        // A new collection writes just a null uuid; the unset id, name and members are left out.
        QCOMPARE(collection.toJSON().toMap(), (QVariantMap{{"asset_collection_uuid", QVariant()}}));
        collection.setID(4);
        // The id is written even under ModifiedOnly, whereas the null uuid is dropped there
        // because nothing has changed it.
        QCOMPARE(collection.toJSON(SystemData::ModifiedOnly).toMap(), (QVariantMap{{"asset_collection_id", 4}}));
        collection.setName("Selects");
        QCOMPARE(collection.toJSON(SystemData::ModifiedOnly).toMap().keys(),
                 (QStringList{"asset_collection_id", "name"}));
    }

    void uuidSetter()
    {
        TestSupport::MessageLog log;
        AssetCollectionData collection;
        const QUuid first = QUuid::createUuid();
        collection.setUuid(first);
        QVERIFY(log.warnings().isEmpty());
        collection.clearModified();
        // Setting the same uuid again is no change, so it neither marks the field nor warns.
        collection.setUuid(first);
        QVERIFY(!collection.isModified());
        // Replacing one uuid with another logs a warning but still goes ahead and marks the field.
        collection.setUuid(QUuid::createUuid());
        QCOMPARE(log.warnings(), QStringList{"AssetCollectionData::setUuid replacing non-null uuid"});
        QVERIFY(collection.isFieldModified(AssetCollectionData::UuidField));
        QVERIFY(collection.uuid() != first);
    }

    void members()
    {
        AssetCollectionData collection;
        const AssetCollectionMember clip(7, 3, "A001");
        collection.addMember(clip);
        // Adding an equal member twice keeps both; the list does not remove duplicates.
        collection.addMember(clip);
        QCOMPARE(collection.members().size(), 2);
        QVERIFY(collection.isFieldModified(AssetCollectionData::MembersField));

        collection.clearModified();
        TestSupport::MessageLog log;
        // A member is matched by id and name: the same id 7 with the name "other" finds nothing,
        // leaves the list unmarked and logs a warning.
        collection.removeMember(AssetCollectionMember(7, 3, "other"));
        QCOMPARE(collection.members().size(), 2);
        QVERIFY(!collection.isModified());
        QVERIFY(log.contains(QtWarningMsg, {"could not find member to remove", "7", "other"}));
        // The type plays no part in the match, as 10 against the stored 3 still succeeds. Only one
        // of the two equal members goes.
        collection.removeMember(AssetCollectionMember(7, 10, "A001"));
        QCOMPARE(collection.members().size(), 1);
        QVERIFY(collection.isFieldModified(AssetCollectionData::MembersField));
    }

    void membersJSON()
    {
        // The second member lacks an id and the third a type; both are kept, reading as -1 and 0.
        const QVariantMap body = QJsonDocument::fromJson(R"({"asset_collection_id": 3, "name": "n",
            "asset_collection_uuid": "d0d0d0d0-0000-4000-8000-000000000001",
            "members": [{"asset_id": 7, "type": "clip", "name": "A"}, {"name": "no id"}, {"asset_id": 9}]})")
                                     .object().toVariantMap();
        AssetCollectionData collection;
        QVERIFY(collection.fromJSON(body));
        QCOMPARE(collection.members().size(), 3);
        QCOMPARE(collection.members().at(0).assetType, 3);
        QCOMPARE(collection.members().at(1).assetID, -1);
        QCOMPARE(collection.members().at(2).assetType, 0);
        const QVariantList written = collection.toJSON().toMap().value("members").toList();
        QCOMPARE(written.at(1).toMap(), (QVariantMap{{"name", "no id"}}));
        QCOMPARE(written.at(2).toMap(), (QVariantMap{{"asset_id", 9}}));

        collection.clearModified();
        // A reply without "members" keeps the stored list and its mark, but the missing id does
        // reset collectionID to -1.
        collection.fromJSON(QVariantMap{{"name", "m"}});
        QCOMPARE(collection.members().size(), 3);
        QVERIFY(!collection.isFieldModified(AssetCollectionData::MembersField));
        QCOMPARE(collection.collectionID(), -1);
        // An empty list that is present counts as a value: it clears the members and marks the
        // field.
        collection.fromJSON(QVariantMap{{"members", QVariantList()}});
        QVERIFY(collection.members().isEmpty());
        QVERIFY(collection.isFieldModified(AssetCollectionData::MembersField));
    }
};

QTEST_GUILESS_MAIN(TestAssetCollectionData)
#include "tst_assetcollectiondata.moc"
