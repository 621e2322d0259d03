// The progress delegate checked by pixel probes: bar extent by percentage, the
// minimum foreground, out-of-range values painted as text, selected text colour.

#include "widgets/modelitemdelegate.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

// The columns of the bar row whose pixel is the foreground's orange.
int foregroundWidth(const QImage &image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // A tolerance band instead of one exact colour: red above 180, green 81 to 129, blue below
        // 40. Darker shades of the bar fall outside it.
        if (qRed(p) > 180 && qGreen(p) > 80 && qGreen(p) < 130 && qBlue(p) < 40)
            ++count;
    }
    return count;
}

} // namespace

// Each test renders a single cell through paint() and judges the delegate by the pixels of the
// returned image.
class TestModelItemDelegate : public QObject
{
    Q_OBJECT

private:
    // Paints one cell of a one-row model, with the percentage under Qt::UserRole and a text under
    // Qt::DisplayRole. Column 2 is the progress column, so another column gets the same data but
    // must be drawn as an ordinary cell.
    QImage paint(int percent, int column = 2, bool selected = false, const QColor &foreground = QColor())
    {
        QStandardItemModel model(1, 3);
        model.setData(model.index(0, column), percent, Qt::UserRole);
        model.setData(model.index(0, column), QStringLiteral("Downloading"), Qt::DisplayRole);
        if (foreground.isValid())
            model.setData(model.index(0, column), QBrush(foreground), Qt::ForegroundRole);
        Kelm::ModelItemDelegate delegate;
        delegate.setProgressColumn(2);
        // 108 is 100 plus the two 4-pixel margins, so one percent is one pixel of bar.
        QImage image(108, 40, QImage::Format_ARGB32);
        // A new QImage is uninitialised; black gives unpainted pixels a known value that none of
        // the colour probes accept.
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        // Set explicitly so that the probe for white text does not depend on the platform's
        // palette.
        option.palette.setColor(QPalette::HighlightedText, Qt::white);
        delegate.paint(&painter, option, model.index(0, column));
        painter.end();
        return image;
    }

private slots:
    void barWidth_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("expected");
        // The bar is the cell less 4 pixels each side: 100 pixels.
        QTest::newRow("0 keeps the minimum") << 0 << 4;
        QTest::newRow("50") << 50 << 50;
        QTest::newRow("100 fills") << 100 << 100;
    }
    void barWidth()
    {
        QFETCH(int, percent);
        QFETCH(int, expected);
        const QImage image = paint(percent);
        // Row 29, in the lower half of the 40-pixel cell, crosses the bar.
        const int barRow = 40 / 2 + 4 + 5;
        // End caps are darker than the middle: count the caps too.
        int painted = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, barRow);
            // Looser than foregroundWidth(): red may fall to 151 and green has no lower limit,
            // which lets the darker caps count.
            if (qRed(p) > 150 && qBlue(p) < 40 && qGreen(p) < 130)
                ++painted;
        }
        QCOMPARE(painted, expected);
        QVERIFY(foregroundWidth(image, barRow) <= expected);
    }

    void outOfRangeIsPlainText_data()
    {
        QTest::addColumn<int>("percent");
        // One step past either end of 0 to 100 must leave no orange in the bar row.
        QTest::newRow("101") << 101;
        QTest::newRow("-1") << -1;
    }
    void outOfRangeIsPlainText()
    {
        QFETCH(int, percent);
        const QImage image = paint(percent);
        QCOMPARE(foregroundWidth(image, 40 / 2 + 4 + 5), 0);
    }

    void otherColumnIsPlain()
    {
        // The value 50 would draw a bar in column 2; in column 1 the same row 29 must stay without
        // one.
        QCOMPARE(foregroundWidth(paint(50, 1), 29), 0);
    }

    void selectedTextUsesHighlightedText()
    {
        const QImage image = paint(50, 2, true, QColor(Qt::red));
        bool white = false;
        bool red = false;
        // Rows 4 to 23 hold the text and stop above the bar row. One white pixel proves the
        // highlight colour was used, and one red pixel would show the model's foreground still
        // winning.
        for (int y = 4; y < 24; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                white = white || (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200);
                red = red || (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60);
            }
        }
        QVERIFY(white);
        QVERIFY(!red);
    }
};

QTEST_MAIN(TestModelItemDelegate)
#include "tst_modelitemdelegate.moc"
