// The user-details dialog against the metadata service over a real socket, the
// client trying again as it does in the program: while the server has not
// answered, the dialog stays (Cancel, Escape and the window's close button wait
// for the answer), and what the dialog and the user button show afterwards is
// what the server holds.

#include "clients/json/metadatajsonclient.h"
#include "support/httpstandin.h"
#include "support/windowwait.h"
#include "util/settings.h"
#include "widgets/customui/metadataserviceadapter.h"
#include "widgets/userbutton.h"
#include "widgets/userdetailsdialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using TestSupport::HttpStandIn;

namespace {

Kelm::UserData storedUser()
{
    Kelm::UserData u;
    u.fromJSON(QVariantMap{ { "user_id", 12 }, { "username", "ann" }, { "fullname", "Ann" }, { "status", "in" } });
    u.clearModified();
    return u;
}

QPushButton *button(const UserDetailsDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
}

//! What the user does to leave the dialog.
void leave(UserDetailsDialog &dialog, const QString &how)
{
    if (how == QLatin1String("Cancel")) {
        // Pressed even when the button is disabled: the dialog must not go.
        QMetaObject::invokeMethod(button(dialog, QDialogButtonBox::Cancel), "click");
        QMetaObject::invokeMethod(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")), "rejected");
    } else if (how == QLatin1String("Escape")) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        QCloseEvent close;
        QApplication::sendEvent(&dialog, &close);
    }
}

//! Opens the dialog on the stored user, the user types a new status (and picks
//! \a picture when given) and presses OK.
bool sendStatusChange(UserDetailsDialog &dialog, const QPixmap &picture = QPixmap())
{
    dialog.setUser(storedUser());
    dialog.show();
    if (!TestSupport::exposed(&dialog))
        return false;
    if (!picture.isNull())
        dialog.pictureLabel()->takeUserPixmap(picture);
    dialog.field(QStringLiteral("lineEdit_status"))->setText(QStringLiteral("out"));
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    return true;
}

} // namespace

