/*
 * Keeps what one ingest server has told about its sources, the sources in use and its output
 * formats, and asks for them without blocking. A look such as sources() returns what is held at
 * that moment and may start a question; the answer is stored later and announced by a signal,
 * after which the caller looks again. Each reading moves from Unread through Asking to Read or
 * Unanswered, and a notice of a source change sets it back to Unread. A count of questions asked,
 * raised by every new question and every such notice, keeps a late answer from replacing newer
 * state.
 */
#include "ingest/server.h"
#include "ingest/server_p.h"

namespace Ingest {

namespace {
//! How long after a reading that got no answer a look at the list asks again.
constexpr qint64 kSourcesAgainMs = 5000;
} // namespace

// Returns the cache as it stands, so an empty list can mean that the answer is still on its way,
// that the server did not answer, or that it has no sources; sourcesReading() tells these apart.
QList<Source> Server::sources()
{
    if (!d || !isConnected())
        return {};
    // A reading that got no answer is asked again by a later look, not by one
    // right after it: a listener of sourcesRead() that looks at once would keep
    // a failing server busy.
    if (d->sourcesReading == Reading::Unread || (d->sourcesReading == Reading::Unanswered && d->sourcesAgainDue()))
        d->askSources();
    return d->sourceCache;
}

// True when no failure is on record (-1), when the wait is over, or when the clock reads earlier
// than the failure, since the difference would then be negative and hold the question back. With a
// failure at 10000, a look at 14999 is too early and one at 15000 asks again.
bool Server::ServerImpl::sourcesAgainDue() const
{
    const qint64 now = clock();
    return sourcesFailedAt < 0 || now < sourcesFailedAt || now - sourcesFailedAt >= kSourcesAgainMs;
}

// Asks even when a list has been read, and without the wait that sources() keeps after a failure.
// A question already under way is left to finish.
void Server::updateSourceCache()
{
    if (d && isConnected() && d->sourcesReading != Reading::Asking)
        d->askSources();
}

Server::Reading Server::sourcesReading() const
{
    return d ? d->sourcesReading : Reading::Unread;
}

// Empties the cache before asking, so the old list is not shown while the new one is awaited. The
// connection's round goes with both callbacks, tying them to the connection the question was put
// on.
void Server::ServerImpl::askSources(std::function<void()> then)
{
    qDebug() << "\n\nIngestServer::updateSourceCache";
    sourceCache.clear();
    sourcesReading = Reading::Asking;
    const int round = connectRound;
    const int asked = ++sourcesAsked;
    // A notice or a newer reading since the question makes its answer, or its
    // failure, old: neither may stand over the newer one.
    client.getIngestSourcesLater(this,
                                 whenWanted(round,
                                            [this, then, asked](const QList<Source> &fresh) {
                                                // If this was question 3 and a notice has since
                                                // raised the count to 4, the answer is dropped and
                                                // the reading stays Unread, so the next look asks
                                                // afresh.
                                                if (asked == sourcesAsked)
                                                    takeSources(fresh, Reading::Read);
                                                // Outside the check on purpose: whoever waits on
                                                // this question is told that it ended, even when its
                                                // answer came too late to be stored.
                                                if (then)
                                                    then();
                                            }),
                                 onFailure(round, "[Ingest::Server::updateSourceCache()] - caught exception:",
                                           [this, then, asked] {
                                               if (asked == sourcesAsked)
                                                   takeSources({}, Reading::Unanswered);
                                               if (then)
                                                   then();
                                           }));
}

// The one place where an answer or a failure becomes the held list. Takes the list by value
// because each source is stamped with this server's id before it is stored; SourceModel matches
// sources to the admin service's inputs by that id.
void Server::ServerImpl::takeSources(QList<Source> fresh, Reading reading)
{
    sourceCache.clear();
    sourcesReading = reading;
    // Set before the signal below: a listener that calls sources() at once then finds a failure
    // about 0 ms old and does not start another question. Any other outcome clears the time.
    sourcesFailedAt = reading == Reading::Unanswered ? clock() : -1;
    if (reading == Reading::Unanswered)
        qWarning().noquote() << "Ingest::Server:" << owner->hostAddress().toString()
                             << "did not answer for its sources; none are shown as its own";
    for (Source &source : fresh) {
        source.setServerId(serverId);
        qDebug() << source;
        sourceCache.append(source);
    }
    qDebug() << "\n\n";
    // Comes last, when list and state agree, because listeners read both from within the signal.
    emit owner->sourcesRead();
}

// Asks for the sources in use and replaces the held list when the answer comes. No follow-up is
// given for a failure, so the last known use stays in place and no signal is sent from here.
void Server::refreshSourceUse()
{
    if (!d || !isConnected())
        return;
    d->client.getSourceUseLater(d, d->whenWanted(d->connectRound,
                                                 [this](const AcquiredSourceList &use) {
                                                     d->sourcesInUse = use;
                                                     emit sourcesInUseChanged();
                                                 }),
                                d->onFailure(d->connectRound, "[Ingest::Server::getUserSources()] - caught exception:",
                                             nullptr));
}

// Only reads the last known list, also while disconnected; it never asks the server.
AcquiredSourceList Server::sourcesInUse() const
{
    return d ? d->sourcesInUse : AcquiredSourceList();
}

// The outcome comes through done, which is called without a check and so must not be empty. It is
// not called once context is gone.
void Server::acquireSource(const Source &source, int channel, QObject *context, std::function<void(bool)> done)
{
    if (!d || !isConnected()) {
        // Queued, so that done does not run before this function has returned, and a caller can
        // finish its own bookkeeping first.
        QMetaObject::invokeMethod(context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    qDebug() << "Server::acquireSource" << source.description() << "on" << channel;
    qDebug() << "[Ingest::Server::acquireSource()]";
    const int round = d->connectRound;
    // Both the server's part and the caller must still be there for an answer.
    d->client.acquireSourceLater(
        channel, source.id(), 0, d,
        d->whenWanted(round, ServerImpl::whileThere(context, [done](const bool &acquired) { done(acquired); })),
        d->heldCallFailed(round, "[Ingest::Server::acquireSource()] caught exception:",
                          ServerImpl::whileThere(context, [done] { done(false); })));
}

// Works like acquireSource(), except that the answer carries no value: any answer counts as
// released, and only a failure or a missing connection gives false.
void Server::releaseSource(const Source &source, int channel, QObject *context, std::function<void(bool)> done)
{
    if (!d || !isConnected()) {
        qWarning() << "Ingest::Server::releaseSource: not connected; the source stays held:" << source.description();
        QMetaObject::invokeMethod(context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    qDebug() << "Server::releaseSource" << source.description();
    qDebug() << "[Ingest::Server::releaseSource()]";
    const int round = d->connectRound;
    d->client.releaseSourceLater(channel, source.id(), 0, d,
                                 d->whenWanted(round, ServerImpl::whileThere(context, [done] { done(true); })),
                                 d->heldCallFailed(round, "[Ingest::Server::releaseSource()] caught exception:",
                                                   ServerImpl::whileThere(context, [done] { done(false); })));
}

QRPC::FailureCallback Server::ServerImpl::heldCallFailed(int round, const char *warning, std::function<void()> failed)
{
    // Unlike a reading, whose caller asks again, the caller of an acquire or a
    // release keeps a source's fate open until it hears: it hears of a time-out
    // and of a lost connection too, also once a newer connection is up.
    return [this, round, warning, failed](const QRPC::CallFailure &failure) {
        qWarning().noquote() << warning << failure.typeName << failure.message;
        // The round is checked first so that a time-out from an earlier connection does not bring
        // down the one now in use. Other failures leave the connection alone.
        if (stillWanted(round) && failure.typeName == QLatin1String("QRPC::TimeoutException"))
            abandon("does not answer");
        failed();
    };
}

// Descriptions are looked up in the source cache, so a source in use is logged as unknown while
// that cache is empty, for instance just after a notice.
void Server::ServerImpl::logSourceUsage() const
{
    qDebug() << "Source usage:";
    if (sourcesInUse.isEmpty()) {
        qDebug() << "  no sources in use";
        return;
    }
    for (const AcquiredSource &entry : sourcesInUse) {
        QString description = QStringLiteral("unknown");
        for (const Source &source : sourceCache) {
            if (source.id() == entry.sourceId) {
                description = source.description();
                break;
            }
        }
        // The two uses are separate bits and can both be set, so each is tested by itself.
        const bool client = entry.use & SourceUsedByClient;
        const bool server = entry.use & SourceUsedByServer;
        const char *use = client && server ? "(client,server)" : client ? "(client)" : server ? "(server)" : "unknown";
        qDebug().nospace() << "  " << description << " " << entry.channel << " " << entry.owner << " " << use;
    }
}

// The notice carries the whole list, which replaces the held one. Listeners get the same signal as
// after refreshSourceUse().
void Server::ServerImpl::onServerSourcesInUseChanged(const AcquiredSourceList &sourceuse)
{
    qDebug() << "onServerSourcesInUseChanged";
    sourcesInUse = sourceuse;
    logSourceUsage();
    emit owner->sourcesInUseChanged();
}

// Works like sources(), but a failure is not asked again after a wait: Unanswered stays until the
// reading is Unread again, as forgetFormats() makes it.
QList<OutputFormat> Server::outputFormats()
{
    if (!d || !isConnected())
        return {};
    if (d->formatsReading == Reading::Unread) {
        // Set before the call goes out, so that further looks while waiting do not send the same
        // question again.
        d->formatsReading = Reading::Asking;
        const int round = d->connectRound;
        const int asked = ++d->formatsAsked;
        d->client.getOutputFormatsLater(d, d->whenWanted(round,
                                                         [this, asked](const QList<OutputFormat> &read) {
                                                             if (asked != d->formatsAsked)
                                                                 return;
                                                             d->formats = read;
                                                             d->formatsReading = Reading::Read;
                                                             emit outputFormatsRead();
                                                         }),
                                        d->onFailure(round, "[getOutputFormats] - caught exception:", [this, asked] {
                                            if (asked != d->formatsAsked)
                                                return;
                                            d->formats.clear();
                                            d->formatsReading = Reading::Unanswered;
                                            emit outputFormatsRead();
                                        }));
    }
    return d->formats;
}

// Asks nothing itself; the next look does, without any wait, since the reading is Unread. Raising
// the count matters as much as clearing: otherwise an answer already under way would be stored as
// the current list. The formats are dropped along with the sources.
void Server::ServerImpl::forgetSources()
{
    sourceCache.clear();
    sourcesReading = Reading::Unread;
    ++sourcesAsked;
    forgetFormats();
}

void Server::ServerImpl::forgetFormats()
{
    formats.clear();
    formatsReading = Reading::Unread;
    ++formatsAsked;
}

// Forgets before it signals, so that a listener calling sources() from the signal starts a new
// question and is not given the old list.
void Server::ServerImpl::onServerSourceChanged(const QUuid &id)
{
    forgetSources();
    emit owner->sourceChanged(id);
}

// The notice brings only an id, not the source, so the whole list is dropped and read again.
void Server::ServerImpl::onSourceAdded(const QUuid &id)
{
    qDebug() << "onSourceAdded" << id;
    forgetSources();
    emit owner->sourceAdded(id);
}

// The list of sources in use is left as it is; it changes only with its own notice or reading.
void Server::ServerImpl::onSourceRemoved(const QUuid &id)
{
    qDebug() << "onSourceRemoved" << id;
    forgetSources();
    emit owner->sourceRemoved(id);
}

} // namespace Ingest
