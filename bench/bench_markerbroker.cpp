// A marker's comment changed on client A until client B's markers table shows
// it: A's write to the metadata service stand-in, the service's announcement
// through a real RabbitMQ node, B's read of the marker. Beside it, the broker
// alone: amqp-publish handing one message through a queue to a running
// amqp-consume on the same node (amqp-tools), from the publisher's start to the
// consumer's output. (amqp-consume 0.11 crashes on a queue bound to a fanout
// exchange, so the tools meet on a named queue of the default exchange.)
//
//   bench_markerbroker [ROUNDS]
//
// Uses the node of $KELM_AMQP_STATE when set (a rabbitmq-fixture.sh state
// folder); otherwise starts a private node with that script and stops it.

#include "markers/markersfixture.h"

#include "markers/markersmessagehandler.h"
#include "markers/markersmodel.h"
#include "markers/sequencemarkers.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "support/rabbitmqnode.h"
#include "util/credentials.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

using TestSupport::RabbitMqNode;

namespace {

// The condition is tested before the deadline, so it is evaluated at least once, and a true result
// counts even when the time is already up. The optional meanwhile step runs on this same thread,
// once per turn of the loop, just before events are handled.
bool waitFor(const std::function<bool()> &done, int milliseconds, const std::function<void()> &meanwhile = {})
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (meanwhile)
            meanwhile();
        // Without the wait flag this call returns as soon as no events are left, so the loop keeps
        // polling and does not round a measured time up to some sleep interval.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Takes its list by value because it sorts it; the caller's order stays as it was. For an even
// count this is the upper of the two middle values: with 50 rounds, index 25, the 26th smallest.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

// The virtual host goes in with the last arg() call: "/" is encoded as "%2F", and a further arg()
// would take the "%2" in it for a place marker.
QString amqpUrl()
{
    // amqp-tools read an empty path as the vhost "", not "/".
    return QStringLiteral("amqp://%1:%2@%3:%4/%5")
        .arg(RabbitMqNode::user(), RabbitMqNode::password(), RabbitMqNode::host())
        .arg(RabbitMqNode::port())
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(RabbitMqNode::virtualHost())));
}

