#include "util/imageutils.h"

#include "support/oversizedpicture.h"
#include "support/peakmemory.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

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
