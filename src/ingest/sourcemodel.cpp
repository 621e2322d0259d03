/*
 * Builds a flat list of rows from the sources of the connected servers and rebuilds it whole
 * whenever servers, jobs, sources or admin labels change. All triggers end in refresh(), which
 * also subscribes to each connected server. Sources arrive in the background, so a rebuild may
 * find a server's list empty and a later signal fills it in. m_rows and m_sources are filled
 * together and share their indexes.
 */
#include "ingest/sourcemodel.h"

#include "ingest/server.h"
#include "ingest/servers.h"
#include "session/adminserver.h"

#include <QDebug>

namespace Ingest {

namespace {

// Made at first use and then shared, since icons need the application object, which does not exist
// yet during static initialisation.
const QIcon &recordingIcon()
{
    static const QIcon icon(QStringLiteral(":/logger/icon/recording"));
    return icon;
}

const QIcon &notRecordingIcon()
{
    static const QIcon icon(QStringLiteral(":/logger/icon/not_recording"));
    return icon;
}

} // namespace

SourceModel::SourceModel(QObject *parent)
    : SourceModel(Servers::instance(), [] { return Admin::Server::instance()->userInputs(-1); }, parent)
{
    // The inputs' labels are asked of the admin server without waiting: the
    // list is made again once they are in.
    connect(Admin::Server::instance(), &Admin::Server::userInputsRead, this, [this](int channelId, bool ok) {
        // Only the reading for -1 counts, as that is the one the callback above uses.
        if (channelId == -1 && ok)
            refresh();
    });
}

// Does not fill the list: it stays empty until the first refresh(). Both servers and userInputs
// may be empty.
SourceModel::SourceModel(Servers *servers, const UserInputs &userInputs, QObject *parent)
    : QAbstractListModel(parent), m_servers(servers), m_userInputs(userInputs)
{
    if (m_servers)
        connect(m_servers, &Servers::serversChanged, this, &SourceModel::onServersChanged);
}

int SourceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant SourceModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::DecorationRole:
        return row.recording ? recordingIcon() : notRecordingIcon();
    default:
        return QVariant();
    }
}

// Server, name and index must all agree, as a name alone can occur on several servers. Without a
// match the label becomes empty.
QString SourceModel::findMatchingSourceName(const QList<Source> &inputs, const Source &source)
{
    qDebug() << "findMatchingSourceName" << source.label() << source.serverId().toString() << source.name()
             << source.index();
    for (const Source &input : inputs) {
        qDebug() << "  source:" << input.label() << input.serverId().toString() << input.name() << input.index();
        if (input.serverId() == source.serverId() && input.name() == source.name() && input.index() == source.index())
            return input.label();
    }
    qDebug() << "...no match";
    return QString();
}

// Keeps duplicates, because refresh() counts them to find ambiguous names.
QStringList SourceModel::userInputNames(const QList<Source> &inputs)
{
    QStringList names;
    for (const Source &input : inputs) {
        const QString name = input.displayName();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void SourceModel::refresh()
{
    const Source current = m_current;
    beginResetModel();
    m_sources.clear();
    m_rows.clear();
    const QList<Source> inputs = m_userInputs ? m_userInputs() : QList<Source>();
    const QStringList names = userInputNames(inputs);
    const QList<Server *> servers = m_servers ? m_servers->servers() : QList<Server *>();
    for (Server *server : servers) {
        // Disconnecting first keeps one connection per signal; otherwise every refresh would add
        // another and each signal would rebuild the list several times. It also drops servers that
        // are no longer connected.
        disconnect(server, &Server::recordingJobsChanged, this, &SourceModel::onJobChanged);
        disconnect(server, &Server::sourcesRead, this, &SourceModel::onJobChanged);
        if (!server->isConnected())
            continue;
        connect(server, &Server::recordingJobsChanged, this, &SourceModel::onJobChanged);
        // The list is asked for in the background and shown when it comes.
        connect(server, &Server::sourcesRead, this, &SourceModel::onJobChanged);
        QList<Source> sources = server->sources();
        for (Source &source : sources)
            source.setLabel(findMatchingSourceName(inputs, source));
        sortSources(sources);
        for (const Source &source : qAsConst(sources)) {
            Row row;
            row.text = source.displayName();
            // Counted among the admin inputs, not the rows: if two inputs are called "Cam 1", a
            // row of that name gets its server's address in brackets.
            if (names.count(row.text) > 1)
                row.text = tr("%1 (%2)").arg(row.text, server->hostAddress().toString());
            row.recording = !server->jobUsingSource(source.id(), JobTypes(AnyJobType), 0).isNull();
            m_rows.append(row);
            m_sources.append(source);
        }
    }
    endResetModel();
    // With no sources yet, or no match, the current source is kept, so a later refresh can still
    // find it.
    if (!m_sources.isEmpty() && !current.id().isNull()) {
        const Source match = matchingSource(m_sources, current, true);
        if (!match.id().isNull())
            m_current = match;
    }
}

void SourceModel::onLoggedInChanged()
{
    refresh();
}

void SourceModel::onServersChanged()
{
    refresh();
}

void SourceModel::onJobChanged()
{
    refresh();
}

} // namespace Ingest
