#include "util/imageutils.h"
#include "util/pngscaledread.h"

#include "support/oversizedpicture.h"
#include "support/peakmemory.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <malloc.h>

using namespace Util;

class TestImageUtils : public QObject
{
    Q_OBJECT

private slots:
    void pngRoundTrip();
    void badDataGivesANullImage();
    void picturesFromOutsideAreBounded_data();
    void picturesFromOutsideAreBounded();
    void everyRoadDecodesAtTheShownSize_data();
    void everyRoadDecodesAtTheShownSize();
    void scaledPngHasTheColoursOfAWholeDecode_data();
    void scaledPngHasTheColoursOfAWholeDecode();
    void scaledPngWithLyingDataIsRefused_data();
    void scaledPngWithLyingDataIsRefused();
    void theWindowDoesNotWaitBehindLargeDecodes();
    void manyLargeDecodesAtOnceHoldFewTurns_data();
    void manyLargeDecodesAtOnceHoldFewTurns();
    void scaledImage_data();
    void scaledImage();
    void scaledImageToSection_data();
    void scaledImageToSection();
};

void TestImageUtils::pngRoundTrip()
{
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 200));
    image.setPixelColor(4, 2, QColor(250, 0, 1, 255));
    const QByteArray png = imageToPng(image);
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage back = imageFromData(png);
    QCOMPARE(back.size(), image.size());
    QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), image);
}

void TestImageUtils::badDataGivesANullImage()
{
    QTest::ignoreMessage(QtWarningMsg, "failed to convert data to image:");
    QVERIFY(imageFromData(QByteArray("not a picture at all")).isNull());
}

void TestImageUtils::picturesFromOutsideAreBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("kept");
    const auto encoded = [](const QSize &size, const char *format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    QTest::newRow("small png as it is") << encoded(QSize(177, 100), "PNG") << QByteArray("PNG") << QSize(177, 100);
    QTest::newRow("png to the size shown") << encoded(QSize(3000, 2000), "PNG") << QByteArray() << QSize(512, 341);
    QTest::newRow("jpeg to the size shown") << encoded(QSize(1000, 3000), "JPG") << QByteArray() << QSize(170, 512);
    QTest::newRow("bmp to the size shown") << encoded(QSize(1600, 1200), "BMP") << QByteArray() << QSize(512, 384);
    // 400 megapixels in 400 KB: refused before a pixel is decoded.
    QTest::newRow("declared 20000 x 20000") << TestSupport::oversizedPng(20000, 20000) << QByteArray("PNG") << QSize(0, 0);
    QTest::newRow("no picture") << QByteArray("not a picture at all") << QByteArray() << QSize(0, 0);
}

void TestImageUtils::picturesFromOutsideAreBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(QSize, kept);
    const qint64 before = TestSupport::PeakMemory::restart();
    QElapsedTimer timer;
    timer.start();
    const QImage image = pictureFromData(bytes, shownPictureBox(), format.isEmpty() ? nullptr : format.constData());
    const qint64 grown = TestSupport::PeakMemory::peak() - before;
    QCOMPARE(image.size(), kept);
    if (!image.isNull())
        QVERIFY(qAbs(QColor(image.pixel(image.width() / 2, image.height() / 2)).green() - 160) <= 8);
    // A whole decode of the largest costs 400 MB and seconds.
    QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

namespace {

// The ways a picture from outside enters: a server's thumbnail (fetched
// clips, log entries, capture tiles: PNG), a fetched picture of any format, a
// card's icon file, an image asset's original file in the preview, a frame of
// an image sequence (shown whole).
enum Road { ServerThumbnail, FetchedPicture, CardIcon, OriginalFile, SequenceFrame };

QImage throughRoad(int road, const QByteArray &bytes, const QString &folder)
{
    if (road == ServerThumbnail)
        return pictureFromData(bytes, shownPictureBox(), "PNG");
    if (road == FetchedPicture)
        return pictureFromData(bytes, shownPictureBox());
    const QString path = folder + QStringLiteral("/picture");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QImage();
    file.close();
    if (road == CardIcon)
        return pictureFromFile(path, shownPictureBox());
    if (road == OriginalFile)
        return pictureFromFile(path, QSize(3840, 3840), nullptr, MaxStillPixels);
    return pictureFromFile(path, QSize(), nullptr, MaxStillPixels);
}

} // namespace

