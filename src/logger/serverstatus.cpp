/*
 * Keeps a warning label in the status bar in step with the servers it follows. Servers come in
 * through watch(), called directly or from the archive server callback, and their signals all lead
 * to update(). That method rebuilds the whole text from m_servers each time, so no message has to
 * be taken back singly.
 */
#include "logger/serverstatus.h"

#include "archive/archiveserver.h"
#include "session/managedserver.h"

#include "logger/statuslabel.h"

#include <QLabel>
#include <QStatusBar>
#include <QStringList>

ServerStatus::ServerStatus(QStatusBar *bar) : QObject(bar), m_label(new StatusLabel(bar))
{
    m_label->setObjectName(QStringLiteral("serverStatus"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 170, 60); padding-left: 12px; }"));
    // Beside the status tips, never hidden by them.
    bar->addPermanentWidget(m_label);
    m_label->hide();
}

void ServerStatus::watch(ManagedServer *server, const QString &kind)
{
    if (!server)
        return;
    for (const Watched &watched : qAsConst(m_servers)) {
        // A second entry would show the server's line twice and connect its signals again.
        if (watched.server == server)
            return;
    }
    m_servers.append(Watched{ server, kind });
    connect(server, &ManagedServer::answeringChanged, this, &ServerStatus::update);
    // Queued, so update() runs from the event loop and not inside the server's destructor; it then
    // finds the QPointer null and drops the entry.
    connect(server, &QObject::destroyed, this, &ServerStatus::update, Qt::QueuedConnection);
    // The server may already be silent, with no further change to announce it.
    update();
}

void ServerStatus::watchArchiveServers()
{
    Zuv::Server::followConnections(this, [this](Zuv::Server *server) { watch(server, tr("archive server")); });
}

QString ServerStatus::text() const
{
    return m_label->isVisible() ? m_label->text() : QString();
}

void ServerStatus::update()
{
    QStringList silent;
    for (auto it = m_servers.begin(); it != m_servers.end();) {
        if (!it->server) {
            // erase() returns the entry after the removed one, so this branch must not advance the
            // iterator as well.
            it = m_servers.erase(it);
            continue;
        }
        if (!it->server->isAnswering())
            silent << tr("The %1 %2:%3 does not answer; waiting for it")
                          .arg(it->kind, it->server->hostAddress().toString())
                          .arg(it->server->defaultPort());
        ++it;
    }
    if (silent.isEmpty()) {
        m_label->clear();
        m_label->setToolTip(QString());
        m_label->hide();
        return;
    }
    // Each server whole, one after the other; the tooltip lists them a line each.
    m_label->setText(silent.join(QStringLiteral("  ")));
    m_label->setToolTip(silent.join(QLatin1Char('\n')));
    m_label->show();
}
