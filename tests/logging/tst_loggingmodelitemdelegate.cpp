// The logging table's rating cell: the rating's picture beside its number.

#include "logging/loggingmodel.h"
#include "logging/loggingmodelitemdelegate.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

class TestLoggingModelItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void ratingCellShowsItsPicture_data();
    void ratingCellShowsItsPicture();
    void keepsPicture();
};

void TestLoggingModelItemDelegate::ratingCellShowsItsPicture_data()
{
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("lit");
    QTest::addColumn<int>("dim");
    QTest::newRow("1") << 1 << 1 << 4;
    QTest::newRow("3") << 3 << 3 << 2;
    QTest::newRow("5") << 5 << 5 << 0;
    QTest::newRow("0: no picture") << 0 << 0 << 0;
    QTest::newRow("6: no picture") << 6 << 0 << 0;
}

void TestLoggingModelItemDelegate::ratingCellShowsItsPicture()
{
    QFETCH(int, rating);
    QFETCH(int, lit);
    QFETCH(int, dim);
    QStandardItemModel model(1, Logging::LoggingModel::RatingColumn + 1);
    const QModelIndex cell = model.index(0, Logging::LoggingModel::RatingColumn);
    model.setData(cell, rating, Qt::UserRole);
    model.setData(cell, QString::number(rating), Qt::DisplayRole);
    Logging::LoggingModelItemDelegate delegate;

    const QColor ground(0, 0, 255);
    QImage image(120, 24, QImage::Format_ARGB32);
    image.fill(ground);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled;
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, cell);
    }
    // The picture stands right of the cell's centre, the number left of it; its
    // five bars are lit up to the rating.
    auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
    };
    int litBars = 0;
    int dimBars = 0;
    const QPoint picture(option.rect.width() / 2, option.rect.height() / 2 - 6);
    for (int bar = 0; bar < 5; ++bar) {
        const QColor colour = image.pixelColor(picture + QPoint(bar * 5 + 2, 11));
        litBars += near(colour, QColor(0xe8, 0xa3, 0x3c));
        dimBars += near(colour, QColor(0x6f, 0x75, 0x7c));
    }
    QCOMPARE(litBars, lit);
    QCOMPARE(dimBars, dim);
    // The number is painted too.
    bool numberPainted = false;
    for (int x = 0; x < option.rect.width() / 2 && !numberPainted; ++x) {
        for (int y = 0; y < option.rect.height() && !numberPainted; ++y)
            numberPainted = image.pixelColor(x, y) != ground;
    }
    QVERIFY(numberPainted);
}

// The rating column as a table shows it, kept in the build's test-artefacts
// folder to be looked at.
void TestLoggingModelItemDelegate::keepsPicture()
{
    QStandardItemModel model(5, Logging::LoggingModel::RatingColumn + 1);
    for (int row = 0; row < 5; ++row) {
        const QModelIndex cell = model.index(row, Logging::LoggingModel::RatingColumn);
        model.setData(cell, row + 1, Qt::UserRole);
        model.setData(cell, QString::number(row + 1), Qt::DisplayRole);
    }
    QTableView view;
    Logging::LoggingModelItemDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    for (int column = 0; column < Logging::LoggingModel::RatingColumn; ++column)
        view.hideColumn(column);
    view.resize(200, 200);
    view.selectRow(2);
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QVERIFY(view.grab().save(folder.filePath(QStringLiteral("logging-rating-column.png"))));
}

QTEST_MAIN(TestLoggingModelItemDelegate)
#include "tst_loggingmodelitemdelegate.moc"
