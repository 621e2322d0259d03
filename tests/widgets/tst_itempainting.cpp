// Thumbnail painting checked by pixel probes on an image: fitting, the status
// column at both icon sizes, the frame, negative flags, and the aspect fallback.

#include "widgets/itempainting.h"

#include <QPainter>
#include <QTest>

namespace {

// Starts fully transparent, so a nonzero alpha means that something was painted. A new QImage has
// uninitialised pixels, which makes the fill necessary.
QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QPixmap solid(int w, int h, const QColor &color)
{
    QPixmap p(w, h);
    p.fill(color);
    return p;
}

// The bounding box of the pixels of one colour.
QRect extent(const QImage &image, QRgb color)
{
    // Starts null, and uniting a null rectangle with a pixel gives that pixel's own rectangle. The
    // result stays null when the colour is absent. Only exact matches count, so blended edge
    // pixels do not widen the box.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Both loops include their end, as QRect::bottom() and right() are the last row and column inside
// the rectangle. The area must lie within the image.
bool anyPainted(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}

} // namespace

class TestItemPainting : public QObject
{
    Q_OBJECT

private slots:
    void fitting_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("alwaysScale");
        QTest::addColumn<QRect>("drawn");
        // Keeping the ratio would give a height of 33 * 36 / 64, about 19; the picture is
        // stretched over the small remainder to fill all 21 rows.
        QTest::newRow("16:9 stretched") << QSize(64, 36) << false << QRect(0, 0, 33, 21);
        // Too far from the cell's shape to stretch: 33 wide gives 11 high, and (21 - 11) / 2 = 5
        // rows stay free above.
        QTest::newRow("3:1 keeps ratio") << QSize(90, 30) << false << QRect(0, 5, 33, 11);
        // The margins are 11.5 and 5.5 and both are rounded up, to 12 and 6.
        QTest::newRow("small unscaled, centred") << QSize(10, 10) << false << QRect(12, 6, 10, 10);
        // The height limits the scaling to 21 x 21, which leaves (33 - 21) / 2 = 6 columns on the
        // left.
        QTest::newRow("small scaled on request") << QSize(10, 10) << true << QRect(6, 0, 21, 21);
    }
    void fitting()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, alwaysScale);
        QFETCH(QRect, drawn);
        QImage image = canvas(33, 21);
        QPainter painter(&image);
        ItemPainting::drawPixmapFitted(&painter, image.rect(), solid(picture.width(), picture.height(), Qt::blue),
                                       alwaysScale);
        // Painting is finished before the pixels are read.
        painter.end();
        QCOMPARE(extent(image, qRgb(0, 0, 255)), drawn);
    }

    void statusColumn_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("step");
        // Heights 44 and 45 are the two sides of the switch from the small step of 8 to the large
        // one of 15.
        QTest::newRow("small icons") << 44 << 0 << 2 << 8;
        QTest::newRow("large icons") << 45 << 0 << 2 << 15;
        // Flag 128 adds a third icon below the two that are there even with no flags set.
        QTest::newRow("with sub-clips") << 60 << 128 << 3 << 15;
    }
    void statusColumn()
    {
        QFETCH(int, height);
        QFETCH(int, flags);
        QFETCH(int, rows);
        QFETCH(int, step);
        // The thumbnail takes the first 80 columns, the status icons the 16 to its right.
        QImage image = canvas(80 + 16, height);
        QPainter painter(&image);
        ItemPainting::drawStatusColumn(&painter, QPoint(0, 0), QSize(80, height), flags);
        painter.end();
        // Icons are stacked from the top at the step; below the last one nothing.
        for (int row = 0; row < rows; ++row)
            QVERIFY2(anyPainted(image, QRect(80, row * step, 16, step)), qPrintable(QString::number(row)));
        // Starts one row below the last icon's cell, so a pixel on the cell's border is tolerated.
        // With three rows at height 60 this checks rows 46 to 59.
        QVERIFY(!anyPainted(image, QRect(80, rows * step + 1, 16, height - rows * step - 1)));
        QVERIFY(!anyPainted(image, QRect(0, 0, 80, height))); // nothing on the thumbnail itself
    }

    void litIconsFollowTheFlags()
    {
        // The offline icon is lit (orange) when the asset is neither online nor
        // local; the archive icon is lit when archived.
        auto litRows = [](int flags) {
            // At height 60 the large icons are used, hence the step of 15 in the row loop below.
            QImage image = canvas(16 + 16, 60);
            QPainter painter(&image);
            ItemPainting::drawStatusColumn(&painter, QPoint(0, 0), QSize(16, 60), flags);
            painter.end();
            QList<bool> lit;
            for (int row = 0; row < 2; ++row) {
                bool orange = false;
                // One strongly red pixel with little green is enough to call the row lit. White or
                // grey fails on green, and a transparent pixel reads as red 0.
                for (int y = row * 15; y < row * 15 + 15; ++y)
                    for (int x = 16; x < 32; ++x)
                        orange = orange || (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 150);
                lit.append(orange);
            }
            return lit;
        };
        QCOMPARE(litRows(0), (QList<bool>{true, false}));
        // The exact reverse of the case before, so an icon that ignores its flag fails one of the
        // two.
        QCOMPARE(litRows(ItemPainting::Online | ItemPainting::Archived), (QList<bool>{false, true}));
    }

    void frameAndNegativeFlags()
    {
        QImage image = canvas(64, 40);
        QPainter painter(&image);
        Media::AspectRatio aspect;
        // Negative flags suppress the status column and the frame; with a null pixmap and no text
        // nothing at all may be painted.
        ItemPainting::paintThumbnail(&painter, image.rect(), aspect, QPixmap(), QString(), -1, QColor(), false, false, 0);
        painter.end();
        QVERIFY(!anyPainted(image, image.rect()));

        QImage framed = canvas(40, 30);
        QPainter p2(&framed);
        ItemPainting::drawStatusIcons(&p2, QPoint(0, 0), QSize(24, 30), ItemPainting::Online, QColor(), false, false, 0);
        p2.end();
        // The frame runs along the thumbnail's outermost pixels, (0, 0) to (23, 29) for a size of
        // 24 x 30, and the inside is left untouched.
        QCOMPARE(framed.pixel(0, 0), qRgb(135, 135, 135));
        QCOMPARE(framed.pixel(23, 29), qRgb(135, 135, 135));
        QCOMPARE(framed.pixel(10, 10), qRgba(0, 0, 0, 0));
    }

    void invalidAspectComesBackFromThePixmap()
    {
        QImage image = canvas(100, 50);
        QPainter painter(&image);
        // Default constructed, hence invalid. paintThumbnail() writes the pixmap's ratio back into
        // the caller's variable, as the plain width and height: 160 and 90, not reduced to 16 and
        // 9.
        Media::AspectRatio aspect;
        ItemPainting::paintThumbnail(&painter, image.rect(), aspect, solid(160, 90, Qt::green), QString(), 0, QColor(),
                                     false, false, 0);
        painter.end();
        QCOMPARE(aspect.numerator(), 160);
        QCOMPARE(aspect.denominator(), 90);
        // 16:9 at height 50 would be 88 wide, more than the 84 left of the status
        // column: the box is 84 x 47, centred there, the picture inside its frame.
        const QRect green = extent(image, qRgb(0, 255, 0));
        // One pixel of frame on each side takes 84 x 47 down to 82 x 45.
        QCOMPARE(green.size(), QSize(82, 45));
        // The tolerance covers integer rounding: green from x = 1 to 82 has its QRect centre at
        // 41, while half of 84 is 42.
        QVERIFY(qAbs(green.center().x() - (100 - 16) / 2) <= 1);
    }

    void tintedHandleIsCachedPerColour()
    {
        QPixmap base(9, 13);
        base.fill(Qt::white);
        const QPixmap &red = ItemPainting::tintedPixmap(base, Qt::red);
        const QPixmap &again = ItemPainting::tintedPixmap(base, Qt::red);
        // Compares addresses, not pixels: the second call must return the very entry that the
        // first one made. The first reference has to stay valid across that call.
        QCOMPARE(&red, &again);
        // An invalid colour means no tint. Equal cache keys show that the base itself came back,
        // not a repainted copy.
        QCOMPARE(ItemPainting::tintedPixmap(base, QColor()).cacheKey(), base.cacheKey());
        // 7 * 1.5 = 10.5 is rounded up to 11.
        QCOMPARE(ItemPainting::scaledSize(QSize(7, 12), 1.5), QSize(11, 18));
    }

    void uncachedIconLooksAsQtsOwn_data()
    {
        // The mode travels as an int and is cast back in the test, so QIcon::Mode needs no meta
        // type of its own.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("asked");
        QTest::newRow("normal, its own size") << int(QIcon::Normal) << QSize(49, 21);
        QTest::newRow("normal, in a smaller box") << int(QIcon::Normal) << QSize(20, 20);
        // QIcon shrinks a pixmap to fit but does not enlarge it, so the expected size here remains
        // 49 x 21.
        QTest::newRow("normal, in a larger box") << int(QIcon::Normal) << QSize(100, 100);
        QTest::newRow("selected") << int(QIcon::Selected) << QSize(49, 21);
        QTest::newRow("disabled") << int(QIcon::Disabled) << QSize(49, 21);
        QTest::newRow("active, in a smaller box") << int(QIcon::Active) << QSize(30, 30);
    }
    void uncachedIconLooksAsQtsOwn()
    {
        QFETCH(int, mode);
        QFETCH(QSize, asked);
        QImage picture = canvas(49, 21);
        {
            QPainter painter(&picture);
            // Two blocks of different colour and height, with transparent corners on the right: a
            // shifted, mirrored or opaque rendering would differ from Qt's.
            painter.fillRect(0, 0, 20, 21, QColor(200, 40, 90));
            painter.fillRect(20, 5, 29, 11, QColor(30, 160, 220));
        }
        const QPixmap pixmap = QPixmap::fromImage(picture);
        const auto iconMode = QIcon::Mode(mode);
        const QIcon qts(pixmap);
        const QIcon ours = ItemPainting::uncachedIcon(pixmap);
        QCOMPARE(ours.actualSize(asked, iconMode), qts.actualSize(asked, iconMode));
        // Comparing QImages also compares their formats, so both are brought to the same one
        // first.
        QCOMPARE(ours.pixmap(asked, iconMode).toImage().convertToFormat(QImage::Format_ARGB32),
                 qts.pixmap(asked, iconMode).toImage().convertToFormat(QImage::Format_ARGB32));
        // Painted into a cell as a view's style paints it.
        QImage drawnOurs = canvas(60, 40);
        QImage drawnQts = canvas(60, 40);
        {
            // The cell is offset by (3, 4), so an icon that ignores the rectangle's origin would
            // not match.
            QPainter painter(&drawnOurs);
            ours.paint(&painter, QRect(3, 4, asked.width(), asked.height()), Qt::AlignCenter, iconMode);
        }
        {
            QPainter painter(&drawnQts);
            qts.paint(&painter, QRect(3, 4, asked.width(), asked.height()), Qt::AlignCenter, iconMode);
        }
        QCOMPARE(drawnOurs, drawnQts);
        QVERIFY(ItemPainting::uncachedIcon(QPixmap()).isNull());
    }

    void uncachedIconKeepsNoCopy()
    {
        QPixmap pixmap = solid(40, 22, Qt::red);
        {
            // The icon lives only in this block. While it exists it may share the pixmap's data,
            // and the check below would fail for that reason alone.
            const QIcon icon = ItemPainting::uncachedIcon(pixmap);
            QImage cell = canvas(60, 40);
            // Declared after the image and so destroyed before it, which ends the painting while
            // the image still exists.
            QPainter painter(&cell);
            // Selected and Disabled are drawn from altered pictures; Normal is the mode in which a
            // cache would keep the original itself.
            for (QIcon::Mode mode : { QIcon::Normal, QIcon::Selected, QIcon::Disabled })
                icon.paint(&painter, QRect(0, 0, 40, 22), Qt::AlignCenter, mode);
        }
        // Only this value holds the picture once the icon is gone.
        QVERIFY(pixmap.isDetached());
    }
};

QTEST_MAIN(TestItemPainting)
#include "tst_itempainting.moc"
