/*
 * Lists the external templates that suit a selection and triggers one over JSON. Calls pass
 * through isAvailable(), which needs both the switch and the result of the last reachability
 * check; that check runs on switching on and whenever the discovered services change. Templates
 * are cached in the private object, and item lists are turned into trigger requests sent in one
 * call. A port set with setServicePort() should be in place before setEnabled(true), because
 * enabling contacts the service at once.
 */
#include "session/simpleautomationservice.h"

#include "clients/json/automationjsonclient.h"
#include "clients/json/externaltriggerrequest.h"
#include "data/userdata.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"

#include <QDebug>

#include <memory>

class SimpleAutomationService::SimpleAutomationServicePrivate : public QObject
{
public:
    explicit SimpleAutomationServicePrivate(QObject *parent) : QObject(parent) {}

    QHostAddress address() const { return ServiceMonitor::instance()->provider(ServiceKind::Automation).address; }

    //! A client for the service's address as service discovery gives it now,
    //! signed in as the current user.
    std::unique_ptr<Automation::SimpleJSONClient> client() const
    {
        // Built anew for each call, so a change of address or user takes effect with the next
        // request.
        const QHostAddress host = address();
        auto made = std::make_unique<Automation::SimpleJSONClient>(host, Kelm::UserData::current().username(),
                                                                   Kelm::UserData::current().password());
        // With port 0 the client keeps its own port, and the stored scheme is not used.
        if (port > 0)
            made->pointAt(host, port, scheme);
        return made;
    }

    void checkReachable()
    {
        // Without a discovered address there is nothing to ask, so the service counts as
        // unreachable without a request being sent.
        if (address().isNull()) {
            reachable = false;
            return;
        }
        reachable = client()->version();
    }

    void refresh()
    {
        // At exactly 60000 ms the list is still used; from 60001 ms on it is fetched again.
        if (templatesLoaded && sinceLoad.isValid() && sinceLoad.elapsed() <= cacheLifetime)
            return;
        const QList<AutomationExternalTemplateDescription> fetched = client()->getExternalTemplates();
        // On an error the old list and its start time both stay, so callers go on with what they
        // had and the next call tries the fetch again.
        if (Util::JSONClient::hasError())
            return;
        templates = fetched;
        templatesLoaded = true;
        sinceLoad.start();
    }

    //! Names what can be triggered, so that a stale menu entry is easy to tell.
    void warnNoTemplate(const QString &name)
    {
        qWarning() << "SimpleAutomatioNService::triggerTemplate - could not find a template called" << name;
        // Fetches only when the cache has run out, so the names logged may come from the very list
        // that was just searched.
        refresh();
        QStringList names;
        for (const AutomationExternalTemplateDescription &t : qAsConst(templates))
            names.append(t.name);
        qWarning() << "available:" << names.join(QStringLiteral(", "));
    }

    static bool fits(const AutomationExternalTemplateDescription &t, const AutomationItem &item)
    {
        // One matching kind is enough: an item with log entry 12 and a valid image fits a template
        // that takes only images.
        return (item.logEntryId > 0 && t.triggersOnLogEntries()) || (item.markerId > 0 && t.triggersOnCaptureMarkers())
            || (item.hasValidClip() && t.triggersOnClips()) || (item.hasValidImage() && t.triggersOnImages())
            || (item.hasValidFile() && t.triggersOnFiles()) || (item.hasValidSequence() && t.triggersOnSequences());
    }

    bool trigger(const AutomationExternalTemplateDescription &t, const QList<Automation::ExternalTriggerRequest> &requests)
    {
        QVariantList body;
        for (const Automation::ExternalTriggerRequest &request : requests)
            body.append(request.toJSON());
        // All requests travel as one JSON array in a single call, and a null answer counts as
        // failure.
        return !client()->triggerExternalTemplate(t, QVariant(body)).isNull();
    }

    bool enabled = false;
    bool reachable = false;
    bool templatesLoaded = false;
    QElapsedTimer sinceLoad;
    QList<AutomationExternalTemplateDescription> templates;
    quint16 port = 0;
    int scheme = 1;
};

SimpleAutomationService *SimpleAutomationService::instance()
{
    // Created on first use and never deleted, so it lives until the process ends.
    static SimpleAutomationService *service = new SimpleAutomationService;
    return service;
}

// The private object is a QObject child of the service and is deleted with it, which is why the
// destructor has nothing to do.
SimpleAutomationService::SimpleAutomationService() : d(new SimpleAutomationServicePrivate(this))
{
    connect(ServiceMonitor::instance(), &ServiceMonitor::servicesChanged, this,
            &SimpleAutomationService::onServicesChanged);
}

SimpleAutomationService::~SimpleAutomationService() = default;

bool SimpleAutomationService::isAvailable() const
{
    return d->enabled && d->reachable;
}