void TestImageUtils::everyRoadDecodesAtTheShownSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("road");
    QTest::addColumn<QSize>("kept");
    const struct {
        const char *name;
        QByteArray bytes;
        QSize declared;
    } pictures[] = {
        // 268 MB decoded whole as 64-bit pixels, just under the pixel bound.
        {"rgba16 5792x5792", TestSupport::oversizedPng(5792, 5792, 0xA0, 16, 6), QSize(5792, 5792)},
        {"grey16 5792x5792", TestSupport::oversizedPng(5792, 5792, 0xA0, 16, 0), QSize(5792, 5792)},
        {"grey+alpha16 4000x5792", TestSupport::oversizedPng(4000, 5792, 0xA0, 16, 4), QSize(4000, 5792)},
        {"rgb8 5792x3000", TestSupport::oversizedPng(5792, 3000, 0xA0, 8, 2), QSize(5792, 3000)},
    };
    const struct {
        const char *name;
        int road;
        QSize fit;
    } roads[] = {
        {"server thumbnail", ServerThumbnail, shownPictureBox()}, {"fetched picture", FetchedPicture, shownPictureBox()},
        {"card icon", CardIcon, shownPictureBox()},               {"original file", OriginalFile, QSize(3840, 3840)},
        {"sequence frame", SequenceFrame, QSize()},
    };
    for (const auto &picture : pictures) {
        for (const auto &road : roads) {
            const QSize kept = road.fit.isValid() ? picture.declared.scaled(road.fit, Qt::KeepAspectRatio)
                                                  : picture.declared;
            QTest::addRow("%s, %s", picture.name, road.name) << picture.bytes << road.road << kept;
        }
    }
    // Interlaced rows come out of no single pass: such a picture is decoded
    // whole, and refused where its 64-bit pixels pass the bound.
    const QByteArray interlaced = TestSupport::oversizedPng(5792, 5792, 0xA0, 16, 6, true);
    QTest::newRow("interlaced rgba16, server thumbnail") << interlaced << int(ServerThumbnail) << QSize(0, 0);
    QTest::newRow("interlaced rgba16, card icon") << interlaced << int(CardIcon) << QSize(0, 0);
    // One row of 2^25 pixels is the whole picture: no decode holds it.
    QTest::newRow("one row of 32M rgba16 pixels, card icon")
        << TestSupport::oversizedPng(1 << 25, 1, 0xA0, 16, 6) << int(CardIcon) << QSize(0, 0);
    // An icon's directory declares at most 256 x 256; the picture it holds
    // declares its own size.
    const QByteArray inner = TestSupport::oversizedPng(5792, 5792, 0xA0, 16, 6);
    QByteArray ico("\0\0\1\0\1\0", 6);
    QByteArray entry(16, '\0');
    entry[4] = 1;
    entry[6] = 32;
    qToLittleEndian<quint32>(quint32(inner.size()), entry.data() + 8);
    qToLittleEndian<quint32>(22, entry.data() + 12);
    ico += entry + inner;
    QTest::newRow("icon holding rgba16 5792x5792, fetched picture") << ico << int(FetchedPicture) << QSize(0, 0);
    QTest::newRow("icon holding rgba16 5792x5792, card icon") << ico << int(CardIcon) << QSize(0, 0);
    QTest::newRow("interlaced grey8, card icon")
        << TestSupport::oversizedPng(1200, 900, 0xA0, 8, 0, true) << int(CardIcon) << QSize(512, 384);
}

