// A 1 GiB proxy through the proxy download dialog beside curl fetching the same
// URL from the same server in the same run. The server streams a generated body
// (never held whole in memory) over HTTP/1.1 on a thread of its own.
// Beside the wall time each side reports "client_cpu_s", the processor time of
// the download alone: the process's own less the server thread's for the
// dialog, the child's for curl. Three runs each; the medians are what to compare.
//
//   build/bench/bench_proxydownload

#include "assets/clip.h"
#include "browser/assetentry.h"
#include "browser/downloadproxydialog.h"
#include "browser/proxyitem.h"
#include "data/clipdata.h"
#include "util/settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <sys/resource.h>
#include <time.h>

namespace {

constexpr qint64 proxySize = 1024ll * 1024 * 1024;
constexpr qint64 chunkSize = 1024 * 1024;

//! Answers HEAD and GET of any path with the generated body, one request a connection.
class StreamingServer : public QTcpServer
{
public:
    StreamingServer()
    {
        m_chunk.resize(int(chunkSize));
        for (int i = 0; i < m_chunk.size(); ++i)
            m_chunk[i] = char((i * 131) & 0xff);
        connect(this, &QTcpServer::newConnection, this, &StreamingServer::onConnection);
    }

private:
    void onConnection()
    {
        while (QTcpSocket *socket = nextPendingConnection()) {
            auto head = std::make_shared<QByteArray>();
            auto sent = std::make_shared<qint64>(-1);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, sent] {
                head->append(socket->readAll());
                if (*sent >= 0 || !head->contains("\r\n\r\n"))
                    return;
                const bool isHead = head->startsWith("HEAD");
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(proxySize) + "\r\n\r\n");
                *sent = 0;
                if (isHead) {
                    socket->disconnectFromHost();
                    return;
                }
                feed(socket, sent);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, sent] {
                if (*sent > 0)
                    feed(socket, sent);
            });
        }
    }

    void feed(QTcpSocket *socket, const std::shared_ptr<qint64> &sent)
    {
        while (*sent < proxySize && socket->bytesToWrite() < 4 * chunkSize) {
            const qint64 n = qMin(chunkSize, proxySize - *sent);
            socket->write(m_chunk.constData(), n);
            *sent += n;
        }
        if (*sent >= proxySize && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    QByteArray m_chunk;
};

struct Server
{
    Server()
    {
        context.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            &context,
            [this] {
                server = new StreamingServer;
                server->listen(QHostAddress::LocalHost, 0);
                port = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~Server()
    {
        QMetaObject::invokeMethod(&context, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QThread thread;
    //! Lives in the server's thread: what runs there is queued to it.
    QObject context;
    StreamingServer *server = nullptr;
    quint16 port = 0;
};

Server *g_server = nullptr;

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

//! Processor time (user and system) of this process, or of its ended children.
double processorSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

//! Processor time the server's thread has used so far.
double serverSeconds()
{
    double used = 0;
    QMetaObject::invokeMethod(
        &g_server->context,
        [&used] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            used = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        },
        Qt::BlockingQueuedConnection);
    return used;
}

AssetEntry proxyClip()
{
    Kelm::ClipData record;
    record.setClipID(1);
    record.metadata().setClipName(QStringLiteral("match"));
    record.setProxy(Kelm::ClipData::Proxy, 501, QStringLiteral("proxy1.mp4"));
    record.clearModified();
    return AssetEntry(Kelm::ClipPtr(new Kelm::Clip(record, false)));
}

void BM_DownloadDialog(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        Settings::instance()->setValue(Settings::Key("downloadproxy/folder"), folder.path(), Settings::SessionStore);
        DownloadProxyDialog dialog;
        dialog.setEntries({ proxyClip() });
        dialog.init();
        const double process = processorSeconds(RUSAGE_SELF);
        const double server = serverSeconds();
        dialog.accept();
        // Sleeps until something happens, as the window's own loop does (the
        // overload with a time limit ignores WaitForMoreEvents and spins).
        while (dialog.state() != DownloadProxyDialog::Done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.counters["client_cpu_s"] = (processorSeconds(RUSAGE_SELF) - process) - (serverSeconds() - server);
        const QString stateText = dialog.items().value(0) ? dialog.items().first()->state() : QString();
        if (stateText != QLatin1String("Completed"))
            state.SkipWithError(qPrintable(QStringLiteral("download ended as ") + stateText));
    }
    state.SetBytesProcessed(state.iterations() * proxySize);
}

void BM_Curl(benchmark::State &state)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/proxy1.mp4").arg(g_server->port);
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("proxy1.mp4"));
        const double children = processorSeconds(RUSAGE_CHILDREN);
        const int code = QProcess::execute(QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-o"),
                                                                     target, url });
        state.counters["client_cpu_s"] = processorSeconds(RUSAGE_CHILDREN) - children;
        if (code != 0 || QFileInfo(target).size() != proxySize)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * proxySize);
}

} // namespace

BENCHMARK(BM_DownloadDialog)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->UseRealTime();
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    Server server;
    g_server = &server;
    ProxyItem::setServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port));
    DownloadProxyDialog::setEventPoster([](const Kelm::ClipPtr &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_server = nullptr;
    return 0;
}
