#include "projectfixtures.h"
#include "projectservice.h"
#include "projects/projectmodel.h"
#include "projects/projectview.h"
#include "projects/projectview_p.h"
#include "support/viewdrag.h"

#include <QtTest>

using ProjectFixtures::child;
using ProjectFixtures::MetadataService;
using ProjectFixtures::names;
using ProjectFixtures::project;

// Rows dragged with the mouse inside the project tree, through Qt's own drag
// loop: the tree moves them on the service, whatever the drop action.
class TestProjectViewDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowDraggedOntoAFolderMovesAndIsNeverDeleted_data();
    void rowDraggedOntoAFolderMovesAndIsNeverDeleted();

private:
    MetadataService m_service;
};

void TestProjectViewDrag::initTestCase()
{
    QVERIFY(m_service.start());
    ProjectFixtures::pointKelmAPIAt(m_service.port());
}

void TestProjectViewDrag::init()
{
    m_service.setWriteStatus(200);
    m_service.clear();
}

void TestProjectViewDrag::rowDraggedOntoAFolderMovesAndIsNeverDeleted_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("shots");
    // Shift makes the drag a move: the view must not delete what the tree moved.
    QTest::newRow("top-level entry, Shift (move)")
        << "log 500" << QString() << int(Qt::ShiftModifier) << QByteArray("/project_entries/100")
        << QStringList{ "Other", "Shots" } << QStringList{ "Deep", "log 501" };
    QTest::newRow("entry of a folder, Shift (move)")
        << "log 501" << "Shots" << int(Qt::ShiftModifier) << QByteArray("/project_entries/101")
        << QStringList{ "Other", "Shots", "log 500" } << QStringList{ "Deep" };
    QTest::newRow("top-level entry, plain (copy)")
        << "log 500" << QString() << int(Qt::NoModifier) << QByteArray("/project_entries/100")
        << QStringList{ "Other", "Shots" } << QStringList{ "Deep", "log 501" };
}

void TestProjectViewDrag::rowDraggedOntoAFolderMovesAndIsNeverDeleted()
{
    QFETCH(QString, dragged);
    QFETCH(QString, from);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, top);
    QFETCH(QStringList, shots);

    ProjectView view;
    view.resize(400, 400);
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *d = view.findChild<ProjectView::ProjectViewPrivate *>();
    QVERIFY(d && d->model);
    const QAbstractItemModel &model = *view.model();
    QTRY_VERIFY(child(model, view.rootIndex(), "Shots").isValid());
    for (const char *folder : { "Shots", "Other" })
        view.expand(child(model, view.rootIndex(), folder));
    QTRY_VERIFY(child(model, child(model, view.rootIndex(), "Shots"), "log 501").isValid());
    QTRY_VERIFY(child(model, child(model, view.rootIndex(), "Other"), "log 503").isValid());
    QVERIFY(ProjectFixtures::settle(*d->model));

    const QModelIndex parent = from.isEmpty() ? view.rootIndex() : child(model, view.rootIndex(), from);
    const QModelIndex source = child(model, parent, dragged);
    const QModelIndex other = child(model, view.rootIndex(), "Other");
    QVERIFY(source.isValid() && other.isValid());
    m_service.clear();
    QVERIFY(TestSupport::dragRow(&view, source, &view, view.visualRect(other).center(),
                                 Qt::KeyboardModifiers(modifiers)));

    // The row goes under "Other" once the service stored its new place; nothing
    // is deleted on the way.
    QTRY_COMPARE(m_service.puts(), QList<QByteArray>{ written });
    const QStringList filed{ dragged, "log 503" };
    const bool placed =
        QTest::qWaitFor([&] { return names(model, child(model, view.rootIndex(), "Other")) == filed; }, 10000);
    QCOMPARE(m_service.targets("DELETE"), QList<QByteArray>());
    QVERIFY(placed);
    QCOMPARE(names(model, view.rootIndex()), top);
    QCOMPARE(names(model, child(model, view.rootIndex(), "Shots")), shots);
}

int main(int argc, char **argv)
{
    return TestSupport::runWithDragLoop<TestProjectViewDrag>(argc, argv);
}
#include "tst_projectviewdrag.moc"
