// The sign-in dialog asks the desktop keyring (KWallet over D-Bus here) for the
// remembered password, whether a keyring is there, and to keep a new login. A
// keyring whose daemon hangs makes each D-Bus call wait out its 25 s time-out, and
// a locked one waits for its own password: the dialog must stay live meanwhile,
// the answer must still arrive when the keyring speaks, a keyring that never does
// must leave a defined result, and the run must end within seconds while it is
// silent. The keyring is a stand-in wallet service on a private session bus.

#include "session/logindialog.h"
#include "support/windowwait.h"
#include "session/passwordstore.h"
#include "support/eventloopgap.h"
#include "util/settings.h"
#include "util/settingsstore.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

const QString walletService = QStringLiteral("org.kde.kwalletd5");
const QString walletPath = QStringLiteral("/modules/kwalletd5");
const QString standInConnection = QStringLiteral("wallet-stand-in");

// A KWallet daemon that keeps its entries in memory and runs on a thread of its
// own, so that it answers whatever the test's GUI thread does. While told to
// hold, it keeps every reply back (a daemon that hangs, or waits for the user to
// unlock the wallet); released replies go out in the order asked.
class WalletStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWallet")

public:
    void setHolding(bool holding) { m_holding = holding; }
    int held() const
    {
        QMutexLocker lock(&m_lock);
        return m_held.size();
    }
    QString entry(const QString &key) const
    {
        QMutexLocker lock(&m_lock);
        return m_entries.value(key);
    }
    void setEntry(const QString &key, const QString &value)
    {
        QMutexLocker lock(&m_lock);
        m_entries.insert(key, value);
    }
    //! Stops holding and sends what was held (on the stand-in's thread).
    void release()
    {
        m_holding = false;
        QMetaObject::invokeMethod(this, [this] {
            QList<std::function<void()>> held;
            {
                QMutexLocker lock(&m_lock);
                held.swap(m_held);
            }
            for (const auto &answer : held)
                answer();
        });
    }
    //! Forgets what was held, unanswered (the daemon went away).
    void dropHeld()
    {
        QMutexLocker lock(&m_lock);
        m_held.clear();
    }

public slots:
    QString networkWallet(const QDBusMessage &call)
    {
        return answer<QString>(call, [] { return QStringLiteral("kdewallet"); });
    }
    int open(const QString &, qlonglong, const QString &, const QDBusMessage &call)
    {
        return answer<int>(call, [] { return 7; });
    }
    int entryType(int, const QString &, const QString &key, const QString &, const QDBusMessage &call)
    {
        return answer<int>(call, [this, key] {
            QMutexLocker lock(&m_lock);
            return m_entries.contains(key) ? 1 : 0;
        });
    }
    QString readPassword(int, const QString &, const QString &key, const QString &, const QDBusMessage &call)
    {
        return answer<QString>(call, [this, key] { return entry(key); });
    }
    int writePassword(int, const QString &, const QString &key, const QString &value, const QString &,
                      const QDBusMessage &call)
    {
        return answer<int>(call, [this, key, value] {
            setEntry(key, value);
            return 0;
        });
    }
    int removeEntry(int, const QString &, const QString &key, const QString &, const QDBusMessage &call)
    {
        return answer<int>(call, [this, key] {
            QMutexLocker lock(&m_lock);
            m_entries.remove(key);
            return 0;
        });
    }

private:
    template <typename T>
    T answer(const QDBusMessage &call, const std::function<T()> &value)
    {
        if (!m_holding)
            return value();
        call.setDelayedReply(true);
        const QDBusMessage pending = call;
        QMutexLocker lock(&m_lock);
        m_held.append([pending, value] {
            QDBusConnection(standInConnection).send(pending.createReply(QVariant::fromValue(value())));
        });
        return T();
    }

    mutable QMutex m_lock;
    std::atomic<bool> m_holding{ false };
    QMap<QString, QString> m_entries;
    QList<std::function<void()>> m_held;
};

// Every message of the run, for the check that none holds a password.
QMutex messagesLock;
QStringList messages;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&messagesLock);
        messages.append(text);
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rememberedLoginIsReadBack();
    void slowKeyringLeavesTheDialogLive_data();
    void slowKeyringLeavesTheDialogLive();
    void silentKeyringLeavesADefinedResult();
    void runEndsWithinSecondsWhileTheKeyringIsSilent();

private:
    void connectStandIn();
    QString storedUsername() const;

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QThread m_standInThread;
    WalletStandIn *m_wallet = nullptr;
    SettingsStore *m_local = nullptr;
};

