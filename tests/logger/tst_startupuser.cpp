#include "startupdriver.h"

#include "widgets/userbutton.h"
#include "widgets/userdetailsdialog.h"

#include <QLineEdit>
#include <QtTest>

// The user signed in at start-up is the program's logged-in user: the service
// clients read it, and the window's user button shows it and opens its details.
class TestStartupUser : public QObject
{
    Q_OBJECT

private slots:
    void signedInUserIsCurrentAndButtonOpensDetails();
};

void TestStartupUser::signedInUserIsCurrentAndButtonOpensDetails()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");

    Kelm::UserData record;
    record.setUserID(7);
    record.setUsername(state.user);
    record.setFullname(QStringLiteral("Dana Demo"));
    record.setEmail(QStringLiteral("dana@example.org"));

    Kelm::UserData current;
    QString buttonText;
    bool buttonFound = false;
    int dialogsShown = 0;
    Kelm::UserData dialogUser;
    QString dialogTitle;
    QString dialogDisplayName;
    bool unchangedAcceptClosed = false;

    // Looks after the details dialog while it runs modally: notes what it shows,
    // then accepts it unchanged, which closes it without a request; a dialog
    // that stays open is rejected so that the run goes on.
    QTimer dialogWatch;
    dialogWatch.setInterval(20);
    QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<UserDetailsDialog *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            ++dialogsShown;
            dialogUser = dialog->user();
            dialogTitle = dialog->windowTitle();
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_displayName")))
                dialogDisplayName = edit->text();
            dialog->accept();
            unchangedAcceptClosed = !dialog->isVisible();
            if (dialog->isVisible())
                dialog->reject();
        }
    });

    StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") }, QString() };
    script.restRoutes = [&](TestSupport::HttpStandIn &rest) {
        rest.addRoute("GET", "/users", { TestSupport::HttpStandIn::json(record.toJSON()) });
    };
    script.whenShown = [&](TestSupport::HttpStandIn &) {
        current = Kelm::UserData::current();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<Logger *>(widget);
            if (!window)
                continue;
            auto *button = window->findChild<UserButton *>();
            if (!button)
                continue;
            buttonFound = true;
            buttonText = button->text();
            dialogWatch.start();
            button->click();
            dialogWatch.stop();
        }
    };
    const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);

    QVERIFY2(outcome.loginErrors.isEmpty(), qPrintable(outcome.loginErrors.join('\n')));
    QVERIFY(outcome.windowShown);
    QCOMPARE(outcome.userLookups, 1);

    QCOMPARE(current.userID(), 7);
    QCOMPARE(current.username(), QStringLiteral("demo"));
    QCOMPARE(current.fullname(), QStringLiteral("Dana Demo"));
    QCOMPARE(current.email(), QStringLiteral("dana@example.org"));
    // The clients sign their requests with what the user typed.
    QCOMPARE(current.password(), QStringLiteral("right-password"));

    QVERIFY(buttonFound);
    QCOMPARE(buttonText, QStringLiteral("Dana Demo"));
    QCOMPARE(dialogsShown, 1);
    QCOMPARE(dialogTitle, QStringLiteral("User Details"));
    QCOMPARE(dialogUser.userID(), 7);
    QCOMPARE(dialogDisplayName, QStringLiteral("Dana Demo"));
    QVERIFY(unchangedAcceptClosed);
}

QTEST_APPLESS_MAIN(TestStartupUser)
#include "tst_startupuser.moc"
