// The subject table's model and buttons: the trailing empty row, numbering,
// moves by button and by drag payload, and refused payloads.

#include "widgets/dropindicatortableview.h"
#include "widgets/metadatatable.h"
#include "widgets/subjectmodel.h"

#include <QDataStream>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

QMimeData *payload(const QList<qint32> &rows, qint32 count)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << count;
    for (qint32 r : rows)
        out << r;
    auto mime = new QMimeData;
    mime->setData(QStringLiteral("application/internal-index"), bytes);
    return mime;
}

SubjectList abcd()
{
    return {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
}

QStringList subjects(const SubjectModel &model)
{
    QStringList list;
    for (const Subject &s : model.rows())
        list.append(s.first);
    return list;
}

} // namespace

class TestSubjectModel : public QObject
{
    Q_OBJECT

private slots:
    void emptyRowAndNumbers()
    {
        SubjectModel model;
        model.setSubject({});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("001"));
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("x"), Qt::EditRole));
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("y"), Qt::DisplayRole));
    }

    void moves_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("up one") << 1 << -1 << true << QStringList{"b", "a", "c", "d", ""};
        QTest::newRow("down one") << 1 << 2 << true << QStringList{"a", "c", "b", "d", ""};
        QTest::newRow("below the empty row") << 3 << 4 << true << QStringList{"a", "b", "c", "", "d"};
        QTest::newRow("from out of range") << 7 << 0 << false << QStringList{"a", "b", "c", "d", ""};
        QTest::newRow("to out of range") << 0 << 5 << false << QStringList{"a", "b", "c", "d", ""};
    }
    void moves()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, ok);
        QFETCH(QStringList, order);
        SubjectModel model;
        model.setSubject(abcd());
        QCOMPARE(model.moveRow(from, to), ok);
        QCOMPARE(subjects(model), order);
    }

    void drops()
    {
        SubjectModel model;
        model.setSubject(abcd());
        QScopedPointer<QMimeData> both(payload({3, 1}, 2));
        // Rows 3 and 1 dropped on row 0: only row 1 moves, back to where it was.
        QVERIFY(model.dropMimeData(both.data(), Qt::MoveAction, -1, -1, model.index(0, 0)));
        QCOMPARE(subjects(model), (QStringList{"a", "b", "c", "d", ""}));
        QScopedPointer<QMimeData> none(payload({}, 0));
        QVERIFY(!model.dropMimeData(none.data(), Qt::MoveAction, -1, -1, model.index(0, 0)));
        QScopedPointer<QMimeData> huge(payload({}, 0x7fffffff));
        QVERIFY(!model.dropMimeData(huge.data(), Qt::MoveAction, -1, -1, model.index(0, 0)));
        QScopedPointer<QMimeData> truncated(payload({2}, 3)); // says three, holds one
        QVERIFY(model.dropMimeData(truncated.data(), Qt::MoveAction, -1, -1, model.index(0, 0)));
        QCOMPARE(subjects(model), (QStringList{"a", "c", "b", "d", ""}));

        QScopedPointer<QMimeData> dragged(model.mimeData({model.index(2, 2), model.index(1, 1), model.index(1, 0)}));
        QVERIFY(dragged);
        QDataStream in(dragged->data(QStringLiteral("application/internal-index")));
        qint32 count = 0;
        qint32 row = 0;
        in >> count >> row;
        QCOMPARE(count, 1);
        QCOMPARE(row, 1);
    }

    void tableButtonsAndTrailingRows()
    {
        MetaDataTable table;
        table.setSubject({{"a", ""}, {"b", ""}});
        QSignalSpy changed(&table, &MetaDataTable::dataChanged);
        auto view = table.tableView();
        view->setCurrentIndex(table.model()->index(1, 1));
        table.findChild<QPushButton *>(QStringLiteral("pushButton_up"))->click();
        QCOMPARE(table.subject(), (SubjectList{{"b", ""}, {"a", ""}}));
        QVERIFY(changed.count() > 0);
        view->setCurrentIndex(table.model()->index(1, 1));
        table.findChild<QPushButton *>(QStringLiteral("pushButton_down"))->click();
        // "a" went below the empty row: the inner empty pair is kept.
        QCOMPARE(table.subject(), (SubjectList{{"b", ""}, {"", ""}, {"a", ""}}));
        table.setSubject({{"only", ""}});
        view->setCurrentIndex(table.model()->index(0, 1));
        table.findChild<QPushButton *>(QStringLiteral("pushButton_remove"))->click();
        QCOMPARE(table.model()->rowCount(), 1);
        QVERIFY(table.subject().isEmpty());
    }
};

QTEST_MAIN(TestSubjectModel)
#include "tst_subjectmodel.moc"
