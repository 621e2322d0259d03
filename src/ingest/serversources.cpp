#include "ingest/server.h"
#include "ingest/server_p.h"

namespace Ingest {

QList<Source> Server::sources()
{
    if (!d || !isConnected())
        return {};
    if (d->sourceCache.isEmpty())
        updateSourceCache();
    return d ? d->sourceCache : QList<Source>();
}

void Server::updateSourceCache()
{
    if (!d)
        return;
    qDebug() << "\n\nIngestServer::updateSourceCache";
    d->sourceCache.clear();
    QList<Source> fresh;
    d->call("[Ingest::Server::updateSourceCache()] - caught exception:", [&] { fresh = d->client.getIngestSources(); });
    d->takeSources(fresh);
}

void Server::ServerImpl::takeSources(QList<Source> fresh)
{
    for (Source &source : fresh) {
        source.setServerId(serverId);
        qDebug() << source;
        sourceCache.append(source);
    }
    qDebug() << "\n\n";
}

void Server::refreshSourceUse()
{
    if (!d)
        return;
    d->call("[Ingest::Server::getUserSources()] - caught exception:",
            [&] { d->sourcesInUse = d->client.getSourceUse(); });
}

AcquiredSourceList Server::sourcesInUse() const
{
    return d ? d->sourcesInUse : AcquiredSourceList();
}

bool Server::acquireSource(const Source &source, int channel)
{
    if (!d || !isConnected())
        return false;
    qDebug() << "Server::acquireSource" << source.description() << "on" << channel;
    qDebug() << "[Ingest::Server::acquireSource()]";
    bool acquired = false;
    d->call("[Ingest::Server::acquireSource()] caught exception:",
            [&] { acquired = d->client.acquireSource(channel, source.id(), 0); });
    return acquired;
}

bool Server::releaseSource(const Source &source, int channel)
{
    if (!d || !isConnected()) {
        qWarning() << "Ingest::Server::releaseSource: not connected; the source stays held:" << source.description();
        return false;
    }
    qDebug() << "Server::releaseSource" << source.description();
    qDebug() << "[Ingest::Server::releaseSource()]";
    return d->call("[Ingest::Server::releaseSource()] caught exception:",
                   [&] { d->client.releaseSource(channel, source.id(), 0); });
}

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
        const bool client = entry.use & SourceUsedByClient;
        const bool server = entry.use & SourceUsedByServer;
        const char *use = client && server ? "(client,server)" : client ? "(client)" : server ? "(server)" : "unknown";
        qDebug().nospace() << "  " << description << " " << entry.channel << " " << entry.owner << " " << use;
    }
}

void Server::ServerImpl::onServerSourcesInUseChanged(const AcquiredSourceList &sourceuse)
{
    qDebug() << "onServerSourcesInUseChanged";
    sourcesInUse = sourceuse;
    logSourceUsage();
    emit owner->sourcesInUseChanged();
}

QList<OutputFormat> Server::outputFormats()
{
    if (!d || !isConnected())
        return {};
    if (!d->formatsRead) {
        QList<OutputFormat> read;
        if (!d->call("[getOutputFormats] - caught exception:", [&] { read = d->client.getOutputFormats(); }))
            return {};
        d->formats = read;
        d->formatsRead = true;
    }
    return d->formats;
}

void Server::ServerImpl::forgetFormats()
{
    formats.clear();
    formatsRead = false;
}

void Server::ServerImpl::onServerSourceChanged(const QUuid &id)
{
    sourceCache.clear();
    forgetFormats();
    emit owner->sourceChanged(id);
}

void Server::ServerImpl::onSourceAdded(const QUuid &id)
{
    qDebug() << "onSourceAdded" << id;
    sourceCache.clear();
    forgetFormats();
    emit owner->sourceAdded(id);
}

void Server::ServerImpl::onSourceRemoved(const QUuid &id)
{
    qDebug() << "onSourceRemoved" << id;
    sourceCache.clear();
    forgetFormats();
    emit owner->sourceRemoved(id);
}

} // namespace Ingest
