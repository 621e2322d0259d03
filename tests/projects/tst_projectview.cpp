#include "projectfixtures.h"
#include "projectservice.h"
#include "projects/projectmodel.h"
#include "projects/projectsortmodel_p.h"
#include "projects/projectview.h"
#include "projects/projectview_p.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

using ProjectFixtures::MetadataService;
using TestSupport::HttpStandIn;
using ProjectFixtures::project;

namespace {

//! The shown rows under \a parent, in view order.
QStringList shown(const QAbstractItemModel &model, const QModelIndex &parent)
{
    return ProjectFixtures::names(model, parent);
}

QModelIndex row(const QAbstractItemModel &model, const QModelIndex &parent, const QString &name)
{
    return ProjectFixtures::child(model, parent, name);
}

} // namespace

class TestProjectView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void foldersFirstThenByName();
    void foreignSourceShowsNothing();
    void deletesSelectionChildrenFirst_data();
    void deletesSelectionChildrenFirst();
    void newFolderGoesToTheOnlyProject();
    void activatingAFolderChoosesNothing();
    void contextMenus_data();
    void contextMenus();
    void unreadFolderIsAskedForOnlyWhenExpanded();
    void pastedCopiesGoUnderTheSameItem();

private:
    MetadataService m_service;
};

void TestProjectView::initTestCase()
{
    QVERIFY(m_service.start());
    ProjectFixtures::pointKelmAPIAt(m_service.port());
}

void TestProjectView::init()
{
    m_service.setWriteStatus(200);
    m_service.clear();
}

void TestProjectView::foldersFirstThenByName()
{
    ProjectView view;
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The project's own rows are the top level of the tree.
    QTRY_COMPARE(shown(*view.model(), view.rootIndex()), QStringList({ "Other", "Shots", "log 500" }));
    const QModelIndex shots = row(*view.model(), view.rootIndex(), "Shots");
    view.expand(shots);
    QTRY_COMPARE(shown(*view.model(), shots), QStringList({ "Deep", "log 501" }));

    view.setFilter("sho", true, true, true);
    QCOMPARE(shown(*view.model(), view.rootIndex()), QStringList({ "Shots" }));
}

void TestProjectView::foreignSourceShowsNothing()
{
    QStandardItemModel other;
    other.appendRow(new QStandardItem("a"));
    ProjectSortModel proxy;
    proxy.setSourceModel(&other);
    QCOMPARE(proxy.rowCount(), 0);
}

void TestProjectView::deletesSelectionChildrenFirst_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("kept");
    // "a < b": a's deletion reaches the service before b's.
    QTest::addColumn<QStringList>("order");
    QTest::newRow("a folder and all of it")
        << QStringList{ "Shots", "Deep", "log 501", "log 502" }
        << QStringList{ "/project_entries/101", "/project_entries/102", "/project_folders/10", "/project_folders/12" }
        << QStringList{ "Other", "log 500" } << QStringList()
        << QStringList{ "/project_entries/102 < /project_folders/12", "/project_entries/101 < /project_folders/10",
                        "/project_folders/12 < /project_folders/10" };
    QTest::newRow("a folder with an unselected child")
        << QStringList{ "Shots", "Deep", "log 502" } << QStringList{ "/project_entries/102", "/project_folders/12" }
        << QStringList{ "Other", "Shots", "log 500" } << QStringList{ "Shots" }
        << QStringList{ "/project_entries/102 < /project_folders/12" };
}

