// What the main window tells when the server refuses a change for good, or a
// worker has something the user must learn: a notice that does not block the
// window and gathers a run of them.

#include "logger/writebackstatus.h"
#include "logging/writejournal.h"
#include "util/usernotices.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QPushButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>

#include <thread>

class TestWriteRefusals : public QObject
{
    Q_OBJECT

private slots:
    void refusalsAreToldInOneNotice()
    {
        QMainWindow window;
        Logging::WriteJournal journal;
        new WriteBackStatus(window.statusBar(), &journal);
        window.show();
        // From a worker, as the write roads report.
        std::thread worker([] {
            Util::UserNotices::reportRefusal(QStringLiteral("The change of the log entry \"Goal\""),
                                             QStringLiteral("your rights do not allow it (HTTP 403): Forbidden"));
            Util::UserNotices::reportRefusal(QStringLiteral("The change of the clip \"A001\""),
                                             QStringLiteral("the record is no longer on the server (HTTP 404)"));
        });
        worker.join();
        QMessageBox *notice = nullptr;
        QTRY_VERIFY((notice = window.findChild<QMessageBox *>(QStringLiteral("write_refused"))));
        QTRY_VERIFY(notice->text().contains(QStringLiteral("A001")));
        QVERIFY(notice->text().contains(QStringLiteral("\"Goal\": your rights do not allow it (HTTP 403): Forbidden")));
        QVERIFY(notice->text().contains(QStringLiteral("refused 2 change")));
        // Not modal, not even to its window: the window goes on taking input.
        QCOMPARE(notice->windowModality(), Qt::NonModal);
        QVERIFY(!window.testAttribute(Qt::WA_Disabled) && !QApplication::activeModalWidget());
        QCOMPARE(window.findChildren<QMessageBox *>(QStringLiteral("write_refused")).size(), 1);
    }

    // A refusal that comes while an application-modal dialog is open (a batch
    // update) is told in front of it, where its OK can be pressed.
    void aNoticeOverAModalDialogCanBeClosed()
    {
        QMainWindow window;
        Logging::WriteJournal journal;
        new WriteBackStatus(window.statusBar(), &journal);
        window.show();
        QDialog dialog(&window);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
        Util::UserNotices::reportRefusal(QStringLiteral("The change of the clip \"A001\""),
                                         QStringLiteral("your rights do not allow it (HTTP 403)"));
        QMessageBox *notice = nullptr;
        QTRY_VERIFY((notice = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) != nullptr
                    || (notice = window.findChild<QMessageBox *>(QStringLiteral("write_refused"))) != nullptr);
        QTRY_VERIFY(notice->isVisible());
        QPointer<QMessageBox> watched(notice);
        // Through the notice's window, as the window system hands a click: a
        // window a modal dialog blocks drops it.
        QAbstractButton *ok = notice->button(QMessageBox::Ok);
        QVERIFY(notice->windowHandle());
        QTest::mouseClick(notice->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          ok->mapTo(notice, ok->rect().center()));
        QTRY_VERIFY(!watched || !watched->isVisible());
        // The dialog is still there, and takes input again.
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
    }

    // A refusal its own caller tells (a dialog showing its run's outcome) is
    // not told again by the notice; others on the same thread afterwards are.
    void aRefusalItsCallerTellsIsNotNoticedAgain()
    {
        QMainWindow window;
        Logging::WriteJournal journal;
        new WriteBackStatus(window.statusBar(), &journal);
        window.show();
        std::thread worker([] {
            {
                Util::UserNotices::ToldByCaller toldThere;
                Util::UserNotices::reportRefusal(QStringLiteral("The change of the clip \"Told\""),
                                                 QStringLiteral("your rights do not allow it (HTTP 403)"));
            }
            Util::UserNotices::reportRefusal(QStringLiteral("The change of the clip \"Elsewhere\""),
                                             QStringLiteral("your rights do not allow it (HTTP 403)"));
        });
        worker.join();
        QMessageBox *notice = nullptr;
        QTRY_VERIFY((notice = window.findChild<QMessageBox *>(QStringLiteral("write_refused"))));
        QVERIFY(notice->text().contains(QStringLiteral("Elsewhere")));
        QVERIFY2(!notice->text().contains(QStringLiteral("Told")), qPrintable(notice->text()));
        QVERIFY(notice->text().contains(QStringLiteral("refused 1 change")));
    }

    // While the user has not signed in again, the line says the changes wait
    // for it, whatever the journal holds, and a click asks for the sign-in.
    void theLineSaysWhileASignInIsNeeded()
    {
        QMainWindow window;
        Logging::WriteJournal journal;
        auto *status = new WriteBackStatus(window.statusBar(), &journal);
        window.show();
        QSignalSpy asked(status, &WriteBackStatus::signInAsked);
        auto *line = window.findChild<QLabel *>(QStringLiteral("writeBackStatus"));
        QVERIFY(line);
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(asked.size(), 0);
        status->setSignInNeeded(true);
        QVERIFY2(status->text().startsWith(QStringLiteral("Sign-in needed")), qPrintable(status->text()));
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        status->setSignInNeeded(false);
        QVERIFY2(!status->text().contains(QStringLiteral("Sign-in needed")), qPrintable(status->text()));
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
    }
};

QTEST_MAIN(TestWriteRefusals)
#include "tst_writerefusals.moc"
