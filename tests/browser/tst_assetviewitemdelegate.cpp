/*
 * Checks how the delegate lays out, elides and paints an asset cell, first through its static
 * helpers and then inside a real list view. The text tests draw twice into equally sized images,
 * once with the text under test and once with the text a reader should see, and compare the
 * pixels. Expected sizes and elided strings come from the application font's metrics, so the
 * checks don't depend on one particular font. The last test shows a view over a small model and
 * counts coloured pixels in a grab of it.
 */
#include "browser/assetviewitemdelegate.h"
#include "support/windowwait.h"
#include "browser/mediametadatamodel.h"

#include <QtTest>

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

namespace {

// Draws the text through the delegate's own paintText() and returns the picture. Two calls with
// rects of the same size and position give images that can be compared directly, as everything
// else in the option is fixed.
QImage textImage(const QString &text, const QRect &rect, Qt::TextElideMode elide,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    // Eight extra pixels each way leave a border of four on every side of a rect placed at (4, 4),
    // so ink just outside the rect shows up in a comparison.
    QImage image(rect.size() + QSize(8, 8), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.text = text;
    option.font = QApplication::font();
    // Taken from the same font as the option, so that measuring and drawing agree.
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = elide;
    option.displayAlignment = alignment;
    option.direction = Qt::LeftToRight;
    QPainter painter(&image);
    painter.setPen(Qt::black);
    AssetViewItemDelegate::paintText(&painter, option, rect);
    return image;
}

} // namespace

class TestAssetViewItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void cellGeometry_data();
    void cellGeometry();
    void eachLineElidedOnItsOwn();
    void tallTextKeepsItsFirstLines_data();
    void tallTextKeepsItsFirstLines();
    void paintsFromTheModel();
};

// Both rows expect the same thumbnail rect; what changes with the decoration position is the
// text's place and the size hint.
void TestAssetViewItemDelegate::cellGeometry_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QRect>("thumbnail");
    QTest::addColumn<bool>("textBelow");
    QTest::newRow("icon mode") << int(QStyleOptionViewItem::Top) << QRect(0, 0, 177, 132) << true;
    QTest::newRow("list mode") << int(QStyleOptionViewItem::Left) << QRect(0, 0, 177, 132) << false;
}

void TestAssetViewItemDelegate::cellGeometry()
{
    QFETCH(int, position);
    QFETCH(QRect, thumbnail);
    QFETCH(bool, textBelow);
    AssetViewItemDelegate delegate;
    QVERIFY(!delegate.aspectRatio().isValid()); // pixmaps keep their own proportions until the view says
    QStandardItemModel model(1, 2);
    QStyleOptionViewItem option;
    option.decorationSize = QSize(177, 132);
    option.decorationPosition = QStyleOptionViewItem::Position(position);
    option.fontMetrics = QFontMetrics(QApplication::font());
    // The cell is 400 wide, far wider than the 177 pixel thumbnail, so that a text rect taking its
    // width from the wrong one is noticed.
    option.rect = QRect(0, 0, 400, textBelow ? 132 + option.fontMetrics.height() + 12 : 132);
    const int font = option.fontMetrics.height();
    // An invalid index gets the invalid default size, not a size made from the option.
    QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize());
    // With the text below, the hint adds the font height and 12 pixels: a font 16 high gives 177 x
    // 160. With the text beside it, the hint is the thumbnail's size alone.
    QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), textBelow ? QSize(177, 132 + font + 12) : QSize(177, 132));
    QCOMPARE(AssetViewItemDelegate::thumbnailRect(option), thumbnail);
    // Below, the text keeps the thumbnail's width of 177 and starts at y 132; beside it, the text
    // takes the remaining 223 pixels of the row.
    QCOMPARE(AssetViewItemDelegate::textRect(option),
             textBelow ? QRect(0, 132, 177, font + 12) : QRect(177, 0, 400 - 177, 132));
}

