/*
 * Checks H264Decoder against clips encoded at run time and against hand-built SPS structures and
 * packets. A clip test writes its file with make(), cuts it with packets(), decodes it and
 * compares the pictures with ffmpeg's, with a second decoder's or with earlier copies; the SPS,
 * timecode and picture type tests call one decoder method directly. Rows come from the _data
 * slots, whose column names must match those that QFETCH and QTEST use. Each test builds its own
 * decoders and files, so none depends on what another left behind.
 */
#include "codecfixtures.h"

#include "media/encodings.h"
#include "media/reader/codec/h264decoder.h"
#include "media/reader/h264sps.h"
#include "support/messagelog.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

using namespace Media;
using namespace CodecFixtures;

class TestH264Decoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void frameAfterSeekEqualsFrameInOrder();
    void applySps_data();
    void applySps();
    void cameraTimecode_data();
    void cameraTimecode();
    void pictureTypes_data();
    void pictureTypes();
    void initializeNeedsDataAndGivesUpWithoutParameterSets();
    void damagedPacketsAreReportedNotFatal();
    void repeatedParameterSetsDecodeAsOnceAndCostTheirSize();
    void buffersAreWrittenAgainWhileAViewHoldsPictures_data();
    void buffersAreWrittenAgainWhileAViewHoldsPictures();
};

// frameBytes is the size of one ffmpeg picture in the reference format: 1920 * 1080 * 3 / 2 =
// 3110400 for 4:2:0, 720 * 576 * 2 = 829440 for 8-bit 4:2:2, and 5120 * 1080 = 5529600 for v210.
void TestH264Decoder::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("reference");
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<int>("packing");
    QTest::addColumn<bool>("exact");
    // 8-bit 4:2:0 at 1080p: coded 1088 lines, cropped to 1080; handed out as
    // decoded, so equal to ffmpeg's byte for byte.
    QTest::newRow("1080p 4:2:0 8-bit")
        << "1920x1080" << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-bf", "2"}
        << QStringList{"-pix_fmt", "yuv420p"} << 1920 * 1080 * 3 / 2 << int(PackingYuv420p) << true;
    QTest::newRow("576i 4:2:2 8-bit interlaced")
        << "720x576" << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv422p", "-flags",
                                    "+ildct+ilme", "-top", "1"}
        << QStringList{"-pix_fmt", "yuv422p"} << 720 * 576 * 2 << int(PackingYuv422p) << true;
    // v210 stores 6 pixels in 16 bytes, so a line of 1920 pixels takes 1920 / 6 * 16 = 5120 bytes.
    // The reference goes through ffmpeg's v210 encoder because the decoder hands this stream out
    // packed, not as planar yuv422p10le.
    QTest::newRow("1080p 4:2:2 10-bit as v210")
        << "1920x1080" << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv422p10le"}
        << QStringList{"-c:v", "v210"} << 5120 * 1080 << int(PackingUyvy10) << true;
}

void TestH264Decoder::decodesLikeFfmpeg()
{
    QFETCH(QString, size);
    QFETCH(QStringList, options);
    QFETCH(QStringList, reference);
    QFETCH(int, frameBytes);
    QFETCH(bool, exact);
    QTemporaryDir dir;
    const QString path = dir.path() + "/v.h264";
    QVERIFY(make(path, size, "25", 4, options));
    const QList<QByteArray> expected = CodecFixtures::reference(path, reference, frameBytes);
    QCOMPARE(expected.size(), 4);

    H264Decoder decoder(Encodings::h264());
    const QList<QByteArray> decoded = decodeAll(decoder, packets(path));
    QCOMPARE(decoded.size(), expected.size());
    QTEST(int(decoder.decodedEncoding().pixelPacking()), "packing");
    // For "1920x1080" the parts around the x give 1920 and 1080, so the encoding must report the
    // cropped height and not the 1088 coded lines.
    QCOMPARE(decoder.effectiveEncoding().frameSize(), FrameSize(size.section('x', 0, 0).toInt(),
                                                                size.section('x', 1, 1).toInt()));
    for (int i = 0; i < decoded.size(); ++i) {
        if (exact)
            QCOMPARE(decoded[i].toHex().left(64), expected[i].toHex().left(64));
        if (exact) {
            int at = 0;
            while (at < decoded[i].size() && at < expected[i].size() && decoded[i][at] == expected[i][at])
                ++at;
            QVERIFY2(decoded[i] == expected[i], qPrintable(QString("frame %1 differs at byte %2 of %3/%4")
                                                               .arg(i).arg(at).arg(decoded[i].size()).arg(expected[i].size())));
        }
        else
            QVERIFY2(psnr(decoded[i], expected[i]) >= 35, qPrintable(QString::number(psnr(decoded[i], expected[i]))));
    }
}

