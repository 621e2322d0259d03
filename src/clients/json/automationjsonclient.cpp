#include "clients/json/automationjsonclient.h"

#include "data/listrule.h"
#include "services/servicekind.h"
#include "util/json.h"

namespace Automation {

SimpleJSONClient::SimpleJSONClient(const QHostAddress &address, const QString &userName, const QString &password)
    : Kelm::JSONClient(ServiceKind::Automation, address, Util::Credentials(userName, password))
{
}

SimpleJSONClient::~SimpleJSONClient() = default;

QList<AutomationExternalTemplateDescription> SimpleJSONClient::getExternalTemplates()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(QStringLiteral("/templates/external"), scope, reply))
        return {};
    return Kelm::readRecords<AutomationExternalTemplateDescription>(
        Util::JSON::toVariant(reply),
        [](AutomationExternalTemplateDescription &templ, const QVariant &element) { return templ.fromJSON(element); });
}

bool SimpleJSONClient::version()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    return doGet(QStringLiteral("/version"), scope, reply);
}

QUuid SimpleJSONClient::triggerExternalTemplate(const AutomationExternalTemplateDescription &templ,
                                                const QVariant &body)
{
    Util::JSONClientLastError scope(this);
    const QString path = QStringLiteral("/templates/external/%1/trigger")
                             .arg(templ.identifier.toString(QUuid::WithoutBraces));
    QByteArray reply;
    // A repeat after a lost answer must not run the template a second time.
    IdempotencyKey key;
    if (!doPut(path, scope, body.isNull() ? QByteArray() : Util::JSON::toJson(body), reply))
        return QUuid();
    return QUuid(Util::JSON::toVariant(reply).toString());
}

} // namespace Automation
