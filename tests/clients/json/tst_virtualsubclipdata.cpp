/*
 * Checks which keys a VirtualSubclipData puts into its JSON. The data function pairs a filled-in
 * value with the map expected from it, and the test function converts the value and compares the
 * two whole maps. A key too many therefore fails a row just as a missing one does.
 */
#include "clients/json/virtualsubclipdata.h"

#include <QtTest>

// addColumn() and QFETCH carry the value in a QVariant, which needs the type declared before their
// first use.
Q_DECLARE_METATYPE(VirtualSubclipData)

class TestVirtualSubclipData : public QObject
{
    Q_OBJECT

private slots:
    void writesWhatIsSet_data();
    void writesWhatIsSet();
};

void TestVirtualSubclipData::writesWhatIsSet_data()
{
    QTest::addColumn<VirtualSubclipData>("subclip");
    QTest::addColumn<QVariantMap>("expected");

    const Media::FrameRate pal(25, 1, false);
    VirtualSubclipData whole;
    whole.clipName = QStringLiteral("Virtual SubClip of Goal");
    // Written as hours:minutes:seconds:frames with the rate behind, so this one becomes
    // 10:00:01:02:25/1.
    whole.timecodeIn = Media::Timecode(10, 0, 1, 2, pal);
    whole.timecodeOut = Media::Timecode(10, 0, 5, 24, pal);
    whole.assetUuid = QUuid("{0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9}");
    whole.projectId = 3;
    whole.projectFolderId = 4;
    whole.thumbnail = QStringLiteral("t.png");
    QTest::newRow("every field") << whole
                                 << QVariantMap{ { "clip_name", "Virtual SubClip of Goal" },
                                                 { "timecode_in", "10:00:01:02:25/1" },
                                                 { "timecode_out", "10:00:05:24:25/1" },
                                                 { "asset_uuid", "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9" },
                                                 { "project_id", 3 },
                                                 { "project_folder_id", 4 },
                                                 { "thumbnail", "t.png" } };

    QTest::newRow("nothing set") << VirtualSubclipData() << QVariantMap();

    VirtualSubclipData noRate;
    // Both rates count as invalid, the default one and 25 over 0, so neither timecode may leave a
    // key.
    noRate.timecodeIn = Media::Timecode(1, 2, 3, 4, Media::FrameRate());
    noRate.timecodeOut = Media::Timecode(1, 2, 3, 4, Media::FrameRate(25, 0, false));
    QTest::newRow("timecodes without a valid rate") << noRate << QVariantMap();

    VirtualSubclipData folderOnly;
    // Folder 4 alone is expected to write nothing: the folder key depends on a project being set.
    folderOnly.projectFolderId = 4;
    QTest::newRow("folder without a project") << folderOnly << QVariantMap();

    VirtualSubclipData projectOnly;
    projectOnly.projectId = 3;
    // Folder 0 counts as unset, so project 3 goes out alone.
    projectOnly.projectFolderId = 0;
    QTest::newRow("project, folder 0") << projectOnly << QVariantMap{ { "project_id", 3 } };
}

void TestVirtualSubclipData::writesWhatIsSet()
{
    QFETCH(VirtualSubclipData, subclip);
    QFETCH(QVariantMap, expected);
    QCOMPARE(subclip.toJSON().toMap(), expected);
}

QTEST_APPLESS_MAIN(TestVirtualSubclipData)
#include "tst_virtualsubclipdata.moc"
