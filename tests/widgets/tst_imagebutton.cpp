// Image buttons: size from the pictures and the scale, animation strips, the
// veil of a checked button, hover tracking; image labels taking a dropped picture.

#include "widgets/imagebutton.h"
#include "widgets/imagelabel.h"

#include "support/messagelog.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Filled edge to edge with one opaque colour, so a single pixel probe tells which picture was
// drawn at that spot.
QPixmap solid(int w, int h, const QColor &c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// Publishes dropEvent(), which QWidget declares protected, so the test can hand the label a drop
// event directly with no drag in progress.
struct DropLabel : ImageLabel
{
    using ImageLabel::dropEvent;
};

// Renders the widget without showing it; QWidget::grab() lays out a hidden widget first, so the
// image has its real size.
QImage grab(QWidget &w)
{
    return w.grab().toImage();
}

} // namespace

class TestImageButton : public QObject
{
    Q_OBJECT

private slots:
    void sizes()
    {
        ImageButton button;
        button.setImage(solid(20, 10, Qt::red));
        button.setPressedImage(solid(12, 14, Qt::blue));
        // Each dimension is the larger of the two pictures: width 20 from the image, height 14
        // from the pressed one.
        QCOMPARE(button.sizeHint(), QSize(20, 14));
        button.setBackgroundImage(solid(40, 30, Qt::black));
        QCOMPARE(button.sizeHint(), QSize(40, 30));
        button.setScale(2.0);
        // The 40 x 30 background doubled by the scale.
        QCOMPARE(button.maximumSize(), QSize(80, 60));
    }

    void foregroundCentredOnBackground()
    {
        ImageButton button;
        button.setBackgroundImage(solid(40, 30, Qt::black));
        button.setImage(solid(20, 10, Qt::red));
        const QImage image = grab(button);
        // The 20 x 10 picture starts at ((40 - 20) / 2, (30 - 10) / 2) = (10, 10) and covers x 10
        // to 29, y 10 to 19. The probes are its first pixel, the one to its left and the one
        // diagonally past its last corner.
        QCOMPARE(image.pixel(10, 10), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(9, 10), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(30, 20), qRgb(0, 0, 0));
    }

    void animation()
    {
        ImageButton button;
        button.setImage(solid(20, 10, Qt::red));
        QPixmap strip(100, 10);
        strip.fill(Qt::green);
        button.setAnimateImage(strip);
        // The frame width is that of the normal image: 100 / 20 = 5.
        QCOMPARE(button.frameCount(), 5);
        QCOMPARE(button.animationInterval(), 200);
        button.advanceFrame(); // inactive: no step
        QCOMPARE(button.currentFrame(), 0);
        QCOMPARE(grab(button).pixel(5, 5), qRgb(255, 0, 0));
        button.setActive(true);
        // Only an active button draws the strip; until then the red image stays.
        QCOMPARE(grab(button).pixel(5, 5), qRgb(0, 255, 0));
        button.advanceFrame();
        QCOMPARE(button.currentFrame(), 1);

        TestSupport::MessageLog log;
        button.setAnimateImage(solid(90, 10, Qt::green));
        // 90 / 20 leaves half a frame over: the count is rounded down to 4 and the mismatch is
        // logged.
        QCOMPARE(button.frameCount(), 4);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ImageButton::setAnimateImage - size mismatch:")));
    }

    void checkedWithoutPressedImageIsVeiled()
    {
        ImageButton button;
        button.setCheckable(true);
        button.setImage(solid(20, 10, Qt::black));
        button.setChecked(true);
        // Black stays 0 without a veil and would be 255 under an opaque white one; a
        // half-transparent white gives about 128.
        const QRgb p = grab(button).pixel(5, 5);
        QVERIFY(qRed(p) > 100 && qRed(p) < 160);
    }

    void hoverTracking()
    {
        ImageButton button;
        button.setHoverImage(solid(4, 4, Qt::white));
        QVERIFY(button.hasMouseTracking());
        button.setHoverImage(QPixmap());
        QVERIFY(!button.hasMouseTracking());
    }

    void labelTakesADroppedPicture()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(solid(50, 25, Qt::blue).save(path));
        DropLabel label;
        label.resize(100, 100);
        label.setPixmap(solid(10, 10, Qt::red));
        QVERIFY(label.changedPixmap().isNull());
        QMimeData mime;
        // The missing file comes first, so the label has to get past a picture that cannot be
        // loaded.
        mime.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))), QUrl::fromLocalFile(path)});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        label.dropEvent(&drop);
        // 50 x 25 is enlarged to fit the 100 x 100 label with its ratio kept.
        QCOMPARE(label.changedPixmap().size(), QSize(100, 50));
        // Setting a picture from code discards the dropped one.
        label.setPixmap(solid(10, 10, Qt::red));
        QVERIFY(label.changedPixmap().isNull());
    }
};

QTEST_MAIN(TestImageButton)
#include "tst_imagebutton.moc"
