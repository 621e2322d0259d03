/*
 * Exercises the table that maps file types to container makers, and the defaults a container has
 * when it overrides little. Tests register recording makers through ContainerChoice, open a spec
 * through Container::create() and look at which maker ran, what it was given and what was logged.
 * The table outlives a single test, so cleanup() empties it again after each one. The last tests
 * skip the table and build a FrameRateContainer directly, to read base class answers that depend
 * on nothing but the frame rate.
 */
#include "media/reader/container.h"
#include "media/reader/containerchoice.h"
#include "readerfakes.h"
#include "support/messagelog.h"

#include <QTest>

using Media::Container;
using Media::ContainerChoice;
using Media::OpenSpec;
using Util::FileType;

namespace {

// The primary is given as a plain path but read back as a local file URL, which the test of the
// registered makers compares with QUrl::fromLocalFile().
OpenSpec specOf(const FileType &type)
{
    OpenSpec spec;
    spec.setPrimary(QStringLiteral("/clips/clip"));
    spec.setFileType(type);
    return spec;
}

// Registers a maker that records the type name it was asked for.
ContainerChoice::Maker recordingMaker(const QString &tag, QStringList *calls)
{
    // The tag is copied into the maker, but the list is reached through a pointer, so it must live
    // as long as the maker can still be called. The tests keep it as a local variable; cleanup()
    // later replaces the makers without calling them.
    return [tag, calls](const OpenSpec &spec) -> std::unique_ptr<Container> {
        *calls << tag + QLatin1Char(':') + spec.fileType().name();
        return std::make_unique<ReaderFakes::FakeContainer>(spec, ReaderFakes::ContainerConfig());
    };
}

// Serves both as the data rows of the first test and as the list that cleanup() empties. A type
// that a test registers but that is absent here would keep its maker, with a dangling list
// pointer, into the next test.
const QList<FileType> registeredTypes()
{
    return {FileType::mxfOpSonyCustom(), FileType::mxf(),  FileType::mxfOp1a(), FileType::mxfOp1b(),
            FileType::mxfOpAtom(),       FileType::mov(),  FileType::mp4(),     FileType::mpegTs(),
            FileType::mpegPs(),          FileType::mpegRaw(), FileType::avi(),  FileType::dv(),
            FileType::wmv(),             FileType::flv(),  FileType::r3d(),     FileType::braw()};
}

class FrameRateContainer : public ReaderFakes::FakeContainer
{
public:
    explicit FrameRateContainer(const Media::FrameRate &rate)
        : FakeContainer(OpenSpec(), config(rate))
    {
    }
    // Static because it runs while the base class is being constructed, before there is a
    // FrameRateContainer to call it on.
    static ReaderFakes::ContainerConfig config(const Media::FrameRate &rate)
    {
        ReaderFakes::ContainerConfig c;
        c.rate = rate;
        return c;
    }
};

} // namespace

class TestContainerChoice : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void typesOfOtherLibrariesAreNotSupportedUntilRegistered_data();
    void typesOfOtherLibrariesAreNotSupportedUntilRegistered();
    void registeredMakersGetTheirTypesWithACopyOfTheSpec();
    void builtInTypesCannotBeTakenOver();
    void typesWithoutAContainer_data();
    void typesWithoutAContainer();
    void baseDefaults();
    void timeConversionFollowsTheRateDenominator_data();
    void timeConversionFollowsTheRateDenominator();
};

// Qt Test calls this after every test function and every data row, also after a failed one. An
// empty maker removes the entry, and doing that for a type without one has no effect the tests
// could notice.
void TestContainerChoice::cleanup()
{
    for (const FileType &type : registeredTypes())
        ContainerChoice::registerMaker(type, ContainerChoice::Maker());
}

void TestContainerChoice::typesOfOtherLibrariesAreNotSupportedUntilRegistered_data()
{
    QTest::addColumn<QString>("type");
    for (const FileType &type : registeredTypes())
        QTest::newRow(qPrintable(type.name())) << type.name();
}

void TestContainerChoice::typesOfOtherLibrariesAreNotSupportedUntilRegistered()
{
    QFETCH(QString, type);
    // The row carries only the name, so the type is rebuilt from it; the test thus also needs
    // every name to lead back to a type that takes a maker.
    const FileType fileType(type);
    QVERIFY(ContainerChoice::takesMaker(fileType));
    QVERIFY(!ContainerChoice::hasMaker(fileType));
    TestSupport::MessageLog log;
    QVERIFY(!Container::create(specOf(fileType)));
    // All three strings are looked for, so the warning has to name the type that was refused and
    // not just say that something was.
    QVERIFY2(log.contains(QtWarningMsg, QStringList{"Media::ContainerChoice:", type, "container not supported yet"}),
             qPrintable(log.warningText()));
}

