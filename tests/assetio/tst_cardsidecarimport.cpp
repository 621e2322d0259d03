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

// A sidecar with its namespace declarations left as %NS.
const QByteArray namespacedSidecar =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NonRealTimeMeta "
    "xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\" %NS><Title>Harbour</Title>"
    "<Description>3</Description></NonRealTimeMeta>";

// A namespace URI that, pasted into a query, would end the query's string
// and go on as query text, nesting the query compiler a level per minus sign.
QByteArray hostileNamespace(int minuses)
{
    return "xmlns:zz='urn:x\"; declare variable $v := " + QByteArray(minuses, '-')
           + "1; declare variable $w := \"x'";
}

Kelm::MetadataMapping mappingFor(AssetIO::ImportExportFormat format)
{
    Kelm::MetadataMapping mapping = cardMapping();
    mapping.setBaseFormat(format);
    mapping.setName("card sidecars");
    return mapping;
}

// Per card kind: where a card keeps its first and second clip's movie and
// sidecar, and what else it needs to be known as that kind.
struct CardKind
{
    const char *name;
    AssetIO::ImportExportFormat format;
    QStringList movies;
    QStringList sidecars;
    QStringList others;
};

const QList<CardKind> &cardKinds()
{
    static const QList<CardKind> kinds = {
        {"Canon XF", AssetIO::ImportExportCanonXFDevice,
         {"CONTENTS/CLIPS001/AA0001/AA000101.MXF", "CONTENTS/CLIPS001/AA0002/AA000201.MXF"},
         {"CONTENTS/CLIPS001/AA0001/AA0001.XML", "CONTENTS/CLIPS001/AA0002/AA0002.XML"},
         {}},
        {"FS5", AssetIO::ImportExportXDCAMDevice, {"PRIVATE/XDROOT/Clip/C0001.MXF", "PRIVATE/XDROOT/Clip/C0002.MXF"},
         {"PRIVATE/XDROOT/Clip/C0001M01.XML", "PRIVATE/XDROOT/Clip/C0002M01.XML"},
         {"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS"}},
    };
    return kinds;
}

} // namespace

class TestCardSidecarImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cardClipsTakeTheirSidecars();
    void hostileSidecarReadsAsItsPlainTwin_data();
    void hostileSidecarReadsAsItsPlainTwin();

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

void TestCardSidecarImport::hostileSidecarReadsAsItsPlainTwin_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("minuses");
    for (int i = 0; i < cardKinds().size(); ++i) {
        QTest::addRow("%s, stack overflow", cardKinds().at(i).name) << i << 30000;
        QTest::addRow("%s, minutes of compiling", cardKinds().at(i).name) << i << 10000;
    }
}

// A card whose second clip's sidecar has a namespace URI holding query text:
// once the card's folder is opened, both clips take the same values, the
// second as from the same sidecar with a plain URI.
void TestCardSidecarImport::hostileSidecarReadsAsItsPlainTwin()
{
    QFETCH(int, kind);
    QFETCH(int, minuses);
    const CardKind &card = cardKinds().at(kind);
    const QString root = m_dir.filePath(QString("%1-%2").arg(QString(card.name).remove(' ')).arg(minuses));
    for (const QString &path : card.movies + card.others)
        writeFile(root + "/" + path, QByteArray(64, '\0'));
    writeFile(root + "/" + card.sidecars.at(0), QByteArray(namespacedSidecar).replace("%NS", "xmlns:zz='urn:x'"));
    writeFile(root + "/" + card.sidecars.at(1), QByteArray(namespacedSidecar).replace("%NS", hostileNamespace(minuses)));
    DevicesMonitor::instance()->addFakeDevices({root});
    Device *device = DevicesMonitor::instance()->device(QDir(root));
    QVERIFY(device);
    QVERIFY(device->metaDataImportFormat() == card.format);
    CustomUI::instance()->metadataMappings() = {mappingFor(card.format)};

    DeviceStore store({QDir(root)});
    const Kelm::ClipPtr twin = Kelm::Clip::fromData(clipWithVideo(1, "clip 1", root + "/" + card.movies.at(0)));
    const Kelm::ClipPtr hostile = Kelm::Clip::fromData(clipWithVideo(2, "clip 2", root + "/" + card.movies.at(1)));
    store.appendEntry(new AssetEntry(twin));
    store.appendEntry(new AssetEntry(hostile));
    QTRY_COMPARE_WITH_TIMEOUT(store.count(), 2, 20000);
    QCOMPARE(twin->clipData().metadata().scene(), QString("Harbour"));
    QCOMPARE(twin->clipData().metadata().take(), QString("3"));
    QCOMPARE(hostile->clipData().metadata().scene(), twin->clipData().metadata().scene());
    QCOMPARE(hostile->clipData().metadata().take(), twin->clipData().metadata().take());
    QCOMPARE(hostile->clipData().metadata().clipName(), QString("clip 2"));
}

QTEST_MAIN(TestCardSidecarImport)
#include "tst_cardsidecarimport.moc"
