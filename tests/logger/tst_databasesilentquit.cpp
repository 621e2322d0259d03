// Quitting while the database server does not answer (its process stopped, the
// connections open): the window does not wait for the settings' last write, and
// what the database has not taken is kept where this user's next start on the
// site finds it, and only it: another site of the same host (another admin
// port) neither takes nor overwrites what was kept for its own.

#include "databasedown.h"
#include "journalfile.h"
#include "logging/writejournal.h"
#include "util/json.h"

#include <QDockWidget>
#include <QtTest>

class TestDatabaseSilentQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(DatabaseDown::serverReady(&why), qPrintable(why));
    }
    void cleanupTestCase() { QVERIFY(TestSupport::MariaDbServer::thaw()); }

    void windowGoesAndKeepsTheUnwrittenSettings()
    {
        // What an earlier version kept under the host's name alone: a site at the
        // admin server's usual port takes it over, the stand-in's (on another
        // port) leaves it as it is.
        const QString user = QStringLiteral("demo");
        const QString hostOnly = StartupTest::unsavedSettingsPath(user, StartupTest::formerJournalSite());
        const QString elsewhereKey = QStringLiteral("elsewhere/kept");
        QVERIFY(QDir().mkpath(QFileInfo(hostOnly).absolutePath()));
        QByteArray hostOnlyBytes;
        {
            const QVariantMap entry{ { QStringLiteral("key"), elsewhereKey },
                                     { QStringLiteral("value"), QString::fromLatin1(QByteArray("1").toBase64()) } };
            hostOnlyBytes = Util::JSON::toJson(QVariantMap{ { QStringLiteral("site"), StartupTest::formerJournalSite() },
                                                            { QStringLiteral("entries"), QVariantList{ entry } } });
            QFile file(hostOnly);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(hostOnlyBytes) == hostOnlyBytes.size());
        }
        StartupTest::Script script = DatabaseDown::signIn();
        bool frozen = false;
        script.whenShown = [&frozen](TestSupport::HttpStandIn &) {
            frozen = TestSupport::MariaDbServer::freeze();
            // The user changes the layout while the server is stopped. Left as it
            // was restored, it could equal what an earlier run stored for this
            // user, and an unchanged value is rightly not kept.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *window = qobject_cast<Logger *>(widget); window && !window->docks().isEmpty()) {
                    QDockWidget *dock = window->docks().first();
                    dock->setVisible(!dock->isVisible());
                }
            }
        };
        // What the run kept, read before the server goes on; then the rest of
        // the test (the pool's tasks, the next test) meets a server that answers.
        QStringList kept;
        QString ownFile;
        QStringList keys;
        QByteArray hostOnlyAfter;
        bool privateFile = false;
        script.afterRun = [&](const StartupTest::Outcome &outcome) {
            const QDir folder(Logging::WriteJournal::folder());
            kept = folder.entryList({ QStringLiteral("unsaved-settings-*.json") }, QDir::Files);
            kept.removeOne(QFileInfo(hostOnly).fileName());
            ownFile = QFileInfo(StartupTest::unsavedSettingsPath(user, StartupTest::journalSite(outcome.adminPort))).fileName();
            QFile hostOnlyFile(hostOnly);
            if (hostOnlyFile.open(QIODevice::ReadOnly))
                hostOnlyAfter = hostOnlyFile.readAll();
            if (kept.size() == 1) {
                QFile file(folder.filePath(kept.first()));
                privateFile = (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) == 0;
                if (file.open(QIODevice::ReadOnly)) {
                    const QVariantMap root = Util::JSON::toVariant(file.readAll()).toMap();
                    for (const QVariant &entry : root.value(QStringLiteral("entries")).toList())
                        keys << entry.toMap().value(QStringLiteral("key")).toString();
                }
            }
            TestSupport::MariaDbServer::thaw();
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(DatabaseDown::demo(), script);
        QVERIFY(outcome.windowShown);
        QVERIFY(frozen);
        QCOMPARE(outcome.status, 0);
        // A statement to the stopped server waits for the read time-out, 30 s.
        QVERIFY2(outcome.closeCallMs >= 0 && outcome.closeCallMs < 5000,
                 qPrintable(QStringLiteral("the close held the window %1 ms").arg(outcome.closeCallMs)));
        QCOMPARE(kept, QStringList{ ownFile });
        QCOMPARE(hostOnlyAfter, hostOnlyBytes);
        QVERIFY(!keys.contains(elsewhereKey));
        QVERIFY(privateFile);
        QVERIFY2(std::any_of(keys.cbegin(), keys.cend(), [](const QString &key) { return key.endsWith(QLatin1String("/layout")); }),
                 qPrintable(keys.join(QLatin1Char(' '))));
    }
};

QTEST_APPLESS_MAIN(TestDatabaseSilentQuit)
#include "tst_databasesilentquit.moc"
