/*
 * Manages the shared life of the DNx library and translates between encodings, internal type
 * numbers and compression ids. init() and release() count users under one mutex, so the library is
 * initialised for the first user and finalised after the last. The conversions rest on two tables
 * keyed by type: one gives the compression id, the other the names of the encodings belonging to
 * that type. They don't touch the library, so they need no init() beforehand.
 */
#include "media/reader/dnx/dnxcodec.h"

#include "media/reader/dnx/dnxlibrary.h"
#include "util/settings.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Media {

namespace {

// The count and the status are separate: a failed initialisation still counts as a use. Status 0
// means the library is up; -1 means it has not been started or has been finalised, and other
// values come from a failed start.
struct LibraryState
{
    QMutex lock;
    quint32 useCount = 0;
    qint32 status = -1;
};

LibraryState &state()
{
    static LibraryState s;
    return s;
}

// Indexed by type, so the order is significant and entry 0 is a placeholder. Type 3 gives 1237 and
// type 18 gives 1271.
const int profiles[] = {0,    1235, 1238, 1237, 1250, 1251, 1252, 1241, 1243, 1242,
                        1253, 1259, 1260, 1258, 1244, 1274, 1273, 1272, 1271, 1270};

struct TypeRow
{
    int type;
    QStringList names;
};

// There is no row for type 14, so typeFromEncoding() never returns it, although profileFromType()
// accepts it.
const QList<TypeRow> &typeRows()
{
    static const QList<TypeRow> rows{
        {1, {"dnx 175Xmbit 1080p23976", "dnx 185Xmbit 1080p25", "dnx 220Xmbit 1080p30", "dnx 440Xmbit 1080p60",
             "dnx 175Xmbit 1080p24", "dnx 220Xmbit 1080p2997"}},
        {2, {"dnx 175mbit 1080p23976", "dnx 185mbit 1080p25", "dnx 440mbit 1080p60", "dnx 220mbit 1080p30"}},
        {3, {"dnx 115mbit 1080p23976", "dnx 120mbit 1080p25", "dnx 290mbit 1080p60", "dnx 145mbit 1080p30",
             "dnx 240mbit 1080p50"}},
        {4, {"dnx 90Xmbit 720p23976", "dnx 90Xmbit 720p25", "dnx 110Xmbit 720p30", "dnx 175Xmbit 720p50",
             "dnx 220Xmbit 720p60", "dnx 110Xmbit 720p2997", "dnx 220Xmbit 720p5994"}},
        {5, {"dnx 90mbit 720p23976", "dnx 90mbit 720p25", "dnx 110mbit 720p30", "dnx 175mbit 720p50",
             "dnx 220mbit 720p60"}},
        {6, {"dnx 60mbit 720p23976", "dnx 60mbit 720p25", "dnx 75mbit 720p30", "dnx 115mbit 720p50",
             "dnx 145mbit 720p60"}},
        {7, {"dnx 185Xmbit 1080i50", "dnx 220Xmbit 1080i60"}},
        {8, {"dnx 185mbit 1080i50", "dnx 220mbit 1080i60"}},
        {9, {"dnx 120mbit 1080i50", "dnx 145mbit 1080i60"}},
        {10, {"dnx 36mbit 1080p23976", "dnx 36mbit 1080p25", "dnx 45mbit 1080p30", "dnx 75mbit 1080p50",
              "dnx 90mbit 1080p60"}},
        {11, {"dnx 80mbit tr 1080p23976", "dnx 85mbit tr 1080p25", "dnx 100mbit tr 1080p30",
              "dnx 165mbit tr 1080p50", "dnx 200mbit tr 1080p60"}},
        {12, {"dnx 85mbit 1080i50", "dnx 100mbit 1080i60"}},
        {13, {"dnx 40mbit 720p23976", "dnx 45mbit 720p25", "dnx 50mbit 720p30", "dnx 85mbit 720p50",
              "dnx 100mbit 720p60"}},
        {15, {"dnxhr lb"}},
        {16, {"dnxhr sq"}},
        {17, {"dnxhr hq"}},
        {18, {"dnxhr hqx 10bit", "dnxhr hqx 12bit"}},
        {19, {"dnxhr 444 10bit", "dnxhr 444 12bit"}},
    };
    return rows;
}

// The index is built once, from the encodings known at the first call. An unknown name gives a
// default-constructed Encoding.
Encoding byName(const QString &name)
{
    static const QHash<QString, Encoding> encodings = [] {
        QHash<QString, Encoding> h;
        for (const Encoding &e : Encoding::all())
            h.insert(e.internalName(), e);
        return h;
    }();
    return encodings.value(name);
}

Settings::Key threadCountKey()
{
    static const Settings::Key group("avid-dnxhd");
    return Settings::Key(group, Settings::Key("thread-count"));
}

} // namespace

// Each call needs a matching release(), even when initialisation fails, because the use is counted
// first. A later call tries again after a failure: if the first fails and the second succeeds, the
// count is 2 with status 0, and the second release() finalises the library.
void DnxCodec::init()
{
    LibraryState &s = state();
    qDebug() << "aviddnxhd_global_init_lock: " << static_cast<const void *>(&s.lock);
    QMutexLocker locker(&s.lock);
    ++s.useCount;
    if (s.status != 0) {
        s.status = DnxLibrary::initialize();
        if (s.status != 0)
            qWarning() << "AvidDNxHDCodec::init: failed to DNX_Initialize:" << s.status;
    }
}

