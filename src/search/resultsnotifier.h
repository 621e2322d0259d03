#pragma once

#include "search/searchdescription.h"
#include "search/searchresult.h"

#include <QObject>

namespace Search {

//! The one announcer of searches: stores tell it when a search starts, how many
//! hits it found and what to show on the status line; the browser and the
//! search page listen. Senders and receivers live on the GUI thread.
class ResultsNotifier : public QObject
{
    Q_OBJECT

public:
    static ResultsNotifier *instance();

    void notifyStarted(const Search::Description &description);
    void notifyCompleted(const Search::Description &description, int count);
    void notifyCompleted(const Search::Description &description, const QList<Search::Result> &results);
    //! \a detail, when given, is the whole story behind a short \a message.
    void notifyMessage(const QString &message, const QString &detail = QString());

signals:
    void searchStarted(Search::Description description);
    void searchCompleted(Search::Description description, int count);
    void searchMessage(QString message, QString detail);

private:
    ResultsNotifier() = default;
};

} // namespace Search
