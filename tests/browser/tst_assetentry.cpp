#include "assets/assetsfixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"

#include <QTemporaryDir>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;

namespace {

class PlainStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
};

Kelm::ClipData withFrameSize(Kelm::ClipData record, int width, int height)
{
    Kelm::VideoEssenceData video = record.video().first();
    video.setSize(Media::FrameSize(width, height));
    record.setVideo({video});
    record.clearModified();
    return record;
}

} // namespace

class TestAssetEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void imageAndAudioDates();
    void formatNames_data();
    void formatNames();
    void aspectRatioFromFrameSize();
    void explorerAndOpenNeedRealMedia();
    void thumbnailIsFetchedOffTheGuiThreadOnce();
};

void TestAssetEntry::initTestCase()
{
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
}

void TestAssetEntry::imageAndAudioDates()
{
    // An image's dates and size come from its file record, and both dates agree.
    const QDateTime when(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    Kelm::ImageEssenceData image;
    Kelm::FileLocationData location{Kelm::FileData{}};
    location.fileData().setModifiedTime(when);
    location.fileData().setFilesize(4096);
    image.setFile(location);
    const AssetEntry imageEntry{Kelm::ImagePtr(new Kelm::Image(image, false))};
    QCOMPARE(imageEntry.fileSize(), qint64(4096));
    QCOMPARE(imageEntry.captured(), when);
    QCOMPARE(imageEntry.modified(), imageEntry.captured());

    // A sound-only clip without a capture date takes its first sound file's creation time.
    Kelm::ClipData record = clipRecord(5, QStringLiteral("sound"));
    Kelm::AudioEssenceData audio;
    Kelm::FileLocationData soundFile{Kelm::FileData{}};
    soundFile.fileData().setCreated(when.addDays(-1));
    audio.setFile(soundFile);
    record.audio() = {audio};
    record.clearModified();
    const AssetEntry clipEntry{ClipPtr(new Clip(record, false))};
    QCOMPARE(clipEntry.captured(), when.addDays(-1));
}

void TestAssetEntry::formatNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::newRow("mov") << "a.mov" << "MOV";
    QTest::newRow("upper-case extension") << "B.MP4" << "MP4";
    QTest::newRow("no extension") << "a" << "";
}

void TestAssetEntry::formatNames()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    // The type is read from the media file's name, which a clip knows once the file is there.
    QTemporaryDir dir;
    QFile media(dir.filePath(file));
    QVERIFY(media.open(QIODevice::WriteOnly));
    media.close();
    const AssetEntry entry{ClipPtr(new Clip(clipWithVideo(7, QStringLiteral("x"), media.fileName()), false))};
    QCOMPARE(entry.formatName(), format);
}

void TestAssetEntry::aspectRatioFromFrameSize()
{
    const AssetEntry hd{ClipPtr(new Clip(withFrameSize(clipWithVideo(8, "hd", "/nowhere/hd.mov"), 1920, 1080), false))};
    QCOMPARE(hd.aspectRatio().toRatioString(), QStringLiteral("16:9"));
    QCOMPARE(hd.frameWidth(), 1920);
    QCOMPARE(hd.frameHeight(), 1080);
    // Without any video there is no ratio and no size.
    const AssetEntry sound{ClipPtr(new Clip(clipRecord(9), false))};
    QVERIFY(!sound.aspectRatio().isValid());
    QCOMPARE(sound.frameWidth(), -1);
}

void TestAssetEntry::explorerAndOpenNeedRealMedia()
{
    // No asset, an asset not loaded, and media that is nowhere on this machine:
    // nothing is handed to another program.
    QVERIFY(!AssetEntry().showInExplorer());
    QVERIFY(!AssetEntry().openWithDefaultApplication());
    const ClipPtr unloaded(new Clip(clipWithVideo(10, "gone", "/nowhere/gone.mov"), false));
    unloaded->invalidate();
    QVERIFY(!AssetEntry(unloaded).showInExplorer());
    const AssetEntry missing{ClipPtr(new Clip(clipWithVideo(11, "missing", "/nowhere/missing.mov"), false))};
    QVERIFY(missing.localPath().isEmpty() || !QFileInfo::exists(missing.localPath()));
    QVERIFY(!missing.openWithDefaultApplication());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("here.mov"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const AssetEntry here{ClipPtr(new Clip(clipWithVideo(12, "here", path), false))};
    QCOMPARE(here.localPath(), path);
    QVERIFY(here.isPlayable());
    QVERIFY(!missing.isPlayable());
}

void TestAssetEntry::thumbnailIsFetchedOffTheGuiThreadOnce()
{
    PlainStore store;
    auto *entry = new AssetEntry(ClipPtr(new Clip(clipRecord(13), false)));
    store.addEntry(entry);
    QVERIFY(entry->thumbnailPending());
    QSignalSpy changed(&store, &AssetDataStore::dataChanged);
    store.requestThumbnail(entry);
    store.requestThumbnail(entry);
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!entry->thumbnailPending());
    // The decorated picture is made from the file type's picture when none came.
    QVERIFY(!entry->thumbnailWithStatus().isNull());
    // An entry removed while its picture is on the way gets nothing and nobody hears of it.
    auto *second = new AssetEntry(ClipPtr(new Clip(clipRecord(14), false)));
    store.addEntry(second);
    store.requestThumbnail(second);
    store.removeEntry(second);
    changed.clear();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(TestAssetEntry)
#include "tst_assetentry.moc"