// A folder goes after everything it held, so a folder selected with all it
// holds is empty by its turn; one with more in it stays.
void TestProjectView::deletesSelectionChildrenFirst()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, left);
    QFETCH(QStringList, kept);
    ProjectView view;
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    const QModelIndex top = view.rootIndex();
    QTRY_VERIFY(row(*view.model(), top, "Shots").isValid());
    const QModelIndex shots = row(*view.model(), top, "Shots");
    view.model()->fetchMore(shots);
    QTRY_VERIFY(row(*view.model(), shots, "Deep").isValid());
    const QModelIndex deep = row(*view.model(), shots, "Deep");
    view.model()->fetchMore(deep);
    QTRY_VERIFY(row(*view.model(), deep, "log 502").isValid());
    for (const QString &name : selected) {
        QModelIndex index = row(*view.model(), top, name);
        if (!index.isValid())
            index = row(*view.model(), shots, name);
        if (!index.isValid())
            index = row(*view.model(), deep, name);
        QVERIFY2(index.isValid(), qPrintable(name));
        view.selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_service.clear();
    auto *d = view.findChild<ProjectView::ProjectViewPrivate *>();
    QVERIFY(d);
    // A selected folder that keeps rows stays; the log says why.
    for (const QString &name : kept)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QString("^folder still has children: \"%1\"$").arg(name)));
    d->onDeleteSelectedItems();
    // Rows leave at once; each folder is deleted after what it held.
    QVERIFY(ProjectFixtures::settle(*d->model));
    QStringList paths;
    for (const QByteArray &path : m_service.targets("DELETE"))
        paths << QString::fromLatin1(path);
    // Deletions run side by side: a folder waits only for what it held, so an
    // entry elsewhere may still be on its way when a folder goes.
    QStringList sent = paths;
    std::sort(sent.begin(), sent.end());
    QCOMPARE(sent, deleted);
    QFETCH(QStringList, order);
    for (const QString &pair : qAsConst(order)) {
        const QStringList both = pair.split(QStringLiteral(" < "));
        QVERIFY2(paths.indexOf(both.first()) < paths.indexOf(both.last()),
                 qPrintable(pair + QStringLiteral(" in ") + paths.join(QLatin1Char(' '))));
    }
    QCOMPARE(shown(*view.model(), view.rootIndex()), left);
}

void TestProjectView::newFolderGoesToTheOnlyProject()
{
    ProjectView view;
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    auto *d = view.findChild<ProjectView::ProjectViewPrivate *>();
    QTRY_VERIFY(row(*view.model(), view.rootIndex(), "Shots").isValid());
    m_service.clear();
    d->onAddUserFolder();
    // The new, empty folder shows once the service made it: it is there to be filled.
    QTRY_COMPARE(shown(*view.model(), view.rootIndex()), QStringList({ "Other", "Shots", "Untitled", "log 500" }));
    const QList<QVariantMap> posted = m_service.posted("/project_folders");
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().value("project_id").toInt(), 1);
}

void TestProjectView::activatingAFolderChoosesNothing()
{
    ProjectView view;
    view.setProject(project(1, "Alpha"));
    QTRY_VERIFY(row(*view.model(), view.rootIndex(), "Shots").isValid());
    QSignalSpy chosen(&view, &ProjectView::entryChosen);
    emit view.activated(row(*view.model(), view.rootIndex(), "Shots"));
    QCOMPARE(chosen.count(), 0);
}

void TestProjectView::contextMenus_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("clipboard");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("nothing selected: the project") << QStringList() << false
                                                   << QStringList{ "Create sequence", "Create folder" };
    QTest::newRow("the project, a sequence copied") << QStringList() << true
                                                    << QStringList{ "Create sequence", "Create folder", "Paste sequence" };
    QTest::newRow("a folder with contents") << QStringList{ "Shots" } << true
                                            << QStringList{ "Create folder", "Create sequence", "Paste Sequence" };
    QTest::newRow("an empty folder") << QStringList{ "Empty" } << false
                                     << QStringList{ "Create folder", "Delete folder", "Create sequence" };
    QTest::newRow("an entry") << QStringList{ "log 500" } << false
                              << QStringList{ "Delete 'log 500'", "Metadata Export..." };
    // The count is what a delete removes: the two folders keep rows not selected
    // (or not loaded yet), so only the entry goes.
    QTest::newRow("three rows") << QStringList{ "Shots", "Other", "log 500" } << false
                                << QStringList{ "Delete 1 Item(s)" };
}

