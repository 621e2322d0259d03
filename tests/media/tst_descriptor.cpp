/*
 * Checks the descriptor, track and clip records and the variant maps made from descriptors. The
 * variant form tells null strings from empty ones and leaves out the key of an id that is null.
 * Offsets are stored inside the descriptor's own data map, so the data has to be set before them,
 * and the first value given for an offset stays.
 */
#include "media/clipinfo.h"
#include "media/descriptor.h"
#include "media/trackinfo.h"

#include <QtTest>

using namespace Media;

class TestDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void variantForms_data();
    void variantForms();
    void offsetsAreSetOnce();
    void trackRecords();
};

void TestDescriptor::variantForms_data()
{
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("idKeys");
    QTest::newRow("no ids") << QString() << QString() << QString() << QStringList();
    QTest::newRow("file id only") << QString() << "urn:file" << QString() << QStringList{"file_mob_id"};
    // QMap returns its keys in ascending order, so this list is sorted and does not follow the
    // columns.
    QTest::newRow("all ids") << "m" << "f" << "s" << QStringList{"file_mob_id", "master_mob_id", "source_mob_id"};
    // Presence hangs on null, not on emptiness: QString("") is empty but not null, so its key is
    // written.
    QTest::newRow("empty but not null id") << QString("") << QString() << QString() << QStringList{"master_mob_id"};
}

void TestDescriptor::variantForms()
{
    QFETCH(QString, master);
    QFETCH(QString, file);
    QFETCH(QString, source);
    QFETCH(QStringList, idKeys);
    VideoDescriptor d;
    d.masterMobId = master;
    d.fileMobId = file;
    d.sourceMobId = source;
    const QVariantMap map = d.toVariantMap().toMap();
    QVERIFY(map.contains("mxf_descriptor_data"));
    // The key is there even without data. Checking contains first matters, since value() also
    // gives a null variant for a missing key.
    QVERIFY(map.value("mxf_descriptor_data").isNull());
    QCOMPARE(map.contains("mob_ids"), !idKeys.isEmpty());
    QCOMPARE(map.size(), idKeys.isEmpty() ? 1 : 2);
    QCOMPARE(map.value("mob_ids").toMap().keys(), idKeys);
    if (!file.isNull())
        QCOMPARE(map.value("mob_ids").toMap().value("file_mob_id").toString(), file);
}

void TestDescriptor::offsetsAreSetOnce()
{
    VideoDescriptor empty;
    // Without data the offsets have nowhere to go, and setting them must not create any.
    empty.setDataOffset(4096);
    empty.setFrameIndexOffset(10240);
    QVERIFY(!empty.hasData());

    VideoDescriptor d;
    d.setData(QVariantMap{{"StoredWidth", 1920}});
    d.setDataOffset(4096);
    d.setDataOffset(8192);
    d.setFrameIndexOffset(10240);
    d.setFrameIndexOffset(1);
    const QVariantMap data = d.data().toMap();
    QCOMPARE(data.value("dataOffset").toLongLong(), 4096LL);
    // The index offset is stored relative to the data offset: 10240 - 4096 = 6144.
    QCOMPARE(data.value("frameIndexOffset").toLongLong(), 6144LL);
    QCOMPARE(data.value("StoredWidth").toInt(), 1920);
    QCOMPARE(d.toVariantMap().toMap().value("mxf_descriptor_data").toMap(), data);
}

void TestDescriptor::trackRecords()
{
    const TrackLocation none;
    QVERIFY(none.isNull());
    VideoDescriptor d;
    d.setData(QVariantMap{{"k", 1}});
    d.fileMobId = "f";
    VideoTrackInfo video(TrackLocation(QUrl("file:///a.mxf"), 2), Encoding());
    video.setDescriptor(d);
    QCOMPARE(video.descriptor().fileMobId, QString("f"));
    QCOMPARE(video.descriptor().data(), d.data());

    const AudioTrackInfo audio(TrackLocation(QUrl("file:///a.mxf"), 3), 2, 48000, qint64(96000),
                               AudioEncoding::pcm24le(), AudioDescriptor());
    QCOMPARE(audio.length().value(), 96000LL);
    QCOMPARE(audio.encoding().id(), AudioEncoding::pcm24le().id());

    // No data encoding has this id, so the track ends up with the null one.
    const DataTrackInfo unknown(TrackLocation(), 987654);
    QCOMPARE(unknown.encoding().internalName(), QString("null"));

    ClipInfo clip;
    QCOMPARE(clip.start, -1);
    QVERIFY(!clip.hasTracks());
    clip.audioTracks << audio;
    QVERIFY(clip.hasTracks());
}

QTEST_GUILESS_MAIN(TestDescriptor)
#include "tst_descriptor.moc"