void DnxCodec::release()
{
    LibraryState &s = state();
    qDebug() << "aviddnxhd_global_init_lock: " << static_cast<const void *>(&s.lock);
    QMutexLocker locker(&s.lock);
    // An extra release is ignored; decrementing the unsigned count at 0 would wrap it to
    // 4294967295 and keep the library from being finalised.
    if (s.useCount == 0)
        return;
    --s.useCount;
    if (s.useCount == 0 && s.status == 0) {
        DnxLibrary::finalize();
        // Resetting the status makes the next init() start the library again.
        s.status = -1;
    }
}

quint32 DnxCodec::useCount()
{
    QMutexLocker locker(&state().lock);
    return state().useCount;
}

bool DnxCodec::libraryInitialised()
{
    QMutexLocker locker(&state().lock);
    return state().status == 0;
}

QString DnxCodec::errorString(int code)
{
    return DnxLibrary::errorString(code);
}

void DnxCodec::registerSettings()
{
    // The static initialiser runs once, so repeated calls don't set the default again.
    static const bool registered = Settings::setDefault(threadCountKey(), 4);
    Q_UNUSED(registered)
}

int DnxCodec::threadCount()
{
    // The fallback of 4 gives the same answer when registerSettings() has not run.
    return Settings::instance()->value(threadCountKey(), 4).toInt();
}

int DnxCodec::profileFromType(int type)
{
    // The bounds match the table's last index, 19. Type 0, which typeFromEncoding() returns for no
    // match, ends up here and gets 1235 with a warning.
    if (type < 1 || type > 19) {
        qWarning() << "profileFromType: invalid type";
        return 1235;
    }
    return profiles[type];
}

// Works in two passes: the rows that are not DNxHR need an exact match, and the DNxHR rows are
// tried afterwards with the ordinary comparison. Both bit depths of a DNxHR row give one type, so
// "dnxhr hqx 10bit" and "dnxhr hqx 12bit" both return 18.
int DnxCodec::typeFromEncoding(const Encoding &encoding)
{
    for (const TypeRow &row : typeRows()) {
        if (isDnxHr(row.type))
            continue;
        for (const QString &name : row.names) {
            if (encoding.exactlyEquals(byName(name)))
                return row.type;
        }
    }
    for (const TypeRow &row : typeRows()) {
        if (!isDnxHr(row.type))
            continue;
        for (const QString &name : row.names) {
            if (encoding == byName(name))
                return row.type;
        }
    }
    return 0;
}

// A compression id doesn't carry the frame rate, so each HD id gives the 25 fps or 50i member of
// its type. An encoding named "dnx 175Xmbit 1080p23976" has type 1 and id 1235, which comes back
// as "dnx 185Xmbit 1080p25": the type survives the round trip, the rate doesn't.
Encoding DnxCodec::encodingForCompressionId(int compressionId, int bitDepth)
{
    switch (compressionId) {
    case 1235: return byName(QStringLiteral("dnx 185Xmbit 1080p25"));
    case 1237: return byName(QStringLiteral("dnx 120mbit 1080p25"));
    case 1238: return byName(QStringLiteral("dnx 185mbit 1080p25"));
    case 1241: return byName(QStringLiteral("dnx 185Xmbit 1080i50"));
    case 1242: return byName(QStringLiteral("dnx 120mbit 1080i50"));
    case 1243: return byName(QStringLiteral("dnx 185mbit 1080i50"));
    case 1250: return byName(QStringLiteral("dnx 90Xmbit 720p25"));
    case 1251: return byName(QStringLiteral("dnx 90mbit 720p25"));
    case 1252: return byName(QStringLiteral("dnx 60mbit 720p25"));
    case 1253: return byName(QStringLiteral("dnx 36mbit 1080p25"));
    case 1258: return byName(QStringLiteral("dnx 45mbit 720p25"));
    case 1259: return byName(QStringLiteral("dnx 85mbit tr 1080p25"));
    case 1260: return byName(QStringLiteral("dnx 85mbit 1080i50"));
    case 1270:
        // The bit depth matters for this id and the next one alone. A depth other than 10 or 12,
        // such as 8, gives an empty encoding.
        return bitDepth == 10 ? byName(QStringLiteral("dnxhr 444 10bit"))
                              : bitDepth == 12 ? byName(QStringLiteral("dnxhr 444 12bit")) : Encoding();
    case 1271:
        return bitDepth == 10 ? byName(QStringLiteral("dnxhr hqx 10bit"))
                              : bitDepth == 12 ? byName(QStringLiteral("dnxhr hqx 12bit")) : Encoding();
    case 1272: return byName(QStringLiteral("dnxhr hq"));
    case 1273: return byName(QStringLiteral("dnxhr sq"));
    case 1274: return byName(QStringLiteral("dnxhr lb"));
    default: return Encoding();
    }
}

} // namespace Media