void TestAssetViewItemDelegate::eachLineElidedOnItsOwn()
{
    const QString name = QStringLiteral("Interview");
    const QString description = QStringLiteral("A long description of the take that never fits the cell at all");
    const QString text = name + QChar(QChar::LineSeparator) + description;
    const QFontMetrics metrics(QApplication::font());
    // Wide enough for the name but not for the description, and three lines high, so only the
    // width forces a cut.
    const QRect narrow(4, 4, metrics.horizontalAdvance(name) + 20, metrics.height() * 3);
    // What a reader must see: the name whole, the description cut in its middle.
    const QString expected =
        name + QChar(QChar::LineSeparator) + metrics.elidedText(description, Qt::ElideMiddle, narrow.width());
    // If the description fitted, both strings would be equal and the comparison after this would
    // prove nothing.
    QVERIFY(expected != text);
    QCOMPARE(textImage(text, narrow, Qt::ElideMiddle), textImage(expected, narrow, Qt::ElideMiddle));
    // The whole text elided as one would lose the name's line.
    const QString asOne = metrics.elidedText(text, Qt::ElideMiddle, narrow.width());
    // Shows that the images can tell the two ways of eliding apart.
    QVERIFY(textImage(text, narrow, Qt::ElideMiddle) != textImage(asOne, narrow, Qt::ElideMiddle));
    // A text that fits is drawn as it is, lines and all.
    const QRect wide(4, 4, metrics.horizontalAdvance(description) + 40, metrics.height() * 3);
    const QImage fitting = textImage(text, wide, Qt::ElideMiddle);
    // With enough room, the middle elision must leave the same pixels as no elision at all.
    QCOMPARE(fitting, textImage(text, wide, Qt::ElideNone));
}

void TestAssetViewItemDelegate::tallTextKeepsItsFirstLines_data()
{
    const QChar separator(QChar::LineSeparator);
    const QStringList lines{QStringLiteral("Harbour interview"), QStringLiteral("/media/Demo/harbour.mov"),
                            QStringLiteral("258.54 KB"), QStringLiteral("H.264 (1280 x 720)")};
    const QFontMetrics metrics(QApplication::font());
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("lines");
    // A list row's description beside its thumbnail, centred as the model
    // aligns it, in a row of two lines.
    QTest::newRow("description") << lines.join(separator) << lines.mid(0, 2).join(separator) << 2;
    QTest::newRow("one line") << lines.join(separator) << lines.first() << 1;
}

void TestAssetViewItemDelegate::tallTextKeepsItsFirstLines()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, lines);
    const QFontMetrics metrics(QApplication::font());
    // The rect starts one line lower than in the other tests, to leave room for stray ink above
    // it. Four lines centred in a rect of two would reach one line over its top. The width is
    // measured on the whole joined text, so no single line is elided.
    const QRect rect(4, 4 + metrics.height(), metrics.horizontalAdvance(text) + 20,
                     metrics.lineSpacing() * lines);
    const Qt::Alignment centred = Qt::AlignLeft | Qt::AlignVCenter;
    const QImage painted = textImage(text, rect, Qt::ElideMiddle, centred);
    // Nothing over the row above: the first line, the name, starts the cell.
    for (int y = 0; y < rect.top(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            QVERIFY2(painted.pixelColor(x, y) == QColor(Qt::white),
                     qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
    // The lines that don't fit must leave no trace: the picture equals one drawn from the shown
    // lines alone.
    QCOMPARE(painted, textImage(shown, rect, Qt::ElideMiddle, centred));
}

void TestAssetViewItemDelegate::paintsFromTheModel()
{
    QStandardItemModel model;
    auto item = new QStandardItem(QStringLiteral("clip"));
    QPixmap pixmap(64, 48);
    pixmap.fill(Qt::red);
    item->setData(pixmap, Qt::DecorationRole);
    item->setData(1, MediaMetaDataModel::StatusFlagsRole);
    item->setData(QColor(Qt::green), MediaMetaDataModel::ColorRole);
    model.appendRow(item);
    // A second row without pixmap, flags or colour takes the delegate through its painting with
    // those roles unset.
    model.appendRow(new QStandardItem(QStringLiteral("no values")));
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setIconSize(QSize(120, 90));
    view.setGridSize(QSize(123, 120));
    // The view is the parent and deletes the delegate; setItemDelegate() doesn't take ownership.
    auto delegate = new AssetViewItemDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QVERIFY(TestSupport::exposed(&view));
    const QImage shot = view.viewport()->grab().toImage();
    // visualRect() is in viewport coordinates, which is why the viewport and not the whole view is
    // grabbed.
    const QRect cell = view.visualRect(model.index(0, 0));
    // The thumbnail sits inside the cell's top, inset by four pixels.
    int red = 0;
    for (int y = cell.top() + 4; y < cell.top() + 90 - 4; ++y)
        for (int x = cell.left() + 4; x < cell.left() + 120 - 4; ++x)
            red += shot.pixelColor(x, y) == QColor(Qt::red);
    // The scanned area is 112 x 82, or 9184 pixels. The low bar of 500 asks for a clearly visible
    // thumbnail without fixing how far the 64 x 48 pixmap is scaled.
    QVERIFY2(red > 500, qPrintable(QString::number(red)));
    // A disabled view paints its text with the disabled group's colour: no crash, same cells.
    view.setEnabled(false);
    QVERIFY(!view.viewport()->grab().isNull());
}

QTEST_MAIN(TestAssetViewItemDelegate)
#include "tst_assetviewitemdelegate.moc"
