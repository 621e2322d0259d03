#pragma once

#include "support/rabbitmqnode.h"
#include "util/settings.h"

namespace TestSupport {

//! The client under test takes the node's services' account for the site's
//! services, as a client of the local site does: what only services announce
//! is acted on when that account published it. Call after RabbitMqNode::load().
inline void trustNodeServices()
{
    Settings::instance()->setValue(Settings::Key("amqp-service-users"), RabbitMqNode::user(),
                                   Settings::SessionStore);
}

} // namespace TestSupport
