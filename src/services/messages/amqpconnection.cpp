#include "amqpconnection.h"

#include "util/httplogmask.h"
#include "util/settings.h"

#include <QDebug>
#include <QUrl>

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
