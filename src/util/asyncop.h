#pragma once

#include <QAtomicInt>
#include <QObject>
#include <QString>

namespace Async {

//! A piece of work that is started once, runs in the thread it lives in and reports
//! its end by opFinished or opAborted. Derived classes call shutdownOp() first thing
//! in their destructor, while their own abort() is still the one a virtual call reaches.
class Op : public QObject
{
    Q_OBJECT

public:
    enum State { Initial = 0, Starting = 1, Running = 2, Finished = 3, Aborting = 4, Aborted = 5, Shutdown = 6, Paused = 7 };

    explicit Op(QObject *parent = nullptr);
    ~Op() override;

    void startOp();
    void abortOp();
    void shutdownOp();

    State state() const { return State(m_state.loadAcquire()); }
    bool isRunning() const { return state() == Running; }
    QString stateName() const { return stateName(m_state.loadAcquire()); }
    static QString stateName(int state);

public slots:
    //! The operation's own report that its work is complete.
    void done();

signals:
    void opFinished(Async::Op *op);
    void opAborted(Async::Op *op);
    void opPaused(Async::Op *op);

protected:
    virtual void run() = 0;
    virtual void abort() {}
    virtual void pause() {}

private:
    void setState(State state) { m_state.storeRelease(state); }
    void abortRunning();

    QAtomicInt m_state { Initial };
};

} // namespace Async

Q_DECLARE_METATYPE(Async::Op *)
