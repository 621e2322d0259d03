#include "util/asyncop.h"

#include <QDebug>

namespace Async {

namespace {
const int opPointerTypeId = qRegisterMetaType<Async::Op *>("Async::Op*");
}

Op::Op(QObject *parent) : QObject(parent)
{
    Q_UNUSED(opPointerTypeId);
}

Op::~Op() = default;

QString Op::stateName(int state)
{
    static const char *const names[] = { "Initial", "Starting", "Running", "Finished",
                                         "Aborting", "Aborted", "Shutdown", "Paused" };
    if (state < Initial || state > Paused)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(names[state]);
}

void Op::startOp()
{
    if (state() != Initial) {
        qWarning() << "Op::startOp called in wrong state" << this;
        return;
    }
    setState(Starting);
    run();
    // run() may have reported done() already: that call was posted and takes effect
    // from the event loop, so the state here is still Starting.
    if (state() == Starting)
        setState(Running);
}

void Op::abortRunning()
{
    setState(Aborting);
    abort();
    setState(Aborted);
    emit opAborted(this);
}

void Op::abortOp()
{
    if (state() != Running) {
        qWarning() << "Async::Op::abortOp called when not running" << this;
        return;
    }
    abortRunning();
}

void Op::shutdownOp()
{
    if (state() == Running)
        abortRunning();
    setState(Shutdown);
}

void Op::done()
{
    switch (state()) {
    case Starting:
        QMetaObject::invokeMethod(this, &Op::done, Qt::QueuedConnection);
        return;
    case Running:
        break;
    case Aborting:
    case Aborted:
    case Paused:
        qDebug() << this << ": done called after" << stateName() << "state";
        break;
    default:
        qWarning() << this << ":done called when not running but in" << stateName() << "state";
        return;
    }
    setState(Finished);
    emit opFinished(this);
}

} // namespace Async