void TestProjectView::contextMenus()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, clipboard);
    QFETCH(QStringList, actions);
    auto *data = new QMimeData;
    if (clipboard)
        data->setData("application/sequence.id.list", QByteArray::fromHex("00000007"));
    QApplication::clipboard()->setMimeData(data);
    ProjectView view;
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    auto *d = view.findChild<ProjectView::ProjectViewPrivate *>();
    QTRY_VERIFY(row(*view.model(), view.rootIndex(), "Shots").isValid());
    if (selected.contains("Empty")) {
        d->onAddUserFolder(); // "Untitled", new and empty, once the service made it
        QTRY_VERIFY(row(*view.model(), view.rootIndex(), "Untitled").isValid());
        selected = QStringList{ "Untitled" };
        actions.replaceInStrings("Empty", "Untitled");
    }
    for (const QString &name : selected) {
        const QModelIndex index = row(*view.model(), view.rootIndex(), name);
        QVERIFY2(index.isValid(), qPrintable(name));
        view.selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    QMenu menu;
    d->buildContextMenu(&menu);
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << action->text();
    QCOMPARE(texts, actions);
    QApplication::clipboard()->clear();
}

// A folder whose listing failed is not asked for again each time the view lays
// out its row (that would send the failing request over and over); expanding it
// again asks once, with the client's retries on.
void TestProjectView::unreadFolderIsAskedForOnlyWhenExpanded()
{
    ProjectFixtures::pointKelmAPIAt(m_service.port());
    KelmAPI::instance()->setRetry(true);
    m_service.setListing(10, HttpStandIn::json(QVariantMap{ { "unexpected", true } }));
    ProjectView view;
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    QTRY_VERIFY(row(*view.model(), view.rootIndex(), "Shots").isValid());
    const auto listings = [this] {
        return m_service.targets("GET").count("/projects/1?contents=true&folder_id=10");
    };
    view.expand(row(*view.model(), view.rootIndex(), "Shots"));
    QTRY_VERIFY(row(*view.model(), view.rootIndex(), "Shots (could not be read)").isValid());
    const int asked = listings();
    QCOMPARE(asked, 1);
    // The row changes, the view lays it out again: nothing more is sent.
    view.doItemsLayout();
    view.setFilter(QString(), true, true, false);
    view.setFilter(QString(), true, true, true);
    QCoreApplication::processEvents();
    QCOMPARE(listings(), asked);
    // It closed again, so that its arrow shows. The service is back and the user
    // opens the folder again.
    const QModelIndex shots = row(*view.model(), view.rootIndex(), "Shots (could not be read)");
    QVERIFY(!view.isExpanded(shots));
    m_service.clear();
    view.expand(shots);
    QTRY_COMPARE(shown(*view.model(), row(*view.model(), view.rootIndex(), "Shots")), QStringList({ "Deep", "log 501" }));
    KelmAPI::instance()->setRetry(false);
}

// Each copy lands where the paste was asked for, also after the first copy has
// become the current row.
void TestProjectView::pastedCopiesGoUnderTheSameItem()
{
    auto *data = new QMimeData;
    data->setData("application/sequence.id.list", QByteArray::fromHex("00000007" "00000008"));
    QApplication::clipboard()->setMimeData(data);
    ProjectView view;
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    auto *d = view.findChild<ProjectView::ProjectViewPrivate *>();
    QTRY_VERIFY(row(*view.model(), view.rootIndex(), "Shots").isValid());
    const QModelIndex projectRow = d->model->indexOfProject(project(1, "Alpha"));
    const int before = d->model->rowCount(projectRow);
    m_service.clear();
    QSignalSpy chosen(&view, &ProjectView::entryChosen);
    d->onPasteSequenceFromClipBoard();
    // The copies arrive once the service made them.
    QTRY_COMPARE(chosen.count(), 2);
    QCOMPARE(m_service.targets("POST"),
             QList<QByteArray>({ "/sequences?source=7", "/sequences?source=8" }));
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(d->model->rowCount(projectRow), before + 2);
    for (int r = before; r < before + 2; ++r) {
        const QModelIndex copy = d->model->index(r, 0, projectRow);
        QCOMPARE(d->model->itemKind(copy), 3);
        QCOMPARE(d->model->rowCount(copy), 0);
    }
    QApplication::clipboard()->clear();
}

QTEST_MAIN(TestProjectView)
#include "tst_projectview.moc"
