// Item views: the highlighted tree row, the dock's delayed close with Escape,
// and the check-list combo box's values.

#include "widgets/checklistcombobox.h"
#include "support/windowwait.h"
#include "widgets/dockwidget.h"
#include "widgets/dropindicatortableview.h"
#include "widgets/highlightedtreeview.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

class TestItemViews : public QObject
{
    Q_OBJECT

private slots:
    void highlightedRow()
    {
        QStandardItemModel model(3, 2);
        HighlightedTreeView view;
        view.setModel(&model);
        view.highlightRow(model.index(1, 0));
        QCOMPARE(view.highlightedIndex(), model.index(1, 0));
        // An invalid index removes the highlight instead of being ignored.
        view.highlightRow(QModelIndex());
        QVERIFY(!view.highlightedIndex().isValid());
        QVERIFY(!isViewEditing(&view));
    }

    void dockClosesLater()
    {
        DockWidget dock(QStringLiteral("Logging"));
        dock.show();
        QVERIFY(TestSupport::exposed(&dock));
        // The close timer is private to the dock and is reached by its object name, so renaming it
        // breaks this test.
        auto timer = dock.findChild<QTimer *>(QStringLiteral("DockWidgetTimer"));
        QVERIFY(timer);
        // Closing only starts the timer; the dock stays visible until it fires.
        dock.close();
        QVERIFY(dock.isVisible());
        QVERIFY(timer->isActive());
        // Escape is handled on release and stops the pending close.
        QTest::keyRelease(&dock, Qt::Key_Escape);
        QVERIFY(!timer->isActive());
        // With no Escape this time, the timer runs out and the dock hides.
        dock.close();
        QTRY_VERIFY(!dock.isVisible());
    }

    void checkListValues()
    {
        CheckListComboBox combo;
        // Owned by the combo box, which deletes the model along with itself.
        auto model = new QStandardItemModel(&combo);
        auto a = new QStandardItem(QStringLiteral("A"));
        // Only A carries a value of its own. B and C have none, so their text serves as the value:
        // "a" checks A by its data, "C" checks C by its text.
        a->setData(QStringLiteral("a"), Qt::UserRole);
        model->appendRow(a);
        model->appendRow(new QStandardItem(QStringLiteral("B")));
        model->appendRow(new QStandardItem(QStringLiteral("C")));
        combo.setModel(model);
        combo.setCheckedValues({"a", "C"});
        QCOMPARE(combo.checkedItems(), (QStringList{"A", "C"}));
        QCOMPARE(combo.checkedValues(), (QStringList{"a", "C"}));
        QSignalSpy closed(&combo, &CheckListComboBox::popupClosed);
        combo.showPopup();
        combo.hidePopup();
        // One hidePopup() announces the closing exactly once.
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TestItemViews)
#include "tst_itemviews.moc"
