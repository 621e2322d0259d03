/*
 * Drives the quick and the advanced delete dialog through their real buttons, with the services,
 * the user's context, the lock lookup and the confirmation replaced by a DeleteEnvironment. A test
 * sets up the environment, gives the dialog its assets, for the advanced one waits in readTree
 * until the tree is filled, and then clicks. Deletions show up in m_services, the questions put to
 * the user in m_questions. Runs go on through the event loop, so their end is awaited with QTRY
 * macros.
 */
#include "deletefixture.h"
#include "delete/assetdeletedialog.h"
#include "delete/deleteenvironment.h"
#include "delete/quickdeletedialog.h"
#include "support/eventloopgap.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtTest>

#include <memory>

using namespace DeleteFixture;

namespace {

// Clip i has file i at location 10 + i, owned by ann, and no backups; for clip 3 that is location
// 13. Status 1 instead of the default gives clips without a proxy.
QList<DeletableAsset> assets(int count, int status = 9)
{
    QList<DeletableAsset> list;
    for (int i = 1; i <= count; ++i)
        list << clip(i, {location(i, 10 + i, QStringLiteral("news"), QStringLiteral("ann"))}, {}, status);
    return list;
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

//! A lock table that does not answer until opened (at the latest after three
//! times the window's stall limit, so a window that waits for it fails, not hangs).
struct SilentTable
{
    void pass()
    {
        QMutexLocker guard(&mutex);
        // Counted before the wait, so the test can tell that a reader has arrived while it is
        // still held up.
        ++asked;
        if (!open)
            opened.wait(&mutex, 3 * TestSupport::guiStallLimitMs);
    }
    void openUp()
    {
        QMutexLocker guard(&mutex);
        // Set under the mutex together with the wake-up: a reader that has just found the table
        // closed is already waiting when the signal comes, and later ones pass straight through.
        open = true;
        opened.wakeAll();
    }
    int askedSoFar()
    {
        QMutexLocker guard(&mutex);
        return asked;
    }

    QMutex mutex;
    QWaitCondition opened;
    bool open = false;
    int asked = 0;
};

} // namespace

class TestDeleteDialogs : public QObject
{
    Q_OBJECT

private:
    Services m_services;
    // Dialogs get a pointer to this or to a local copy. Such copies are declared before the
    // dialog, so they are destroyed after it.
    DeleteEnvironment m_environment;
    QStringList m_questions;

    //! The quick or the advanced dialog over \a count assets, its tree read; null
    //! when the tree did not come.
    std::unique_ptr<QDialog> deleteDialog(bool quick, int count)
    {
        if (quick) {
            auto *q = new QuickDeleteDialog(nullptr, &m_environment);
            q->setAssets(assets(count), 15);
            return std::unique_ptr<QDialog>(q);
        }
        auto *a = new AssetDeleteDialog(nullptr, &m_environment);
        // Takes ownership before the tree is read, so the dialog is freed when readTree fails and
        // null is returned.
        std::unique_ptr<QDialog> dialog(a);
        a->setAssets(assets(count), 16, 15);
        return readTree(a) ? std::move(dialog) : nullptr;
    }

private slots:
    void init()
    {
        // Assigned in place, so the address stored in m_environment.services remains the same
        // object.
        m_services = Services();
        m_questions.clear();
        m_environment.services = &m_services;
        m_environment.context = [] { return context({QStringLiteral("news")}); };
        m_environment.lockLookup = lockTable({});
        m_environment.confirm = [this](const QString &text) {
            m_questions << text;
            return true;
        };
    }

    // Nothing to delete: "Delete" only turns "Cancel" into "Done".
    void quickWithNothing()
    {
        QuickDeleteDialog dialog(nullptr, &m_environment);
        // Mode 2 asks for proxies and status 1 means there are none, so no record is made. The
        // button text is checked right after the click, since there is no run to wait for.
        dialog.setAssets(assets(2, 1), 2);
        QVERIFY(dialog.findChild<QLabel *>("label_summaary")->text().contains(QStringLiteral("0 Kelm proxy clip(s).")));
        QTest::mouseClick(button(&dialog, "ok_button"), Qt::LeftButton);
        QCOMPARE(button(&dialog, "cancel_button")->text(), QStringLiteral("Done"));
        QVERIFY(m_services.calls.isEmpty());
    }

