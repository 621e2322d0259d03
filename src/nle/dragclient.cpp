#include "nle/dragclient.h"

#include "clients/json/kelmapi.h"
#include "widgets/customui/customui.h"

#include <QThreadStorage>
#include <QtGlobal>

#include <memory>

namespace NLE {

namespace {

int &timeoutSeconds()
{
    static int seconds = 5;
    return seconds;
}

} // namespace

int dragTimeoutSeconds() { return timeoutSeconds(); }

void setDragTimeoutSeconds(int seconds) { timeoutSeconds() = qMax(1, seconds); }

namespace {

//! The shared client's server and user, as read on the GUI thread (the login
//! there changes them while a drag's worker runs).
struct SharedClientView
{
    QHostAddress fixed;
    int port = 0;
    int scheme = 0;
    QString userName;
    QString password;
    bool retry = true;
};

SharedClientView sharedClientView()
{
    const Metadata::JSONClient *shared = KelmAPI::instance();
    SharedClientView view;
    // The explicit address only: the shared client's own answer may come from
    // discovery, which this client does for itself.
    view.fixed = shared->Util::JSONClient::address();
    view.port = shared->port();
    view.scheme = shared->scheme();
    view.userName = shared->userName();
    view.password = shared->password();
    view.retry = shared->retry();
    return view;
}

void follow(Metadata::JSONClient &client, const SharedClientView &view)
{
    if (!view.fixed.isNull())
        client.pointAt(view.fixed, view.port, view.scheme);
    client.setCredentials(view.userName, view.password);
    client.setRetry(view.retry);
}

} // namespace

void followSharedClient(Metadata::JSONClient &client) { follow(client, sharedClientView()); }

std::function<void(Metadata::JSONClient &)> sharedClientFollower()
{
    const SharedClientView view = sharedClientView();
    return [view](Metadata::JSONClient &client) { follow(client, view); };
}

namespace {

struct WorkerState
{
    Kelm::CustomConfiguration current;
    QList<Kelm::MetadataMapping> mappings;
    SharedClientView client;
};

//! What a drag's worker was handed; nothing elsewhere.
thread_local std::shared_ptr<const WorkerState> workerState;

} // namespace

Metadata::JSONClient *dragClient()
{
    static QThreadStorage<Metadata::JSONClient *> clients;
    if (!clients.hasLocalData())
        clients.setLocalData(new Metadata::JSONClient);
    Metadata::JSONClient &client = *clients.localData();
    // The login may change the user between drags; a drag's worker takes the
    // server and user as they were when its drag started.
    if (workerState)
        follow(client, workerState->client);
    else
        followSharedClient(client);
    client.setTimeout(dragTimeoutSeconds());
    client.setRetry(false);
    return &client;
}


Kelm::CustomConfiguration dragTemplate()
{
    if (workerState)
        return workerState->current;
    return CustomUI::instance()->currentTemplate();
}

bool dragMetadataMapping(int format, Kelm::MetadataMapping *mapping)
{
    if (!workerState)
        return CustomUI::instance()->metadataMapping(format, mapping);
    for (const Kelm::MetadataMapping &m : workerState->mappings) {
        if (m.baseFormat() == format) {
            if (mapping)
                *mapping = m;
            return true;
        }
    }
    return false;
}

std::function<void()> prepareDragWorker()
{
    auto state = std::make_shared<WorkerState>();
    state->current = CustomUI::instance()->currentTemplate();
    state->mappings = CustomUI::instance()->metadataMappings();
    state->client = sharedClientView();
    std::shared_ptr<const WorkerState> handed = state;
    return [handed] { workerState = handed; };
}

} // namespace NLE
