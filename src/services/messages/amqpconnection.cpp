#include "amqpconnection.h"

#include "amqp/qamqpchannel.h"
#include "amqp/qamqpexchange.h"
#include "util/httplogmask.h"
#include "util/settings.h"

#include <QDebug>
#include <QUrl>

#include <utility>

namespace Kelm::AMQP {

namespace {

const char builtInUser[] = "kelm";
const char builtInPassword[] = "tarnpelico";

} // namespace

Connection::Connection(QObject *parent) : QObject(parent)
{
    const Util::Credentials credentials = defaultCredentials();
    m_user = credentials.userName;
    m_password = credentials.password;
}

Util::Credentials Connection::defaultCredentials()
{
    static const Settings::Key userKey("amqp-user");
    static const Settings::Key passwordKey("amqp-password");
    Settings *settings = Settings::instance();
    return Util::Credentials(settings->value(userKey, QString::fromLatin1(builtInUser)).toString(),
                             settings->value(passwordKey, QString::fromLatin1(builtInPassword)).toString());
}

int Connection::exchangeDeclareOptions()
{
    m_passiveSent = m_passiveFirst != std::exchange(m_fallbackNext, false);
    return m_passiveSent ? int(QAmqpExchange::Durable | QAmqpExchange::Passive) : int(QAmqpExchange::Durable);
}

void Connection::followExchangeDeclaration(QAmqpChannel *channel, bool passiveFirst, std::function<bool()> declared)
{
    m_passiveFirst = passiveFirst;
    connect(channel, qOverload<QAMQP::Error>(&QAmqpChannel::error), this,
            [this, declared = std::move(declared)](QAMQP::Error code) {
                // Only the first of the two declarations falls back to the other.
                const QAMQP::Error answered = m_passiveSent ? QAMQP::NotFoundError : QAMQP::AccessRefusedError;
                m_errorAnswered = code == answered && m_passiveSent == m_passiveFirst && !declared();
                m_reopenToDeclare = m_errorAnswered;
            });
    // The broker's close is confirmed before the channel says it is closed:
    // only then may it be opened again.
    connect(channel, &QAmqpChannel::closed, this, [this, channel] {
        if (!std::exchange(m_reopenToDeclare, false))
            return;
        m_fallbackNext = true;
        channel->reopen();
    });
}

void Connection::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

QString Connection::url() const
{
    // Login texts may hold ":", "@" or "/": encoded, the URL still parses.
    const QString host = m_host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(m_host) : m_host;
    // Joined, not filled in with arg(): encoded texts hold "%" followed by digits.
    const QString text = QStringLiteral("amqp://") + QString::fromLatin1(QUrl::toPercentEncoding(m_user)) +
                         QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(m_password)) +
                         QLatin1Char('@') + host + QLatin1Char(':') + QString::number(m_port) + m_virtualHost;
    qDebug().noquote() << "connection:" << HttpLog::url(QUrl(text));
    return text;
}

} // namespace Kelm::AMQP