void SimpleAutomationService::setEnabled(bool enabled)
{
    d->enabled = enabled;
    // Switching off leaves the last reachability result as it is; the enabled flag alone then
    // makes the service unavailable.
    if (enabled)
        d->checkReachable();
}

void SimpleAutomationService::setServicePort(quint16 port, int scheme)
{
    d->port = port;
    d->scheme = scheme;
}

void SimpleAutomationService::onServicesChanged(QUuid)
{
    if (d->enabled)
        d->checkReachable();
}

QStringList SimpleAutomationService::availableTemplates(const QList<AutomationItem> &items)
{
    if (!isAvailable()) {
        qWarning() << "SimpleAutomatioNService::availableTemplates - called when service is not available";
        return {};
    }
    d->refresh();
    QStringList names;
    for (const AutomationExternalTemplateDescription &t : qAsConst(d->templates)) {
        // A template must fit all items: with a clip and an image selected, one that takes only
        // clips is left out. An empty selection rules nothing out, so every template is named.
        bool all = true;
        for (const AutomationItem &item : items)
            all = all && SimpleAutomationServicePrivate::fits(t, item);
        if (all)
            names.append(t.name);
    }
    return names;
}

QStringList SimpleAutomationService::availableTemplates()
{
    if (!isAvailable()) {
        qWarning() << "SimpleAutomatioNService::availableTemplates - called when service is not available";
        return {};
    }
    d->refresh();
    QStringList names;
    for (const AutomationExternalTemplateDescription &t : qAsConst(d->templates)) {
        if (t.triggersOnMediaSpaces())
            names.append(t.name);
    }
    return names;
}

bool SimpleAutomationService::triggerTemplate(const QString &name, const QList<AutomationItem> &items,
                                              bool withLocation)
{
    if (!isAvailable()) {
        qWarning() << "SimpleAutomatioNService::triggerTemplate - called when service is not available";
        return false;
    }
    const AutomationExternalTemplateDescription *found = nullptr;
    // Searches the list as last loaded, without refreshing it first, and the first template of
    // that name wins. If the name is missing, the warning helper may load a newer list, which a
    // later call can then use.
    for (const AutomationExternalTemplateDescription &t : qAsConst(d->templates)) {
        if (t.name == name) {
            found = &t;
            break;
        }
    }
    if (!found) {
        d->warnNoTemplate(name);
        return false;
    }
    // The pointer leads into the cached list, which a refresh replaces; the copy does not depend
    // on it.
    const AutomationExternalTemplateDescription t = *found;
    QList<Automation::ExternalTriggerRequest> requests;
    for (const AutomationItem &item : items) {
        Automation::ExternalTriggerRequest request;
        // A log entry goes before a marker: with entry 5 and marker 9, and a template that takes
        // both, only 5 is sent. The marker is used when there is no entry or the template does not
        // take entries.
        if (item.logEntryId > 0 && t.triggersOnLogEntries())
            request.logEntryId = item.logEntryId;
        else if (item.markerId > 0 && t.triggersOnCaptureMarkers())
            request.markerId = item.markerId;
        // Independent of the choice above, so one request can carry a log entry and a clip
        // together.
        if (item.hasValidClip() && t.triggersOnClips())
            request.clipId = item.clipId;
        // At most one of these three is sent, tried in the order image, file, sequence.
        if (item.hasValidImage() && t.triggersOnImages())
            request.imageId = item.imageId;
        else if (item.hasValidFile() && t.triggersOnFiles())
            request.fileId = item.fileId;
        else if (item.hasValidSequence() && t.triggersOnSequences())
            request.sequenceId = item.sequenceId;
        if (withLocation) {
            // A valid location is preferred; the media space's unique id is set only in its
            // absence.
            if (item.location.isValid())
                request.context.setLocation(item.location);
            else if (!item.uuid.isNull())
                request.context.setMediaSpaceUniqueId(item.uuid);
        }
        // An item that yields no valid request is skipped and the others still go out; the call
        // fails only when none is left.
        if (request.isValid())
            requests.append(request);
    }
    if (requests.isEmpty()) {
        qWarning() << "SimpleAutomatioNService::triggerTemplate - could not find any valid inputs from supplied entries"
                   << name;
        return false;
    }
    return d->trigger(t, requests);
}

bool SimpleAutomationService::triggerTemplate(const QString &name, const Kelm::MediaSpaceData &mediaSpace)
{
    if (!isAvailable()) {
        qWarning() << "SimpleAutomatioNService::triggerTemplate - called when service is not available";
        return false;
    }
    // The list is brought up to date before the search here, as this call may be the first to need
    // it.
    d->refresh();
    for (const AutomationExternalTemplateDescription &t : qAsConst(d->templates)) {
        if (t.name != name)
            continue;
        Automation::ExternalTriggerRequest request;
        request.mediaSpaceId = mediaSpace.mediaSpaceID();
        return d->trigger(t, { request });
    }
    d->warnNoTemplate(name);
    return false;
}
