#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/readerinformationprovider.h"
#include "assetsfixture.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using TestSupport::MessageLog;
namespace Fixtures = TestSupport::MediaFixtures;

class TestClipGeneration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void localClipDescribesItsMedia_data();
    void localClipDescribesItsMedia();
    void mxfAudioPartIsNeverLoaded();
    void fileGoneBeforeItsFirstPass();
    void slowDeviceGetsNoFullPass();
    void withoutProviderTheClipIsNotRunForEver();
    void oneFileGivesOneClip();

private:
    static Media::OpenSpec specOf(const QString &primary, const QStringList &audio = {});
    AssetsFixture m_fixture;
    QTemporaryDir m_dir;
};

Media::OpenSpec TestClipGeneration::specOf(const QString &primary, const QStringList &audio)
{
    Media::OpenSpec spec;
    spec.setPrimary(primary);
    spec.setAudioFiles(audio);
    return spec;
}

void TestClipGeneration::initTestCase()
{
    QVERIFY(m_fixture.start());
    for (const char *folder : { "png", "jpeg" })
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
    const QStringList made = Fixtures::make(m_dir.path(),
                                            { { "png/f%04d.png", Fixtures::video({ "-f", "image2" }) },
                                              { "jpeg/f%04d.jpg", Fixtures::video({ "-f", "image2" }) },
                                              { "stereo.wav", Fixtures::audio({ "-ac", "2", "-c:a", "pcm_s16le" }) },
                                              { "mono.wav", Fixtures::audio({ "-c:a", "pcm_s24le" }) } },
                                            0.2);
    QCOMPARE(made.size(), 4);
}

void TestClipGeneration::localClipDescribesItsMedia_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("audio");
    QTest::addColumn<QList<int>>("channels"); // running numbers of the audio essences
    QTest::newRow("png with stereo sound") << "png/f%04d.png" << QStringList{ "stereo.wav" } << QList<int>{ 0, 1 };
    QTest::newRow("jpeg with two sounds") << "jpeg/f%04d.jpg" << QStringList{ "stereo.wav", "mono.wav" }
                                          << QList<int>{ 0, 1, 2 };
    QTest::newRow("png alone") << "png/f%04d.png" << QStringList() << QList<int>();
}

void TestClipGeneration::localClipDescribesItsMedia()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, audio);
    QFETCH(QList<int>, channels);
    const QString first = m_dir.filePath(QString(pattern).replace("%04d", "0001"));
    QStringList audioPaths;
    for (const QString &name : audio)
        audioPaths.append(m_dir.filePath(name));
    ClipPtr clip = Clip::createClip(specOf(first, audioPaths));
    QVERIFY(clip);
    QTRY_VERIFY_WITH_TIMEOUT(clip->isValid() && !clip->isGeneratePending(), 10000);
    // The image sequence as ffprobe counts it.
    const auto video = Fixtures::probe(m_dir.filePath(pattern), "v", { "duration_ts" });
    QCOMPARE(clip->period().frameCount(), video.value("duration_ts").toLongLong());
    QCOMPARE(clip->localVideoFilePath(), QFileInfo(first).absoluteFilePath());
    QVERIFY(!clip->videoCodecName().isEmpty());
    const QList<Kelm::AudioEssenceData> essences = clip->audioEssences();
    QList<int> numbers;
    for (const Kelm::AudioEssenceData &essence : essences)
        numbers.append(essence.channel());
    QCOMPARE(numbers, channels);
    if (!audio.isEmpty()) {
        const auto sound = Fixtures::probe(audioPaths.first(), "a", { "sample_rate" });
        QCOMPARE(clip->audioSampleRate(), sound.value("sample_rate").toInt());
        QCOMPARE(essences.first().file().fileInfo().absoluteFilePath(), QFileInfo(audioPaths.first()).absoluteFilePath());
    }
    QCOMPARE(clip->id(), -1); // no database knows it
    QVERIFY(clip->clipData().metadata().captured().isValid());
    // The generator lets go of it before the next case asks for the same file.
    QTRY_COMPARE_WITH_TIMEOUT(int(clip->ref.loadAcquire()), 1, 5000);
}

void TestClipGeneration::mxfAudioPartIsNeverLoaded()
{
    QFile part(m_dir.filePath("CLIPA01.mxf"));
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write("not really");
    part.close();
    ClipPtr clip(new Clip(specOf(part.fileName()), false));
    QCOMPARE(clip->generate(), Kelm::Asset::NothingDone);
    QVERIFY(!clip->isValid());
    QVERIFY(!clip->isGeneratePending());
}

void TestClipGeneration::fileGoneBeforeItsFirstPass()
{
    QFile file(m_dir.filePath("gone.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    ClipPtr clip(new Clip(specOf(file.fileName()), false));
    QVERIFY(clip->hasOpenSpec());
    QVERIFY(file.remove());
    QCOMPARE(clip->generate(), Kelm::Asset::Done);
    QVERIFY(!clip->isValid());
}

void TestClipGeneration::slowDeviceGetsNoFullPass()
{
    QFile file(m_dir.filePath("garbage.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no picture in here");
    file.close();
    Media::OpenSpec spec = specOf(file.fileName());
    spec.setFastDevice(false);
    MessageLog log;
    ClipPtr clip = Clip::createClip(spec);
    QVERIFY(log.contains(QtWarningMsg, "Clip::createClip - disabling full pass due to slow device"));
    QTRY_VERIFY_WITH_TIMEOUT(!clip->isGeneratePending(), 10000);
    QVERIFY(!clip->isValid());
    QVERIFY(log.contains(QtDebugMsg, "generate made invalid"));
}

void TestClipGeneration::withoutProviderTheClipIsNotRunForEver()
{
    Kelm::AssetDataGenerator *generator = Kelm::AssetDataGenerator::instance();
    generator->setProvider(nullptr);
    MessageLog log;
    ClipPtr clip = Clip::createClip(QFileInfo(m_dir.filePath("png/f0001.png")));
    QTRY_VERIFY_WITH_TIMEOUT(!clip->isGeneratePending() && generator->runningCount() == 0, 10000);
    QVERIFY(!clip->isValid());
    QCOMPARE(generator->pendingCount(), 0);
    QCOMPARE(log.warnings().filter("no media information provider").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(clip->ref.loadAcquire()), 1, 5000);
    generator->setProvider(std::make_shared<Kelm::ReaderInformationProvider>());
}

void TestClipGeneration::oneFileGivesOneClip()
{
    const QFileInfo file(m_dir.filePath("png/f0002.png"));
    ClipPtr first = Clip::createClip(file);
    ClipPtr second = Clip::createClip(file); // before and after its generation
    QCOMPARE(second, first);
    QTRY_VERIFY_WITH_TIMEOUT(first->isValid() && !first->isGeneratePending(), 10000);
    QCOMPARE(Clip::createClip(file), first);
}

QTEST_GUILESS_MAIN(TestClipGeneration)
#include "tst_clipgeneration.moc"