void TestImageUtils::everyRoadDecodesAtTheShownSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, road);
    QFETCH(QSize, kept);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (kept.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Util::readPicture: refusing a picture of "));
    const qint64 before = TestSupport::PeakMemory::restart();
    QElapsedTimer timer;
    timer.start();
    QImage image = throughRoad(road, bytes, folder.path());
    const qint64 grown = TestSupport::PeakMemory::peak() - before;
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(image.size(), kept);
    if (!image.isNull()) {
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(qAbs(centre.green() - 0xA0) <= 2, qPrintable(centre.name(QColor::HexArgb)));
    }
    // What is shown (32-bit pixels), and little more: a whole decode of the
    // 16-bit pictures holds 268 MB before anything is scaled.
    const qint64 keptBytes = qint64(kept.width()) * kept.height() * 4;
    image = QImage();
    QVERIFY2(grown < keptBytes + 40 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes for %2 kept").arg(grown).arg(keptBytes)));
    QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
}

using TestSupport::pngChunk;

namespace {

// A sample that changes with the column, the row and the channel, so that
// a picture scaled down averages different values into every pixel.
int patternSample(int x, int y, int channel, int depth)
{
    const int max = (1 << depth) - 1;
    const int value = (x * 37 + y * 91 + channel * 53 + ((x * y) % 17) * 211) % 65536;
    return depth == 16 ? value : value % (max + 1);
}

enum PngExtra { NoExtra = 0, Transparency = 1, Gamma = 2, Profile = 4, Animation = 8 };

// A non-interlaced PNG of any colour type and depth with the pattern's
// samples; `extras` adds chunks before the pixels. `idatBytes`, when not
// negative, cuts (or, above the real length, pads) the compressed pixels.
QByteArray patternPng(int width, int height, int depth, int colourType, int extras, int idatBytes = -1)
{
    const int samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const int rowBytes = (width * samples * depth + 7) / 8;
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        QByteArray row(rowBytes, '\0');
        int bit = 0;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < samples; ++c) {
                const int v = patternSample(x, y, c, depth);
                if (depth == 16) {
                    row[bit / 8] = char(v >> 8);
                    row[bit / 8 + 1] = char(v & 0xff);
                } else if (depth == 8) {
                    row[bit / 8] = char(v);
                } else {
                    row[bit / 8] = char(uchar(row[bit / 8]) | (v << (8 - depth - bit % 8)));
                }
                bit += depth;
            }
        }
        raw += '\0' + row;
    }
    QByteArray compressed = qCompress(raw).mid(4);
    if (idatBytes >= 0)
        compressed = idatBytes <= compressed.size() ? compressed.left(idatBytes)
                                                    : compressed + QByteArray(idatBytes - compressed.size(), '\0');
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    if (extras & Gamma) {
        QByteArray gamma(4, '\0');
        qToBigEndian<quint32>(100000, gamma.data());
        png += pngChunk("gAMA", gamma);
    }
    if (extras & Profile)
        png += pngChunk("iCCP", QByteArray("none\0\0", 6) + qCompress(QByteArray(200, 'p')).mid(4));
    if (extras & Animation) {
        QByteArray actl(8, '\0');
        qToBigEndian<quint32>(1, actl.data());
        png += pngChunk("acTL", actl);
        QByteArray fctl(26, '\0');
        qToBigEndian<quint32>(quint32(width), fctl.data() + 4);
        qToBigEndian<quint32>(quint32(height), fctl.data() + 8);
        png += pngChunk("fcTL", fctl);
    }
    if (colourType == 3) {
        const int entries = 1 << depth;
        QByteArray palette;
        for (int i = 0; i < entries; ++i) {
            palette += char(i * 97 % 256);
            palette += char(i * 29 % 256 + 3);
            palette += char(255 - i * 13 % 256);
        }
        png += pngChunk("PLTE", palette);
        if (extras & Transparency) {
            QByteArray alpha;
            for (int i = 0; i < (entries + 1) / 2; ++i)
                alpha += char(i * 61 % 256);
            png += pngChunk("tRNS", alpha);
        }
    } else if ((extras & Transparency) && (colourType == 0 || colourType == 2)) {
        // The value of the first pixel, in every sample, is the transparent one.
        QByteArray key;
        for (int c = 0; c < samples; ++c) {
            const int v = patternSample(0, 0, c, depth);
            key += char(v >> 8);
            key += char(v & 0xff);
        }
        png += pngChunk("tRNS", key);
    }
    return png + pngChunk("IDAT", compressed) + pngChunk("IEND", QByteArray());
}

} // namespace

