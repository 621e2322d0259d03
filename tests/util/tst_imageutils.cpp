#include "util/imageutils.h"

#include <QtTest>

using namespace Util;

class TestImageUtils : public QObject
{
    Q_OBJECT

private slots:
    void pngRoundTrip();
    void badDataGivesANullImage();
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
