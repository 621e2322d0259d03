#pragma once

#include <QDebug>
#include <QMetaType>
#include <QtGlobal>

//! Reply codes, decimals and the switch for the client's trace lines.
namespace QAMQP {

//! AMQP 0-9-1 reply codes as the broker sends them in connection.close and
//! channel.close; 0 means no error.
enum Error {
    NoError = 0,
    ContentTooLargeError = 311,
    NoRouteError = 312,
    NoConsumersError = 313,
    ConnectionForcedError = 320,
    InvalidPathError = 402,
    AccessRefusedError = 403,
    NotFoundError = 404,
    ResourceLockedError = 405,
    PreconditionFailedError = 406,
    FrameError = 501,
    SyntaxError = 502,
    CommandInvalidError = 503,
    ChannelError = 504,
    UnexpectedFrameError = 505,
    ResourceError = 506,
    NotAllowedError = 530,
    NotImplementedError = 540,
    InternalError = 541
};

//! A field-table decimal: value / 10^scale.
struct Decimal
{
    quint8 scale = 0;
    quint32 value = 0;

    bool operator==(const Decimal &other) const { return scale == other.scale && value == other.value; }
};

//! True while the environment variable QAMQP_DEBUG is set to a non-empty value;
//! read each time, so a running program can be traced without a restart.
bool debugEnabled();

//! Registers the meta types the client's queued signals carry. Idempotent.
void registerMetaTypes();

} // namespace QAMQP

Q_DECLARE_METATYPE(QAMQP::Error)
Q_DECLARE_METATYPE(QAMQP::Decimal)

//! A trace line of the client: qDebug, but only while QAMQP_DEBUG is set.
#define qAmqpDebug                                                                                     \
    if (!QAMQP::debugEnabled()) {                                                                      \
    } else                                                                                             \
        qDebug
