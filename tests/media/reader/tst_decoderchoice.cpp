/*
 * Exercises the table that maps encoding families to video decoder makers. decoderFor() wraps an
 * encoding in a fake container and asks DecoderChoice for a decoder; the tests then compare the
 * decoder, what the maker saw and the warning for families that are registered, unregistered,
 * built in or unknown. Registrations outlast a test, so cleanup() removes them. The last test
 * leaves the table alone and checks how a decoder's override changes its effective encoding.
 */
#include "media/reader/decoderchoice.h"
#include "readerfakes.h"
#include "support/messagelog.h"

#include <QTest>

using Media::DecoderChoice;
using Media::Encoding;
using ReaderFakes::ContainerConfig;
using ReaderFakes::FakeContainer;

namespace {

// The container dies when this returns, while the decoder lives on. Makers used with it must copy
// what they need and must not keep the reference.
std::unique_ptr<Media::VideoDecoder> decoderFor(const Encoding &encoding)
{
    ContainerConfig config;
    config.encoding = encoding;
    FakeContainer container(Media::OpenSpec(), config);
    return DecoderChoice::create(container);
}

// Gives the first encoding of the family in the registry's order, or a null one if the family has
// none; callers have to check for that.
Encoding ofFamily(Encoding::Family family)
{
    for (const Encoding &encoding : Encoding::all()) {
        if (encoding.family() == family)
            return encoding;
    }
    return Encoding();
}

const QList<Encoding::Family> registeredFamilies()
{
    // cleanup() clears exactly these families, so a test that registers another one has to add it
    // here.
    return {47, 15, 16, 19, 11, 13, 14, 10, 12, 30, 45, 17, 18, 20, 21, 22, 25, 26, 42, 50, 24, 39, 28, 46};
}

} // namespace

class TestDecoderChoice : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void codecFamiliesAreNotSupportedUntilRegistered();
    void registeredMakerGetsTheContainerAndItsEncoding();
    void cineFormHasNoDecoder();
    void otherFamiliesHaveNoDecoder_data();
    void otherFamiliesHaveNoDecoder();
    void builtInFamiliesCannotBeTakenOver();
    void effectiveEncodingIsTheOverrideOnceSet();
};

void TestDecoderChoice::cleanup()
{
    for (Encoding::Family family : registeredFamilies())
        DecoderChoice::registerMaker(family, DecoderChoice::Maker());
}

void TestDecoderChoice::codecFamiliesAreNotSupportedUntilRegistered()
{
    for (Encoding::Family family : registeredFamilies()) {
        // Asked before the null check below, so that family 22 is covered at least this far.
        QVERIFY2(DecoderChoice::takesMaker(family), qPrintable(QString::number(family)));
        const Encoding encoding = ofFamily(family);
        if (encoding.isNull())
            continue; // the registry has no encoding of family 22
        TestSupport::MessageLog log;
        QVERIFY(!decoderFor(encoding));
        QVERIFY2(log.contains(QtWarningMsg, QStringList{"Media::GeneralReader:", Encoding::familyName(family),
                                                        "decoding not supported yet"}),
                 qPrintable(log.warningText()));
    }
}

void TestDecoderChoice::registeredMakerGetsTheContainerAndItsEncoding()
{
    Media::FrameRate rateSeen;
    Encoding encodingSeen;
    // The lambda writes to local variables by reference and stays registered until cleanup(),
    // after they are gone. That works because nothing asks for a decoder of family 19 in between.
    DecoderChoice::registerMaker(19, [&](Media::Container &container, const Encoding &encoding) {
        rateSeen = container.frameRate();
        encodingSeen = encoding;
        return std::make_unique<ReaderFakes::FakeDecoder>(encoding, ReaderFakes::DecoderConfig());
    });
    QVERIFY(DecoderChoice::hasMaker(19));
    const std::unique_ptr<Media::VideoDecoder> decoder = decoderFor(Media::Encodings::h264());
    QVERIFY(decoder);
    QCOMPARE(decoder->encoding(), Media::Encodings::h264());
    QCOMPARE(encodingSeen, Media::Encodings::h264());
    // decoderFor() sets only the encoding, so 25/1 is the default rate of ContainerConfig; seeing
    // it shows that the maker got the real container.
    QCOMPARE(rateSeen, Media::FrameRate(25, 1, false));
}

void TestDecoderChoice::cineFormHasNoDecoder()
{
    TestSupport::MessageLog log;
    QVERIFY(!decoderFor(Media::Encodings::cineform()));
    QVERIFY(log.contains(QtWarningMsg, "Media::GeneralReader: no cinefrom decode, can't handle CFHD"));
}

void TestDecoderChoice::otherFamiliesHaveNoDecoder_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("name");
    QTest::newRow("avid proxy") << 29 << "Avid Proxy";
    QTest::newRow("null") << 0 << "";
}

void TestDecoderChoice::otherFamiliesHaveNoDecoder()
{
    QFETCH(int, family);
    QFETCH(QString, name);
    QVERIFY(!DecoderChoice::takesMaker(family));
    TestSupport::MessageLog log;
    // Family 0 stands for a default encoding and is not looked up in the registry.
    QVERIFY(!decoderFor(family ? ofFamily(family) : Encoding()));
    QVERIFY2(log.contains(QtWarningMsg, QStringList{"Media::GeneralReader: can't handle encoding type", name}),
             qPrintable(log.warningText()));
}

void TestDecoderChoice::builtInFamiliesCannotBeTakenOver()
{
    // None of these are in registeredFamilies(), so cleanup() would not remove them; the test
    // relies on the registration being refused.
    for (Encoding::Family family : {2, 3, 5, 6, 9, 27, 29, 31, 32, 40}) {
        TestSupport::MessageLog log;
        DecoderChoice::registerMaker(family, [](Media::Container &, const Encoding &) {
            return std::unique_ptr<Media::VideoDecoder>();
        });
        QVERIFY(log.contains(QtWarningMsg, "has a built-in decoder"));
        QVERIFY(!DecoderChoice::hasMaker(family));
    }
}

void TestDecoderChoice::effectiveEncodingIsTheOverrideOnceSet()
{
    ReaderFakes::FakeDecoder decoder(Media::Encodings::h264(), ReaderFakes::DecoderConfig());
    QCOMPARE(decoder.effectiveEncoding(), Media::Encodings::h264());
    // Setting a null encoding does not count as an override, so the decoder's own H.264 stays in
    // effect.
    decoder.setEncoding(Encoding());
    QCOMPARE(decoder.effectiveEncoding(), Media::Encodings::h264());
    decoder.setEncoding(Media::Encodings::hevc());
    QCOMPARE(decoder.effectiveEncoding(), Media::Encodings::hevc());
    // The override changes only the effective encoding; encoding() keeps reporting what the
    // decoder was built with.
    QCOMPARE(decoder.encoding(), Media::Encodings::h264());
    QVERIFY(decoder.decodedEncoding().isNull());
    QCOMPARE(decoder.setDecodeResolution(2), 0);
    QCOMPARE(decoder.pictureType(Mem::Section()), 0);
    QCOMPARE(decoder.packetInfo(Mem::Section()), 0);
}

QTEST_GUILESS_MAIN(TestDecoderChoice)
#include "tst_decoderchoice.moc"
