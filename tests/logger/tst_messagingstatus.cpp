// The main window's status line while the system messages are down (the broker
// is away) and when they are back.

#include "logger/logger.h"
#include "support/windowwait.h"
#include "logger/messagingstatus.h"
#include "logger/statuslabel.h"
#include "startupdriver.h"
#include "windowsettings.h"

#include <QLabel>
#include <QMutex>
#include <QStatusBar>
#include <QTest>

#include <atomic>

// Feeds MessagingStatus a fake broker and watches the label it puts in the status bar. Each test
// installs a probe with setProbe, changes the variables that the probe reads, and waits with QTRY
// macros until the label named "messagingStatus" follows. The variables are declared ahead of the
// window or status object, so they outlive it. Since a probe stays installed until the next
// setProbe, each test sets its own before creating anything that checks.
class TestMessagingStatus : public QObject
{
    Q_OBJECT

private:
    // Holds the settings for the whole run; QTemporaryDir deletes it when the test object is
    // destroyed, after the last test.
    QTemporaryDir m_folder;

    // What a broker that refuses the login says when it closes the connection.
    static QString refusal()
    {
        // Serves both as the probe's reason and as the expected tooltip text, so a shortened
        // tooltip fails. The narrow-window test depends on it being long.
        return QStringLiteral("ACCESS_REFUSED - Login was refused using authentication mechanism PLAIN. For details "
                              "see the broker logfile.");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
    }

    // The installed lambdas capture locals of test functions that have returned, so the last one
    // is replaced with an empty probe.
    void cleanupTestCase() { MessagingStatus::setProbe({}); }

    void statusLineFollowsTheBroker()
    {
        // Atomic, so that the probe may read and count on another thread while the test changes or
        // reads the values.
        std::atomic<bool> up{ true };
        std::atomic<int> checks{ 0 };
        // This probe returns a plain bool and so gives no reason; the outage text is therefore
        // matched only by its beginning.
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
        // Waits for several good checks first: a label that is hidden before any check has run
        // would prove nothing.
        QTRY_VERIFY(checks > 5);
        QVERIFY(!label->isVisible());

        up = false;
        QTRY_VERIFY(label->isVisible());
        QVERIFY(label->text().contains(QStringLiteral("System messages unavailable")));
        StartupTest::keepPicture(&window, QStringLiteral("messages-down-main-window.png"));

        up = true;
        // Recovery is announced in the same label, which has to stay visible for it instead of
        // vanishing as soon as the broker is up.
        QTRY_COMPARE(label->text(), QStringLiteral("System messages are back"));
        QVERIFY(label->isVisible());
        StartupTest::keepPicture(&window, QStringLiteral("messages-back-main-window.png"));
    }

