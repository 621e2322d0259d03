// The main window's status line while the system messages are down (the broker
// is away) and when they are back.

#include "logger/logger.h"
#include "logger/messagingstatus.h"
#include "startupdriver.h"
#include "windowsettings.h"

#include <QLabel>
#include <QMutex>
#include <QStatusBar>
#include <QTest>

#include <atomic>

class TestMessagingStatus : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
    }

    void cleanupTestCase() { MessagingStatus::setProbe({}); }

    void statusLineFollowsTheBroker()
    {
        std::atomic<bool> up{ true };
        std::atomic<int> checks{ 0 };
        MessagingStatus::setProbe(
            [&] {
                ++checks;
                return up.load();
            },
            10);
        Logger window;
        window.resize(1200, 700);
        window.show();
        auto *label = window.findChild<QLabel *>(QStringLiteral("messagingStatus"));
        QVERIFY(label);
        QTRY_VERIFY(checks > 5);
        QVERIFY(!label->isVisible());

        up = false;
        QTRY_VERIFY(label->isVisible());
        QVERIFY(label->text().contains(QStringLiteral("System messages unavailable")));
        StartupTest::keepPicture(&window, QStringLiteral("messages-down-main-window.png"));

        up = true;
        QTRY_COMPARE(label->text(), QStringLiteral("System messages are back"));
        QVERIFY(label->isVisible());
        StartupTest::keepPicture(&window, QStringLiteral("messages-back-main-window.png"));
    }

    void downSaysWhy_data()
    {
        QTest::addColumn<QString>("closedBecause");
        QTest::addColumn<QString>("text");
        QTest::newRow("cannot be reached")
            << "" << "System messages unavailable: the message broker cannot be reached";
        const QString refused = QStringLiteral("ACCESS_REFUSED - Login was refused using authentication mechanism "
                                               "PLAIN. For details see the broker logfile.");
        QTest::newRow("login refused") << refused
                                       << "System messages unavailable: the message broker closed the connection: "
                                              + refused;
    }

    // A broker that cannot be reached and one that is there and closes the
    // connection are told apart, and the words follow when the one becomes the
    // other while the messages stay down.
    void downSaysWhy()
    {
        QFETCH(QString, closedBecause);
        QFETCH(QString, text);
        std::atomic<bool> up{ false };
        QMutex mutex;
        QString because = closedBecause;
        MessagingStatus::setProbe(
            [&]() -> MessagingStatus::Reach {
                QMutexLocker lock(&mutex);
                return { up.load(), because };
            },
            10);
        QStatusBar bar;
        MessagingStatus status(&bar);
        bar.resize(1200, 30);
        bar.show();
        auto *label = bar.findChild<QLabel *>(QStringLiteral("messagingStatus"));
        QVERIFY(label);
        QTRY_COMPARE(label->text(), text);
        QVERIFY(status.isShownDown());
        const QString other = closedBecause.isEmpty() ? QStringLiteral("CONNECTION_FORCED - broker forced connection closure")
                                                      : QString();
        {
            QMutexLocker lock(&mutex);
            because = other;
        }
        QTRY_VERIFY(label->text() != text);
        QCOMPARE(label->text(), other.isEmpty()
                                    ? QStringLiteral("System messages unavailable: the message broker cannot be reached")
                                    : QStringLiteral("System messages unavailable: the message broker closed the "
                                                     "connection: ") + other);
        up = true;
        QTRY_COMPARE(label->text(), QStringLiteral("System messages are back"));
    }

    // A subscription still coming up, or one check without it, is not an outage.
    void shortGapsAreNotAnnounced()
    {
        std::atomic<int> checks{ 0 };
        MessagingStatus::setProbe([&] { return ++checks % 3 != 0; }, 10);
        Logger window;
        window.show();
        auto *label = window.findChild<QLabel *>(QStringLiteral("messagingStatus"));
        QVERIFY(label);
        QTRY_VERIFY(checks > 30);
        QVERIFY(!label->isVisible());
    }
};

QTEST_MAIN(TestMessagingStatus)
#include "tst_messagingstatus.moc"