void TestImageUtils::scaledPngHasTheColoursOfAWholeDecode_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<int>("extras");
    const struct {
        int colourType;
        std::initializer_list<int> depths;
    } kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto &kind : kinds) {
        for (const int depth : kind.depths) {
            QTest::addRow("type %d, %d bits", kind.colourType, depth) << depth << kind.colourType << int(NoExtra);
            // Qt compares a 16-bit colour key with samples cut to 8 bits
            // and makes most of the picture transparent: no oracle there.
            if (kind.colourType <= 3 && !(kind.colourType == 2 && depth == 16))
                QTest::addRow("type %d, %d bits, tRNS", kind.colourType, depth)
                    << depth << kind.colourType << int(Transparency);
        }
    }
    QTest::newRow("rgb8, gAMA") << 8 << 2 << int(Gamma);
    QTest::newRow("rgba16, gAMA") << 16 << 6 << int(Gamma);
    QTest::newRow("rgb8, iCCP") << 8 << 2 << int(Profile);
    QTest::newRow("rgba8, APNG") << 8 << 6 << int(Animation);
    QTest::newRow("palette4, tRNS, gAMA, APNG") << 4 << 3 << int(Transparency | Gamma | Animation);
}

// Every pixel of the scaled picture is the average of the pixels a whole
// decode by Qt gives over the same box, colour weighted by alpha.
void TestImageUtils::scaledPngHasTheColoursOfAWholeDecode()
{
    QFETCH(int, depth);
    QFETCH(int, colourType);
    QFETCH(int, extras);
    const QSize declared(61, 47);
    const QByteArray png = patternPng(declared.width(), declared.height(), depth, colourType, extras);
    const QImage whole = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(whole.size(), declared);
    QBuffer buffer;
    buffer.setData(png);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const PngHeader header = peekPngHeader(&buffer);
    QVERIFY(header.isValid());
    const QSize target(declared.width() / 3, declared.height() / 3);
    QString error;
    const QImage scaled = readPngScaled(&buffer, header, target, &error);
    QVERIFY2(!scaled.isNull(), qPrintable(error));
    QCOMPARE(scaled.size(), target);
    for (int ty = 0; ty < target.height(); ++ty) {
        for (int tx = 0; tx < target.width(); ++tx) {
            double a = 0, r = 0, g = 0, b = 0;
            int pixels = 0;
            for (int y = 0; y < declared.height(); ++y) {
                if (y * target.height() / declared.height() != ty)
                    continue;
                for (int x = 0; x < declared.width(); ++x) {
                    if (x * target.width() / declared.width() != tx)
                        continue;
                    const QRgb p = whole.pixel(x, y);
                    a += qAlpha(p);
                    r += qRed(p) * qAlpha(p);
                    g += qGreen(p) * qAlpha(p);
                    b += qBlue(p) * qAlpha(p);
                    ++pixels;
                }
            }
            const QColor got = scaled.pixelColor(tx, ty);
            const QString where = QStringLiteral("at %1,%2: got %3, alpha %4").arg(tx).arg(ty).arg(got.name(QColor::HexArgb)).arg(a / pixels);
            QVERIFY2(qAbs(got.alpha() - a / pixels) <= 2, qPrintable(where));
            // A nearly transparent average carries little colour.
            if (a / pixels < 16)
                continue;
            QVERIFY2(qAbs(got.red() - r / a) <= 2 && qAbs(got.green() - g / a) <= 2 && qAbs(got.blue() - b / a) <= 2,
                     qPrintable(where + QStringLiteral(" wanted %1 %2 %3").arg(r / a).arg(g / a).arg(b / a)));
        }
    }
}

