// fuzz-libs: kelm_clients_rpc
// The QRPC client's reading side: the packet reader cuts the input (fed in
// pieces whose sizes the input chooses) into packets; each signal packet goes to
// every interface's signal decoder, each reply to a reply decoder of a result
// type the packet id picks. Nothing may crash, hang or allocate from a count.
#include "clients/rpc/adminserver.h"
#include "clients/rpc/capturejob.h"
#include "clients/rpc/ingestcontrol.h"
#include "clients/rpc/ingestplugin.h"
#include "clients/rpc/ingestserver.h"
#include "clients/rpc/outputplugin.h"
#include "clients/rpc/packetreader.h"
#include "clients/rpc/zuvserver.h"

#include <QCoreApplication>

#include <cstdint>
#include <functional>

namespace {

// Each interface with its decoders open to the fuzzer.
template<typename Interface>
class Open : public Interface
{
public:
    using Interface::decodeReply;
    using Interface::handleSignalPacket;
};

// Holds one client of each interface and splits the work by packet kind: a signal goes to all
// seven clients, a reply to just one of them. The plugin clients take part in signals only.
struct Decoders
{
    Open<iadmin::AdminServer> admin;
    Open<izuv::ZuvServer> zuv;
    Open<iingest::IngestServer> ingest;
    Open<iingest::IngestControl> control;
    Open<iingest::CaptureJob> job;
    Open<iingest::IngestPlugin> inputPlugin;
    Open<iingest::OutputPlugin> outputPlugin;

    void signal(const QByteArray &payload)
    {
        admin.handleSignalPacket(payload);
        zuv.handleSignalPacket(payload);
        ingest.handleSignalPacket(payload);
        control.handleSignalPacket(payload);
        job.handleSignalPacket(payload);
        inputPlugin.handleSignalPacket(payload);
        outputPlugin.handleSignalPacket(payload);
    }

    // T is named by the caller and Client is deduced; the third parameter keeps this overload
    // apart from the two-argument one below, which calls it.
    template<typename T, typename Client>
    void reply(Client &client, const QByteArray &payload, void (*thrower)(const QString &, const QString &))
    {
        // Only QRPC::Exception counts as a normal outcome of a bad reply; an exception of another
        // type leaves the fuzz target and ends the run as a crash.
        try {
            // The "template" keyword is needed because client has a dependent type; without it the
            // "<" would parse as less-than. The decoded value is dropped.
            client.template decodeReply<T>(thrower, 1, payload);
        } catch (const QRPC::Exception &) {
        }
    }

    // The remainder runs from 0 to 30, so the default case stands for 30 alone. Id 33 gives 2, a
    // QString reply for admin. A new case needs a larger divisor, which also changes the type that
    // existing inputs reach.
    void reply(quint32 kind, const QByteArray &payload)
    {
        using namespace iadmin;
        // Each client is paired with the throwException of its own namespace; ingest, control and
        // job share the iingest one.
        const auto a = &iadmin::throwException;
        const auto z = &izuv::throwException;
        const auto i = &iingest::throwException;
        switch (kind % 31) {
        case 0: return reply<void>(admin, payload, a);
        case 1: return reply<Version>(admin, payload, a);
        case 2: return reply<QString>(admin, payload, a);
        case 3: return reply<bool>(admin, payload, a);
        case 4: return reply<QList<ChannelStatus>>(admin, payload, a);
        case 5: return reply<QList<Codec>>(admin, payload, a);
        case 6: return reply<QList<iadmin::Source>>(admin, payload, a);
        case 7: return reply<QUuid>(admin, payload, a);
        case 8: return reply<QList<LoggedInUser>>(admin, payload, a);
        case 9: return reply<ProxyMountDetails>(admin, payload, a);
        case 10: return reply<UserDetails>(admin, payload, a);
        case 11: return reply<ProxyManagementConfig>(admin, payload, a);
        case 12: return reply<ServiceDetails>(admin, payload, a);
        case 13: return reply<QList<ServiceDetails>>(admin, payload, a);
        case 14: return reply<qint32>(zuv, payload, z);
        case 15: return reply<QList<Zuv::RestoreJob>>(zuv, payload, z);
        case 16: return reply<Zuv::RestoreJob>(zuv, payload, z);
        case 17: return reply<QList<Zuv::RestoreTarget>>(zuv, payload, z);
        case 18: return reply<Zuv::BackupLocationOnZuvServer>(zuv, payload, z);
        case 19: return reply<QList<Zuv::BackupRaid>>(zuv, payload, z);
        case 20: return reply<QList<Zuv::BackupTapeServer>>(zuv, payload, z);
        case 21: return reply<QList<Ingest::Source>>(ingest, payload, i);
        case 22: return reply<QList<Ingest::OutputFormat>>(ingest, payload, i);
        case 23: return reply<QStringList>(ingest, payload, i);
        case 24: return reply<QVariant>(ingest, payload, i);
        case 25: return reply<QList<iingest::Directory>>(ingest, payload, i);
        case 26: return reply<DiskInfo>(ingest, payload, i);
        case 27: return reply<Ingest::AcquiredSourceList>(ingest, payload, i);
        case 28: return reply<Ingest::JobDescriptionList>(ingest, payload, i);
        case 29: return reply<Media::FrameFormat>(control, payload, i);
        default: return reply<Media::Timecode>(job, payload, i);
        }
    }
};

} // namespace

// Cuts one input into packets with a fresh reader, while the application and the decoders are
// built on the first call and serve every later one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does,
    // hence static.
    static int argc = 1;
    static char name[] = "fuzz_qrpc";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Decoders decoders;

    // An empty input has no size byte to read. The byte gives pieces of 1 to 256 bytes, never 0,
    // so the loop below moves on at each step.
    if (size < 1)
        return 0;
    // The first byte sets the size of the pieces the stream arrives in.
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    QRPC::PacketReader reader(64 * 1024);
    // The last piece is trimmed to what is left: 10 bytes in pieces of 4 arrive as 4, 4 and 2.
    for (size_t at = 0; at < size; at += piece) {
        reader.append(reinterpret_cast<const char *>(data) + at, qint64(qMin(piece, size - at)));
        qint32 id = 0;
        QByteArray payload;
        // Takes out every complete packet before more bytes are appended, as one piece may finish
        // several. NeedMore goes back for the next piece, while Oversized ends the input.
        forever {
            const QRPC::PacketReader::Result result = reader.next(&id, &payload);
            if (result == QRPC::PacketReader::Oversized)
                return 0;
            if (result == QRPC::PacketReader::NeedMore)
                break;
            if (id == 0)
                decoders.signal(payload);
            else
                decoders.reply(quint32(id), payload);
        }
    }
    // A packet still incomplete here is dropped along with the reader.
    return 0;
}
