/*
 * Checks the level meter and the thumbnail slider, both through their arithmetic and by grabbing
 * the painted widget. Pixmaps of one solid colour let a test count lit pixels by exact match. The
 * meter cases go from clamping the level over the decibel scale to the painted extent; the slider
 * cases check where the left edge of the handle falls.
 */
#include "preview/audiochannel.h"
#include "preview/thumbnailslider.h"

#include <QPainter>
#include <QtTest>

namespace {

QPixmap solid(const QSize &size, const QColor &colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// Rows (vertical) or columns (horizontal) of the grab painted in the lit colour.
int litExtent(const QImage &image, Qt::Orientation orientation)
{
    int lit = 0;
    const int count = orientation == Qt::Vertical ? image.height() : image.width();
    for (int i = 0; i < count; ++i) {
        // One pixel stands for a whole row or column. Columns are sampled at mid-height, where a
        // centred horizontal meter is painted even in a taller widget.
        const QPoint p = orientation == Qt::Vertical ? QPoint(0, i) : QPoint(i, image.height() / 2);
        if (image.pixelColor(p) == QColor(Qt::green))
            ++lit;
    }
    return lit;
}

} // namespace

class tst_Meters : public QObject
{
    Q_OBJECT

private slots:
    void levelIsClamped_data();
    void levelIsClamped();
    void litFractionFollowsDecibels_data();
    void litFractionFollowsDecibels();
    void paintsLitPart_data();
    void paintsLitPart();
    void horizontalMeterIsCentred();
    void thumbnailHandleSpansTheWidth();
    void thumbnailSliderWithEmptyRange();
};

void tst_Meters::levelIsClamped_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("stored");
    QTest::newRow("over full scale") << 1.5 << 1.0;
    QTest::newRow("negative") << -0.2 << 0.0;
    // NaN compares false with both limits, so a plain range check would let it through.
    QTest::newRow("nan") << std::nan("") << 0.0;
    QTest::newRow("inside") << 0.25 << 0.25;
}

void tst_Meters::levelIsClamped()
{
    QFETCH(double, given);
    QFETCH(double, stored);
    AudioChannel meter;
    meter.setLevel(given);
    QCOMPARE(meter.level(), stored);
}

// The expected values lie on 1 + 20 * log10(level) / 40, cut off at 0: level 0.1 is -20 dB and
// gives 0.5. Silence has its own row because the logarithm of 0 is not finite.
void tst_Meters::litFractionFollowsDecibels_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("fraction");
    QTest::newRow("silence") << 0.0 << 0.0;
    QTest::newRow("-40 dB") << 0.01 << 0.0;
    QTest::newRow("below -40 dB") << 0.001 << 0.0;
    QTest::newRow("-20 dB") << 0.1 << 0.5;
    QTest::newRow("full scale") << 1.0 << 1.0;
}

void tst_Meters::litFractionFollowsDecibels()
{
    QFETCH(double, level);
    QFETCH(double, fraction);
    // QCOMPARE compares doubles by relative difference, which is of no use around an expected 0.
    QVERIFY(qAbs(AudioChannel::litFraction(level) - fraction) < 1e-9);
}

void tst_Meters::paintsLitPart_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("lit");
    QTest::newRow("vertical half") << int(Qt::Vertical) << 0.1 << 50;
    QTest::newRow("vertical full") << int(Qt::Vertical) << 1.0 << 100;
    QTest::newRow("vertical silent") << int(Qt::Vertical) << 0.0 << 0;
    QTest::newRow("horizontal half") << int(Qt::Horizontal) << 0.1 << 100;
    QTest::newRow("horizontal full") << int(Qt::Horizontal) << 1.0 << 200;
}

void tst_Meters::paintsLitPart()
{
    QFETCH(int, orientation);
    QFETCH(double, level);
    QFETCH(int, lit);
    AudioChannel meter;
    const auto o = Qt::Orientation(orientation);
    meter.setOrientation(o);
    // Widget and pixmaps share one size, so the lit count is the fraction of the length: level 0.1
    // lights 50 of 100 rows or 100 of 200 columns.
    const QSize image = o == Qt::Vertical ? QSize(8, 100) : QSize(200, 6);
    meter.setPixmaps(solid(image, Qt::green), solid(image, Qt::darkGray));
    meter.resize(image);
    meter.setLevel(level);
    QCOMPARE(litExtent(meter.grab().toImage(), o), lit);
}

void tst_Meters::horizontalMeterIsCentred()
{
    AudioChannel meter;
    meter.setOrientation(Qt::Horizontal);
    meter.setPixmaps(solid(QSize(200, 6), Qt::green), solid(QSize(200, 6), Qt::darkGray));
    meter.resize(200, 20);
    meter.setLevel(1.0);
    const QImage grab = meter.grab().toImage();
    // A 6-pixel strip in a height of 20 starts at (20 - 6) / 2 = 7, so rows 7 to 12 are lit and
    // rows 6 and 13 are not.
    QCOMPARE(grab.pixelColor(10, 7), QColor(Qt::green));
    QCOMPARE(grab.pixelColor(10, 12), QColor(Qt::green));
    QVERIFY(grab.pixelColor(10, 6) != QColor(Qt::green));
    QVERIFY(grab.pixelColor(10, 13) != QColor(Qt::green));
    QCOMPARE(meter.sizeHint().width(), 100);
}

void tst_Meters::thumbnailHandleSpansTheWidth()
{
    ThumbnailSlider slider;
    slider.setRange(50, 240);
    slider.resize(200, 20);
    slider.setValue(50);
    QCOMPARE(slider.handleLeft(12), 0);
    slider.setValue(240);
    QCOMPARE(slider.handleLeft(12) + 12, 200);
    slider.setValue(145);
    // The left edge travels 200 - 12 = 188 pixels, and 145 is halfway from 50 to 240, which gives
    // 94.
    QCOMPARE(slider.handleLeft(12), 94);
    QVERIFY(!slider.grab().isNull());
}

void tst_Meters::thumbnailSliderWithEmptyRange()
{
    ThumbnailSlider slider;
    slider.setRange(100, 100);
    slider.resize(200, 20);
    // Maximum minus minimum is 0 here and cannot serve as a divisor; the handle stays at the left.
    QCOMPARE(slider.handleLeft(12), 0);
    QVERIFY(!slider.grab().isNull());
}

// Widgets and QPixmap need the full application object that this macro creates.
QTEST_MAIN(tst_Meters)
#include "tst_meters.moc"
