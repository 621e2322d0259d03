#pragma once

#include "clients/json/crosspoint.h"
#include "clients/json/kelmjsonclient.h"
#include "data/deviceinput.h"

#include <QDateTime>

namespace DeviceControl {

//! The client of the device-control service: a router's inputs and its crosspoints.
class JSONClient : public Kelm::JSONClient
{
public:
    JSONClient(const QHostAddress &address, const Util::Credentials &credentials);
    ~JSONClient() override;

    DeviceInput getRouterInput(const QUuid &routerId, int inputId);
    //! Empty when the reply is not a list.
    QList<DeviceInput> getRouterInputs(const QUuid &routerId);
    //! An empty list sends nothing and fails; a null start time is not sent.
    bool setRouterCrosspoints(const QUuid &routerId, const QList<Crosspoint> &crosspoints,
                              const QDateTime &startTime);
};

} // namespace DeviceControl
