/*
 * Keeps passwords in the system keyring and runs requests for them on one background thread. A
 * call in the Keyring namespace builds a Request, which ask() counts and posts to the
 * KeyringWorker; the worker gives it to the installed PasswordStore and sends the answer back
 * through deliver(). The two sides share only the state in Shared, under its mutex, and the atomic
 * store pointer. The thread starts with the first request, and shutdown() closes the intake for
 * good, waits for open requests and then stops the thread.
 */
#include "session/passwordstore.h"

#include "util/secretmask.h"

#include <qt5keychain/keychain.h>

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

const QString serviceName = QStringLiteral("KELM Logger");

// Null stands for the system keyring. It is atomic because the keyring thread reads it while
// another thread may install a store.
std::atomic<PasswordStore *> g_store{ nullptr };

// Starts a keychain job; it answers through the keyring thread's event loop,
// which therefore never waits for it. A job that never finishes (its keyring
// went silent and the run ended) is left as it is: deleting it while the
// keychain library still holds it is not safe.
void runJob(QKeychain::Job *job, const std::function<void(QKeychain::Job &)> &finish)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [finish](QKeychain::Job *done) {
        finish(*done);
        // The job is still emitting its signal here, so it may only be deleted once control is
        // back in the event loop.
        done->deleteLater();
    });
    job->start();
}

struct Request
{
    enum Kind { Probe, Read, Write, Remove };
    Kind kind = Probe;
    QString user;
    QString password;
    // Tells "no receiver was given" from "the receiver has since been deleted"; in both cases the
    // QPointer below is null, but only in the first may the answer still run.
    bool hasReceiver = false;
    QPointer<QObject> receiver;
    Keyring::Answer answer;
};

// What the application's thread and the keyring thread share.
struct Shared
{
    std::mutex lock;
    std::condition_variable changed;
    // Raised in ask() and lowered in oneAnswered(), both under the lock; shutdown() waits for it
    // to reach 0.
    int pending = 0;
    bool ended = false;
    QThread *thread = nullptr;
    QObject *worker = nullptr;
};

Shared &shared()
{
    static Shared state;
    return state;
}

// Hands the answer to its receiver on the application's thread, where the
// receiver is also deleted: the check that it still lives cannot race there.
void deliver(const Request &request, const PasswordAnswer &answer)
{
    // Without a receiver the answer runs right here, on the calling thread: the keyring thread for
    // a normal answer, or the asker's own thread when the request is refused after shutdown.
    if (!request.hasReceiver) {
        if (request.answer)
            request.answer(answer);
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QPointer<QObject> receiver = request.receiver;
    const Keyring::Answer callback = request.answer;
    QMetaObject::invokeMethod(
        app,
        [receiver, callback, answer] {
            // Checked when the queued call runs, not when it is posted, since the receiver may be
            // deleted in between.
            if (receiver && callback)
                callback(answer);
        },
        Qt::QueuedConnection);
}

void oneAnswered()
{
    Shared &state = shared();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        --state.pending;
    }
    state.changed.notify_all();
}

// Lives on the keyring thread and asks the store one request at a time, since
// the answer to a read must not overtake the write asked before it.
class KeyringWorker : public QObject
{
public:
    void add(const Request &request)
    {
        // Both add() and the replies run on the keyring thread, so the queue and the busy flag
        // need no lock.
        m_queue.push_back(request);
        next();
    }

private:
    void next()
    {
        if (m_busy || m_queue.empty())
            return;
        m_busy = true;
        // Shared with the reply, because the store may answer long after this function has
        // returned.
        const auto request = std::make_shared<Request>(m_queue.front());
        m_queue.pop_front();
        // Lets only the first reply count. A second one would lower the pending count again and
        // start the next request too early.
        const auto answered = std::make_shared<bool>(false);
        const PasswordStore::Reply reply = [this, request, answered](const PasswordAnswer &answer) {
            if (*answered)
                return;
            *answered = true;
            // Delivered before it is counted as answered: when shutdown() sees 0 pending, the
            // answers have already been run or posted.
            deliver(*request, answer);
            oneAnswered();
            m_busy = false;
            // Not from inside the store's own call.
            QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
        };
        // Looked up for each request, so a newly installed store takes effect from the next
        // request on.
        PasswordStore *store = PasswordStore::instance();
        switch (request->kind) {
        case Request::Probe:
            store->probe(reply);
            break;
        case Request::Read:
            store->read(request->user, reply);
            break;
        case Request::Write:
            store->write(request->user, request->password, reply);
            break;
        case Request::Remove:
            store->remove(request->user, reply);
            break;
        }
    }

    std::deque<Request> m_queue;
    bool m_busy = false;
};

void endAtApplicationEnd()
{
    Keyring::shutdown(0);
}

void ask(Request request, QObject *receiver)
{
    // Must be noted now, while a null pointer still means that none was given.
    request.hasReceiver = receiver != nullptr;
    request.receiver = receiver;
    Shared &state = shared();
    QObject *worker = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.ended) {
            // Created under the lock, so two first requests at the same moment cannot start two
            // threads.
            if (!state.thread) {
                state.thread = new QThread;
                state.thread->setObjectName(QStringLiteral("keyring"));
                state.worker = new KeyringWorker;
                state.worker->moveToThread(state.thread);
                state.thread->start();
                // A program that never called shutdown() still ends the thread
                // before Qt's own objects go.
                qAddPostRoutine(endAtApplicationEnd);
            }
            worker = state.worker;
            // Counted under the same lock as the check of the ended flag, so shutdown() cannot
            // miss a request that was let in.
            ++state.pending;
        }
    }
    // Refused outside the lock, because the answer may run at once and call back into Keyring, and
    // the mutex is not recursive. The request was never counted, so nothing is subtracted either.
    if (!worker) {
        deliver(request, PasswordAnswer::failed(QStringLiteral("the program is ending")));
        return;
    }
    auto *keyringWorker = static_cast<KeyringWorker *>(worker);
    // Queued calls from one thread arrive in the order posted, which keeps a read behind the write
    // asked before it.
    QMetaObject::invokeMethod(keyringWorker, [keyringWorker, request] { keyringWorker->add(request); },
                              Qt::QueuedConnection);
}

} // namespace

