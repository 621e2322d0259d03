// The tiles of the capture view: where picture and label go, how a thumbnail is
// cropped, when the frame is red, and the picture as the tick box of ganged mode.

#include "logger/captureviewitemdelegate.h"
#include "support/messagelog.h"

#include <QtTest>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

using TestSupport::MessageLog;

namespace {

// Describes a tile of 100 x 80 at (10, 20) with a decoration of 100 x 50 on top, which leaves 30
// px for the label. The origin is not (0, 0), so a rectangle worked out without the tile's offset
// comes out wrong in the tests.
QStyleOptionViewItem tileOption(bool selected = false, bool enabled = true)
{
    QStyleOptionViewItem option;
    option.rect = QRect(10, 20, 100, 80);
    option.decorationSize = QSize(100, 50);
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.state = QStyle::State_Active;
    if (enabled)
        option.state |= QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    option.font = QFont();
    option.fontMetrics = QFontMetrics(option.font);
    return option;
}

//! A model of one checkable capture tile.
struct Tile
{
    Tile()
    {
        // The model takes ownership of the item when the row is appended. The check state is set
        // outright, since the checkable flag alone gives the item no check state data.
        auto *item = new QStandardItem(QStringLiteral("clip"));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
        model.appendRow(item);
    }
    QModelIndex index() const { return model.index(0, 0); }
    bool ticked() const { return index().data(Qt::CheckStateRole).toInt() == Qt::Checked; }

    QStandardItemModel model;
};

// Paints one tile on black and returns the picture. The tile covers x 10 to 109 and y 20 to 99, so
// it fits into 130 x 110 with a margin on all sides, and image coordinates are the same as those
// of the option's rectangles.
QImage paintTile(CaptureViewItemDelegate &delegate, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QImage image(130, 110, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

// A pixmap whose left or top half is green and the other half blue, so that the colour of one
// pixel tells which part of a thumbnail ended up there. The second half takes the rest of the
// size, which covers an odd length too: 45 is split into 22 and 23.
QPixmap halves(const QSize &size, Qt::Orientation split)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    if (split == Qt::Horizontal)
        painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    else
        painter.fillRect(QRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2), Qt::blue);
    return QPixmap::fromImage(image);
}

} // namespace

class TestCaptureViewItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void geometry();
    void theNameReadsWhole_data();
    void theNameReadsWhole();
    void crop_data();
    void crop();
    void frameAndLabel_data();
    void frameAndLabel();
    void tickBox_data();
    void tickBox();
};

void TestCaptureViewItemDelegate::geometry()
{
    CaptureViewItemDelegate delegate;
    Tile tile;
    const QStyleOptionViewItem option = tileOption();
    // The picture is centred across the tile: it spans x 15 to 103, whose middle, 59, is also that
    // of 10 to 109. The label starts below the whole decoration, not below the 45 px picture: 20 +
    // 50 = 70, with 80 - 50 = 30 px left.
    QCOMPARE(CaptureViewItemDelegate::pictureRect(option), QRect(15, 20, 89, 45));
    QCOMPARE(CaptureViewItemDelegate::textRect(option), QRect(10, 70, 100, 30));
    QCOMPARE(delegate.sizeHint(option, tile.index()), QSize(100, 80));
    QVERIFY(!delegate.sizeHint(option, QModelIndex()).isValid());
    QStyleOptionViewItem left = option;
    left.decorationPosition = QStyleOptionViewItem::Left;
    // With the decoration at the left the label gets what remains beside it: it starts at 10 + 100
    // = 110 and has 100 - 100 = 0 px of width, at the full height of the tile.
    QCOMPARE(CaptureViewItemDelegate::textRect(left), QRect(110, 20, 0, 80));
    QCOMPARE(delegate.sizeHint(left, tile.index()), QSize(100, 50));
}

// The last column tells whether the name must fit without being elided, in a tile of the size the
// delegate itself asks for.
void TestCaptureViewItemDelegate::theNameReadsWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("whole");
    QTest::newRow("small font") << QStringLiteral("Live capture") << 8 << true;
    QTest::newRow("the window's font") << QStringLiteral("Live capture") << 11 << true;
    QTest::newRow("large font") << QStringLiteral("Live capture") << 16 << true;
    // A name beyond twice the picture's width is elided, not laid over its neighbours.
    QTest::newRow("a very long name") << QStringLiteral("Studio B camera 3, the long interview take") << 11 << false;
}

