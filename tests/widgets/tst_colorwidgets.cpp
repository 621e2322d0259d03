// Colour widgets: the grid's palette and current cell, popup closes with and
// without a pick (a close without a pick keeps the colour), and the painter's cache.

#include "widgets/colorbutton.h"
#include "widgets/coloreditor.h"
#include "widgets/colorgrid.h"
#include "widgets/colorpainter.h"
#include "widgets/colorpopup.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

// The grid is tested alone first, then through the popup of ColorButton and ColorEditor, where
// moving to a cell and picking it must have different effects.
class TestColorWidgets : public QObject
{
    Q_OBJECT

private slots:
    void gridDefaults()
    {
        // The 1 and 3 passed here do not limit the columns: the default palette still gives 10.
        ColorGrid grid(nullptr, 1, 3);
        QCOMPARE(grid.numCols(), 10);
        QCOMPARE(grid.currentColor(), QColor(Qt::red));
        grid.setCurrentColor(QColor(0, 0, 128));
        QCOMPARE(grid.selectedColumn(), 7);
        grid.setCurrentColor(QColor(1, 2, 3));
        // A colour that is not in the palette leaves no valid current colour, rather than the
        // nearest match or the previous one.
        QVERIFY(!grid.currentColor().isValid());
        grid.setCurrentColor(QColor(255, 0, 0, 100)); // alpha counts
        QVERIFY(!grid.currentColor().isValid());
        grid.setColors({Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::black});
        QCOMPARE(grid.sizeHint(), QSize(140, 24));
        QList<QColor> many;
        for (int i = 0; i < 30; ++i)
            many.append(QColor(i, i, i));
        grid.setColors(many);
        // Five colours take 140 pixels, or 28 each. Thirty at that rate would need 840, so 640
        // shows that the width is limited.
        QCOMPARE(grid.sizeHint().width(), 640);
    }

    void keysStopAtTheEdges()
    {
        ColorGrid grid;
        QSignalSpy selected(&grid, &QWellArray::selected);
        QTest::keyClick(&grid, Qt::Key_Left);
        QCOMPARE(grid.selectedColumn(), 0);
        // Twelve steps are more than the ten columns, so a grid that wrapped round would not end
        // on column 9.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(&grid, Qt::Key_Right);
        QCOMPARE(grid.selectedColumn(), 9);
        QTest::keyClick(&grid, Qt::Key_Return);
        // The spy has watched since before the arrow keys, so a count of one also shows that
        // moving selects nothing.
        QCOMPARE(selected.count(), 1);
    }

    void pickChangesTheColour()
    {
        ColorButton button;
        button.setColor(Qt::green);
        QSignalSpy finished(&button, &ColorButton::editingFinished);
        button.popup()->show();
        // Selecting a cell counts as a pick: it must finish the editing once, set the colour and
        // release the button.
        button.popup()->grid()->setSelected(0, 6); // blue
        QCOMPARE(finished.count(), 1);
        QCOMPARE(button.color(), QColor(Qt::blue));
        QVERIFY(!button.isChecked());
    }

    void closeWithoutPickKeepsTheColour_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("in the palette") << QColor(Qt::green);
        // The grid has no cell for this colour, so its current colour is invalid; taking that over
        // on closing would lose the button's colour.
        QTest::newRow("not in the palette") << QColor(12, 34, 56);
    }
    void closeWithoutPickKeepsTheColour()
    {
        QFETCH(QColor, colour);
        ColorButton button;
        button.setColor(colour);
        button.popup()->show();
        // Cell 0 is red, so a button that took the current cell on closing would fail for both
        // rows.
        button.popup()->grid()->setCurrent(0, 0); // moved about, but nothing picked
        QSignalSpy finished(&button, &ColorButton::editingFinished);
        button.popup()->close();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(button.color(), colour);

        ColorEditor editor;
        editor.setColor(colour);
        editor.popup()->show();
        editor.popup()->close();
        QCOMPARE(editor.color(), colour);
    }

    void painterFillsOrTintsOnce()
    {
        ColorPainter plain;
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        // Without a base pixmap the rectangle is simply filled with the colour.
        plain.paint(&p, image.rect(), Qt::red);
        p.end();
        QCOMPARE(image.pixel(5, 5), qRgb(255, 0, 0));

        QPixmap base(4, 4);
        base.fill(Qt::white);
        ColorPainter tinted(base, Qt::black);
        tinted.tinted(Qt::red);
        tinted.tinted(Qt::red);
        QCOMPARE(tinted.cachedTints(), 1);
        // An invalid colour means no tint: the equal cache key shows that the base pixmap itself
        // comes back, not a repainted copy.
        QCOMPARE(tinted.tinted(QColor()).cacheKey(), base.cacheKey());
    }
};

QTEST_MAIN(TestColorWidgets)
#include "tst_colorwidgets.moc"
