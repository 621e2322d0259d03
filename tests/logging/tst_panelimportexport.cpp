/*
 * Exercises how a Panel takes in dropped files and hands out selected entries, driven through the
 * model's filesDropped signal and the table's context menu. Before each test a new panel is built
 * on a sequence named Harbour that runs from 10:00:00:00 to 11:00:00:00; this range and name
 * decide which records are imported and how the export is called. A handler for a dialog or menu
 * is registered with whenModal before the signal that opens it. Results are read from the panel's
 * entries, the shared undo stack and the lists kept by the fake formats.
 */
#include "logging/loggingimportdialog.h"
#include "logging/loggingmodel.h"
#include "logging/loggingsortmodel.h"
#include "logging/panel.h"

#include "fakelogfileformats.h"
#include "stillpreview.h"
#include "whenmodal.h"
#include "support/messagelog.h"
#include "widgets/kelmundostack.h"

#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using Logging::LoggingModel;
using Logging::Panel;

namespace {


const Media::FrameRate rate(25, 1, false);

} // namespace

class TestPanelImportExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void droppedFileOpensTheImport();
    void otherDropsImportNothing_data();
    void otherDropsImportNothing();
    void dropWithoutTargetIsRefused();
    void exportTakesTheSelection();

private:
    int addAt(int seconds);

    QTemporaryDir m_dir;
    // One instance serves the whole run, which is why init() empties its record of exports.
    FakeLogFileFormats m_formats;
    QWidget *m_container = nullptr;
    Panel *m_panel = nullptr;
    StillPreview m_player;
    Kelm::SequencePtr m_sequence;
};

void TestPanelImportExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
}

void TestPanelImportExport::init()
{
    // The stack is shared by the whole process, so a step left by an earlier test would spoil the
    // count of 1 expected after the import.
    KelmUndoStack::instance()->clear();
    m_formats.exported.clear();
    m_formats.exportNames.clear();
    m_container = new QWidget;
    m_container->resize(800, 400);
    m_panel = new Panel(m_container);
    Logging::LogList::setInstance(m_panel);
    m_sequence = Kelm::SequencePtr(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
    m_sequence->setName(QStringLiteral("Harbour"), true);
    m_sequence->setTimecodeStart(Media::Timecode(10, 0, 0, 0, rate));
    m_sequence->setTimecodeEnd(Media::Timecode(11, 0, 0, 0, rate));
    m_panel->setInterface(&m_player);
    m_panel->setSequence(m_sequence);
    m_container->show();
}

void TestPanelImportExport::cleanup()
{
    KelmUndoStack::instance()->clear();
    // The undo stack is emptied while the panel still exists, and the panel goes before the
    // container it was built on.
    delete m_panel;
    delete m_container;
    m_sequence.reset();
}

int TestPanelImportExport::addAt(int seconds)
{
    // Sets the player's clock first, as the new entry takes its time from there: addAt(20) logs at
    // 10:00:20:00. The id is read from the current entry straight after the add, before anything
    // else can change it.
    m_player.now = Media::Timecode(10, 0, seconds, 0, rate);
    m_panel->selectEntry(-1);
    m_panel->addLogAtCurrentTime(false);
    return m_panel->currentEntry().id();
}

void TestPanelImportExport::droppedFileOpensTheImport()
{
    const QString path = m_dir.filePath("dropped.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three records, one of them before the sequence starts.
    file.write("10:00:01:00|10:00:02:00|boat\n09:00:00:00|09:00:01:00|early\n10:00:05:00|10:00:06:00|quay\n");
    file.close();
    QString shownPath;
    // The handler runs while the dialog is open; the path is only copied out here and compared
    // after the dialog has closed.
    whenModal([&shownPath](QWidget *widget) {
        auto *dialog = qobject_cast<LoggingImportDialog *>(widget);
        QVERIFY(dialog);
        shownPath = dialog->findChild<QLineEdit *>("lineEdit_ImportPath")->text();
        dialog->accept();
    });
    emit m_panel->model()->filesDropped({ QUrl::fromLocalFile(path) });
    // Two of the three records remain, as 09:00:00:00 lies before the start at 10:00:00:00.
    QTRY_COMPARE(m_panel->entryCount(), 2);
    QCOMPARE(shownPath, path);
    // Both entries form one step, so the single undo below empties the table.
    QCOMPARE(KelmUndoStack::instance()->count(), 1);
    QCOMPARE(KelmUndoStack::instance()->undoText(), QStringLiteral("Import Logs"));
    QCOMPARE(m_panel->selectedEntries().size(), 2);
    KelmUndoStack::instance()->undo();
    QCOMPARE(m_panel->entryCount(), 0);
}

void TestPanelImportExport::otherDropsImportNothing_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::newRow("two files") << QList<QUrl>{ QUrl::fromLocalFile("/tmp/a.xml"), QUrl::fromLocalFile("/tmp/b.xml") };
    QTest::newRow("remote") << QList<QUrl>{ QUrl("http://127.0.0.1/a.xml") };
    QTest::newRow("nothing") << QList<QUrl>();
}

void TestPanelImportExport::otherDropsImportNothing()
{
    QFETCH(QList<QUrl>, urls);
    emit m_panel->model()->filesDropped(urls);
    // A dialog opened by a queued call would only appear once events are handled, so they run
    // before the check.
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_panel->entryCount(), 0);
}

void TestPanelImportExport::dropWithoutTargetIsRefused()
{
    m_panel->setSequence(Kelm::SequencePtr());
    // QtTest fails the test if this warning does not come, so the line also proves that the drop
    // was refused.
    QTest::ignoreMessage(QtWarningMsg, " - no clip/sequence. can't import");
    emit m_panel->model()->filesDropped({ QUrl::fromLocalFile(m_dir.filePath("x.xml")) });
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());
}

void TestPanelImportExport::exportTakesTheSelection()
{
    const int first = addAt(10);
    addAt(20);
    const int third = addAt(30);
    m_panel->setComment(QStringLiteral("boat"), first);
    QTableView *table = m_panel->tableView();
    auto exportFromMenu = [&] {
        // Only an enabled export action is triggered, so an absent or disabled one leaves the
        // exported list empty. The menu is closed by hand in either case.
        whenModal([](QWidget *popup) {
            auto *menu = qobject_cast<QMenu *>(popup);
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                if (action->objectName() == QLatin1String("export") && action->isEnabled())
                    action->trigger();
            }
            menu->close();
        });
        emit table->customContextMenuRequested(QPoint(5, 5));
    };
    table->selectionModel()->clearSelection();
    exportFromMenu();
    QVERIFY(m_formats.exported.isEmpty());

    table->selectionModel()->clearSelection();
    // The view's selection works on sort model indexes, so each source index is mapped first.
    // Select without Clear lets the second row join the first.
    for (int id : { first, third })
        table->selectionModel()->select(m_panel->sortModel()->mapFromSource(m_panel->model()->indexOfEntry(id, 0)),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    exportFromMenu();
    QCOMPARE(m_formats.exportNames, QStringList{ "Harbour_logentries" });
    QCOMPARE(m_formats.exported.first().size(), 2);
    QStringList comments;
    for (const Kelm::LogEntryData &record : m_formats.exported.first())
        comments.append(record.comment());
    QVERIFY(comments.contains("boat"));
}

QTEST_MAIN(TestPanelImportExport)
#include "tst_panelimportexport.moc"
