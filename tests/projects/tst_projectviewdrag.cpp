/*
 * Drags a row of a project tree onto the folder "Other" with the mouse, then checks the writes the
 * metadata service received and the rows the trees show. The service starts once and serves each
 * data row; its settings and request log are reset before a row, and the log is emptied again just
 * before the drag. Each run builds a fresh view, plus a second one when the drop goes to another
 * window. The writes are awaited first, then the target folder, then the source tree is compared.
 */
#include "projectfixtures.h"
#include "projectservice.h"
#include "projects/projectmodel.h"
#include "projects/projectview.h"
#include "projects/projectview_p.h"
#include "support/viewdrag.h"

#include <QtTest>

#include <memory>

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

// The API is pointed at the port the service reports after a successful start. If this fails,
// QtTest runs none of the data rows.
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

// An empty "from" means the dragged row sits at the top level. "top" and "shots" describe the
// source tree after the drag, also when the drop goes to the other window.
void TestProjectViewDrag::rowDraggedOntoAFolderMovesAndIsNeverDeleted_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("otherWindow");
    QTest::addColumn<QByteArrayList>("written");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("shots");
    // Shift makes the drag a move: the view must not delete what the tree moved.
    QTest::newRow("top-level entry, Shift (move)")
        << "log 500" << QString() << int(Qt::ShiftModifier) << false
        << QByteArrayList{ "PUT /project_entries/100" } << QStringList{ "Other", "Shots" }
        << QStringList{ "Deep", "log 501" };
    QTest::newRow("entry of a folder, Shift (move)")
        << "log 501" << "Shots" << int(Qt::ShiftModifier) << false
        << QByteArrayList{ "PUT /project_entries/101" } << QStringList{ "Other", "Shots", "log 500" }
        << QStringList{ "Deep" };
    // Same expectations as with Shift: the drop action changes neither the request nor the result.
    QTest::newRow("top-level entry, plain (copy)")
        << "log 500" << QString() << int(Qt::NoModifier) << false
        << QByteArrayList{ "PUT /project_entries/100" } << QStringList{ "Other", "Shots" }
        << QStringList{ "Deep", "log 501" };
    // Another window's tree files a copy in the background; the dragged entry
    // stays where it was, even when the drag ends as a move.
    QTest::newRow("top-level entry onto another window's tree, Shift (move)")
        << "log 500" << QString() << int(Qt::ShiftModifier) << true << QByteArrayList{ "POST /project_entries" }
        << QStringList{ "Other", "Shots", "log 500" } << QStringList{ "Deep", "log 501" };
    QTest::newRow("entry of a folder onto another window's tree, Shift (move)")
        << "log 501" << "Shots" << int(Qt::ShiftModifier) << true << QByteArrayList{ "POST /project_entries" }
        << QStringList{ "Other", "Shots", "log 500" } << QStringList{ "Deep", "log 501" };
}

namespace {

// A tree of project "Alpha" shown in its own window, "Shots" and "Other" open
// and read.
bool showAlpha(ProjectView &view, const QPoint &at)
{
    // At 400 wide, windows at x = 0 and x = 500 do not overlap, so neither covers the other's drop
    // point.
    view.resize(400, 400);
    view.move(at);
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    auto *d = view.findChild<ProjectView::ProjectViewPrivate *>();
    if (!d || !d->model)
        return false;
    const QAbstractItemModel &model = *view.model();
    // Rows arrive after show() returns, and expanding an index that is not valid yet would do
    // nothing.
    if (!QTest::qWaitFor([&] { return child(model, view.rootIndex(), "Shots").isValid(); }, 10000))
        return false;
    for (const char *folder : { "Shots", "Other" })
        view.expand(child(model, view.rootIndex(), folder));
    const bool read = QTest::qWaitFor(
        [&] {
            return child(model, child(model, view.rootIndex(), "Shots"), "log 501").isValid()
                   && child(model, child(model, view.rootIndex(), "Other"), "log 503").isValid();
        },
        10000);
    return read && ProjectFixtures::settle(*d->model);
}

} // namespace

void TestProjectViewDrag::rowDraggedOntoAFolderMovesAndIsNeverDeleted()
{
    QFETCH(QString, dragged);
    QFETCH(QString, from);
    QFETCH(int, modifiers);
    QFETCH(bool, otherWindow);
    QFETCH(QByteArrayList, written);
    QFETCH(QStringList, top);
    QFETCH(QStringList, shots);

    ProjectView view;
    QVERIFY(showAlpha(view, QPoint(0, 0)));
    std::unique_ptr<ProjectView> other;
    if (otherWindow) {
        other = std::make_unique<ProjectView>();
        QVERIFY(showAlpha(*other, QPoint(500, 0)));
    }
    // Without a second window, target is the source view itself, and both model references name
    // one model.
    ProjectView &target = other ? *other : view;
    const QAbstractItemModel &model = *view.model();
    const QAbstractItemModel &targetModel = *target.model();

    const QModelIndex parent = from.isEmpty() ? view.rootIndex() : child(model, view.rootIndex(), from);
    const QModelIndex source = child(model, parent, dragged);
    const QModelIndex onto = child(targetModel, target.rootIndex(), "Other");
    QVERIFY(source.isValid() && onto.isValid());
    // Forgets the requests made while the trees loaded, so only those of the drag are compared.
    m_service.clear();
    QVERIFY(TestSupport::dragRow(&view, source, &target, target.visualRect(onto).center(),
                                 Qt::KeyboardModifiers(modifiers)));

    // The row goes under "Other" once the service stored it there; nothing is
    // deleted on the way.
    auto writes = [this] {
        // Grouped by method, not by arrival. DELETE is listed too, so an unwanted deletion breaks
        // the comparison.
        QByteArrayList list;
        for (const QByteArray &method : { QByteArray("PUT"), QByteArray("POST"), QByteArray("DELETE") }) {
            for (const QByteArray &path : m_service.targets(method))
                list.append(method + ' ' + path);
        }
        return list;
    };
    QTRY_COMPARE_WITH_TIMEOUT(writes(), written, 10000);
    const QStringList filed{ dragged, "log 503" };
    // The outcome is kept and verified only after the DELETE check, so a deletion is reported
    // first. That check also catches a DELETE sent after the writes had matched.
    const bool placed = QTest::qWaitFor(
        [&] { return names(targetModel, child(targetModel, target.rootIndex(), "Other")) == filed; }, 10000);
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