    void quickRunsEveryRecord()
    {
        QuickDeleteDialog dialog(nullptr, &m_environment);
        dialog.setAssets(assets(3), 15);
        dialog.show();
        QTest::mouseClick(button(&dialog, "ok_button"), Qt::LeftButton);
        // The click returns while the run is still going. The button must already be disabled
        // then, or a second click could start the deletion again.
        QVERIFY(!button(&dialog, "ok_button")->isEnabled());
        QTRY_COMPARE(button(&dialog, "cancel_button")->text(), QStringLiteral("Done"));
        QCOMPARE(m_services.calls.count(QStringLiteral("rows")), 3);
        QCOMPARE(m_services.announced.size(), 3);
        QVERIFY(dialog.findChild<QProgressBar *>("progressBar")->isHidden());
        // The end of the run does not close the dialog. The result stays 0 until the user clicks
        // the button that now reads "Done".
        QVERIFY(!dialog.result());
        QTest::mouseClick(button(&dialog, "cancel_button"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A run in which the server refused a deletion is no "Done": it ends with
    // "Close", in both dialogs.
    void aRefusedDeletionIsNoDone()
    {
        for (bool quick : {true, false}) {
            // Qt Test calls init once for the whole function, so the second pass must clear the
            // logs, the failure and the hook itself.
            init();
            m_services.failAt = QStringLiteral("rows");
            const std::unique_ptr<QDialog> dialog = deleteDialog(quick, 2);
            QVERIFY(dialog);
            dialog->show();
            QTest::mouseClick(button(dialog.get(), "ok_button"), Qt::LeftButton);
            QPushButton *cancel = button(dialog.get(), "cancel_button");
            // Waits for any end of the run, not for "Close" itself, so that a wrong "Done" is
            // reported at once with its text and the dialog it came from.
            QTRY_VERIFY(dialog->findChild<QProgressBar *>("progressBar")->isHidden() && cancel->text() != "Cancel");
            QVERIFY2(cancel->text() == QStringLiteral("Close"), qPrintable(QString::number(quick) + cancel->text()));
        }
    }

    // Cancel takes effect between records: the one started finishes, the rest stay.
    void cancelBetweenRecords()
    {
        for (bool quick : {true, false}) {
            init();
            const std::unique_ptr<QDialog> dialog = deleteDialog(quick, 5);
            QVERIFY(dialog);
            dialog->show();
            QPushButton *cancel = button(dialog.get(), "cancel_button");
            int rows = 0;
            // The click arrives in the middle of the second record, at its rows step. That record
            // still gets its announcement, so 2 of 5 are announced and 3 are left.
            m_services.onStep = [&](const QString &step) {
                if (step == QLatin1String("rows") && ++rows == 2)
                    QTest::mouseClick(cancel, Qt::LeftButton);
            };
            QTest::mouseClick(button(dialog.get(), "ok_button"), Qt::LeftButton);
            // Three records are left: no "Done" over a run cut short.
            QTRY_COMPARE(cancel->text(), QStringLiteral("Close"));
            QCOMPARE(m_services.announced.size(), 2);
            // Cancelling during a run stops the run but leaves the dialog open.
            QCOMPARE(dialog->result(), 0);
        }
    }

    void advancedNothingTicked()
    {
        AssetDeleteDialog dialog(nullptr, &m_environment);
        dialog.setAssets(assets(2), 32, 15);
        QVERIFY(readTree(&dialog));
        QCheckBox *all = dialog.findChild<QCheckBox *>("selectAll_checkBox");
        // Ticked first so that the unticking is a real change; setChecked(false) on a box that is
        // already clear emits no signal and would leave the tree as it was.
        all->setChecked(true);
        all->setChecked(false);
        QTest::mouseClick(button(&dialog, "ok_button"), Qt::LeftButton);
        QVERIFY(m_questions.isEmpty());
        QVERIFY(m_services.calls.isEmpty());
    }

    // The summary is asked first; any answer but yes deletes nothing.
    void advancedAsksFirst()
    {
        // The copy still points to m_services, so a deletion made despite the refusal would show
        // up in its calls.
        DeleteEnvironment declining = m_environment;
        declining.confirm = [this](const QString &text) {
            m_questions << text;
            return false;
        };
        AssetDeleteDialog dialog(nullptr, &declining);
        dialog.setAssets(assets(2), 32, 15);
        QVERIFY(readTree(&dialog));
        QTest::mouseClick(button(&dialog, "ok_button"), Qt::LeftButton);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.first().contains(QStringLiteral("2 Kelm metadata entries.")));
        QVERIFY(m_services.calls.isEmpty());
        // Declining ends nothing: the user can change the ticks and click again.
        QVERIFY(button(&dialog, "ok_button")->isEnabled());
    }

    // Another grouping is a new model: ticks made before are gone.
    void groupingRebuilds()
    {
        AssetDeleteDialog dialog(nullptr, &m_environment);
        dialog.setAssets(assets(2), 32, 15);
        QTreeView *tree = readTree(&dialog);
        QVERIFY(tree);
        QAbstractItemModel *first = tree->model();
        // 32 opens the dialog grouped by type. The click on clip_button below switches to one row
        // per clip, which gives two rows.
        QVERIFY(button(&dialog, "type_button")->isChecked());
        first->setData(first->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        QTest::mouseClick(button(&dialog, "clip_button"), Qt::LeftButton);
        QVERIFY(button(&dialog, "clip_button")->isChecked());
        QVERIFY(readTree(&dialog));
        QAbstractItemModel *second = tree->model();
        QCOMPARE(second->rowCount(), 2);
        // The first row is ticked again, so the run deletes both clips, including whatever was
        // unticked in the old model.
        QCOMPARE(second->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::mouseClick(button(&dialog, "ok_button"), Qt::LeftButton);
        QTRY_COMPARE(button(&dialog, "cancel_button")->text(), QStringLiteral("Done"));
        QCOMPARE(m_services.announced.size(), 2);
        QCOMPARE(m_services.calls.count(QStringLiteral("online 1")), 1);
    }

    // Without the user's media spaces no copy passes the rules: the dialogs say
    // why no online copy is offered instead of counting none.
    void missingMediaSpacesAreNamed_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("known");
        QTest::newRow("quick online") << "quick" << 4 << false;
        QTest::newRow("quick all") << "quick" << 15 << false;
        QTest::newRow("quick metadata") << "quick" << 1 << false;
        QTest::newRow("quick proxies") << "quick" << 2 << false;
        QTest::newRow("quick backups") << "quick" << 8 << false;
        QTest::newRow("advanced") << "advanced" << 15 << false;
        QTest::newRow("quick online, known") << "quick" << 4 << true;
        QTest::newRow("advanced, known") << "advanced" << 15 << true;
    }

    void missingMediaSpacesAreNamed()
    {
        QFETCH(QString, dialog);
        QFETCH(int, mode);
        QFETCH(bool, known);
        DeleteEnvironment environment = m_environment;
        // An empty media space list alone does not say why it is empty. The reason travels in
        // mediaSpacesMissing, and the dialogs are expected to show it.
        environment.context = [known] {
            DeleteContext c = context(known ? QStringList{QStringLiteral("news")} : QStringList{});
            if (!known)
                c.mediaSpacesMissing = QStringLiteral("the admin service did not answer");
            return c;
        };
        QString shown;
        std::unique_ptr<QDialog> window;
        if (dialog == QLatin1String("quick")) {
            auto *quick = new QuickDeleteDialog(nullptr, &environment);
            window.reset(quick);
            quick->setAssets(assets(2), mode);
            shown = quick->findChild<QLabel *>("label_summaary")->text();
        } else {
            auto *advanced = new AssetDeleteDialog(nullptr, &environment);
            window.reset(advanced);
            advanced->setAssets(assets(2), 32, mode);
            QVERIFY(readTree(advanced));
            const QLabel *label = advanced->findChild<QLabel *>("serverLists_label");
            // A hidden label tells the user nothing, so its text does not count as shown.
            if (!label->isHidden())
                shown = label->text();
        }
        // The online copies and the rows depend on the list; proxies and backups do not.
        const bool warned = !known && mode != 2 && mode != 8;
        QCOMPARE(shown.contains(QStringLiteral("the admin service did not answer")), warned);
        QCOMPARE(shown.contains(QStringLiteral("media spaces could not be fetched")), warned);
    }

    // The copies' locks are read off the window's thread: while the table is
    // silent the window answers, says it reads and deletes nothing; once it
    // answers the latest view is shown (an earlier read never replaces it), and
    // a dialog closed meanwhile hears nothing.
    void aSilentLockTableDoesNotHoldTheWindow_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("answers") << false;
        QTest::newRow("closed before it answers") << true;
    }

    void aSilentLockTableDoesNotHoldTheWindow()
    {
        QFETCH(bool, closed);
        auto table = std::make_shared<SilentTable>();
        DeleteEnvironment environment = m_environment;
        const ArchiveLocks::Lookup rows = lockTable({});
        // The table is captured as a shared pointer because a reader may still be inside pass()
        // after the dialog is closed or the test has returned early.
        environment.lockLookup = [table, rows](int id) {
            table->pass();
            return rows(id);
        };
        // Started before the dialog is shown, so that a pause of the event loop while the assets
        // are set is measured too.
        TestSupport::EventLoopGap gap;
        auto dialog = std::make_unique<AssetDeleteDialog>(nullptr, &environment);
        dialog->show();
        dialog->setAssets(assets(2), 32, 15);
        // From here on a reader is known to be stuck in the table, so the checks below really
        // describe the waiting state.
        QTRY_VERIFY(table->askedSoFar() > 0);
        auto *tree = dialog->findChild<QTreeView *>("treeView");
        QPushButton *ok = button(dialog.get(), "ok_button");
        QVERIFY(!tree->isEnabled());
        QVERIFY(!ok->isEnabled());
        QVERIFY(dialog->findChild<QLabel *>("serverLists_label")->text().contains(QStringLiteral("Reading")));
        // Changes the view while the first read is still pending. Two reads can then finish in
        // either order, and the clip view must win.
        QTest::mouseClick(button(dialog.get(), "clip_button"), Qt::LeftButton);
        QVERIFY(button(dialog.get(), "clip_button")->isChecked());
        // A click on the disabled button must not even lead to the question.
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(m_questions.isEmpty());
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));

        if (closed)
            dialog.reset();
        table->openUp();
        if (closed) {
            // Lets the held reader finish, then delivers what it posted. A result that still
            // reached the destroyed dialog would show up here.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
            QCoreApplication::processEvents();
            QVERIFY(m_services.calls.isEmpty());
            return;
        }
        QTRY_VERIFY(tree->isEnabled());
        // The tree may be enabled by the newer read while the older one is still running. Draining
        // the pool and the event queue gives a late result its chance to replace the view before
        // the rows are checked.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCoreApplication::processEvents();
        QCOMPARE(tree->model()->rowCount(), 2);
        // A row named after a clip shows that the clip grouping, not the earlier type grouping, is
        // on display.
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("clip 1"));
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_COMPARE(button(dialog.get(), "cancel_button")->text(), QStringLiteral("Done"));
        QCOMPARE(m_services.announced.size(), 2);
        QCOMPARE(m_services.calls.count(QStringLiteral("online 1")), 1);
    }
};

QTEST_MAIN(TestDeleteDialogs)
#include "tst_deletedialogs.moc"
