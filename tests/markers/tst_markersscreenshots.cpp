// The markers panel and its import dialog on a real display, kept as pictures
// for people to look at: the table's columns readable, the dialog opened by a
// dropped file with that file, the marker formats and the read summary shown.

#include "markersfixture.h"
#include "support/windowwait.h"

#include "markers/kelmcmdaddsequencemarker.h"
#include "markers/markersmodel.h"
#include "markers/panel.h"
#include "support/xvfbdisplay.h"
#include "widgets/kelmundostack.h"

#include "logging/fakelogfileformats.h"
#include "logging/whenmodal.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using Markers::MarkerListEntry;
using Markers::Panel;

class TestMarkersScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void panelAndImportDialog()
    {
        // The fixture's client and a started log store come first, because the panel is created
        // further down against them.
        setUpMarkerClient();
        LogStore store;
        QVERIFY(store.start());
        pointAt(store);
        FakeLogFileFormats formats;
        QWidget host;
        // The parent is handed over before the first Panel::instance() call, and it is this host
        // that later gets resized, shown and grabbed.
        Panel::setParentWidget(&host);
        QVERIFY(Panel::instance());
        Panel *panel = Panel::panel();
        QVERIFY(panel);
        panel->setSequence(twoEntrySequence());
        KelmUndoStack *stack = KelmUndoStack::instance();
        // Markers go in through undo commands, so the stack index counts them and can later show
        // whether the cancelled import added a step.
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(12), QStringLiteral("Wide shot"), Qt::red)));
        stack->push(new KelmCmdAddSequenceMarker(
            MarkerListEntry(seqTime(61), QStringLiteral("Interview starts, second camera"), Qt::yellow)));
        host.resize(420, 300);
        host.show();
        // Waits for the window to be exposed, since a picture taken earlier could miss the final
        // layout.
        QVERIFY(TestSupport::exposed(&host));
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        QVERIFY(host.grab().toImage().save(dir + QStringLiteral("/markers-panel.png")));
        // The time and comment columns show whole texts.
        QTableView *table = panel->tableView();
        QCOMPARE(panel->count(), 2);
        const QFontMetrics metrics(table->font());
        // Index (0, 1) is the first sorted row's time text. The column must be at least as wide as
        // that text in the table's own font, or the view would elide it.
        QVERIFY(table->columnWidth(Markers::MarkersModel::TimeColumn)
                >= metrics.horizontalAdvance(panel->sortModel()->index(0, 1).data().toString()));

        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("interview.avid"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two lines in the form the Avid choice below is meant to read: two times and a comment,
        // split by bars. The file is closed before the drop so that its bytes are on disk when the
        // dialog opens it.
        file.write("00:00:00:20|00:00:00:20|boat\n00:00:01:10|00:00:01:10|crowd\n");
        file.close();
        QString title;
        QString shownPath;
        QString summary;
        bool checked = false;
        // Registered before the drop, because a modal dialog runs its own event loop and the test
        // body cannot act until it closes. Everything of interest is copied into locals, as the
        // dialog may be gone when the checks run.
        whenModal([&](QWidget *dialog) {
            title = dialog->windowTitle();
            dialog->findChild<QRadioButton *>(QStringLiteral("radioButton_avidMarkers"))->click();
            // Lets events queued by the format click run before the path and summary are read.
            QCoreApplication::processEvents();
            shownPath = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_ImportPath"))->text();
            summary = dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->toPlainText();
            checked = TestSupport::exposed(dialog);
            dialog->grab().toImage().save(dir + QStringLiteral("/markers-import.png"));
            // Queued, so the dialog closes from its event loop after this callback has returned,
            // not in the middle of it.
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        const int steps = stack->index();
        emit panel->model()->filesDropped({ QUrl::fromLocalFile(path) });
        // Keeps processing events until the title arrives or the wait times out, so the dialog
        // need not have opened within the emit.
        QTRY_COMPARE(title, QStringLiteral("Markers Import"));
        QVERIFY(checked);
        QCOMPARE(shownPath, path);
        QVERIFY2(!summary.isEmpty(), "the dialog shows what it read");
        QVERIFY(QFileInfo(dir + QStringLiteral("/markers-import.png")).size() > 0);
        // Cancelled: nothing imported.
        QCOMPARE(stack->index(), steps);
        QCOMPARE(panel->count(), 2);

        stack->clear();
        delete Panel::panel();
        // The host is a local widget, so the panel is deleted and the parent pointer reset before
        // the host is destroyed.
        Panel::setParentWidget(nullptr);
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestMarkersScreenshots>(argc, argv);
}
#include "tst_markersscreenshots.moc"
