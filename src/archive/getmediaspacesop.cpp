/*
 * Fetches the user's media spaces through a client made for this one run and puts the outcome in
 * the shared store, under its mutex, before done() is called.
 */
#include "archive/getmediaspacesop.h"

#include "clients/json/adminjsonclient.h"

#include <QDebug>

namespace Storage {

GetMediaSpacesOp::GetMediaSpacesOp(std::shared_ptr<Store> store, AdminClientFactory factory)
    : m_store(std::move(store)), m_factory(std::move(factory))
{
}

GetMediaSpacesOp::~GetMediaSpacesOp()
{
    // Called here because m_store and m_factory are already gone when the base class destructor
    // runs.
    shutdownOp();
}

void GetMediaSpacesOp::run()
{
    QList<Kelm::MediaSpaceData> spaces;
    bool ok = false;
    QString error;
    if (std::unique_ptr<Admin::JSONClient> client = m_factory()) {
        // The error state is kept outside the client object, so one left by an earlier call would
        // make this fetch look failed.
        Util::JSONClient::clearLastError();
        client->getUserMediaSpaces(spaces);
        ok = !Util::JSONClient::hasError();
        // The full reply stays in the log; the user reads what happened.
        if (!ok) {
            const int status = Util::JSONClient::lastStatusCode();
            error = status > 0 ? QStringLiteral("the admin service answered with HTTP status %1").arg(status)
                               : QStringLiteral("the admin service did not answer");
            qWarning().noquote() << "Storage::GetMediaSpacesOp:" << Util::JSONClient::lastError();
        }
    } else {
        error = QStringLiteral("no admin service client");
    }
    {
        QMutexLocker lock(&m_store->mutex);
        m_store->ok = ok;
        m_store->error = error;
        // After a failure the list from the last good fetch stays in the store.
        if (ok)
            m_store->mediaSpaces = spaces;
    }
    done();
}

} // namespace Storage