void TestContainerChoice::registeredMakersGetTheirTypesWithACopyOfTheSpec()
{
    QStringList calls;
    // The FFmpeg library serves Sony custom MXF; the MXF library the four others.
    ContainerChoice::registerMaker(FileType::mxfOpSonyCustom(), recordingMaker("ffmpeg", &calls));
    for (const FileType &type : {FileType::mxf(), FileType::mxfOp1a(), FileType::mxfOp1b(), FileType::mxfOpAtom()})
        ContainerChoice::registerMaker(type, recordingMaker("mxf", &calls));
    for (const FileType &type : {FileType::mxfOpSonyCustom(), FileType::mxf(), FileType::mxfOp1a(),
                                 FileType::mxfOp1b(), FileType::mxfOpAtom()}) {
        const std::unique_ptr<Container> container = Container::create(specOf(type));
        QVERIFY(container);
        // The spec is a temporary that is gone by now, so these answers can only come from what
        // the container kept for itself.
        QCOMPARE(container->openSpec().fileType(), type);
        QCOMPARE(container->openSpec().primary(), QUrl::fromLocalFile("/clips/clip"));
    }
    // Comparing the whole list proves more than the order: each create() ran exactly one maker,
    // once, and the general MXF entry did not catch the operational patterns that have their own.
    QCOMPARE(calls, QStringList({"ffmpeg:mxfopsonycustom", "mxf:mxf", "mxf:mxfop1a", "mxf:mxfop1b",
                                 "mxf:mxfopatom"}));
    // Registering again replaces; an empty maker removes.
    ContainerChoice::registerMaker(FileType::mxf(), recordingMaker("other", &calls));
    QVERIFY(Container::create(specOf(FileType::mxf())));
    QCOMPARE(calls.last(), QString("other:mxf"));
    ContainerChoice::registerMaker(FileType::mxf(), ContainerChoice::Maker());
    QVERIFY(!ContainerChoice::hasMaker(FileType::mxf()));
    // Removal concerns the one type named; its relatives keep their makers.
    QVERIFY(ContainerChoice::hasMaker(FileType::mxfOp1a()));
}

void TestContainerChoice::builtInTypesCannotBeTakenOver()
{
    QStringList calls;
    for (const FileType &type : {FileType::wav(), FileType::aiff(), FileType::kelmRawDir(), FileType::png(),
                                 FileType::dpx(), FileType::qlmIndex()}) {
        // A new log for each type, so a warning about an earlier type cannot satisfy the check for
        // this one.
        TestSupport::MessageLog log;
        ContainerChoice::registerMaker(type, recordingMaker("x", &calls));
        QVERIFY(log.contains(QtWarningMsg, "has a built-in container"));
        QVERIFY(!ContainerChoice::hasMaker(type));
    }
}

void TestContainerChoice::typesWithoutAContainer_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("index files") << "qlmindex";
    QTest::newRow("unknown") << "xyz";
    QTest::newRow("null") << QString();
}

void TestContainerChoice::typesWithoutAContainer()
{
    QFETCH(QString, type);
    // The null row travels as an empty string, which is turned into FileType::null() here instead
    // of going through the name constructor.
    const FileType fileType = type.isEmpty() ? FileType::null() : FileType(type);
    QVERIFY(!ContainerChoice::takesMaker(fileType));
    QVERIFY(!Container::create(specOf(fileType)));
}

void TestContainerChoice::baseDefaults()
{
    FrameRateContainer container(Media::FrameRate(25, 1, false));
    QVERIFY(container.colorTable().isEmpty());
    QCOMPARE(container.frameRateAt(7), Media::FrameRate(25, 1, false));
    QCOMPARE(container.averageFrameRate(), Media::FrameRate(25, 1, false));
    QVERIFY(!container.hasVariableFrameRate());
    QVERIFY(container.scene().isEmpty());
    QVERIFY(container.image().isNull());
    QVERIFY(container.metadata().isEmpty());
    // Asked for a reduced resolution, the base answers 0, and it declines draft decoding, while
    // bit depth and audio packing are accepted and can be read back.
    QCOMPARE(container.setDecodeResolution(2), 0);
    QVERIFY(!container.setDraftDecode(true));
    QVERIFY(container.setBitDepth(10));
    QCOMPARE(container.bitDepth(), 10);
    QVERIFY(container.setAudioPacking(Media::AudioPacking::pcm24le));
    QCOMPARE(container.audioPacking(), Media::AudioPacking::pcm24le);
    QVERIFY(!container.videoDescriptor(0));
    QVERIFY(!container.audioDescriptor(0));
    QVERIFY(!container.refreshIndex(std::any(42)));
    QVERIFY(!container.isXdcam());
}

void TestContainerChoice::timeConversionFollowsTheRateDenominator_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    QTest::addColumn<qint64>("timeOfFrame10");
    QTest::newRow("25") << 25 << 1 << qint64(10);
    // Time counts in units of one numerator-th of a second, so a frame lasts as many units as the
    // denominator: 10 frames at 30000/1001 are 10 * 1001 = 10010.
    QTest::newRow("29.97") << 30000 << 1001 << qint64(10010);
}

void TestContainerChoice::timeConversionFollowsTheRateDenominator()
{
    QFETCH(int, num);
    QFETCH(int, den);
    QFETCH(qint64, timeOfFrame10);
    FrameRateContainer container(Media::FrameRate(num, den, false));
    QCOMPARE(container.frameToTime(10), timeOfFrame10);
    QCOMPARE(container.timeToFrame(timeOfFrame10), 10);
    // The last unit inside frame 10 still belongs to it: 10010 + 1000 = 11010, and 11010 / 1001 is
    // 10 after truncation. At 25/1 a frame is one unit long and this repeats the check above.
    QCOMPARE(container.timeToFrame(timeOfFrame10 + den - 1), 10);
    // A rate without a denominator converts nothing.
    FrameRateContainer invalid{Media::FrameRate()};
    QCOMPARE(invalid.timeToFrame(100), 0);
}

QTEST_GUILESS_MAIN(TestContainerChoice)
#include "tst_containerchoice.moc"