// Decodes the clip with two separate decoders, once from packet 0 and once from packet 6, and
// expects the same bytes for frames 6 to 11. It fails if a picture of the second GOP depends on
// anything decoded before its key frame.
void TestH264Decoder::frameAfterSeekEqualsFrameInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/g.h264";
    QVERIFY(make(path, "320x240", "25", 12, {"-c:v", "libx264", "-preset", "ultrafast", "-g", "6", "-bf", "2"}));
    const QList<QByteArray> all = packets(path);
    H264Decoder inOrder(Encodings::h264());
    const QList<QByteArray> pictures = decodeAll(inOrder, all);
    QCOMPARE(pictures.size(), 12);
    // From the second GOP's key frame after a reset: frames 6 to 11 again.
    H264Decoder seeking(Encodings::h264());
    const QList<QByteArray> again = decodeAll(seeking, all, 6);
    QCOMPARE(again.size(), 6);
    for (int i = 0; i < 6; ++i)
        QVERIFY2(again[i] == pictures[6 + i], qPrintable(QString("frame %1").arg(6 + i)));
}

// heightInMapUnits is the SPS field itself, one less than the count, and cropBottom is in crop
// units whose height depends on the chroma format and on field coding. A default QSize marks an
// SPS whose size must be refused.
void TestH264Decoder::applySps_data()
{
    QTest::addColumn<int>("chroma");
    QTest::addColumn<int>("frameMbsOnly");
    QTest::addColumn<int>("heightInMapUnits");
    QTest::addColumn<int>("cropBottom");
    QTest::addColumn<int>("lumaDepth");
    QTest::addColumn<int>("chromaDepth");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<int>("packing");
    // (67 + 1) * 16 = 1088 lines, less 4 units of 2 lines each, gives 1080.
    QTest::newRow("4:2:0 1088 cropped by 4 units") << 1 << 1 << 67 << 4 << 8 << 8 << QSize(1920, 1080) << 8
                                                   << int(PackingYuv420p);
    // With frameMbsOnly 0 a map unit covers two macroblock rows: (33 + 1) * 2 * 16 = 1088 lines,
    // less 2 units of 4 lines, gives 1080.
    QTest::newRow("field coded: crop units of 4 lines") << 1 << 0 << 33 << 2 << 8 << 8 << QSize(1920, 1080) << 8
                                                        << int(PackingYuv420p);
    // 4:2:2 chroma has full height, so a crop unit is a single line and it takes 8 of them to get
    // from 1088 to 1080.
    QTest::newRow("High 4:2:2 8-bit") << 2 << 1 << 67 << 8 << 8 << 8 << QSize(1920, 1080) << 8
                                      << int(PackingYuv422p);
    QTest::newRow("High 4:2:2 10-bit") << 2 << 1 << 67 << 8 << 10 << 10 << QSize(1920, 1080) << 10
                                       << int(PackingUyvy10);
    // Unequal depths keep bit depth 8 and PackingYuv422p, although chroma format 1 gives
    // PackingYuv420p in the first row. The frame size is still taken from the SPS.
    QTest::newRow("10-bit luma, 8-bit chroma changes nothing") << 1 << 1 << 67 << 4 << 10 << 8 << QSize(1920, 1080)
                                                               << 8 << int(PackingYuv422p);
    QTest::newRow("12-bit") << 3 << 1 << 67 << 8 << 12 << 12 << QSize(1920, 1080) << 12 << int(PackingYuv444p12);
    QTest::newRow("invalid chroma format") << 7 << 1 << 67 << 4 << 8 << 8 << QSize() << 8 << int(PackingYuv422p);
    QTest::newRow("implausible height") << 1 << 1 << 100000 << 0 << 8 << 8 << QSize() << 8 << int(PackingYuv420p);
}

