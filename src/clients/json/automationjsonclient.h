#pragma once

#include "clients/json/automationexternaltemplatedescription.h"
#include "clients/json/kelmjsonclient.h"

namespace Automation {

//! The client of the automation service's external templates: the list, a
//! liveness check and the trigger of a template on a chosen asset.
class SimpleJSONClient : public Kelm::JSONClient
{
public:
    SimpleJSONClient(const QHostAddress &address, const QString &userName, const QString &password);
    ~SimpleJSONClient() override;

    QList<AutomationExternalTemplateDescription> getExternalTemplates();
    //! Whether "/version" answers.
    bool version();
    //! The id the service gives the triggered run; null on failure. A null body
    //! sends an empty request body.
    QUuid triggerExternalTemplate(const AutomationExternalTemplateDescription &templ, const QVariant &body);
};

} // namespace Automation
