/*
 * Checks how project entries, projects, folders and sequence entries turn JSON into typed values
 * and back. The tests feed a record through fromJSON or its setters, then look at its getters, its
 * modified marks and the keys it writes, either in full with toJSON(0) or with ModifiedOnly. Many
 * steps depend on the ones before: a record is reused within a test, and clearModified separates
 * the marks of one step from those of the next.
 */
#include "data/projectdata.h"
#include "data/sequenceentrydata.h"

#include <QRegularExpression>
#include <QTest>

using namespace Kelm;
using Media::FrameRate;
using Media::Timecode;

// Lets the enum travel through a QVariant, as addColumn and QFETCH need. It has to stand at global
// scope and before the first use of the type in a table.
Q_DECLARE_METATYPE(Kelm::ProjectEntryData::ItemType)

class TestProjectData : public QObject
{
    Q_OBJECT

private slots:
    void entryKinds_data()
    {
        QTest::addColumn<QVariantMap>("json");
        QTest::addColumn<ProjectEntryData::ItemType>("type");
        QTest::addColumn<int>("itemID");
        QTest::addColumn<QStringList>("itemKeys"); // item keys written back
        // The presence of shared_resource_id decides, even with the value 0, so sequence 5 is
        // ignored. No item id results and none of the item keys is written back.
        QTest::newRow("shared resource 0 wins") << QVariantMap{{"shared_resource_id", 0}, {"sequence_id", 5}}
                                                << ProjectEntryData::SharedResource << -1 << QStringList();
        // A negative id counts as no item, so the kind stays NoItem.
        QTest::newRow("negative sequence") << QVariantMap{{"sequence_id", -1}} << ProjectEntryData::NoItem << -1
                                           << QStringList();
        // With both ids present the item id is the project clip's 12, not the clip's 7, but both
        // keys are written back.
        QTest::newRow("project clip") << QVariantMap{{"project_clip_id", 12}, {"clip_id", 7}} << ProjectEntryData::Clip
                                      << 12 << QStringList({"clip_id", "project_clip_id"});
        // The clip id alone makes the entry a Clip without giving it an item id, which stays -1.
        QTest::newRow("bare clip") << QVariantMap{{"clip_id", 7}} << ProjectEntryData::Clip << -1
                                   << QStringList({"clip_id"});
        // The entry id 9 is neither taken as item id nor written back; only the folder object
        // returns.
        QTest::newRow("folder ignores entry id") << QVariantMap{{"folder", QVariantMap{{"project_folder_id", 3}}},
                                                                {"project_entry_id", 9}}
                                                 << ProjectEntryData::Folder << -1 << QStringList({"folder"});
        QTest::newRow("image") << QVariantMap{{"image_id", 4}} << ProjectEntryData::Image << 4 << QStringList({"image_id"});
    }

    void entryKinds()
    {
        QFETCH(QVariantMap, json);
        QFETCH(ProjectEntryData::ItemType, type);
        QFETCH(int, itemID);
        QFETCH(QStringList, itemKeys);
        ProjectEntryData entry;
        QVERIFY(entry.fromJSON(json));
        QCOMPARE(entry.itemType(), type);
        QCOMPARE(entry.itemID(), itemID);
        QStringList written;
        // Nothing is cleared after reading, so ModifiedOnly shows which item keys fromJSON has
        // marked.
        const QVariantMap out = entry.toJSON(SystemData::ModifiedOnly).toMap();
        // Only these keys are compared; other keys in the output do not affect the result.
        for (const char *key : {"sequence_id", "capture_id", "log_entry_id", "file_id", "image_id", "clip_id",
                                "project_clip_id", "folder", "shared_resource_id", "project_entry_id"}) {
            if (out.contains(key))
                written << key;
        }
        // The expected lists are alphabetical, while the loop collects keys in its own order.
        written.sort();
        QCOMPARE(written, itemKeys);
    }

    void entryTree()
    {
        const QVariantMap body{{"children", QVariantList{QVariantMap{{"sequence_id", 1}}, QVariantMap{{"file_id", 2}}}},
                               {"owner_id", 0}};
        ProjectEntryData entry;
        QVERIFY(entry.fromJSON(body));
        QVERIFY(entry.fromJSON(body));
        QCOMPARE(entry.children().size(), 2); // a second read replaces, never appends
        // Owner id 0 does not come back as the number 0. A key left out would pass as well, since
        // value() then returns an invalid QVariant, which is null.
        QVERIFY(entry.toJSON(0).toMap().value("owner_id").isNull());
        // An unreadable date does not fail the reading: the date stays invalid and unmarked, so an
        // update would not send it.
        QVERIFY(entry.fromJSON(QVariantMap{{"last_modified", "junk"}}));
        QVERIFY(!entry.lastModified().isValid());
        QVERIFY(!entry.isFieldModified(ProjectEntryData::LastModifiedField));
    }

