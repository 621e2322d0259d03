/*
 * Reads the decoder's options from the settings, warns about values outside their ranges and
 * derives the dependent flags from them. One table of names and defaults feeds both registration
 * and lookup, so the two cannot drift apart. The derived flags are worked out after the plain
 * values are in, and copyback must be settled before convert, which takes it in.
 */
#include "media/reader/codec/hevcdecoderconfig.h"

#include "media/fourcc.h"
#include "util/settings.h"

#include <QDebug>
#include <QHash>

namespace Media {

namespace {

struct KeyDefault
{
    const char *name;
    QVariant value;
};

const QList<KeyDefault> &defaults()
{
    static const QList<KeyDefault> list{
        {"smp", -1},           {"deinterlacing-mode", 0},      {"hw-acceleration", QString()},
        {"hw-adapter", -1},    {"preview-mode", 0},            {"nodeset", qint64(-1)},
        {"cpu-num", 0},        {"skip", 0},                    {"max-temporal-layer", 6},
        {"video-full-range-mode", 3}, {"fourcc", QStringLiteral("I444")}, {"use-callbacks", false},
        {"async-input-output", false}, {"quiet", true},         {"progress", false},
        {"print-sei-types", false}, {"parse-frames", true},    {"use-native-frame-size", false},
        {"debug-profile", false}, {"md5-frame", false},
    };
    return list;
}

Settings::Key key(const char *name)
{
    static const Settings::Key group("hevc");
    return Settings::Key(group, Settings::Key(name));
}

// The table's own default goes along with the lookup. A name that is not in the table yields an
// invalid QVariant, which toInt() turns into 0 and toBool() into false, so a new option needs its
// row in defaults() first.
QVariant read(const char *name)
{
    for (const KeyDefault &d : defaults()) {
        if (qstrcmp(d.name, name) == 0)
            return Settings::instance()->value(key(name), d.value);
    }
    return QVariant();
}

// Hardware decoding is not offered: no acceleration name is known here.
const QHash<QString, qint32> &accelerationModes()
{
    static const QHash<QString, qint32> modes;
    return modes;
}

void check(bool ok, const char *name)
{
    if (!ok)
        qWarning().noquote() << QStringLiteral("MainConceptHevcDecoderConfig::initialize: invalid value for '%1' parameter")
                                    .arg(QLatin1String(name));
}

} // namespace

void HevcDecoderConfig::registerSettings()
{
    // The static's initialiser runs on the first call only, and C++ makes concurrent first callers
    // wait for it.
    static const bool registered = [] {
        for (const KeyDefault &d : defaults())
            Settings::setDefault(key(d.name), d.value);
        return true;
    }();
    Q_UNUSED(registered)
}

bool HevcDecoderConfig::initialize()
{
    smp = read("smp").toInt();
    check(smp >= -1 && smp <= 2, "smp");
    deinterlacingMode = read("deinterlacing-mode").toInt();
    // The cast folds both bounds into one test: -1 becomes 4294967295 and fails just as 5 does.
    check(quint32(deinterlacingMode) <= 4, "deinterlacing-mode");
    hwAcceleration = read("hw-acceleration").toString();
    hwAdapter = read("hw-adapter").toInt();
    check(hwAdapter >= -1 && hwAdapter <= 255, "hw-adapter");
    // The range is tested on the int, before narrowing: 256 would turn into 0 in the quint8 and
    // look valid.
    const int preview = read("preview-mode").toInt();
    previewMode = quint8(preview);
    check(preview >= 0 && preview <= 4, "preview-mode");
    nodeset = read("nodeset").toLongLong();
    cpuNum = read("cpu-num").toInt();
    check(cpuNum >= -1 && cpuNum <= 255, "threads");
    skip = read("skip").toInt();
    check(quint32(skip) <= 4, "skip");
    maxTemporalLayer = read("max-temporal-layer").toUInt();
    check(maxTemporalLayer <= 6, "max-temporal-layer");
    const int range = read("video-full-range-mode").toInt();
    videoFullRangeMode = quint8(range);
    check(range >= 0 && range <= 6, "video-full-range-mode");
    fourcc = FourCC(read("fourcc").toString()).toUInt();
    useCallbacks = read("use-callbacks").toBool();
    asyncInputOutput = read("async-input-output").toBool();
    quiet = read("quiet").toBool();
    progress = read("progress").toBool();
    printSeiTypes = read("print-sei-types").toBool();
    parseFrames = read("parse-frames").toBool();
    useNativeFrameSize = read("use-native-frame-size").toBool();
    debugProfile = read("debug-profile").toBool();
    md5Frame = read("md5-frame").toBool();

    hwAccelerationMode = 0;
    // With no names in accelerationModes(), a non-empty name gets the warning and the mode stays
    // 0, which also keeps copyback false below.
    if (!hwAcceleration.isEmpty()) {
        const auto it = accelerationModes().constFind(hwAcceleration);
        if (it != accelerationModes().cend())
            hwAccelerationMode = it.value();
        else
            qWarning() << "MainConceptHevcDecoderConfig: unknown hardware acceleration mode" << hwAcceleration;
    }
    // Picture digests need verbose output: with quiet at its default of true, md5-frame has no
    // effect until both quiet and progress are off.
    verbose = !progress && !quiet;
    if (!verbose)
        md5Frame = false;
    if (asyncInputOutput && !useCallbacks) {
        qWarning() << "MainConceptHevcDecoderConfig: option async_intput_output should be set only if use_callbacks "
                      "option is set";
        asyncInputOutput = false;
    }
    copyback = hwAccelerationMode > 0 && fourcc == 0;
    // A single departure from the neutral values is enough. The default fourcc of I444 is
    // non-zero, so the defaults already give true; false takes range mode 3, fourcc 0, no
    // deinterlacing and a colorimetry value of -1, which is not read from the settings.
    convert = videoFullRangeMode != 3 || fourcc != 0 || deinterlacingMode > 0 || outputColorimetryValue != -1
              || copyback;
    if (convert) {
        if (copyback)
            qWarning() << "MainConceptHevcDecoderConfig: using copyback from GPU memory to CPU memory";
        if (fourcc == 0)
            qWarning() << "MainConceptHevcDecoderConfig: using colorspace conversion! Speed not the best";
    }
    return true;
}

} // namespace Media