void TestCaptureViewItemDelegate::theNameReadsWhole()
{
    QFETCH(QString, name);
    QFETCH(int, pointSize);
    QFETCH(bool, whole);
    CaptureViewItemDelegate delegate;
    Tile tile;
    tile.model.item(0)->setText(name);
    QStyleOptionViewItem option = tileOption();
    option.font.setPointSize(pointSize);
    // The option keeps font and metrics apart, so a changed font needs new metrics. Otherwise the
    // size would be worked out for the old font.
    option.fontMetrics = QFontMetrics(option.font);
    const QSize hint = delegate.sizeHint(option, tile.index());
    // The tile may grow with its name, from the decoration's width up to twice that, here 100 to
    // 200 px.
    QVERIFY(hint.width() >= option.decorationSize.width());
    QVERIFY(hint.width() <= 2 * option.decorationSize.width());
    QVERIFY(hint.height() - option.decorationSize.height() >= option.fontMetrics.height());
    // The tile gets the size it asked for, as a view would lay it out. The label and picture
    // rectangles below are those of the widened tile.
    option.rect = QRect(QPoint(10, 20), hint);
    // Beside the 16 px preview icon, as the tile paints it.
    const int room = CaptureViewItemDelegate::textRect(option).width() - 16;
    // elidedText gives the text back unchanged when it fits, so equality means the whole name is
    // readable. In a tile at the 200 px limit, a label as wide as the tile leaves 184 px beside
    // the icon.
    const QString shown = option.fontMetrics.elidedText(name, Qt::ElideMiddle, room);
    QCOMPARE(shown == name, whole);
    // The picture stays in the middle of a widened tile.
    QVERIFY(qAbs(CaptureViewItemDelegate::pictureRect(option).center().x() - option.rect.center().x()) <= 2);
}

// The picture area is 89 x 45. The wide thumbnail, 400 x 50, becomes 360 x 45, of which the first
// 89 columns show, well inside the 180 green ones. The tall one, 50 x 400, becomes 89 x 712, of
// which the top 45 rows show, out of 356 green ones.
void TestCaptureViewItemDelegate::crop_data()
{
    QTest::addColumn<QPixmap>("thumbnail");
    QTest::addColumn<QColor>("farCorner");
    // Wider than the picture area: scaled to its height, cut off at the right, so
    // only the left (green) half shows. Taller: scaled to its width, cut off at
    // the bottom, so only the top half shows.
    QTest::newRow("wide") << halves(QSize(400, 50), Qt::Horizontal) << QColor(Qt::green);
    QTest::newRow("tall") << halves(QSize(50, 400), Qt::Vertical) << QColor(Qt::green);
    // Exactly twice 89 x 45, so nothing is cut off and the blue half reaches the far corner.
    QTest::newRow("same aspect") << halves(QSize(178, 90), Qt::Horizontal) << QColor(Qt::blue);
}

void TestCaptureViewItemDelegate::crop()
{
    QFETCH(QPixmap, thumbnail);
    QFETCH(QColor, farCorner);
    CaptureViewItemDelegate delegate;
    Tile tile;
    tile.model.item(0)->setData(thumbnail, Qt::DecorationRole);
    const QImage image = paintTile(delegate, tileOption(), tile.index());
    const QRect picture = CaptureViewItemDelegate::pictureRect(tileOption());
    // Both samples lie 3 px inside the picture, clear of the frame drawn along its edge.
    QCOMPARE(image.pixelColor(picture.left() + 3, picture.top() + 3), QColor(Qt::green));
    QCOMPARE(image.pixelColor(picture.right() - 3, picture.bottom() - 3), farCorner);
}

// With single selection the selected state decides about the red frame, in ganged mode the tick.
// The two "only" rows set just the state that does not count in their mode. A disabled tile keeps
// its red frame when selected, but its label turns grey instead of white.
void TestCaptureViewItemDelegate::frameAndLabel_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QColor>("label");
    const QColor plain(159, 159, 163);
    QTest::newRow("single, selected") << true << true << false << true << true << QColor(Qt::white);
    QTest::newRow("single, ticked only") << true << false << true << true << false << plain;
    QTest::newRow("ganged, ticked") << false << false << true << true << true << QColor(Qt::white);
    QTest::newRow("ganged, selected only") << false << true << false << true << false << plain;
    QTest::newRow("disabled") << true << true << false << false << true << QColor(Qt::gray);
}

