#include "session/ssooptions.h"

#include "clients/json/adminjsonclient.h"
#include "services/servicekind.h"
#include "util/commandlineparser.h"
#include "util/settings.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 maxOptionSize = 10240;

const Settings::Key &optionsKey()
{
    static const Settings::Key key("sso-options");
    return key;
}

} // namespace

QHostAddress ssoServerAddress(const QHostAddress &adminServer, const QString &user, const QString &password)
{
    if (CommandLineParser::isSet(QStringLiteral("sso"))) {
        const QString value = CommandLineParser::valueOr(QStringLiteral("sso"), QVariant()).toString();
        qDebug() << "using command line override for sso server" << value;
        return QHostAddress(value);
    }
    Admin::JSONClient client(adminServer, user, password);
    return client.serviceDetails(ServiceKind::SSO, adminServer).address;
}

QString ssoOptionPath(const QHostAddress &ssoServer, const QString &option)
{
    const QString pattern =
        Settings::instance()->value(optionsKey(), QStringLiteral("//%1/zeqdsso$/%2")).toString();
    return pattern.arg(ssoServer.toString(), option);
}

QString ssoOption(const QHostAddress &ssoServer, const QString &option)
{
    const QString path = ssoOptionPath(ssoServer, option);
    QFile file(path);
    if (!file.exists()) {
        qWarning() << "secrets file does not exist" << path;
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "secrets file could not be opened" << path;
        return QString();
    }
    if (file.size() > maxOptionSize) {
        qWarning() << "secrets file seems to be larger than expected" << path;
        return QString();
    }
    // Read one byte past the limit, so that a file growing meanwhile is refused too.
    const QByteArray content = file.read(maxOptionSize + 1);
    if (content.size() > maxOptionSize) {
        qWarning() << "secrets file seems to be larger than expected" << path;
        return QString();
    }
    return QString::fromUtf8(content);
}

QString ssoUser(const QHostAddress &ssoServer)
{
    return ssoOption(ssoServer, QStringLiteral("user"));
}

QString ssoCookie(const QHostAddress &ssoServer)
{
    return ssoOption(ssoServer, QStringLiteral("cookie"));
}
