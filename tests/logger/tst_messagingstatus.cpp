// The main window's status line while the system messages are down (the broker
// is away) and when they are back.

#include "logger/logger.h"
#include "logger/messagingstatus.h"
#include "startupdriver.h"
#include "windowsettings.h"

#include <QLabel>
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
