#include "assetio/cardsidecarimport.h"
#include "browser/assetentry.h"
#include "browser/devicestore.h"
#include "data/importexportformat.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "support/messagelog.h"
#include "widgets/customui/customui.h"

#include "assets/assetsfixture.h"

#include <QTemporaryDir>
#include <QtTest>

using TestSupport::MessageLog;

namespace {

// A clip's sidecar as an XDCAM EX camera writes it, with its namespace.
QByteArray sidecar(const QString &title, const QString &take)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">"
                          "<Duration value=\"250\"/><Title usAscii=\"%1\">%1</Title>"
                          "<Description>%2</Description></NonRealTimeMeta>")
        .arg(title, take)
        .toUtf8();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

Kelm::MetadataMapping cardMapping()
{
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(AssetIO::ImportExportXDCAMDevice);
    mapping.setName("EX cards");
    Kelm::MetadataFieldMapping scene;
    scene.fromJSON(QVariantMap{{"match_criteria", "//Title"}, {"fixed_field", "SCENE"}, {"overwrite_behaviour", 1}});
    Kelm::MetadataFieldMapping take;
    take.fromJSON(QVariantMap{{"match_criteria", "//Description"}, {"fixed_field", "TAKE"}, {"overwrite_behaviour", 1}});
    mapping.setFieldMappings({scene, take});
    return mapping;
}

} // namespace

class TestCardSidecarImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cardClipsTakeTheirSidecars();

private:
    QTemporaryDir m_dir;
    AssetsFixture m_fixture;
};

void TestCardSidecarImport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_fixture.start());
    // What the program does at start-up.
    AssetIO::registerCardSidecarImport();
}

void TestCardSidecarImport::cardClipsTakeTheirSidecars()
{
    // A generated XDCAM EX card: one clip folder per clip, each with its
    // movie and its sidecar; the third clip's folder holds two XML files, so
    // no sidecar is its own.
    const QString root = m_dir.filePath("EXCARD");
    const QString clips = root + "/BPAV/CLPR/";
    for (const char *name : {"800_0001_01", "800_0002_01", "800_0003_01"})
        writeFile(clips + QString("%1/%1.MP4").arg(name), QByteArray(64, '\0'));
    writeFile(clips + "800_0001_01/800_0001_01M01.XML", sidecar("Harbour", "3"));
    writeFile(clips + "800_0002_01/800_0002_01M01.XML", sidecar("Quay &amp; boats", "1"));
    writeFile(clips + "800_0003_01/800_0003_01M01.XML", sidecar("Lost", "9"));
    writeFile(clips + "800_0003_01/800_0003_01R01.XML", sidecar("Lost", "9"));
    DevicesMonitor::instance()->addFakeDevices({root});
    Device *device = DevicesMonitor::instance()->device(QDir(root));
    QVERIFY(device);
    QVERIFY(device->metaDataImportFormat() == AssetIO::ImportExportXDCAMDevice);

    auto cardClip = [&clips](int id, const char *name) {
        return Kelm::Clip::fromData(
            clipWithVideo(id, QString("clip %1").arg(id), clips + QString("%1/%1.MP4").arg(name)));
    };

    // Without a card mapping in the template the clips stay as the card gave them.
    CustomUI::instance()->metadataMappings() = {};
    {
        DeviceStore store({QDir(root)});
        const Kelm::ClipPtr clip = cardClip(1, "800_0001_01");
        store.appendEntry(new AssetEntry(clip));
        QTRY_COMPARE_WITH_TIMEOUT(store.count(), 1, 20000);
        QCOMPARE(clip->clipData().metadata().scene(), QString());
    }

    CustomUI::instance()->metadataMappings() = {cardMapping()};
    MessageLog log;
    DeviceStore store({QDir(root)});
    const Kelm::ClipPtr first = cardClip(1, "800_0001_01");
    const Kelm::ClipPtr second = cardClip(2, "800_0002_01");
    const Kelm::ClipPtr third = cardClip(3, "800_0003_01");
    for (const Kelm::ClipPtr &clip : {first, second, third})
        store.appendEntry(new AssetEntry(clip));
    // The sidecars are read off the window's thread: the entries join once read.
    QTRY_COMPARE_WITH_TIMEOUT(store.count(), 3, 20000);
    // Each clip reads its own sidecar through the template's card mapping.
    QCOMPARE(first->clipData().metadata().scene(), QString("Harbour"));
    QCOMPARE(first->clipData().metadata().take(), QString("3"));
    QCOMPARE(second->clipData().metadata().scene(), QString("Quay & boats"));
    QCOMPARE(second->clipData().metadata().take(), QString("1"));
    // The names and ids stay the card's.
    QCOMPARE(second->clipData().metadata().clipName(), QString("clip 2"));
    QCOMPARE(second->clipData().clipID(), 2);
    // Two XML files: no sidecar is the clip's, and nothing is taken from either.
    QCOMPARE(third->clipData().metadata().scene(), QString());
    QVERIFY(log.contains(QtWarningMsg, "unexpected number of XML files"));
}

QTEST_MAIN(TestCardSidecarImport)
#include "tst_cardsidecarimport.moc"
