/*
 * Links the system-message handler to MarkerMessages: between construction and destruction the
 * object is registered as a receiver and passes the messages it gets to MarkerMessages::handle(),
 * whose result it returns unchanged.
 */
#include "markers/markersmessagehandler.h"

#include "markers/markermessages.h"
#include "services/messages/systemmessagehandler.h"

MarkersMessageHandler::MarkersMessageHandler(QObject *parent) : QObject(parent)
{
    SystemMessageHandler::systemMessages()->registerHandler(this);
}

MarkersMessageHandler::~MarkersMessageHandler()
{
    // A receiver left registered would be called after it is gone.
    SystemMessageHandler::systemMessages()->unregisterHandler(this);
}

int MarkersMessageHandler::idFrom(const QVariant &value)
{
    return Markers::MarkerMessages::idFrom(value);
}

bool MarkersMessageHandler::handleMessage(const QString &key, const QVariant &value)
{
    return Markers::MarkerMessages::handle(key, value);
}
