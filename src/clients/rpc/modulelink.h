#pragma once

#include "clients/rpc/clientobject.h"

#include <QUuid>

#include <functional>

namespace QRPC {

//! The step of a connectAndLinkLater that failed.
enum class LinkStep { Connect, Link };

//! Connects \a client to \a host and links it to the server's module \a module,
//! each answer taken when it comes (connectLater, then the client's
//! linkToModuleLater): \a done gets a null failure once linked, else the step
//! that failed and why. An attempt for which \a current says false is dropped
//! between the steps (a newer attempt owns the connection by then). Nothing runs
//! once \a context is gone; throws what connectLater throws.
template<typename Client>
void connectAndLinkLater(Client &client, const QString &host, quint16 port, const QUuid &module, QObject *context,
                         std::function<bool()> current,
                         std::function<void(LinkStep step, const CallFailure *failure)> done)
{
    client.connectLater(host, port, context, [&client, module, context, current, done](const CallFailure *failure) {
        if (!current())
            return;
        if (failure)
            return done(LinkStep::Connect, failure);
        client.linkToModuleLater(
            module, context,
            [current, done] {
                if (current())
                    done(LinkStep::Link, nullptr);
            },
            [current, done](const CallFailure &failed) {
                if (current())
                    done(LinkStep::Link, &failed);
            });
    });
}

} // namespace QRPC
