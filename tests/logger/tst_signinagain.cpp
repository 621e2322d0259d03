// The password changed elsewhere while the program runs: the session cannot
// sign in again by itself, so the user is asked, once, and the change kept on
// this computer is stored once the user has typed the new password.

#include "signinagainrun.h"

class TestSignInAgain : public QObject
{
    Q_OBJECT

private slots:
    void theNewPasswordStoresTheKeptChange()
    {
        const StartupTest::SignInAgainRun run = StartupTest::runWithPasswordChanged(true);
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        QVERIFY(run.outcome.windowShown);
        QCOMPARE(run.outcome.status, 0);
        QCOMPARE(run.pendingAtLoad, 1);
        QVERIFY(run.refusalsWhileAsked >= 2);
        QCOMPARE(run.dialogsShown, 1);
        QVERIFY(run.stored >= 1);
        QCOMPARE(run.pendingAfter, 0);
        QVERIFY2(!run.statusAfter.contains(QLatin1String("Sign-in needed")), qPrintable(run.statusAfter));
        QVERIFY2(run.journalAtEnd.isEmpty(), qPrintable(QString::number(run.journalAtEnd.size())));
        // A lapsed sign-in refuses no change.
        QVERIFY2(run.outcome.notices.filter(QStringLiteral("refused")).isEmpty(),
                 qPrintable(run.outcome.notices.join(QLatin1Char('\n'))));
    }
};

QTEST_APPLESS_MAIN(TestSignInAgain)
#include "tst_signinagain.moc"