void TestCaptureViewItemDelegate::frameAndLabel()
{
    QFETCH(bool, single);
    QFETCH(bool, selected);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    QFETCH(bool, red);
    QFETCH(QColor, label);
    CaptureViewItemDelegate delegate;
    delegate.setSingleSelection(single);
    Tile tile;
    // Wide letters give the search below strokes thick enough to hold the pure label colour, as
    // the smoothed edges of glyphs are blended with the background.
    tile.model.item(0)->setText(QStringLiteral("WWWWWWWWWWWWWW"));
    tile.model.item(0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    MessageLog log;
    const QStyleOptionViewItem option = tileOption(selected, enabled);
    const QImage image = paintTile(delegate, option, tile.index());
    // Without a thumbnail the tile is drawn all the same, with a warning.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("CaptureView: no pixmap!")));
    const QRect picture = CaptureViewItemDelegate::pictureRect(option);
    // The left edge at half height is a point of the frame away from its corners.
    QCOMPARE(image.pixelColor(picture.left(), picture.center().y()),
             red ? QColor(Qt::red) : QColor(91, 91, 91));
    // The label is drawn in its colour somewhere right of the icon.
    const QRect text = CaptureViewItemDelegate::textRect(option);
    // One pixel of the exact colour is enough, and both loops end at the first one. The search
    // skips the 16 px of the icon, whose colours say nothing about the label.
    bool found = false;
    for (int y = text.top(); y <= text.bottom() && !found; ++y) {
        for (int x = text.left() + 16; x <= text.right() && !found; ++x)
            found = image.pixelColor(x, y) == label;
    }
    QVERIFY2(found, qPrintable(label.name()));
}

// A key of 0 stands for a mouse row, and the key rows leave their points empty. The picture spans
// x 15 to 103 and y 20 to 64, so (40, 40) is on it, while (40, 90) is in the label, which starts
// at y 70.
void TestCaptureViewItemDelegate::tickBox_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ticked");
    const QPoint onPicture(40, 40);
    const QPoint outside(40, 90);
    QTest::newRow("click on the picture") << false << onPicture << onPicture << 0 << true;
    QTest::newRow("press on it, release outside") << false << onPicture << outside << 0 << false;
    QTest::newRow("space") << false << QPoint() << QPoint() << int(Qt::Key_Space) << true;
    QTest::newRow("select key") << false << QPoint() << QPoint() << int(Qt::Key_Select) << true;
    QTest::newRow("another key") << false << QPoint() << QPoint() << int(Qt::Key_A) << false;
    QTest::newRow("single selection: no tick box") << true << onPicture << onPicture << 0 << false;
}

void TestCaptureViewItemDelegate::tickBox()
{
    QFETCH(bool, single);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, key);
    QFETCH(bool, ticked);
    CaptureViewItemDelegate delegate;
    delegate.setSingleSelection(single);
    Tile tile;
    const QStyleOptionViewItem option = tileOption();
    // For a key the return value has to match the tick: the delegate reports the event as handled
    // when it toggles and leaves other keys alone.
    if (key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCOMPARE(delegate.editorEvent(&event, &tile.model, option, tile.index()), ticked);
    } else {
        QMouseEvent down(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        const bool consumed = delegate.editorEvent(&down, &tile.model, option, tile.index());
        // A press on the picture is taken without a change.
        QCOMPARE(consumed, !single);
        // The tick changes at the release, so after the press the tile is still unticked in the
        // mouse rows, whichever way they end.
        QVERIFY(!tile.ticked());
        // At a release the left button is the cause of the event but no longer among the buttons
        // held, hence NoButton.
        QMouseEvent up(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        delegate.editorEvent(&up, &tile.model, option, tile.index());
    }
    QCOMPARE(tile.ticked(), ticked);
    // Shows that the key toggles the tick and does not merely set it. Rows in which the key did
    // nothing have no tick to take back.
    if (ticked && key) {
        // Toggled back by a second press.
        QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier);
        delegate.editorEvent(&again, &tile.model, option, tile.index());
        QVERIFY(!tile.ticked());
    }
}

// Pixmaps and font metrics need a GUI application, which this main creates before the data
// functions build their thumbnails.
QTEST_MAIN(TestCaptureViewItemDelegate)
#include "tst_captureviewitemdelegate.moc"