void TestKeyring::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                     QStringLiteral("--address=unix:path=%1/bus").arg(m_dir.path()) });
    QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon (the test command installs it) did not start");
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    // Before anything reaches for the session bus: a KDE session, whose keyring
    // is the wallet daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("KDE_SESSION_VERSION", "5");
    m_wallet = new WalletStandIn;
    m_wallet->moveToThread(&m_standInThread);
    m_standInThread.start();
    connectStandIn();
    m_local = new SettingsStore(m_dir.filePath(QStringLiteral("local.ini")), QSettings::IniFormat);
    Settings::instance()->setStore(Settings::LocalStore, m_local);
    Settings::instance()->setCurrentStore(Settings::LocalStore);
    previousHandler = qInstallMessageHandler(recordMessage);
    // The keychain picks its keyring at its first request, while the wallet answers.
    PasswordAnswer probed;
    bool answered = false;
    Keyring::probe(this, [&](const PasswordAnswer &answer) {
        probed = answer;
        answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY2(probed.outcome == PasswordAnswer::Done, qPrintable(probed.error));
}

void TestKeyring::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    if (m_wallet) {
        m_wallet->dropHeld();
        QDBusConnection::disconnectFromBus(standInConnection);
        m_standInThread.quit();
        m_standInThread.wait();
        delete m_wallet;
    }
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

void TestKeyring::connectStandIn()
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, standInConnection);
    QVERIFY(bus.isConnected());
    QVERIFY(bus.registerObject(walletPath, m_wallet, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(walletService));
}

QString TestKeyring::storedUsername() const
{
    return m_local->value(Settings::instance()->user(), QStringLiteral("username")).toString();
}

// What one dialog keeps reaches the wallet, the name is stored for the next
// start, and the next start's dialog gets the password back.
void TestKeyring::rememberedLoginIsReadBack()
{
    {
        LoginDialog dialog;
        dialog.setUsername(QStringLiteral("ann"));
        dialog.setPassword(QStringLiteral("s3cret-Ann"));
        dialog.findChild<QCheckBox *>(QStringLiteral("remember_me"))->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.errorCode(), int(LoginDialog::Accepted));
    }
    QTRY_COMPARE(m_wallet->entry(QStringLiteral("ann")), QStringLiteral("s3cret-Ann"));
    QTRY_COMPARE(storedUsername(), QStringLiteral("ann"));

    LoginDialog next;
    next.setUsername(QStringLiteral("ann"));
    next.readRememberedPassword(QStringLiteral("ann"));
    auto *password = next.findChild<QLineEdit *>(QStringLiteral("password"));
    QTRY_COMPARE(password->text(), QStringLiteral("s3cret-Ann"));
    QVERIFY(password->placeholderText().isEmpty());
}

void TestKeyring::slowKeyringLeavesTheDialogLive_data()
{
    QTest::addColumn<QString>("caller");
    QTest::newRow("the remembered password at start-up") << "read";
    QTest::newRow("the remember box") << "probe";
    QTest::newRow("storing the login") << "save";
}

// While the wallet holds its answers, the call returns at once and the dialog's
// event loop keeps turning; once the wallet answers, the answer arrives.
void TestKeyring::slowKeyringLeavesTheDialogLive()
{
    QFETCH(QString, caller);
    m_wallet->setEntry(QStringLiteral("dee"), QStringLiteral("d33-pw"));
    auto dialog = std::make_unique<LoginDialog>();
    dialog->show();
    QVERIFY(TestSupport::exposed(dialog.get()));
    auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("password"));
    auto *remember = dialog->findChild<QCheckBox *>(QStringLiteral("remember_me"));
    m_wallet->setHolding(true);

    TestSupport::EventLoopGap gap;
    QElapsedTimer call;
    call.start();
    if (caller == QLatin1String("read")) {
        dialog->setUsername(QStringLiteral("dee"));
        dialog->readRememberedPassword(QStringLiteral("dee"));
    } else if (caller == QLatin1String("probe")) {
        remember->setChecked(true);
    } else {
        remember->blockSignals(true);
        remember->setChecked(true);
        remember->blockSignals(false);
        dialog->setUsername(QStringLiteral("bob"));
        dialog->setPassword(QStringLiteral("b0b-pw"));
        dialog->accept();
    }
    const qint64 callMs = call.elapsed();
    QVERIFY2(callMs < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the call took %1 ms").arg(callMs)));
    QTRY_VERIFY(m_wallet->held() > 0);
    QTest::qWait(int(TestSupport::guiStallLimitMs) + 500);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the dialog stood still for %1 ms").arg(gap.longest())));
    QVERIFY(Keyring::pending() > 0);
    if (caller == QLatin1String("read"))
        QCOMPARE(password->placeholderText(), QStringLiteral("Reading the keyring..."));

    m_wallet->release();
    QTRY_COMPARE(Keyring::pending(), 0);
    if (caller == QLatin1String("read")) {
        QTRY_COMPARE(password->text(), QStringLiteral("d33-pw"));
        QVERIFY(password->placeholderText().isEmpty());
    } else if (caller == QLatin1String("probe")) {
        QVERIFY2(dialog->message().isEmpty(), qPrintable(dialog->message()));
    } else {
        QCOMPARE(m_wallet->entry(QStringLiteral("bob")), QStringLiteral("b0b-pw"));
        QTRY_COMPARE(storedUsername(), QStringLiteral("bob"));
    }
}

