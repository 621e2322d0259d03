/*
 * Relays search news to connected receivers through one shared object. Each notify method emits
 * its signal at once and stores nothing, so a receiver connecting later misses what went before.
 */
#include "search/resultsnotifier.h"

namespace Search {

ResultsNotifier *ResultsNotifier::instance()
{
    // Kept for the whole run: receivers may still disconnect during shut-down.
    static ResultsNotifier *const notifier = new ResultsNotifier;
    return notifier;
}

void ResultsNotifier::notifyStarted(const Description &description)
{
    emit searchStarted(description);
}

void ResultsNotifier::notifyCompleted(const Description &description, int count)
{
    emit searchCompleted(description, count);
}

void ResultsNotifier::notifyCompleted(const Description &description, const QList<Result> &results)
{
    // Only the number of hits is passed on, not the results.
    emit searchCompleted(description, results.size());
}

void ResultsNotifier::notifyMessage(const QString &message, const QString &detail)
{
    emit searchMessage(message, detail);
}

} // namespace Search
