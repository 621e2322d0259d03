#pragma once

// A start-up whose user's password is changed elsewhere once signed in: the
// metadata service answers 401 to the old password (a clip edit an earlier run
// kept, sent again at the start), and the admin server refuses the old one from
// then on, so the session cannot sign in again by itself. The user at the
// window either types the new password or cancels.

#include "sitegeneration.h"

#include "session/logindialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <atomic>

namespace StartupTest {

struct SignInAgainRun
{
    Outcome outcome;
    QString failure;
    int pendingAtLoad = -1;
    //! The sign-in dialogs that showed once the window was up.
    int dialogsShown = 0;
    //! 401s the metadata service gave while the first dialog showed.
    int refusalsWhileAsked = 0;
    //! The journal's count once the user had answered (and, after Cancel, some
    //! more passes had met the 401).
    int pendingAfter = -1;
    QString statusAfter;
    int stored = 0;
    int unauthorised = 0;
    QVariantList journalAtEnd;
};

//! The visible sign-in dialogs other than \a seen, added to it.
inline int newLoginDialogs(QList<QPointer<QWidget>> &seen)
{
    int found = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<LoginDialog *>(widget) || !widget->isVisible() || seen.contains(widget))
            continue;
        seen.append(widget);
        ++found;
    }
    return found;
}

inline QString statusLine()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *label = widget->findChild<QLabel *>(QStringLiteral("writeBackStatus")))
            return label->isVisible() ? label->text() : QString();
    }
    return QString();
}

//! \a typeNewPassword: the user types the new password and presses OK; else
//! the user presses Cancel.
inline SignInAgainRun runWithPasswordChanged(bool typeNewPassword)
{
    SignInAgainRun run;
    const QUuid here = QUuid::createUuid();
    run.failure = makeLocalSite(here);
    if (!run.failure.isEmpty())
        return run;
    const QString user = QStringLiteral("demo");
    // Set by the metadata service's first 401: the password was changed.
    auto changed = std::make_shared<std::atomic<bool>>(false);
    auto stored = std::make_shared<std::atomic<int>>(0);
    auto unauthorised = std::make_shared<std::atomic<int>>(0);
    StandIn::AdminState state;
    state.user = user;
    state.checkLogin = [user, changed](const QString &name, const QString &password) {
        return name == user && password == (changed->load() ? "new-password" : "right-password");
    };
    Script script{ user, { QStringLiteral("right-password") }, QString() };
    script.realDatabase = true;
    std::unique_ptr<TestSupport::HttpStandIn> metadata;
    script.services = [&](StandIn::AdminState &, SitePorts &ports) {
        metadata = std::make_unique<TestSupport::HttpStandIn>(TestSupport::HttpStandIn::Tls);
        metadata->addRoute("PUT", keptMetadataPath(), [changed, stored, unauthorised](
                                                          const TestSupport::HttpStandInRequest &request) {
            const QByteArray signedWith = request.header("Authorization");
            if (QByteArray::fromBase64(signedWith.mid(signedWith.indexOf(' ') + 1)) == "demo:new-password") {
                ++*stored;
                return TestSupport::HttpStandIn::json(QVariantMap());
            }
            changed->store(true);
            ++*unauthorised;
            return TestSupport::HttpStandIn::json(QVariantMap{ { "error", "Unauthorized" } }, 401);
        });
        if (!metadata->start())
            run.failure = QStringLiteral("the metadata service cannot listen");
        ports.services.insert(QStringLiteral("metadata"), metadata->port());
    };
    QString site;
    script.beforeStart = [&](quint16 adminPort) {
        site = journalSite(adminPort);
        const QVariantMap root{ { "format", 1 },
                                { "site", site },
                                { "user", user },
                                { "site_uuid", here.toString(QUuid::WithoutBraces) },
                                { "items", QVariantList{ keptOfEveryRoad().first() } } };
        if (!writeJournalFile(journalPath(user, site), root))
            run.failure = QStringLiteral("the journal cannot be written");
    };
    script.whenShown = [&](TestSupport::HttpStandIn &) {
        Logging::WriteJournal *journal = readJournal();
        if (!journal) {
            run.failure = QStringLiteral("the journal was not read");
            return;
        }
        run.pendingAtLoad = journal->pendingCount();
        // Every dialog that shows is counted, however short its life.
        QList<QPointer<QWidget>> seen;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] { run.dialogsShown += newLoginDialogs(seen); });
        watch.start();
        if (!QTest::qWaitFor([&] { return run.dialogsShown > 0; }, 30000)) {
            run.failure = QStringLiteral("no sign-in dialog after %1 401(s)").arg(unauthorised->load());
            return;
        }
        // Several write passes meet the 401 while the user is asked.
        const int before = unauthorised->load();
        if (!QTest::qWaitFor([&] { return unauthorised->load() >= before + 2; }, 30000)) {
            run.failure = QStringLiteral("the kept edit was not sent again while the user was asked");
            return;
        }
        run.refusalsWhileAsked = unauthorised->load() - before;
        auto *dialog = qobject_cast<LoginDialog *>(seen.first().data());
        if (!dialog || !dialog->isVisible()) {
            run.failure = QStringLiteral("the sign-in dialog went by itself");
            return;
        }
        if (typeNewPassword) {
            dialog->setPassword(QStringLiteral("new-password"));
            QTest::mouseClick(dialog->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 20000)) {
                run.failure = QStringLiteral("the dialog stayed after the new password: ") + dialog->message();
                return;
            }
            if (!QTest::qWaitFor([&] { return stored->load() >= 1 && journal->pendingCount() == 0; }, 30000))
                run.failure = QStringLiteral("the kept edit was not stored after the sign-in");
        } else {
            QTest::mouseClick(dialog->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 20000)) {
                run.failure = QStringLiteral("Cancel left the dialog");
                return;
            }
            // A later pass meets the refusal again: the write-back's passes back
            // off after each failure, up to a minute apart.
            const int cancelledAt = unauthorised->load();
            if (!QTest::qWaitFor([&] { return unauthorised->load() >= cancelledAt + 1; }, 75000))
                run.failure = QStringLiteral("the kept edit was not sent again after Cancel");
        }
        QTest::qWaitFor([&] { return !statusLine().isEmpty(); }, 5000);
        run.statusAfter = statusLine();
        run.pendingAfter = journal->pendingCount();
    };
    run.outcome = runStartup(state, script);
    run.stored = stored->load();
    run.unauthorised = unauthorised->load();
    if (!site.isEmpty())
        run.journalAtEnd = journalItems(user, site);
    metadata.reset();
    return run;
}

} // namespace StartupTest