// A wallet that never answers and then leaves the bus: the read leaves the
// password field empty and says the keyring could not be read, the remember box
// says the login will not be remembered, the login is kept for this run only,
// and no message of the run holds a password.
void TestKeyring::silentKeyringLeavesADefinedResult()
{
    m_wallet->setEntry(QStringLiteral("bob"), QStringLiteral("b0b-pw"));
    Settings::instance()->setValue(Settings::Key("username"), QStringLiteral("bob"), Settings::LocalStore);
    QCOMPARE(storedUsername(), QStringLiteral("bob"));
    m_wallet->setHolding(true);
    LoginDialog start;
    start.show();
    QVERIFY(TestSupport::exposed(&start));
    auto *password = start.findChild<QLineEdit *>(QStringLiteral("password"));
    start.setUsername(QStringLiteral("bob"));
    start.readRememberedPassword(QStringLiteral("bob"));
    auto *remember = start.findChild<QCheckBox *>(QStringLiteral("remember_me"));
    remember->setChecked(true);
    {
        LoginDialog other;
        other.findChild<QCheckBox *>(QStringLiteral("remember_me"))->setChecked(true);
        other.setUsername(QStringLiteral("cyd"));
        other.setPassword(QStringLiteral("cyd-Pa55"));
        other.accept();
    }
    QTRY_VERIFY(m_wallet->held() > 0);
    QTest::qWait(int(TestSupport::guiStallLimitMs));
    QCOMPARE(password->placeholderText(), QStringLiteral("Reading the keyring..."));

    // The daemon goes: what it held is never answered.
    m_wallet->dropHeld();
    QDBusConnection::disconnectFromBus(standInConnection);
    QTRY_COMPARE_WITH_TIMEOUT(Keyring::pending(), 0, 20000);
    QTRY_COMPARE(password->placeholderText(), QStringLiteral("The keyring could not be read"));
    QVERIFY(password->text().isEmpty());
    QTRY_COMPARE(start.message(),
                 QStringLiteral("No keyring service is available, so the login will not be remembered."));
    QCOMPARE(storedUsername(), QString());
    QCOMPARE(Settings::instance()->value(Settings::Key("username")).toString(), QStringLiteral("cyd"));
    {
        QMutexLocker lock(&messagesLock);
        QVERIFY(messages.filter(QStringLiteral("could not be read from the keyring")).size() == 1);
        QVERIFY(!messages.filter(QStringLiteral("not remembered")).isEmpty());
        for (const QString &line : qAsConst(messages))
            QVERIFY2(!line.contains(QStringLiteral("cyd-Pa55")) && !line.contains(QStringLiteral("b0b-pw")),
                     qPrintable(line));
    }

    m_wallet->setHolding(false);
    connectStandIn();
}

// The run ends while the wallet holds a read: the end waits no longer than its
// bound, and what is asked afterwards fails at once.
void TestKeyring::runEndsWithinSecondsWhileTheKeyringIsSilent()
{
    m_wallet->setHolding(true);
    Keyring::read(QStringLiteral("ann"), this, [](const PasswordAnswer &) {});
    QTRY_VERIFY(m_wallet->held() > 0);
    QElapsedTimer end;
    end.start();
    QVERIFY(!Keyring::shutdown(1000));
    const qint64 endMs = end.elapsed();
    QVERIFY2(endMs < 5000, qPrintable(QStringLiteral("the end took %1 ms").arg(endMs)));

    PasswordAnswer after;
    bool afterAnswered = false;
    Keyring::read(QStringLiteral("ann"), this, [&](const PasswordAnswer &answer) {
        after = answer;
        afterAnswered = true;
    });
    QTRY_VERIFY(afterAnswered);
    QCOMPARE(int(after.outcome), int(PasswordAnswer::Failed));
    // The wallet's late answer finds nobody waiting for it.
    m_wallet->release();
}

QTEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