void TestH264Decoder::applySps()
{
    QFETCH(int, chroma);
    QFETCH(int, frameMbsOnly);
    QFETCH(int, heightInMapUnits);
    QFETCH(int, cropBottom);
    QFETCH(int, lumaDepth);
    QFETCH(int, chromaDepth);
    QFETCH(QSize, size);
    H264::Sps sps;
    sps.chroma_format_idc = chroma;
    sps.frame_mbs_only_flag = frameMbsOnly;
    sps.pic_width_in_mbs_minus1 = 119;
    sps.pic_height_in_map_units_minus1 = heightInMapUnits;
    sps.frame_cropping_flag = 1;
    sps.frame_crop_bottom_offset = cropBottom;
    sps.bit_depth_luma_minus8 = lumaDepth - 8;
    sps.bit_depth_chroma_minus8 = chromaDepth - 8;
    sps.vui_parameters_present_flag = 1;
    // Full range is expected below on every row, so the flag has to be applied even when the
    // chroma format or the size is refused.
    sps.vui.video_full_range_flag = 1;
    H264Decoder decoder(Encodings::h264());
    TestSupport::MessageLog log;
    decoder.applySps(sps);
    const FrameSize expected = size.isValid() ? FrameSize(size.width(), size.height()) : FrameSize();
    QCOMPARE(decoder.streamEncoding().frameSize(), expected);
    QCOMPARE(decoder.frameEncoding().frameSize(), expected);
    QTEST(decoder.bitDepth(), "bitDepth");
    QTEST(int(decoder.frameEncoding().pixelPacking()), "packing");
    QVERIFY(decoder.fullRange());
    QCOMPARE(decoder.frameEncoding().colorRange(), 1);
    QCOMPARE(chroma == 7, log.contains(QtWarningMsg, "Invalid chroma format idc found in SPS"));
}

// After the first four bytes comes an entry count and then entries of five bytes. The last four
// bytes of the timecode entry run from frame to hour, each hex digit read as a decimal digit, so
// 25 59 59 23 becomes 23:59:59:25. An empty timecode column means that none may be found.
void TestH264Decoder::cameraTimecode_data()
{
    QTest::addColumn<QByteArray>("pack");
    QTest::addColumn<QString>("timecode");
    QTest::newRow("third entry") << QByteArray::fromHex("4d44504d03" "1800000000" "1900000000" "1325595923")
                                 << "23:59:59:25";
    QTest::newRow("entry count 0") << QByteArray::fromHex("4d44504d00" "1325595923") << "";
    // 0x80 is -128 when read as a signed char, so this count must not be taken for 128 entries.
    QTest::newRow("negative count") << QByteArray::fromHex("4d44504d80" "1325595923") << "";
    QTest::newRow("not decimal") << QByteArray::fromHex("4d44504d01" "13ff595923") << "";
}

void TestH264Decoder::cameraTimecode()
{
    QFETCH(QByteArray, pack);
    QFETCH(QString, timecode);
    QByteArray packet(2048, '\x11');
    packet.replace(100, pack.size(), pack);
    Bytes b(packet);
    H264Decoder decoder(Encodings::h264());
    decoder.scanCameraMetadata(b.section());
    const std::optional<Timecode> found = decoder.timecode();
    QCOMPARE(found.has_value(), !timecode.isEmpty());
    if (found) {
        QCOMPARE(QString("%1:%2:%3:%4").arg(found->hours()).arg(found->minutes()).arg(found->seconds()).arg(found->frame()),
                 timecode);
        QVERIFY(found->frameRate().isNull());
    }
    // Short packets are not scanned.
    Bytes small(packet.left(1023));
    // The shortened packet still has the whole pack at offset 100, so its length of 1023 is the
    // only reason not to read it. A new decoder is needed because the first one may already have a
    // timecode.
    H264Decoder other(Encodings::h264());
    other.scanCameraMetadata(small.section());
    QVERIFY(!other.timecode());
}

void TestH264Decoder::pictureTypes_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("logged");
    QTest::newRow("IDR slice") << QByteArray::fromHex("00000001098000000001658880") << 1 << "";
    QTest::newRow("P slice") << QByteArray::fromHex("00000001419a20") << 3 << "";
    // The low five bits of 0x01 give NAL type 1. In 0x9e40 the first bit codes macroblock 0 and
    // the next five, 00111, are the Exp-Golomb code for 7 - 1 = 6, a B slice.
    QTest::newRow("B slice (type 6)") << QByteArray::fromHex("00000001019e40") << 2 << "";
    // Without a slice the type comes from the top three bits of the byte after the delimiter's
    // header: 0x10 gives 0 for I, and 0x30 in the next row gives 1 for P. This is only a hint, so
    // the result has to be logged as assumed.
    QTest::newRow("delimiter only, I prefix") << QByteArray::fromHex("000000010910") << 1 << "assumed to be I";
    QTest::newRow("delimiter only, P prefix") << QByteArray::fromHex("000000010930") << 3 << "assumed to be P";
    QTest::newRow("nothing known") << QByteArray::fromHex("0000000107aa") << 1 << "UNKNOWN";
}