void TestImageUtils::scaledPngWithLyingDataIsRefused_data()
{
    QTest::addColumn<int>("idatBytes");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("no pixel data") << 0 << false;
    QTest::newRow("half the pixel data") << 200 << false;
    QTest::newRow("more than the header holds") << 100000 << true;
}

void TestImageUtils::scaledPngWithLyingDataIsRefused()
{
    QFETCH(int, idatBytes);
    QFETCH(bool, decodes);
    QBuffer buffer;
    buffer.setData(patternPng(300, 200, 8, 6, NoExtra, idatBytes));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString error;
    const QImage scaled = readPngScaled(&buffer, peekPngHeader(&buffer), QSize(100, 66), &error);
    QCOMPARE(scaled.isNull(), !decodes);
    QCOMPARE(error.isEmpty(), decodes);
}

namespace {

// Bytes that stop being handed out past the header until the gate opens:
// a decode of them holds its turn for as long as the test wants.
class GatedDevice : public QIODevice
{
public:
    GatedDevice(const QByteArray &bytes, QSemaphore *entered, QSemaphore *gate)
        : m_bytes(bytes)
        , m_entered(entered)
        , m_gate(gate)
    {
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_position > 64 && !m_waited) {
            m_waited = true;
            m_entered->release();
            m_gate->acquire();
        }
        const qint64 n = qMin<qint64>(maxSize, m_bytes.size() - m_position);
        memcpy(data, m_bytes.constData() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    QSemaphore *m_entered;
    QSemaphore *m_gate;
    qint64 m_position = 0;
    bool m_waited = false;
};

} // namespace

// Two large decodes elsewhere hold every turn for as long as their files
// take; a picture the user chose, decoded on the window's thread, does not
// wait for them.
void TestImageUtils::theWindowDoesNotWaitBehindLargeDecodes()
{
    const QByteArray large = TestSupport::oversizedPng(4096, 4096, 0xA0, 8, 6);
    QSemaphore entered;
    QSemaphore gate;
    QSemaphore finished;
    std::vector<std::unique_ptr<QThread>> decodes;
    for (int i = 0; i < 2; ++i) {
        decodes.emplace_back(QThread::create([&] {
            GatedDevice device(large, &entered, &gate);
            device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            const QImage image = readPicture(&device, shownPictureBox());
            if (!image.isNull())
                finished.release();
        }));
        decodes.back()->start();
    }
    QVERIFY(entered.tryAcquire(2, 20000));
    // Should the window wait, the decodes go on after this long.
    constexpr int OpenedAfter = 6000;
    QSemaphore shown;
    std::unique_ptr<QThread> watchdog(QThread::create([&] {
        shown.tryAcquire(1, OpenedAfter);
        gate.release(2);
    }));
    watchdog->start();
    QElapsedTimer timer;
    timer.start();
    const QImage chosen = pictureFromData(TestSupport::oversizedPng(3000, 3000, 0x60, 8, 6), shownPictureBox());
    const qint64 elapsed = timer.elapsed();
    shown.release();
    watchdog->wait();
    for (const auto &decode : decodes)
        decode->wait();
    QCOMPARE(chosen.size(), QSize(512, 512));
    QVERIFY(finished.tryAcquire(2, 0));
    QVERIFY2(elapsed < OpenedAfter / 2, qPrintable(QString::number(elapsed)));
}

void TestImageUtils::manyLargeDecodesAtOnceHoldFewTurns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("kept");
    QTest::addColumn<qint64>("heldByOne");
    const auto progressive = [](const QSize &size, QImage::Format format) {
        QImage image(size, format);
        image.fill(format == QImage::Format_Grayscale8 ? QColor(160, 160, 160) : QColor(40, 160, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPG");
        writer.setProgressiveScanWrite(true);
        writer.write(image);
        return bytes;
    };
    // libjpeg keeps a progressive picture's coefficients whole, at its
    // declared size, two bytes each: luma and 4:2:0 chroma, or luma alone.
    const qint64 lumaBytes = qint64(5792 / 8) * (5792 / 8) * 64 * 2;
    QTest::newRow("progressive jpeg 5792x5792")
        << progressive(QSize(5792, 5792), QImage::Format_RGB32) << QSize(512, 512) << lumaBytes * 3 / 2;
    QTest::newRow("progressive grey jpeg 5792x5792")
        << progressive(QSize(5792, 5792), QImage::Format_Grayscale8) << QSize(512, 512) << lumaBytes;
    // What comes before the frame hides it from a look at the file's start:
    // a camera's segments past the first megabyte, or stray bytes the
    // decoder skips.
    const QByteArray colour = progressive(QSize(5792, 5792), QImage::Format_RGB32);
    QByteArray segments;
    for (int i = 0; i < 20; ++i)
        segments += QByteArray::fromHex("ffef") + QByteArray::fromHex("fffd") + QByteArray(0xfffd - 2, 'x');
    QTest::newRow("progressive jpeg behind 1.3 MB of segments")
        << colour.left(2) + segments + colour.mid(2) << QSize(512, 512) << lumaBytes * 3 / 2;
    QTest::newRow("progressive jpeg behind stray bytes")
        << colour.left(2) + QByteArray(100, '\x01') + colour.mid(2) << QSize(512, 512) << lumaBytes * 3 / 2;
}

// Thumbnails are fetched and decoded in parallel: pictures small as files
// that hold much while they decode take the few turns of large decodes.
void TestImageUtils::manyLargeDecodesAtOnceHoldFewTurns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, kept);
    QFETCH(qint64, heldByOne);
    constexpr int Decodes = 6;
    // The C library lets its threshold for mapping a block alone rise with
    // the blocks freed, and then keeps the freed ones in each thread's heap:
    // the peak would count what a decode let go of as held. A fixed threshold
    // hands each large block back when it is freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    QSemaphore start;
    QVector<QImage> images(Decodes);
    std::vector<std::unique_ptr<QThread>> decodes;
    const qint64 before = TestSupport::PeakMemory::restart();
    for (int i = 0; i < Decodes; ++i) {
        decodes.emplace_back(QThread::create([&, i] {
            start.acquire();
            images[i] = pictureFromData(bytes, shownPictureBox());
        }));
        decodes.back()->start();
    }
    start.release(Decodes);
    for (const auto &decode : decodes)
        QVERIFY(decode->wait(60000));
    const qint64 grown = TestSupport::PeakMemory::peak() - before;
    for (const QImage &image : qAsConst(images)) {
        QCOMPARE(image.size(), kept);
        QVERIFY(qAbs(QColor(image.pixel(image.width() / 2, image.height() / 2)).green() - 160) <= 8);
    }
    // Two turns held and little besides; each decode at once held six.
    QVERIFY2(grown < 2 * heldByOne + 64 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 bytes, %2 held by one decode").arg(grown).arg(heldByOne)));
}

void TestImageUtils::scaledImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("small stays") << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("wide") << QSize(354, 200) << QSize(177, 100);
    QTest::newRow("tall") << QSize(100, 354) << QSize(50, 177);
    QTest::newRow("exactly the side") << QSize(177, 10) << QSize(177, 10);
}

void TestImageUtils::scaledImage()
{
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QCOMPARE(Util::scaledImage(image).size(), expected);
}

void TestImageUtils::scaledImageToSection_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("16:9 small stays") << QSize(100, 90) << 16 << 9 << QSize(100, 90);
    QTest::newRow("16:9 stretched to the box") << QSize(400, 400) << 16 << 9 << QSize(177, 99);
    QTest::newRow("4:3 too high") << QSize(100, 140) << 4 << 3 << QSize(177, 132);
    QTest::newRow("no width part") << QSize(400, 400) << 0 << 1 << QSize(177, 177);
}

void TestImageUtils::scaledImageToSection()
{
    QFETCH(QSize, size);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(QSize, expected);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QCOMPARE(Util::scaledImageToSection(image, Rational(numerator, denominator)).size(), expected);
}

QTEST_GUILESS_MAIN(TestImageUtils)
#include "tst_imageutils.moc"
