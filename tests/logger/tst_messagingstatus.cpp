// The main window's status line while the system messages are down (the broker
// is away) and when they are back.

#include "logger/logger.h"
#include "support/windowwait.h"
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

    // What a broker that refuses the login says when it closes the connection.
    static QString refusal()
    {
        return QStringLiteral("ACCESS_REFUSED - Login was refused using authentication mechanism PLAIN. For details "
                              "see the broker logfile.");
    }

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
        QTest::addColumn<QString>("detail");
        QTest::newRow("cannot be reached") << "" << "System messages unavailable: broker unreachable"
                                           << "System messages unavailable: the message broker cannot be reached";
        QTest::newRow("login refused") << refusal() << "System messages unavailable: broker closed the connection"
                                       << "System messages unavailable: the message broker closed the connection: "
                                              + refusal();
    }

    // A broker that cannot be reached and one that is there and closes the
    // connection are told apart, and the words follow when the one becomes the
    // other while the messages stay down.
    void downSaysWhy()
    {
        QFETCH(QString, closedBecause);
        QFETCH(QString, text);
        QFETCH(QString, detail);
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
        QVERIFY2(label->toolTip().startsWith(detail + QLatin1Char('\n')), qPrintable(label->toolTip()));
        QVERIFY(status.isShownDown());
        const QString other = closedBecause.isEmpty() ? QStringLiteral("CONNECTION_FORCED - broker forced connection closure")
                                                      : QString();
        {
            QMutexLocker lock(&mutex);
            because = other;
        }
        QTRY_VERIFY(label->text() != text);
        QCOMPARE(label->text(), other.isEmpty() ? QStringLiteral("System messages unavailable: broker unreachable")
                                                : QStringLiteral("System messages unavailable: broker closed the "
                                                                 "connection"));
        QVERIFY2(label->toolTip().startsWith(
                     other.isEmpty()
                         ? QStringLiteral("System messages unavailable: the message broker cannot be reached\n")
                         : QStringLiteral("System messages unavailable: the message broker closed the "
                                          "connection: ") + other + QLatin1Char('\n')),
                 qPrintable(label->toolTip()));
        up = true;
        QTRY_COMPARE(label->text(), QStringLiteral("System messages are back"));
    }

    // The broker's long refusal never widens the main window at its narrowest:
    // the window keeps the width it had, and the line is read whole in it.
    void longReasonKeepsTheWindowNarrow()
    {
        std::atomic<bool> up{ true };
        MessagingStatus::setProbe([&]() -> MessagingStatus::Reach { return { up.load(), refusal() }; }, 10);
        Logger window;
        window.show();
        QVERIFY(TestSupport::exposed(&window));
        const int narrowest = window.minimumSizeHint().width();
        window.resize(narrowest, window.height());
        auto *label = window.findChild<QLabel *>(QStringLiteral("messagingStatus"));
        QVERIFY(label);
        QTRY_COMPARE(window.width(), narrowest);
        up = false;
        QTRY_VERIFY(label->isVisible());
        QTRY_VERIFY(label->toolTip().contains(refusal()));
        StartupTest::keepPicture(&window, QStringLiteral("messages-refused-narrow-main-window.png"));
        QCOMPARE(window.minimumSizeHint().width(), narrowest);
        QCOMPARE(window.width(), narrowest);
        const int right = label->mapTo(&window, label->contentsRect().topRight()).x();
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width()
                     && right < window.width(),
                 qPrintable(QStringLiteral("\"%1\" on a %2 px label ending at %3 px in a %4 px window")
                                .arg(label->text())
                                .arg(label->contentsRect().width())
                                .arg(right)
                                .arg(window.width())));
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