    void project()
    {
        ProjectData project;
        // Members are kept sorted and without duplicates, so b, a, b is held as a, b.
        QVERIFY(project.fromJSON(QVariantMap{{"members", QStringList{"b", "a", "b"}}}));
        QCOMPARE(project.projectID(), -1); // a body without an id names no project
        QCOMPARE(project.members(), QStringList({"a", "b"}));
        project.clearModified();
        // The same members in another order are sorted to a, b before they count as a change, so
        // no mark is set.
        project.setMembers({"b", "a"});
        QVERIFY(!project.isModified());

        // Read-only has two exceptions, the owner and the listed editors. User x is locked out
        // until the editors include x.
        project.setIsReadonly(true);
        project.setOwnerName("own");
        QVERIFY(project.isReadonlyForUser("x"));
        QVERIFY(!project.isReadonlyForUser("own"));
        project.setEditors({"x"});
        QVERIFY(!project.isReadonlyForUser("x"));

        QVERIFY(project.fromJSON(QVariantMap{{"created_date", "never"}}));
        QVERIFY(!project.isFieldModified(ProjectData::CreatedDateField));
        // The path is built from the name: the last two characters before the extension, "ef" of
        // "beef", choose the directory images-ef.
        project.setThumbnail("9a8b7c6d-0000-4000-8000-00000000beef.jpg");
        QCOMPARE(project.toJSON(0).toMap().value("thumbnail_path"),
                 QVariant("images/images-ef/9a8b7c6d-0000-4000-8000-00000000beef.jpg"));
    }

    void folder()
    {
        FolderData folder;
        folder.setName("X");
        folder.clearModified();
        // The name is written even when no field is marked.
        QCOMPARE(folder.toJSON(SystemData::ModifiedOnly).toMap().value("name"), QVariant("X"));
        folder.setName("");
        // An empty name is written as an empty string, so a name that was cleared still reaches
        // the reader of the JSON.
        QCOMPARE(folder.toJSON(SystemData::ModifiedOnly).toMap().value("name"), QVariant(""));
        folder.setName("Y");
        // An empty object is a valid body, and a missing name key leaves the current name alone.
        QVERIFY(folder.fromJSON(QVariantMap{}));
        QCOMPARE(folder.name(), QString("Y"));
    }

    void sequenceEntry()
    {
        const FrameRate rate(25, 1, false);
        SequenceEntryData entry;
        // The whole map is compared, so a key added to the full write breaks this check. Unset
        // times are written as null, and the sequence keys are absent.
        QCOMPARE(entry.toJSON(0).toMap(), (QVariantMap{{"clip_id", -1}, {"start", QVariant()}, {"end", QVariant()},
                                                       {"name", ""}, {"comment", ""}, {"thumbnail", ""}}));
        // A sequence id of -1 is left out while the index beside it is still written.
        entry.setSequence(-1, 2);
        QVariantMap json = entry.toJSON(0).toMap();
        QCOMPARE(json.value("sequence_index"), QVariant(2));
        QVERIFY(!json.contains("sequence_id"));
        entry.clearModified();
        // Both keys are marked together, and index 0 is a real position that must be written, not
        // treated as unset.
        entry.setSequence(5, 0);
        QCOMPARE(entry.toJSON(SystemData::ModifiedOnly).toMap(), (QVariantMap{{"sequence_id", 5}, {"sequence_index", 0}}));

        entry.setStart(Timecode(10, 0, 0, 0, rate));
        // The expectation has to be set before the call that logs. It also fails the test if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("end time set before start time"));
        entry.setEnd(Timecode(9, 0, 0, 0, rate));
        // An end of 9:00 before a start of 10:00 only causes a warning; the field is marked all
        // the same.
        QVERIFY(entry.isFieldModified(SequenceEntryData::EndField));

        QTest::ignoreMessage(QtWarningMsg, "SequenceEntryData::fromJSON: use 'comment' rather than 'comments'");
        // With both spellings in one body, the value under "comments" wins, after a warning.
        QVERIFY(entry.fromJSON(QVariantMap{{"comment", "a"}, {"comments", "b"}}));
        QCOMPARE(entry.comment(), QString("b"));

        ProjectClipEntryData clip;
        // In this type the sequence entry id travels as project_clip_id. The name
        // sequence_entry_id is neither written nor read: the 9 below leaves the id at 5.
        clip.setSequenceEntryID(5);
        json = clip.toJSON(0).toMap();
        QCOMPARE(json.value("project_clip_id"), QVariant(5));
        QVERIFY(!json.contains("sequence_entry_id"));
        QVERIFY(clip.fromJSON(QVariantMap{{"sequence_entry_id", 9}, {"subclip", false}}));
        QCOMPARE(clip.sequenceEntryID(), 5);
        QVERIFY(!clip.toJSON(0).toMap().contains("subclip"));
        // Setting a value and emptying it again leaves no key to send, unlike the folder name
        // above, which is written when empty.
        clip.setMulticamOffsetData("x");
        clip.setMulticamOffsetData("");
        QVERIFY(!clip.toJSON(SystemData::ModifiedOnly).toMap().contains("multicam_offset_data"));
    }
};

// Runs with a QCoreApplication only, so nothing tested here may need a GUI application.
QTEST_GUILESS_MAIN(TestProjectData)
#include "tst_projectdata.moc"
