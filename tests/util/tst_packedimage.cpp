/*
 * Tests that a PackedImage gives back exactly the picture it was built from, while holding far
 * fewer bytes where PNG can restore the pixels. frame() paints one sample and converts it to the
 * format of the data row; the main test then clears the cache, asks for the picture again and
 * checks the bytes held, the PNG and a copy. The last test compares pictures by content and
 * format, null ones included.
 */
#include "util/packedimage.h"

#include "util/imageutils.h"

#include <QPainter>
#include <QtTest>

using Util::PackedImage;

class TestPackedImage : public QObject
{
    Q_OBJECT

private slots:
    void comesBackAsItWasGiven_data();
    void comesBackAsItWasGiven();
    void equalityIsThePictures();
};

namespace {

//! A thumbnail-sized frame with an edge, a gradient and a translucent corner.
QImage frame(QImage::Format format)
{
    QImage image(300, 169, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 169);
    gradient.setColorAt(0, QColor(20, 80, 160));
    gradient.setColorAt(1, QColor(240, 200, 40));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(40, 30, 90, 60, Qt::white);
    // Source mode writes the alpha of 90 into the corner; the default mode would blend the colour
    // onto the gradient and leave the picture opaque.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(250, 120, 50, 49, QColor(200, 10, 10, 90));
    painter.end();
    return format == QImage::Format_Indexed8 ? image.convertToFormat(format, Qt::ThresholdDither)
                                             : image.convertToFormat(format);
}

} // namespace

void TestPackedImage::comesBackAsItWasGiven_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("packed");
    // The player's pictures and the server's thumbnails come in the first four.
    QTest::newRow("RGB32") << int(QImage::Format_RGB32) << true;
    QTest::newRow("ARGB32, translucent") << int(QImage::Format_ARGB32) << true;
    QTest::newRow("RGB888") << int(QImage::Format_RGB888) << true;
    QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8) << true;
    // PNG does not give these back pixel for pixel: kept as they are.
    QTest::newRow("ARGB32 premultiplied, translucent") << int(QImage::Format_ARGB32_Premultiplied) << false;
    QTest::newRow("RGB16") << int(QImage::Format_RGB16) << false;
    QTest::newRow("Indexed8") << int(QImage::Format_Indexed8) << false;
}

void TestPackedImage::comesBackAsItWasGiven()
{
    QFETCH(int, format);
    QFETCH(bool, packed);
    const QImage given = frame(QImage::Format(format));
    const PackedImage kept(given);
    // Without this, image() could answer from the cache and the packed bytes would go undecoded.
    PackedImage::clearCache();
    const QImage back = kept.image();
    QCOMPARE(back.format(), given.format());
    QCOMPARE(back, given);
    QVERIFY(kept.heldBytes() > 0);
    // RGB32 takes 300 * 169 * 4 = 202800 bytes, so packed it must stay below 50700. The formats
    // kept as they are hold exactly their raw size.
    if (packed)
        QVERIFY2(kept.heldBytes() < given.sizeInBytes() / 4, QByteArray::number(kept.heldBytes()));
    else
        QCOMPARE(kept.heldBytes(), given.sizeInBytes());
    // What is uploaded is the picture as the upload always encoded it.
    QCOMPARE(kept.png(), Util::imageToPng(given));
    // A copy shares what the first keeps.
    const PackedImage copy = kept;
    QCOMPARE(copy.key(), kept.key());
    QCOMPARE(copy.image(), given);
}

void TestPackedImage::equalityIsThePictures()
{
    const QImage picture = frame(QImage::Format_RGB32);
    QImage other = picture.copy();
    // Changes the bottom right pixel alone, so a comparison that stopped early would miss it.
    other.setPixel(299, 168, qRgb(1, 2, 3));
    QVERIFY(PackedImage(picture) == PackedImage(picture.copy()));
    QVERIFY(PackedImage(picture) != PackedImage(other));
    QVERIFY(PackedImage(picture) != PackedImage(picture.convertToFormat(QImage::Format_RGB888)));
    QVERIFY(PackedImage() == PackedImage(QImage()));
    QVERIFY(PackedImage() != PackedImage(picture));
    QVERIFY(PackedImage().image().isNull());
    QVERIFY(PackedImage().png().isEmpty());
}

// Painting shapes on a QImage needs no GUI application, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestPackedImage)
#include "tst_packedimage.moc"
