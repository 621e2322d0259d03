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

void followSharedClient(Metadata::JSONClient &client)
{
    const Metadata::JSONClient *shared = KelmAPI::instance();
    // The explicit address only: the shared client's own answer may come from
    // discovery, which this client does for itself.
    const QHostAddress fixed = shared->Util::JSONClient::address();
    if (!fixed.isNull())
        client.pointAt(fixed, shared->port(), shared->scheme());
    client.setCredentials(shared->userName(), shared->password());
    client.setRetry(shared->retry());
}

Metadata::JSONClient *dragClient()
{
    static QThreadStorage<Metadata::JSONClient *> clients;
    if (!clients.hasLocalData())
        clients.setLocalData(new Metadata::JSONClient);
    Metadata::JSONClient &client = *clients.localData();
    // The login may change the user between drags.
    followSharedClient(client);
    client.setTimeout(dragTimeoutSeconds());
    client.setRetry(false);
    return &client;
}

namespace {

struct WorkerState
{
    Kelm::CustomConfiguration current;
    QList<Kelm::MetadataMapping> mappings;
};

//! What a drag's worker was handed; nothing elsewhere.
thread_local std::shared_ptr<const WorkerState> workerState;

} // namespace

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
    std::shared_ptr<const WorkerState> handed = state;
    return [handed] { workerState = handed; };
}

} // namespace NLE
