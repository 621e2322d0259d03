/*
 * Exercises the rules of the file, location, backup and clip data classes: when an object counts
 * as valid, what it writes to JSON, and how it takes JSON it cannot fully read. Setters mark
 * fields as modified, clearModified() drops the marks, and toJSON() with ModifiedOnly leaves out
 * most of what is unmarked, so the tests clear the marks before checking what a later call does.
 * Each test builds its own objects, so their order does not matter. Only the file location test
 * touches the disk.
 */
#include "data/clipmetadata.h"
#include "data/filelocationdata.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelm;

class TestFileData : public QObject
{
    Q_OBJECT

private slots:
    // A file needs a usable id and either a hash or the placeholder mark. The last row has both of
    // the latter, so only its id 0 can make it invalid.
    void fileValidity_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("hash");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<bool>("valid");
        QTest::newRow("default") << -1 << QByteArray() << false << false;
        QTest::newRow("no hash") << 5 << QByteArray() << false << false;
        QTest::newRow("hash") << 5 << QByteArray(32, 'a') << false << true;
        QTest::newRow("placeholder") << 5 << QByteArray() << true << true;
        QTest::newRow("id 0") << 0 << QByteArray(32, 'a') << true << false;
    }

    void fileValidity()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, hash);
        QFETCH(bool, placeholder);
        QFETCH(bool, valid);
        FileData file;
        file.setFileID(id);
        file.setHash(hash);
        file.setPlaceholder(placeholder);
        QCOMPARE(file.isValid(), valid);
    }

    void fileJSON()
    {
        FileData file;
        // These two keys are written even by an untouched file. The lists compare in alphabetical
        // order because QVariantMap sorts its keys.
        QCOMPARE(file.toJSON(0).toMap().keys(), QStringList({"asset", "is_placeholder"}));
        file.setFileID(4);
        QCOMPARE(file.toJSON(SystemData::ModifiedOnly | SystemData::NoAsset).toMap().keys(), QStringList({"file_id"}));
        // One unreadable value does not fail the whole map: the call returns true and the bad date
        // leaves its field unmarked. The negative size is taken as it stands, unlike in the setter
        // below, and the upper-case type matches the suffix "mxf".
        QVERIFY(file.fromJSON(QVariantMap{{"created", "yesterday"}, {"filesize", -3}, {"type", "MXF"}}));
        QVERIFY(!file.isFieldModified(FileData::CreatedField));
        QCOMPARE(file.filesize(), -3);
        QCOMPARE(file.type(), Util::FileType::fromSuffix("mxf"));
        QVERIFY(file.fromJSON(QVariantMap{{"file_id", "junk"}}));
        QCOMPARE(file.fileID(), -1); // an id that is no number is none, not 0

        file.clearModified();
        file.setFilesize(0);
        // After 0 the setter is given -5 and the size is still 0, so a negative size does not get
        // in this way.
        file.setFilesize(-5);
        QCOMPARE(file.filesize(), 0);
        QVERIFY(file.isFieldModified(FileData::FilesizeField));
        file.setMxfDescriptorData(QVariantMap{{"k", 1}});
        // The descriptor flag asks for the descriptor fields, but one that was never set, such as
        // mob_ids, is still left out.
        QVERIFY(file.toJSON(SystemData::MxfDescriptor).toMap().contains("mxf_descriptor_data"));
        QVERIFY(!file.toJSON(SystemData::MxfDescriptor).toMap().contains("mob_ids"));
    }

    void locations()
    {
        LocationData location;
        QVERIFY(location.fromJSON(QVariantMap{{"media_space_name", "s"}}));
        QVERIFY(!location.isValid()); // a copy without ids is no stored copy
        const QDateTime lock(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
        location.setLockedUntil(lock);
        // Drops the mark that setLockedUntil() made. Without this the checks below could not tell
        // whether the unreadable date had marked the field.
        location.clearModified();
        QVERIFY(location.fromJSON(QVariantMap{{"locked_until", "someday"}}));
        QCOMPARE(location.lockedUntil(), lock);
        QVERIFY(!location.isFieldModified(LocationData::LockedUntilField));
        QVERIFY(!location.toJSON(SystemData::ModifiedOnly).toMap().contains("locked_until"));

        // For another user the numbered MXF folders get the owner's name in front, so "1" becomes
        // "userA_1". The text holds two paths, and both are rewritten, the second without a file
        // name after its folder. The owner sees the path unchanged.
        const LocationData mine(1, 1, "s", QUuid(), "userA", "Avid MediaFiles/MXF/1/c.mxf Avid MediaFiles/MXF/2", false,
                                QDateTime(), QVariant());
        QCOMPARE(mine.relativeMediaPath("userB"),
                 QString("Avid MediaFiles/MXF/userA_1/c.mxf Avid MediaFiles/MXF/userA_2"));
        QCOMPARE(mine.relativeMediaPath("userA"), mine.userpath());
        // A path outside the Avid folders is the same for each user.
        const LocationData qt(1, 1, "s", QUuid(), "userA", "quicktime/a.mov", false, QDateTime(), QVariant());
        QCOMPARE(qt.relativeMediaPath("userB"), QString("quicktime/a.mov"));
        QCOMPARE(qt.directory(), QString("quicktime/"));
        QCOMPARE(qt.fileName(), QString("a.mov"));
        QVERIFY(!qt.toJSON(0).toMap().contains("callerpath"));

        const LocationData a(7, 1, "x", QUuid(), "", "a", false, QDateTime(), QVariant());
        const LocationData b(9, 2, "y", QUuid(), "", "b", false, QDateTime(), QVariant());
        const LocationData c(7, 3, "y", QUuid(), "", "c", false, QDateTime(), QVariant());
        // Grouping keeps the input order within a file id: 7 gets a and then c.
        const auto groups = LocationData::byFileID({a, b, c});
        QCOMPARE(groups.value(7).size(), 2);
        QCOMPARE(groups.value(7).at(1).userpath(), QString("c"));

        QString name;
        QUuid uuid;
        // The name is both input and output. With none given the first location is taken and its
        // media space is stored in the name, here "x"; a name that no location has gives an
        // invalid location and a warning.
        QCOMPARE(LocationData(name, uuid, {a, b}).userpath(), QString("a"));
        QCOMPARE(name, QString("x"));
        name = "z";
        QTest::ignoreMessage(QtWarningMsg, "no locations for file in media space: \"z\"");
        QVERIFY(!LocationData(name, uuid, {a, b}).isValid());
    }

    // A disk backup takes its name from the tag without the first three parts and the last, so
    // "a-b-c-d" leaves nothing. A tape takes the fourth folder up to the underscore, "LTO123_1"
    // giving "LTO123", but a second copy ("_2") has no name. Type 0 ignores both tag and path.
    void backups_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shortName");
        QTest::newRow("disk") << 1 << "a-b-c-Project-2024-0001" << "" << "Project-2024";
        QTest::newRow("disk short tag") << 1 << "a-b-c-d" << "" << "";
        QTest::newRow("tape") << 2 << "" << "/x/y/z/LTO123_1/f.mxf" << "LTO123";
        QTest::newRow("tape second copy") << 2 << "" << "/x/y/z/T01_2/f.mxf" << "";
        QTest::newRow("unknown") << 0 << "a-b-c-d-e" << "/x/y/z/T_1" << "";
    }

    void backups()
    {
        QFETCH(int, type);
        QFETCH(QString, tag);
        QFETCH(QString, path);
        QFETCH(QString, shortName);
        BackupLocationData backup;
        backup.setBackupType(type);
        backup.setTag(tag);
        backup.setPath(path);
        QCOMPARE(backup.shortName(), shortName);
    }

    void fileLocation()
    {
        FileLocationData file;
        // With no local file and no current location, the path falls back to one that is gone.
        file.goneLocations() << LocationData(1, 1, "s", QUuid(), "", "gone/a.mxf", false, QDateTime(), QVariant());
        QCOMPARE(file.localPath(), QString("gone/a.mxf"));
        QCOMPARE(file.baseName(), QString("a"));
        QTemporaryDir dir;
        // The file has to exist on disk, since the expected local status comes from its QFileInfo.
        // From then on its path wins over that of the gone location.
        QFile local(dir.filePath("local.mxf"));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.close();
        file.setFileInfo(QFileInfo(local.fileName()));
        QCOMPARE(file.localPath(), local.fileName());
        QCOMPARE(file.statusFlags(), int(FileData::StatusLocal));

        file.addLocation(LocationData(1, 2, "s", QUuid(), "", "a.mxf", false, QDateTime(), QVariant()));
        const QVariantMap json = file.toJSON(SystemData::DisplayValues).toMap();
        QCOMPARE(json.value("status_text"), QVariant("Local, Online"));
        QCOMPARE(json.value("display_name"), QVariant("local"));

        file.fileData().setPlaceholder(true);
        // Clears the mark left by setPlaceholder(), so that the last check speaks for fromJSON()
        // alone.
        file.fileData().clearModified();
        // An empty map is a full answer, not a partial update: locations and placeholder mark go
        // back to their defaults, and nothing counts as modified.
        QVERIFY(file.fromJSON(QVariantMap{}));
        QVERIFY(file.locations().isEmpty());
        QVERIFY(!file.fileData().isPlaceholder());
        QVERIFY(!file.fileData().isModified());
    }

    void clipMetadataAndCapture()
    {
        ClipMetaData metadata;
        const QVariantMap json = metadata.toJSON(0).toMap();
        QCOMPARE(json.keys(), QStringList({"captured", "clip_name", "clip_name_with_extension", "scene", "take",
                                           "timecode_in", "timecode_out"}));
        QVERIFY(json.value("timecode_in").isNull());
        // The expected warning has to be announced before the call that causes it. The timecode is
        // skipped and its field stays unmarked, yet fromJSON() still returns true.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignoring unreadable"));
        QVERIFY(metadata.fromJSON(QVariantMap{{"timecode_in", "10:00:00:00"}}));
        QVERIFY(!metadata.isFieldModified(ClipMetaData::TimecodeInField));
        QCOMPARE(metadata.metadataID(), -1);

        CaptureData capture;
        capture.setProject("p");
        capture.setChunkGroupIndex(0);
        // Here a key missing from the map leaves the field alone, so the project set before
        // survives.
        QVERIFY(capture.fromJSON(QVariantMap{{"source", "S"}}));
        QCOMPARE(capture.project(), QString("p"));
        capture.clearModified();
        // Source and chunk group index are written even when unmarked, and an index of 0 counts as
        // a value. The unmarked project is left out.
        QCOMPARE(capture.toJSON(SystemData::ModifiedOnly).toMap(),
                 (QVariantMap{{"source", "S"}, {"chunk_group_index", 0}}));
    }
};

QTEST_GUILESS_MAIN(TestFileData)
#include "tst_filedata.moc"
