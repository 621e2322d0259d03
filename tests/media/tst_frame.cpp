/*
 * Checks that a default Frame offers empty parts, and that a filled one refers to the buffers of
 * its picture and audio owners while keeping its own aspect ratio.
 */
#include "media/frame.h"
#include "media/ownedaudio.h"
#include "media/ownedpicture.h"

#include <QtTest>

using namespace Media;

class TestFrame : public QObject
{
    Q_OBJECT

private slots:
    void nullFrame();
    void shortFrameSharesItsMembers();
};

void TestFrame::nullFrame()
{
    const Frame f;
    QVERIFY(f.isNull());
    // The accessors must be usable on a null frame, giving empty objects without a prior isNull()
    // check.
    QCOMPARE(f.audio().sampleCount(), 0);
    QVERIFY(f.audio().isNull());
    QVERIFY(f.ancData().packets.isEmpty());
    QCOMPARE(f.ancData().encodingId, 0);
    QVERIFY(f.data().isEmpty());
}

void TestFrame::shortFrameSharesItsMembers()
{
    OwnedPicture picture(PackingYuv420p, 1, 0, FrameGeometry::fromSize(16, 8), ColorTable());
    OwnedInterleavedAudio audio(AudioSpec(AudioPacking::pcm16le, 48000, 2), 1920);
    const FrameAncPacket packet = FrameAncPacket::fromCaptionSample(QByteArray(12, 'c'));
    Frame f(picture.picture(), audio.toInterleavedAudio(), FrameAncData(packet, 2400));
    QCOMPARE(f.ancData().packets.size(), 1);
    QCOMPARE(f.ancData().encodingId, 2400);
    QCOMPARE(f.audio().sampleCount(), 1920);
    // Only one audio was passed in, so index 1 gives a null audio instead of failing.
    QVERIFY(f.audio(1).isNull());
    // No pixels or samples are copied: the frame sees writes through its holders.
    picture.picture().plane(0).data().data()[3] = 99;
    QCOMPARE(int(f.picture().plane(0).data().constData()[3]), 99);
    // The aspect ratio changes the picture and nothing else.
    const Frame before = f;
    // The copy taken just before must keep its unset ratio: frames share pixels, but changing the
    // ratio of one must not reach the other.
    f.setAspectRatio(AspectRatio(16, 9, AspectRatio::DisplayAspectRatio));
    QCOMPARE(f.picture().aspectRatio(), AspectRatio(16, 9, AspectRatio::DisplayAspectRatio));
    QVERIFY(!before.picture().aspectRatio().isValid());
    QCOMPARE(f.audio().sampleCount(), 1920);
}

QTEST_GUILESS_MAIN(TestFrame)
#include "tst_frame.moc"
