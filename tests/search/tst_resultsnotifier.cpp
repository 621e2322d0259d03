/*
 * Checks that the single notifier behind instance() turns calls to its notify methods into the
 * matching signals, by spying on the signals while no real search runs.
 */
#include "search/resultsnotifier.h"

#include <QtTest>

using namespace Search;

class TestResultsNotifier : public QObject
{
    Q_OBJECT

private slots:
    void oneNotifierCarriesEverything()
    {
        ResultsNotifier *notifier = ResultsNotifier::instance();
        QCOMPARE(ResultsNotifier::instance(), notifier);
        // The spies must exist before the first notify call, because a QSignalSpy records only
        // what is emitted after it was made.
        QSignalSpy started(notifier, &ResultsNotifier::searchStarted);
        QSignalSpy completed(notifier, &ResultsNotifier::searchCompleted);
        QSignalSpy messages(notifier, &ResultsNotifier::searchMessage);

        Description description(QStringLiteral("tapes"));
        description.root.filters << Filter(TAPE, CONTAINS, QStringLiteral("T"));
        notifier->notifyStarted(description);
        notifier->notifyCompleted(description, QList<Result>{Result(), Result(), Result()});
        notifier->notifyCompleted(description, QList<Result>{});
        notifier->notifyCompleted(description, 250);
        notifier->notifyMessage(QStringLiteral("Showing 1-100 of 250 results"));

        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first().value<Description>().name, QStringLiteral("tapes"));
        QCOMPARE(completed.size(), 3);
        // The second argument is the number of results: the list of three arrives as 3, the empty
        // list still signals with 0, and 250 passes through as given.
        QCOMPARE(completed.at(0).at(1).toInt(), 3);
        QCOMPARE(completed.at(1).at(1).toInt(), 0);
        QCOMPARE(completed.at(2).at(1).toInt(), 250);
        QCOMPARE(completed.at(0).at(0).value<Description>(), description);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Showing 1-100 of 250 results"));
    }
};

QTEST_MAIN(TestResultsNotifier)
#include "tst_resultsnotifier.moc"
