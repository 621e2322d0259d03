#include "util/imageutils.h"

#include "support/oversizedpicture.h"
#include "support/peakmemory.h"

#include <QBuffer>
#include <QElapsedTimer>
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