PasswordStore *PasswordStore::instance()
{
    static KeyringPasswordStore keyring;
    PasswordStore *store = g_store.load();
    return store ? store : &keyring;
}

void PasswordStore::setInstance(PasswordStore *store)
{
    g_store = store;
}

void KeyringPasswordStore::probe(const Reply &reply)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName);
    job->setKey(QStringLiteral("kelm-keyring-probe"));
    runJob(job, [reply](QKeychain::Job &done) {
        // A missing entry also proves that the keyring answered, and that is all the probe asks.
        if (done.error() == QKeychain::NoError || done.error() == QKeychain::EntryNotFound)
            reply(PasswordAnswer::done());
        else
            reply(PasswordAnswer::failed(Util::maskKnownSecret(done.errorString(), QString())));
    });
}

void KeyringPasswordStore::read(const QString &user, const Reply &reply)
{
    // Answered without a job, so the reply runs inside this call; the worker allows for that by
    // queueing its next step.
    if (user.isEmpty()) {
        reply(PasswordAnswer::notFound());
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(serviceName);
    job->setKey(user);
    runJob(job, [reply](QKeychain::Job &done) {
        if (done.error() == QKeychain::NoError)
            reply(PasswordAnswer::done(static_cast<QKeychain::ReadPasswordJob &>(done).textData()));
        else if (done.error() == QKeychain::EntryNotFound)
            reply(PasswordAnswer::notFound());
        else
            reply(PasswordAnswer::failed(Util::maskKnownSecret(done.errorString(), QString())));
    });
}

void KeyringPasswordStore::write(const QString &user, const QString &password, const Reply &reply)
{
    auto *job = new QKeychain::WritePasswordJob(serviceName);
    job->setKey(user);
    job->setTextData(password);
    // The password is captured so that the error text can be masked against it before it leaves
    // the store.
    runJob(job, [reply, password](QKeychain::Job &done) {
        if (done.error() == QKeychain::NoError)
            reply(PasswordAnswer::done());
        else
            reply(PasswordAnswer::failed(Util::maskKnownSecret(done.errorString(), password)));
    });
}

void KeyringPasswordStore::remove(const QString &user, const Reply &reply)
{
    if (user.isEmpty()) {
        reply(PasswordAnswer::done());
        return;
    }
    auto *job = new QKeychain::DeletePasswordJob(serviceName);
    job->setKey(user);
    runJob(job, [reply](QKeychain::Job &done) {
        if (done.error() == QKeychain::NoError || done.error() == QKeychain::EntryNotFound)
            reply(PasswordAnswer::done());
        else
            reply(PasswordAnswer::failed(Util::maskKnownSecret(done.errorString(), QString())));
    });
}

namespace Keyring {

void probe(QObject *receiver, const Answer &answer)
{
    Request request;
    request.kind = Request::Probe;
    request.answer = answer;
    ask(request, receiver);
}

void read(const QString &user, QObject *receiver, const Answer &answer)
{
    Request request;
    request.kind = Request::Read;
    request.user = user;
    request.answer = answer;
    ask(request, receiver);
}

void write(const QString &user, const QString &password, QObject *receiver, const Answer &answer)
{
    Request request;
    request.kind = Request::Write;
    request.user = user;
    request.password = password;
    request.answer = answer;
    ask(request, receiver);
}

void remove(const QString &user, QObject *receiver, const Answer &answer)
{
    Request request;
    request.kind = Request::Remove;
    request.user = user;
    request.answer = answer;
    ask(request, receiver);
}

int pending()
{
    Shared &state = shared();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.pending;
}

bool shutdown(int drainMs)
{
    Shared &state = shared();
    std::unique_lock<std::mutex> guard(state.lock);
    // A later call, such as the one from the post routine, does not wait again; it reports whether
    // the count has reached 0 by now.
    if (state.ended)
        return state.pending == 0;
    // Set before the wait, so the count can only fall from here on. The wait releases the lock,
    // which lets oneAnswered() lower it: with 2 pending and a limit of 3000 ms it returns at the
    // second answer or after 3 seconds.
    state.ended = true;
    state.changed.wait_for(guard, std::chrono::milliseconds(qMax(0, drainMs)), [&state] { return state.pending == 0; });
    const int unanswered = state.pending;
    QThread *thread = state.thread;
    QObject *worker = state.worker;
    // The keyring thread may need this lock to finish an answer; holding it during the wait below
    // would block that thread.
    guard.unlock();
    if (unanswered > 0)
        qWarning() << "Keyring::shutdown: the run ends with" << unanswered
                   << "keyring request(s) unanswered; the keyring did not answer in time";
    if (!thread)
        return unanswered == 0;
    // The thread waits in its event loop (the keychain's calls are asynchronous),
    // so it ends at once; only a connection to a hung session bus could hold it.
    thread->quit();
    if (thread->wait(1000)) {
        // The worker may be deleted from this thread because its own has finished. In the other
        // branch both objects are left alone, since destroying a running QThread aborts the
        // program.
        delete worker;
        delete thread;
    } else {
        qWarning() << "Keyring::shutdown: the keyring thread is still busy; it ends with the process";
    }
    return unanswered == 0;
}

} // namespace Keyring
