// The password changed elsewhere while the program runs, and the user cancels
// the sign-in the program asks for: the change stays kept on this computer (for
// the next start), the status line says that a sign-in is needed, and the
// passes that meet the refusal again do not ask again.

#include "signinagainrun.h"

class TestSignInAgainCancel : public QObject
{
    Q_OBJECT

private slots:
    void cancelKeepsTheChangeAndSaysSo()
    {
        const StartupTest::SignInAgainRun run = StartupTest::runWithPasswordChanged(false);
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        QVERIFY(run.outcome.windowShown);
        QCOMPARE(run.outcome.status, 0);
        QCOMPARE(run.pendingAtLoad, 1);
        QCOMPARE(run.dialogsShown, 1);
        QCOMPARE(run.stored, 0);
        QCOMPARE(run.pendingAfter, 1);
        QVERIFY2(run.statusAfter.startsWith(QLatin1String("Sign-in needed: 1 change(s) kept")),
                 qPrintable(run.statusAfter));
        // Kept for the next start.
        QCOMPARE(run.journalAtEnd.size(), 1);
        // A lapsed sign-in refuses no change.
        QVERIFY2(run.outcome.notices.filter(QStringLiteral("refused")).isEmpty(),
                 qPrintable(run.outcome.notices.join(QLatin1Char('\n'))));
    }
};

QTEST_APPLESS_MAIN(TestSignInAgainCancel)
#include "tst_signinagaincancel.moc"
