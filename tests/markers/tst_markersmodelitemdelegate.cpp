/*
 * Checks that the colour editor made by a delegate, and the grid that pops up from it, stand at
 * the cell being edited. Each data row picks one of two delegates and a cell rectangle. The test
 * then plays the view's part: it calls createEditor() and afterwards updateEditorGeometry(). The
 * grid's place is read after that second call and compared with the editor's in global
 * coordinates.
 */
#include "markers/markersmodel.h"
#include "markers/markersmodelitemdelegate.h"
#include "markers/predefmarksmodelitemdelegate.h"
#include "widgets/coloreditor.h"
#include "widgets/colorpopup.h"

#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

using Markers::MarkersModel;
using Markers::MarkersModelItemDelegate;

class TestMarkersModelItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void colourGridOpensAtTheEditedCell_data()
    {
        QTest::addColumn<bool>("predefined");
        QTest::addColumn<int>("column");
        QTest::addColumn<QRect>("cell");
        QTest::newRow("markers, upper cell") << false << int(MarkersModel::ColourColumn) << QRect(120, 40, 80, 22);
        QTest::newRow("markers, lower cell") << false << int(MarkersModel::ColourColumn) << QRect(10, 260, 60, 30);
        QTest::newRow("predefined, upper cell") << true << 1 << QRect(120, 40, 80, 22);
        QTest::newRow("predefined, lower cell") << true << 1 << QRect(10, 260, 60, 30);
    }
    // The view creates the editor first and places it afterwards: the grid must
    // stand beside the cell being edited, not where the editor was created.
    void colourGridOpensAtTheEditedCell()
    {
        QFETCH(bool, predefined);
        QFETCH(int, column);
        QFETCH(QRect, cell);
        QWidget host;
        host.resize(400, 400);
        QStandardItemModel model(1, MarkersModel::FirstCustomColumn);
        const QModelIndex index = model.index(0, column);
        model.setData(index, QColor(Qt::red), Qt::EditRole);

        MarkersModelItemDelegate markersDelegate;
        PredefMarksModelItemDelegate predefinedDelegate;
        // The two delegate classes are cast to their common base because ?: needs one type for
        // both branches; binding references avoids a copy.
        QStyledItemDelegate &delegate = predefined ? static_cast<QStyledItemDelegate &>(predefinedDelegate)
                                                   : static_cast<QStyledItemDelegate &>(markersDelegate);
        QStyleOptionViewItem option;
        option.rect = cell;
        QWidget *editor = delegate.createEditor(&host, option, index);
        auto *colours = qobject_cast<ColorEditor *>(editor);
        QVERIFY(colours);
        delegate.updateEditorGeometry(editor, option, index);
        QCOMPARE(editor->geometry(), cell);

        const QRect popup = colours->popup()->geometry();
        const QRect placed(editor->mapToGlobal(QPoint(0, 0)), editor->size());
        // One pixel of slack covers integer rounding: a cell with top 40 and height 22 has its
        // bottom at 61, so its centre is 101 / 2 = 50.
        QVERIFY2(qAbs(popup.center().y() - placed.center().y()) <= 1,
                 qPrintable(QStringLiteral("grid centred at %1, cell at %2")
                                .arg(popup.center().y())
                                .arg(placed.center().y())));
        QVERIFY(popup.left() > placed.left());
        // right() is left + width - 1, so a cell at 120 of width 80 ends at 199; the grid may
        // start at most one handle width beyond that.
        QVERIFY(popup.left() <= placed.right() + MarkersModelItemDelegate::handle().width());
        colours->popup()->close();
    }
};

QTEST_MAIN(TestMarkersModelItemDelegate)
#include "tst_markersmodelitemdelegate.moc"