//! Milliseconds per message from amqp-publish's start to amqp-consume's output.
QList<double> cliRoundTrips(int rounds)
{
    // A list shorter than rounds is how failure is reported; main compares the sizes.
    QList<double> times;
    QProcess consumer;
    // The consumer runs cat once for each message, with the body on its input, so starting cat is
    // part of every measured time.
    consumer.start(QStringLiteral("amqp-consume"),
                   { QStringLiteral("--url=") + amqpUrl(), QStringLiteral("-q"), QStringLiteral("kelm_bench_markers"),
                     QStringLiteral("-d"), QStringLiteral("cat") });
    if (!consumer.waitForStarted(10000))
        return times;
    // Output may arrive in pieces, so it is collected here and the whole is searched.
    QByteArray seen;
    // Publishing through the default exchange, the routing key is the queue's name. The process is
    // started detached, so the caller goes straight on to watching for the output.
    const auto publish = [](const QByteArray &body) {
        QProcess::startDetached(QStringLiteral("amqp-publish"),
                                { QStringLiteral("--url=") + amqpUrl(), QStringLiteral("-r"),
                                  QStringLiteral("kelm_bench_markers"), QStringLiteral("-b"), QString::fromLatin1(body) });
    };
    // Published until the consumer's queue is bound and the first one comes out.
    const bool ready = waitFor(
        [&] {
            seen += consumer.readAllStandardOutput();
            return seen.contains("warm-up");
        },
        30000, [&] {
            // Static, so that it lasts from one call of the lambda to the next. It is invalid at
            // first, which sends a message at once; later ones follow at least 500 ms apart.
            static QElapsedTimer every;
            if (!every.isValid() || every.elapsed() > 500) {
                every.restart();
                publish("warm-up");
            }
        });
    if (!ready) {
        std::printf("amqp-consume gave nothing: %s\n", consumer.readAllStandardError().constData());
        return times;
    }
    for (int i = 0; i < rounds; ++i) {
        // Surplus warm-up messages may still come out during the rounds, so the search is for this
        // round's own body. The ending keeps "round-1" from being found inside "round-10".
        const QByteArray body = "round-" + QByteArray::number(i) + "-end";
        seen.clear();
        QElapsedTimer clock;
        clock.start();
        publish(body);
        if (!waitFor([&] {
                seen += consumer.readAllStandardOutput();
                return seen.contains(body);
            },
                     10000))
            break;
        times.append(clock.nsecsElapsed() / 1e6);
    }
    // No message count was given to the consumer, so it would go on waiting for more.
    consumer.kill();
    consumer.waitForFinished(5000);
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which chooses its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    // Text that is not a number reads as 0 and becomes 1 round; 20000 becomes 10000.
    const int rounds = argc > 1 ? qBound(1, QByteArray(argv[1]).toInt(), 10000) : 50;

    const QString script = QStringLiteral(KELM_SOURCE_DIR "/tests/support/rabbitmq-fixture.sh");
    QString state = qEnvironmentVariable("KELM_AMQP_STATE");
    QTemporaryDir own;
    // Kept apart because state is overwritten below, and a node that was already running must not
    // be stopped at the end.
    const bool startOwn = state.isEmpty();
    if (startOwn) {
        state = own.path();
        std::printf("starting a private RabbitMQ node...\n");
        if (QProcess::execute(script, { QStringLiteral("start"), state }) != 0)
            return 1;
    }
    int result = 1;
    QString why;
    if (RabbitMqNode::load(state, &why)) {
        setUpMarkerClient();
        LogStore store;
        // Plays the metadata service's side of the broker: announcements leave through this
        // handler, while the client side uses the shared systemMessages() one. Both get the same
        // credentials and node.
        SystemMessageHandler service(QStringLiteral("kelm_system_messages"));
        for (SystemMessageHandler *handler : { SystemMessageHandler::systemMessages(), &service }) {
            handler->setTiming({ 5, 2000, 100 });
            handler->setCredentials(Util::Credentials(RabbitMqNode::user(), RabbitMqNode::password()));
            handler->setProviders({ RabbitMqNode::host() }, RabbitMqNode::port());
        }
        MarkersMessageHandler listener;
        Markers::MarkersModel a;
        Markers::MarkersModel b;
        // The store only collects announcements; they reach the broker when this runs. It
        // therefore has to be the meanwhile step of each wait in which B should learn of a change.
        const auto announce = [&store, &service] {
            for (const auto &message : store.takeAnnouncements())
                service.sendMessage(SystemMessage(message.first, message.second));
        };
        const auto settled = [](const Markers::MarkersModel &model) {
            return !model.sequenceMarkers()->hasPendingRequests();
        };
        QList<double> markerTimes;
        // If the store does not start or the subscription does not come within 30 s, markerTimes
        // stays empty. The tools are still timed and the result is reported as incomplete.
        if (store.start() && waitFor([] { return SystemMessageHandler::systemMessages()->isSubscribed(); }, 30000)) {
            pointAt(store);
            a.setSequence(twoEntrySequence());
            b.setSequence(twoEntrySequence());
            waitFor([&] { return settled(a) && settled(b); }, 10000);
            const int id = a.addEntry(Markers::MarkerListEntry(seqTime(30), QStringLiteral("start"), Qt::red), -1);
            // One untimed change goes all the way from A to B first, so the timed rounds begin
            // with B already showing the marker.
            waitFor([&] { return settled(a) && b.rowCount() == 1; }, 20000, announce);
            for (int i = 0; i < rounds && b.rowCount() == 1; ++i) {
                // Different in each round, so B cannot satisfy the wait with the comment of the
                // round before.
                const QString text = QStringLiteral("round %1").arg(i);
                QElapsedTimer clock;
                clock.start();
                a.setData(a.indexForId(id, Markers::MarkersModel::CommentColumn), text, Qt::EditRole);
                a.sequenceMarkers()->writeChanges();
                if (!waitFor(
                        [&] {
                            return b.index(0, Markers::MarkersModel::CommentColumn).data().toString() == text;
                        },
                        10000, announce))
                    break;
                markerTimes.append(clock.nsecsElapsed() / 1e6);
            }
            a.setSequence(Kelm::SequencePtr());
            b.setSequence(Kelm::SequencePtr());
        }
        const QList<double> cliTimes = cliRoundTrips(rounds);
        // Equal sizes mean that no round timed out, so both medians rest on the same number of
        // messages.
        if (markerTimes.size() == rounds && cliTimes.size() == rounds) {
            const double marker = median(markerTimes);
            const double cli = median(cliTimes);
            std::printf("marker change A -> B (median of %d): %.2f ms\n", rounds, marker);
            std::printf("amqp-publish -> amqp-consume (median of %d): %.2f ms\n", rounds, cli);
            // Above 1 the marker path is the slower one: 6 ms against 4 ms gives 1.50. The lower
            // bound keeps an empty or zero median from dividing by zero.
            std::printf("ratio: %.2f\n", marker / qMax(cli, 0.001));
            result = 0;
        } else {
            std::printf("incomplete: %d marker rounds, %d amqp-tools rounds of %d\n", int(markerTimes.size()),
                        int(cliTimes.size()), rounds);
        }
    } else {
        std::printf("no node: %s\n", qPrintable(why));
    }
    // Has to happen before main returns, when the QTemporaryDir removes the folder holding the
    // node's state.
    if (startOwn)
        QProcess::execute(script, { QStringLiteral("stop"), state });
    return result;
}