class TestUserDetailsSaving : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
        QVERIFY(m_server.start());
        m_client.pointAt(QHostAddress(QHostAddress::LocalHost), m_server.port(), 0);
        // The product's default: the client tries again.
        QVERIFY(m_client.retry());
        m_adapter = new Kelm::MetadataServiceAdapter(&m_client);
        Kelm::MetadataService::setInstance(m_adapter);
    }

    void init()
    {
        m_arrived.tryAcquire(m_arrived.available());
        m_release.tryAcquire(m_release.available());
    }

    // A case that failed early, or stopped waiting, leaves no request of the
    // server waiting: the held answer is let go and has left before the next
    // case drains what is left over.
    void cleanup()
    {
        m_release.release(4);
        QVERIFY(QTest::qWaitFor([this] { return m_held.loadAcquire() == 0; }, 10000));
    }

    void cleanupTestCase()
    {
        Kelm::MetadataService::setInstance(nullptr);
        m_server.stop();
        delete m_adapter;
    }

    void leavingWhileTheServerAnswersLate_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("status");
        for (const char *how : { "Cancel", "Escape", "close button" }) {
            QTest::newRow(qPrintable(QString("%1, stored").arg(how))) << how << 200;
            QTest::newRow(qPrintable(QString("%1, refused").arg(how))) << how << 403;
        }
    }

    void leavingWhileTheServerAnswersLate()
    {
        QFETCH(QString, how);
        QFETCH(int, status);
        QSemaphore &arrived = m_arrived;
        QSemaphore &release = m_release;
        answerWhenReleased(status);
        UserDetailsDialog dialog;
        QSignalSpy finished(&dialog, &UserDetailsDialog::updateFinished);
        QVERIFY(sendStatusChange(dialog));
        QVERIFY(QTest::qWaitFor([&] { return arrived.tryAcquire(); }, 10000));

        // The server has the request and has not answered: the dialog stays,
        // and shows that it is saving.
        leave(dialog, how);
        QCoreApplication::processEvents();
        QVERIFY2(dialog.isVisible(), "the dialog went while its changes were on their way");
        QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isEnabled());
        QVERIFY(!button(dialog, QDialogButtonBox::Cancel)->isEnabled());
        auto *saving = dialog.findChild<QWidget *>(QStringLiteral("label_saving"));
        QVERIFY(saving && saving->isVisible());

        release.release();
        QVERIFY(finished.wait(20000) || finished.size() == 1);
        QCOMPARE(finished.first().first().toBool(), status == 200);
        QCOMPARE(m_server.requests("PUT", "/users/12").size(), 1);
        if (status == 200) {
            // Stored: the dialog closes as accepted and gives the stored record.
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.user().status(), QStringLiteral("out"));
        } else {
            // Refused: said in front of the dialog, which keeps what was typed;
            // leaving now goes, and gives the record the server holds.
            auto *notice = dialog.findChild<QMessageBox *>(QStringLiteral("user_not_saved"));
            QVERIFY(notice);
            QVERIFY(dialog.isVisible());
            QVERIFY(button(dialog, QDialogButtonBox::Cancel)->isEnabled());
            QVERIFY(!saving->isVisible());
            notice->close();
            leave(dialog, how);
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(dialog.user().status(), QStringLiteral("in"));
        }
    }

    // The user button shows what the server holds once the dialog is done with
    // it, whichever way the user left it.
    void buttonShowsWhatTheServerHolds_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("stored") << 200;
        QTest::newRow("refused") << 403;
    }

    void buttonShowsWhatTheServerHolds()
    {
        QFETCH(int, status);
        QSemaphore &arrived = m_arrived;
        QSemaphore &release = m_release;
        answerWhenReleased(status);
        UserButton userButton;
        userButton.setUser(storedUser());
        // Plays the user on the dialog the button runs: a new display name and
        // OK, Escape before the answer, then, once answered, Escape again
        // (after closing a notice, if one came).
        int step = 0;
        QTimer user;
        user.setInterval(20);
        connect(&user, &QTimer::timeout, &userButton, [&] {
            UserDetailsDialog *dialog = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<UserDetailsDialog *>(widget); found && found->isVisible())
                    dialog = found;
            }
            if (!dialog)
                return;
            if (step == 0) {
                dialog->field(QStringLiteral("lineEdit_displayName"))->setText(QStringLiteral("Ann Smith"));
                QTest::mouseClick(button(*dialog, QDialogButtonBox::Ok), Qt::LeftButton);
                step = 1;
            } else if (step == 1 && arrived.tryAcquire()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                release.release();
                step = 2;
            } else if (step == 2 && button(*dialog, QDialogButtonBox::Cancel)->isEnabled()) {
                for (QMessageBox *notice : dialog->findChildren<QMessageBox *>())
                    notice->close();
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        user.start();
        userButton.click();
        user.stop();
        QCOMPARE(step, 2);
        QCOMPARE(m_server.requests("PUT", "/users/12").size() >= 1, true);
        QCOMPARE(userButton.text(), status == 200 ? QStringLiteral("Ann Smith") : QStringLiteral("Ann"));
        QCOMPARE(userButton.user().fullname(), status == 200 ? QStringLiteral("Ann Smith") : QStringLiteral("Ann"));
    }

    // A silent server holds the send for its time-outs and retries (a minute
    // for the fields, some ten minutes with a picture): the user can stop
    // waiting without leaving, and is told that the server may have the change.
    void stopWaitingForASilentServer()
    {
        QSemaphore &arrived = m_arrived;
        answerWhenReleased(200);
        UserDetailsDialog dialog;
        QSignalSpy finished(&dialog, &UserDetailsDialog::updateFinished);
        QVERIFY(sendStatusChange(dialog));
        QVERIFY(QTest::qWaitFor([&] { return arrived.tryAcquire(); }, 10000));
        auto *stop = dialog.findChild<QPushButton *>(QStringLiteral("stop_waiting"));
        QVERIFY2(stop, "no way to stop waiting for a silent server");
        QVERIFY(stop->isVisible() && stop->isEnabled());
        QElapsedTimer waited;
        waited.start();
        QTest::mouseClick(stop, Qt::LeftButton);
        // Far below the client's 60 s time-out the dialog is the user's again.
        QTRY_VERIFY_WITH_TIMEOUT(button(dialog, QDialogButtonBox::Cancel)->isEnabled(), 20000);
        QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        auto *notice = dialog.findChild<QMessageBox *>(QStringLiteral("user_not_saved"));
        QVERIFY(notice);
        QVERIFY2(notice->text().contains(QStringLiteral("may or may not")), qPrintable(notice->text()));
        QVERIFY(!stop->isVisible());
        QVERIFY(button(dialog, QDialogButtonBox::Ok)->isEnabled());
        notice->close();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.user().status(), QStringLiteral("in"));
    }

    // A new picture the server does not take is no stored change, though the
    // fields after it could be: the dialog says so and stays, and what it gives
    // back is what the server holds (the old picture).
    void pictureTheServerDoesNotTake_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("refused") << 403 << QStringLiteral("refused");
        QTest::newRow("sign-in lapsed") << 401 << QStringLiteral("sign-in");
    }

    void pictureTheServerDoesNotTake()
    {
        QFETCH(int, status);
        QFETCH(QString, said);
        m_server.clearRequests();
        m_server.addRoute("POST", "/thumbnail/user/12",
                          { HttpStandIn::json(QVariantMap{ { "error", "no pictures today" } }, status) });
        m_server.addRoute("PUT", "/users/12", { HttpStandIn::json(QVariantMap()) });
        UserDetailsDialog dialog;
        QSignalSpy finished(&dialog, &UserDetailsDialog::updateFinished);
        QImage face(32, 32, QImage::Format_RGB32);
        face.fill(Qt::red);
        QVERIFY(sendStatusChange(dialog, QPixmap::fromImage(face)));
        QVERIFY(finished.wait(20000) || finished.size() == 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCoreApplication::processEvents();
        QVERIFY2(dialog.isVisible(), "the dialog closed as saved over a picture the server did not take");
        auto *notice = dialog.findChild<QMessageBox *>(QStringLiteral("user_not_saved"));
        QVERIFY(notice);
        QVERIFY2(notice->text().contains(said), qPrintable(notice->text()));
        QVERIFY(dialog.user().thumbnailImage().isNull());
        QVERIFY(dialog.user().thumbnail().isEmpty());
        notice->close();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.user().thumbnailImage().isNull());
    }

private:
    //! The server takes the update, then answers \a status once the test
    //! releases it.
    void answerWhenReleased(int status)
    {
        m_server.clearRequests();
        m_server.addRoute("PUT", "/users/12", [this, status](const TestSupport::HttpStandInRequest &) {
            m_held.ref();
            m_arrived.release();
            m_release.acquire();
            m_held.deref();
            return status == 200 ? HttpStandIn::json(QVariantMap())
                                 : HttpStandIn::json(QVariantMap{ { "error", "Forbidden: ann may not" } }, status);
        });
    }

    HttpStandIn m_server;
    Metadata::JSONClient m_client;
    Kelm::MetadataServiceAdapter *m_adapter = nullptr;
    //! A request reached the server; the server may answer it.
    QSemaphore m_arrived;
    QSemaphore m_release;
    //! Answers the server holds back at this moment.
    QAtomicInt m_held;
};

QTEST_MAIN(TestUserDetailsSaving)
#include "tst_userdetailssaving.moc"
