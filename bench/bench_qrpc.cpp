// Round trips of a QRPC call with a byte-array argument of 16 B, 1 KiB and
// 64 KiB on loopback against the stand-in server in its lean echo mode, beside
// a plain TCP echo of the same request and reply sizes on a server thread built
// the same way, so the cost of the client's encoding and decoding shows as a
// ratio. Run: build/bench/bench_qrpc
#include "../tests/support/qrpcstandin.h"

#include "clients/rpc/clientobject.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSemaphore>
#include <QThread>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

class BenchInterface : public QRPC::ClientObject
{
public:
    QString interfaceName() const override { return QStringLiteral("Bench"); }
    QByteArray echo(const QByteArray &body) { return call<QByteArray>(&throwAny, 1, body); }

protected:
    void handleSignalPacket(const QByteArray &) override {}

private:
    [[noreturn]] static void throwAny(const QString &name, const QString &message)
    {
        QRPC::throwMapped(name, message, nullptr, 0);
    }
};

QByteArray body(int size)
{
    return QByteArray(size, 'x');
}

void BM_QrpcRoundTrip(benchmark::State &state)
{
    TestSupport::QrpcStandIn server;
    server.setEcho(true);
    BenchInterface client;
    client.setTimeout(10000);
    client.connectToServer(server.host(), server.port());
    const QByteArray payload = body(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray back = client.echo(payload);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations());
}

//! A plain TCP server on its own thread that answers each request of n bytes
//! with n - 2 bytes, the size of the QRPC reply to the same call.
class EchoThread : public QThread
{
public:
    explicit EchoThread(int requestSize) : m_requestSize(requestSize) {}
    quint16 port = 0;

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        m_ready.release();
        if (!server.waitForNewConnection(30000))
            return;
        QTcpSocket *socket = server.nextPendingConnection();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const QByteArray reply(m_requestSize - 2, 'y');
        QByteArray buffer;
        while (socket->state() == QAbstractSocket::ConnectedState) {
            if (!socket->waitForReadyRead(1000))
                continue;
            buffer += socket->readAll();
            while (buffer.size() >= m_requestSize) {
                buffer.remove(0, m_requestSize);
                socket->write(reply);
                socket->flush();
            }
        }
    }

public:
    QSemaphore m_ready;

private:
    int m_requestSize;
};

void BM_TcpEcho(benchmark::State &state)
{
    // A QRPC request of n body bytes is 8 header + 4 number + 4 count + n; its
    // reply 8 header + 2 status + 4 count + n.
    const int requestSize = int(state.range(0)) + 16;
    EchoThread echo(requestSize);
    echo.start();
    echo.m_ready.acquire();
    QTcpSocket socket;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.connectToHost(QHostAddress::LocalHost, echo.port);
    socket.waitForConnected(10000);
    const QByteArray request(requestSize, 'r');
    const int replySize = requestSize - 2;
    for (auto _ : state) {
        socket.write(request);
        socket.waitForBytesWritten(1000);
        QByteArray reply;
        while (reply.size() < replySize && socket.waitForReadyRead(10000))
            reply += socket.readAll();
        benchmark::DoNotOptimize(reply.data());
    }
    socket.disconnectFromHost();
    echo.wait();
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Processor time of the whole process (client and server thread), medians of
// five runs: on a shared machine the wall clock mostly measures the neighbours.
BENCHMARK(BM_QrpcRoundTrip)->Arg(16)->Arg(1024)->Arg(64 * 1024)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TcpEcho)->Arg(16)->Arg(1024)->Arg(64 * 1024)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // Buffers of 64 KiB freed at the top of the heap make glibc give the memory
    // back and fault it in again on the next round trip; which side pays for that
    // depends on where each buffer lands, so the figures jumped between 0.1 and 4 ms
    // from run to run. Kept, both sides measure their own copying.
    if (!qEnvironmentVariableIsSet("KELM_BENCH_MALLOC_TRIM")) {
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
