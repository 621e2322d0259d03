// fuzz-libs: kelm_devices
// The files camera cards keep beside their media, read as a card would hold
// them: the first byte picks the kind (sidecar XML queries, an XDCAM clip's
// metadata, a P2 clip XML with the walk of its links, an XDCAM EX media
// profile, a GFCAM clip information file, a GoPro version file, the stored
// form of a structure). Every reader must take any bytes without crashing,
// hanging on links that loop, or naming a file outside the card.
#include "devices/devicetype.h"
#include "devices/devicexml.h"
#include "devices/structureasset.h"
#include "devices/structurelocation.h"
#include "devices/xdcammetadata.h"
#include "util/json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

//! Every file a structure names for its clips lies on the card.
void checkCard(const QString &root)
{
    const StructurePtr structure = DeviceType::structureFor(QDir(root));
    if (!structure)
        abort();
    structure->description();
    for (const StructureAssetPtr &asset : Structure::assets(structure)) {
        for (const StructureLocation &location : asset->allLocations()) {
            if (!Structure::liesInside(QDir::cleanPath(location.path()), root))
                abort();
            const Media::ClipInfo info = structure->readClipMetaData(location.path());
            if (info.audioTracks.size() > 200)
                abort();
            const QString proxy = structure->proxyFile(location.path());
            if (!proxy.isEmpty() && !Structure::liesInside(QDir::cleanPath(proxy), root))
                abort();
            structure->userClipName(location.path());
            structure->metaDataValue(location.path(), QStringLiteral("ClipName"), QMetaType::QString);
        }
    }
    StructurePtr rebuilt = DeviceType::structureFromJson(structure->toJson());
    if (!rebuilt)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir scratch;
    if (size < 1 || !scratch.isValid())
        return 0;
    const uint8_t selector = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QString card = scratch.filePath(QStringLiteral("card%1").arg(selector % 7));
    QDir(card).removeRecursively();
    DeviceType::setOptionalFormatsEnabled(false);

    switch (selector % 7) {
    case 0: {
        const QDomDocument document = DeviceXML::parse(bytes, QStringLiteral("fuzz"));
        const QString text = QString::fromUtf8(bytes.left(64));
        DeviceXML::value(document, text);
        DeviceXML::variantValue(document, text, QMetaType::Int);
        DeviceXML::variantValue(document, text, QMetaType::QDateTime);
        DeviceXML::frameRate(text, selector & 8);
        DeviceXML::captureDateTime(text);
        const QDomElement root = document.documentElement();
        DeviceXML::attributes(DeviceXML::withoutAttribute(DeviceXML::childElements(root, text), text), text);
        DeviceXML::singleElement(root, text);
        DeviceXML::optionalText(root);
        XDCam::startTimecode(text.left(8), int(selector) - 100, selector & 16, Media::FrameRate(30000, 1001, true));
        break;
    }
    case 1:
        put(card + QStringLiteral("/SYSPRO.XML"), bytes);
        put(card + QStringLiteral("/Clip/C0001.MXF"), "x");
        put(card + QStringLiteral("/Clip/C0001M01.XML"), bytes);
        checkCard(card);
        break;
    case 2:
        // The same clip XML for two clips, so its links can name either.
        put(card + QStringLiteral("/CONTENTS/CLIP/0001AA.XML"), bytes);
        put(card + QStringLiteral("/CONTENTS/CLIP/0002AA.XML"), bytes);
        put(card + QStringLiteral("/CONTENTS/VIDEO/0001AA.MXF"), "x");
        put(card + QStringLiteral("/CONTENTS/VIDEO/0002AA.MXF"), "x");
        put(card + QStringLiteral("/CONTENTS/AUDIO/0001AA00.MXF"), "x");
        put(card + QStringLiteral("/CONTENTS/ICON/0001AA.BMP"), "x");
        checkCard(card);
        break;
    case 3:
        put(card + QStringLiteral("/BPAV/MEDIAPRO.XML"), bytes);
        put(card + QStringLiteral("/BPAV/CLPR/800_0001_01/800_0001_01.MP4"), "x");
        put(card + QStringLiteral("/BPAV/CLPR/800_0001_01/800_0001_01M01.XML"), bytes);
        checkCard(card);
        break;
    case 4:
        put(card + QStringLiteral("/BIN001/VIDEO/0012V.MXF"), "x");
        put(card + QStringLiteral("/BIN001/AUDIO/0012A1.MXF"), "x");
        put(card + QStringLiteral("/BIN001/CLIPINF/CLIP0012.XML"), bytes);
        checkCard(card);
        break;
    case 5:
        put(card + QStringLiteral("/DCIM/100GOPRO/GOPR0001.MP4"), "x");
        put(card + QStringLiteral("/MISC/version.txt"), bytes);
        checkCard(card);
        break;
    default: {
        // Stored forms name their own roots: only rebuild and describe them.
        const StructurePtr structure = DeviceType::structureFromJson(Util::JSON::toVariant(bytes));
        if (structure) {
            structure->toJson();
            structure->typeName();
            structure->leafStructures();
        }
        break;
    }
    }
    return 0;
}