void TestH264Decoder::pictureTypes()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, logged);
    Bytes b(packet);
    H264Decoder decoder(Encodings::h264());
    TestSupport::MessageLog log;
    QTEST(decoder.pictureType(b.section()), "type");
    if (!logged.isEmpty())
        QVERIFY2(log.contains(logged), qPrintable(log.texts().join('\n')));
}

void TestH264Decoder::initializeNeedsDataAndGivesUpWithoutParameterSets()
{
    H264Decoder decoder(Encodings::h264());
    QCOMPARE(decoder.initialize(), int(VideoDecoder::NeedsData));
    // Slices without any parameter set: the 241st packet fails.
    Bytes b(QByteArray::fromHex("00000001419a2000112233"));
    TestSupport::MessageLog log;
    int result = VideoDecoder::NeedsData;
    int calls = 0;
    while (result == VideoDecoder::NeedsData && calls < 1000) {
        int used = int(b.bytes.size());
        result = decoder.initializeWithData(b.section(), used);
        ++calls;
    }
    QCOMPARE(result, int(VideoDecoder::Failed));
    // One call more than the limit, since the packet that reaches the limit is still answered with
    // NeedsData.
    QCOMPARE(calls, H264Decoder::MaxInitializationPackets + 1);
}

void TestH264Decoder::damagedPacketsAreReportedNotFatal()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/d.h264";
    QVERIFY(make(path, "320x240", "25", 6, {"-c:v", "libx264", "-preset", "ultrafast"}));
    QList<QByteArray> all = packets(path);
    QVERIFY(all.size() == 6);
    // Packet 0 stays whole, as it carries the parameter sets and the key frame. In the others
    // every seventh byte from a third of the way in is changed; XOR with a nonzero value never
    // leaves a byte as it was.
    for (int i = 1; i < all.size(); ++i) {
        for (int j = all[i].size() / 3; j < all[i].size(); j += 7)
            all[i][j] = char(all[i][j] ^ 0x5a);
    }
    // A packet without any start code, put between damaged ones. It must add no picture, hence at
    // most 6 from 7 packets.
    all.insert(3, QByteArray(4000, '\xff'));
    H264Decoder decoder(Encodings::h264());
    TestSupport::MessageLog log;
    const QList<QByteArray> pictures = decodeAll(decoder, all);
    QVERIFY(!pictures.isEmpty());
    QVERIFY(pictures.size() <= 6);
    for (const QByteArray &p : pictures)
        QCOMPARE(p.size(), 320 * 240 * 3 / 2);
}

void TestH264Decoder::repeatedParameterSetsDecodeAsOnceAndCostTheirSize()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/r.h264";
    QVERIFY(make(path, "64x48", "25", 12, {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "0"}));
    const QList<QByteArray> plain = packets(path);
    QCOMPARE(plain.size(), 12);
    // The first packet's sequence and picture parameter sets.
    QByteArray sets;
    const QByteArray &first = plain.front();
    // The explicit length 3 keeps the zero bytes, which would end a C string at once. The loop
    // ends when no further start code is found and at becomes -1.
    for (int at = first.indexOf(QByteArray("\0\0\1", 3)); at >= 0;) {
        const int next = first.indexOf(QByteArray("\0\0\1", 3), at + 3);
        const int type = first.at(at + 3) & 0x1f;
        // Types 7 and 8 are sequence and picture parameter sets. The added zero byte makes each
        // start code four bytes long, and a length of -1 takes the rest of the packet when no
        // start code follows.
        if (type == 7 || type == 8)
            sets += QByteArray("\0", 1) + first.mid(at, next < 0 ? -1 : next - at);
        at = next;
    }
    // Two bare start codes would already make 8 bytes, so more means that something follows them.
    // It also keeps the division below from dividing by zero.
    QVERIFY(sets.size() > 8);
    // Every packet behind tens of thousands of repeats of them (a megabyte).
    QList<QByteArray> flooded;
    for (const QByteArray &packet : plain)
        flooded << sets.repeated((1 << 20) / sets.size()) + packet;

    H264Decoder once(Encodings::h264());
    const QList<QByteArray> expected = decodeAll(once, plain);
    QCOMPARE(expected.size(), 12);
    H264Decoder repeated(Encodings::h264());
    QElapsedTimer timer;
    timer.start();
    const QList<QByteArray> pictures = decodeAll(repeated, flooded);
    const qint64 ms = timer.elapsed();
    QCOMPARE(pictures.size(), expected.size());
    for (int i = 0; i < pictures.size(); ++i)
        QVERIFY2(pictures[i] == expected[i], qPrintable(QString("frame %1").arg(i)));
    // Each repeat was read anew before, at over 170 KB zeroed for each picture
    // parameter set: 8 s for these 12 MB, where once costs what the pictures do.
    QVERIFY2(ms < 1500, qPrintable(QString("%1 ms").arg(ms)));
}