    void downSaysWhy_data()
    {
        // An empty reason stands for a broker that cannot be reached, any other text for one that
        // closed the connection. "text" is the whole label, "detail" the first line of the
        // tooltip.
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
                // The lock is held until the returned value has been built, so "because" is never
                // copied while the test is assigning it.
                QMutexLocker lock(&mutex);
                return { up.load(), because };
            },
            10);
        // A bare status bar is enough here, because MessagingStatus creates its label inside the
        // bar it is given.
        QStatusBar bar;
        MessagingStatus status(&bar);
        bar.resize(1200, 30);
        bar.show();
        auto *label = bar.findChild<QLabel *>(QStringLiteral("messagingStatus"));
        QVERIFY(label);
        QTRY_COMPARE(label->text(), text);
        // The added newline makes the whole first line count: a tooltip that goes on after the
        // detail on the same line fails, while further lines are free.
        QVERIFY2(label->toolTip().startsWith(detail + QLatin1Char('\n')), qPrintable(label->toolTip()));
        QVERIFY(status.isShownDown());
        // Picks the opposite case: the row with an empty reason switches to a closed connection,
        // and the refused login switches to unreachable.
        const QString other = closedBecause.isEmpty() ? QStringLiteral("CONNECTION_FORCED - broker forced connection closure")
                                                      : QString();
        {
            // The inner block releases the mutex before the wait below; held any longer, it would
            // block the probe and the text could never change.
            QMutexLocker lock(&mutex);
            because = other;
        }
        // Stops at the first text that differs, and the next comparison accepts only the other
        // outage text, so a passing "back" seen here would fail.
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
        // "because" keeps its last value, so this also shows that a reason is ignored once the
        // broker is up.
        up = true;
        QTRY_COMPARE(label->text(), QStringLiteral("System messages are back"));
    }

    void longReasonKeepsTheWindowNarrow_data()
    {
        // A flat list of pairs, object name then text: two entries set up one more label, four set
        // up two.
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("picture");
        const QString admin = QStringLiteral("The admin server 127.0.0.1:12100 does not answer; waiting for it");
        const QString ingest = QStringLiteral("The ingest server 127.0.0.1:12110 does not answer; waiting for it");
        const QString waiting = QStringLiteral("Entries wait for the metadata service: 12 not stored yet");
        QTest::newRow("alone") << QStringList() << "messages-refused-narrow-main-window.png";
        // A site that goes away leaves its servers silent and the entries
        // waiting at the same time: the lines share the bar.
        QTest::newRow("servers silent") << QStringList{ QStringLiteral("serverStatus"),
                                                        admin + QStringLiteral("  ") + ingest }
                                        << "messages-refused-servers-silent-narrow-main-window.png";
        QTest::newRow("servers silent, entries waiting")
            << QStringList{ QStringLiteral("serverStatus"), admin + QStringLiteral("  ") + ingest,
                            QStringLiteral("writeBackStatus"), waiting }
            << "messages-refused-all-narrow-main-window.png";
    }

    // The broker's long refusal never widens the main window at its narrowest,
    // alone or beside the other status lines: the window keeps the width it had,
    // and each line ends inside it, whole or visibly shortened; alone, it is whole.
    void longReasonKeepsTheWindowNarrow()
    {
        QFETCH(QStringList, others);
        QFETCH(QString, picture);
        std::atomic<bool> up{ true };
        // The reason never changes in this test, so only the flag needs protection and no mutex is
        // used.
        MessagingStatus::setProbe([&]() -> MessagingStatus::Reach { return { up.load(), refusal() }; }, 10);
        Logger window;
        window.show();
        QVERIFY(TestSupport::exposed(&window));
        // Taken before the outage starts, as the width that the long reason must leave unchanged.
        const int narrowest = window.minimumSizeHint().width();
        window.resize(narrowest, window.height());
        auto *label = window.findChild<QLabel *>(QStringLiteral("messagingStatus"));
        QVERIFY(label);
        QTRY_COMPARE(window.width(), narrowest);
        QList<QLabel *> lines{ label };
        // Steps over the pairs: four entries give i = 0 and 2, and an empty list skips the loop.
        // The texts are set directly on the labels, so no server has to fall silent.
        for (int i = 0; i + 1 < others.size(); i += 2) {
            auto *other = window.findChild<QLabel *>(others.at(i));
            QVERIFY(other);
            other->setText(others.at(i + 1));
            other->show();
            lines << other;
        }
        up = false;
        QTRY_VERIFY(label->isVisible());
        QTRY_VERIFY(label->toolTip().contains(refusal()));
        StartupTest::keepPicture(&window, picture);
        // The hint is checked as well as the width, since a larger minimum could push the window
        // wider at a later layout.
        QCOMPARE(window.minimumSizeHint().width(), narrowest);
        QCOMPARE(window.width(), narrowest);
        for (QLabel *line : qAsConst(lines)) {
            // Whole, or visibly shortened: never cut off without a sign.
            auto *status = qobject_cast<StatusLabel *>(line);
            // A StatusLabel may draw less than its text(), so the drawn string is measured; a
            // plain QLabel is taken to show its full text.
            const QString shown = status ? status->shownText() : line->text();
            // QRect's right edge is the last pixel inside, hence the strict comparison below: in a
            // 600 px window, 599 passes and 600 fails.
            const int right = line->mapTo(&window, line->contentsRect().topRight()).x();
            const int advance = line->fontMetrics().horizontalAdvance(shown);
            const bool whole = shown == line->text();
            // The text must end in an ellipsis with something before it: "Sys…" counts as
            // shortened, a lone "…" does not.
            const bool marked = shown.endsWith(QChar(0x2026)) && shown.size() > 1;
            QVERIFY2(right < window.width() && advance <= line->contentsRect().width() && (whole || marked)
                         && (whole || !others.isEmpty()),
                     qPrintable(QStringLiteral("\"%1\" shown as \"%2\": %3 px on a %4 px label ending at %5 px in a "
                                               "%6 px window")
                                    .arg(line->text(), shown)
                                    .arg(advance)
                                    .arg(line->contentsRect().width())
                                    .arg(right)
                                    .arg(window.width())));
        }
    }

    // A subscription still coming up, or one check without it, is not an outage.
    void shortGapsAreNotAnnounced()
    {
        std::atomic<int> checks{ 0 };
        // Checks 1 and 2 succeed, 3 fails, 4 and 5 succeed, 6 fails: a gap is never longer than
        // one check.
        MessagingStatus::setProbe([&] { return ++checks % 3 != 0; }, 10);
        Logger window;
        window.show();
        auto *label = window.findChild<QLabel *>(QStringLiteral("messagingStatus"));
        QVERIFY(label);
        // By check 31 there have been ten single failures, at 3, 6 and so on up to 30.
        QTRY_VERIFY(checks > 30);
        QVERIFY(!label->isVisible());
    }
};

QTEST_MAIN(TestMessagingStatus)
#include "tst_messagingstatus.moc"
