#pragma once

#include "data/mediaspacedata.h"
#include "util/asyncop.h"

#include <QMutex>

#include <functional>
#include <memory>

namespace Admin {
class JSONClient;
}

namespace Storage {

//! What the last fetch of the media spaces gave, written on the fetch thread and
//! read on the GUI thread under the mutex.
struct Store
{
    QMutex mutex;
    bool ok = false;
    QList<Kelm::MediaSpaceData> mediaSpaces;
    QString error;
};

using AdminClientFactory = std::function<std::unique_ptr<Admin::JSONClient>()>;

//! Asks the admin service for the user's media spaces, on the queue's thread.
//! A failed request is told apart from an empty answer.
class GetMediaSpacesOp : public Async::Op
{
    Q_OBJECT

public:
    GetMediaSpacesOp(std::shared_ptr<Store> store, AdminClientFactory factory);
    ~GetMediaSpacesOp() override;

protected:
    void run() override;

private:
    std::shared_ptr<Store> m_store;
    AdminClientFactory m_factory;
};

} // namespace Storage