// steady says whether the count of allocated buffers must stand still after the start. That is
// expected as long as the view keeps no more pictures than PicturesHeldByView.
void TestH264Decoder::buffersAreWrittenAgainWhileAViewHoldsPictures_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("steady");
    QTest::newRow("nothing held") << 0 << true;
    QTest::newRow("one held") << 1 << true;
    QTest::newRow("as many as a player holds") << int(CodecVideoDecoder::PicturesHeldByView) << true;
    // More than the spares cover: new buffers, but the spares stay bounded.
    QTest::newRow("a view that holds many") << 12 << false;
}

void TestH264Decoder::buffersAreWrittenAgainWhileAViewHoldsPictures()
{
    QFETCH(int, held);
    QFETCH(bool, steady);
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.h264";
    QVERIFY(make(path, "320x240", "25", 60, {"-c:v", "libx264", "-preset", "ultrafast", "-g", "12", "-bf", "2"}));
    const QList<QByteArray> all = packets(path);
    QCOMPARE(all.size(), 60);
    H264Decoder decoder(Encodings::h264());
    int state = decoder.initialize();
    // Feeds packets only until the decoder has what it needs; the reset that follows lets decoding
    // start again at packet 0.
    for (int i = 0; state == VideoDecoder::NeedsData && i < all.size(); ++i) {
        Bytes b(all[i]);
        int used = int(b.bytes.size());
        state = decoder.initializeWithData(b.section(), used);
    }
    QVERIFY(state != VideoDecoder::Failed);
    decoder.reset();
    // The view keeps the last `held` pictures it was given by their blocks,
    // as a player does, with the bytes each had when it was taken.
    std::deque<std::pair<OwnedPicture, QByteArray>> view;
    qint64 afterWarmUp = -1;
    int taken = 0;
    for (int i = 0; i < all.size(); ++i) {
        Bytes b(all[i]);
        int used = 0, lost = 0;
        decoder.decode(b.section(), used, lost);
        while (decoder.hasPicture()) {
            const Picture picture = decoder.takePicture();
            const OwnedPicture holding = OwnedPicture::holding(picture);
            QVERIFY(!holding.isNull());
            view.emplace_back(holding, bytesOf(picture));
            ++taken;
            // With held 0 the picture just added goes at once; with 12 the queue settles at the
            // last 12, and each pop lets go of one picture.
            while (int(view.size()) > held)
                view.pop_front();
        }
        // Past the pictures libavcodec's threads hold back at the start.
        if (i == 30)
            afterWarmUp = decoder.picturesAllocated();
        QVERIFY(decoder.sparePictures() <= CodecVideoDecoder::MaxSparePictures);
    }
    QVERIFY2(taken >= 40, qPrintable(QString::number(taken)));
    QVERIFY(afterWarmUp > 0);
    // Compares the count after packet 30 with the count at the end: any growth means that a new
    // buffer was made where a returned one should have been used again.
    if (steady)
        QCOMPARE(decoder.picturesAllocated(), afterWarmUp);
    // A buffer the view holds is never written.
    for (const auto &shown : view)
        QCOMPARE(bytesOf(shown.first.picture()), shown.second);
}

QTEST_GUILESS_MAIN(TestH264Decoder)
#include "tst_h264decoder.moc"
