#include "devices/gfcamstructure.h"

#include "devices/devicexml.h"
#include "devices/pcmbits.h"
#include "devices/structureasset.h"
#include "devices/structurelocation.h"
#include "media/encodings.h"
#include "media/timecode.h"
#include "util/imageutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QUrl>

namespace {

const QString gfcamBin = QStringLiteral("BIN001");

struct GfcamCodec
{
    int bitrate;
    int width;
    bool needsIntraOnly;
    Media::Encoding (*interlaced)();
    Media::Encoding (*progressive)();
};

using namespace Media::Encodings;

const GfcamCodec gfcamCodecs[] = {
    {25, 1440, false, &xdcam_hd_ex_sp_420_cbr_1080i, &xdcam_hd_ex_sp_420_cbr_1080p},
    {25, 1280, false, &xdcam_hd_ex_sp_420_cbr_720p, &xdcam_hd_ex_sp_420_cbr_720p},
    {35, 1440, false, &xdcam_hd_hq_420_vbr_1080i, &xdcam_hd_hq_420_vbr_1080p},
    {50, 1920, false, &xdcam_hd_422_cbr_1080i, &xdcam_hd_422_cbr_1080p},
    {50, 1280, false, &xdcam_hd_422_cbr_720p, &xdcam_hd_422_cbr_720p},
    {100, 1920, true, &mpeg2_422I_cbr_1080i, &mpeg2_422I_cbr_1080p},
    {100, 1280, true, &mpeg2_422I_cbr_720p, &mpeg2_422I_cbr_720p},
};

//! Most audio tracks a clip is taken to have.
constexpr int maxGfcamChannels = 64;

} // namespace

QDir GFCAMStructure::videoFolder() const
{
    return enterExisting(rootDirectory(), {gfcamBin, QStringLiteral("VIDEO")});
}

QString GFCAMStructure::clipPrefix(const QString &clipName)
{
    return QFileInfo(clipName).completeBaseName().left(4);
}

bool GFCAMStructure::siblingFolder(const QString &clipName, const QString &sibling, QDir *folder)
{
    *folder = QFileInfo(clipName).absoluteDir();
    if (folder->dirName() != QLatin1String("VIDEO") || !folder->cdUp() || folder->dirName() != gfcamBin)
        return false;
    return enterInside(*folder, {sibling}, QDir(folder->absoluteFilePath(QStringLiteral(".."))));
}

QStringList GFCAMStructure::filesStartingWith(const QDir &folder, const QString &prefix, bool filesOnly)
{
    QDir listing(folder);
    listing.setFilter(filesOnly ? QDir::Files : QDir::AllEntries | QDir::NoDotAndDotDot);
    listing.setSorting(QDir::Name);
    QStringList result;
    // The prefix is compared as text, never read as a wildcard pattern.
    for (const QString &name : listing.entryList()) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            result.append(folder.absoluteFilePath(name));
    }
    return result;
}

QStringList GFCAMStructure::audioFiles(const QString &clipName) const
{
    QDir audio;
    if (!siblingFolder(clipName, QStringLiteral("AUDIO"), &audio)) {
        qWarning() << "GFCAMStructure: didn't find audio dir";
        return {};
    }
    return filesStartingWith(audio, clipPrefix(clipName), true);
}

QString GFCAMStructure::metaDataFile(const QString &clipName) const
{
    QDir info;
    if (!siblingFolder(clipName, QStringLiteral("CLIPINF"), &info)) {
        qWarning() << "GFCAMStructure: didn't find clip info dir";
        return QString();
    }
    return info.absoluteFilePath(QStringLiteral("CLIP") + clipPrefix(clipName) + QStringLiteral(".XML"));
}

QString GFCAMStructure::proxyFile(const QString &clipName) const
{
    QDir proxy;
    if (!siblingFolder(clipName, QStringLiteral("PROXY"), &proxy)) {
        qWarning() << "GFCAMStructure: didn't find proxy dir";
        return QString();
    }
    return filesStartingWith(proxy, clipPrefix(clipName), false).value(0);
}

QString GFCAMStructure::thumbnailFile(const QString &clipName, const QString &suffix) const
{
    QDir pictures;
    if (!siblingFolder(clipName, QStringLiteral("PIC"), &pictures))
        return QString();
    return pictures.absoluteFilePath(clipPrefix(clipName) + QStringLiteral("TYPC.") + suffix);
}

Structure::Description GFCAMStructure::description() const
{
    Description description = simpleDescription(QCoreApplication::translate("Device", "GFCAM"));
    QDir info = rootDirectory();
    if (!enterInside(info, {gfcamBin, QStringLiteral("CLIPINF")}, rootDirectory()))
        return description;
    QDir listing(info);
    listing.setNameFilters({QStringLiteral("*.XML")});
    const QStringList names = listing.entryList();
    if (names.isEmpty())
        return description;
    const QDomDocument document = DeviceXML::readClipData(info.absoluteFilePath(names.first()));
    if (!document.isNull()) {
        description.model = DeviceXML::elementText(document, QStringLiteral("Model"));
        description.serial = DeviceXML::elementText(document, QStringLiteral("SerialNo."));
    }
    return description;
}

StructureAssetPtr GFCAMStructure::assetForLocation(const StructureLocation &location) const
{
    if (liesInside(location.path(), videoFolder().absolutePath())
        && location.path().endsWith(QLatin1String("MXF"), Qt::CaseInsensitive))
        return StructureAssetPtr(new SingleClipStructureAsset(location, {}, fileType()));
    return StructureAssetPtr(new SingleFileStructureAsset(location));
}

Media::ClipInfo GFCAMStructure::readClipMetaData(const QString &clipName) const
{
    const QDomDocument document = sidecarDocument(clipName, "GFCAM");
    if (document.isNull())
        return Media::ClipInfo();
    const auto text = [&document](const char *tag) { return DeviceXML::elementText(document, QLatin1String(tag)); };
    const QString rateText = text("FrameRate");
    const bool drop = text("DropFrame").toLower() == QLatin1String("true");
    const Media::FrameRate rate = DeviceXML::frameRate(rateText, drop);
    const bool progressive = rateText.endsWith(QLatin1Char('p')) || rateText == QLatin1String("23.98");

    const QString codec = text("VideoCodec");
    const int bitrate = text("Bitrate").toInt();
    const QString size = text("DisplaySize");
    const QString gop = text("GOPStructure");
    const int x = size.indexOf(QLatin1Char('x'));
    const int width = x < 0 ? 0 : size.left(x).toInt();
    Media::Encoding encoding;
    bool matched = false;
    if (codec == QLatin1String("MPEG-2")) {
        for (const GfcamCodec &row : gfcamCodecs) {
            if (row.bitrate == bitrate && row.width == width && (!row.needsIntraOnly || gop == QLatin1String("I-ONLY"))) {
                encoding = progressive ? row.progressive() : row.interlaced();
                matched = true;
                break;
            }
        }
    }
    if (!matched)
        qWarning() << "GFCAM: unsupported codec string:" << codec << bitrate << size << gop;

    const Media::Timecode start = Media::Timecode::fromColonString(text("StartTC"), rate);
    const int duration = text("ClipDuration").toInt();
    int channels = text("Channels").toInt();
    if (channels > maxGfcamChannels) {
        qWarning() << "GFCAM: ignoring audio channel count" << channels;
        channels = 0;
    }
    AudioEncoding audioEncoding = AudioEncoding::unknown();
    int sampleRate = 0;
    if (channels > 0) {
        text("AudioCodec");
        audioEncoding = pcmEncodingForBits(text("BitsPerSample"), "GFCAM");
        sampleRate = text("SamplesPerSec").toInt();
    }
    const QString name = text("Title");
    Media::ClipInfo info;
    const QString thumbnail = thumbnailFile(clipName, QStringLiteral("BMP"));
    if (!thumbnail.isEmpty() && QFileInfo(thumbnail).isFile())
        info.thumbnail = Util::pictureFromFile(thumbnail, Util::shownPictureBox());

    qDebug() << "  clipname:       " << name;
    qDebug() << "  encoding:       " << encoding.internalName();
    qDebug() << "  start:          " << start.toString(0);
    qDebug() << "  frame rate:     " << QStringLiteral("%1/%2").arg(rate.numerator()).arg(rate.denominator());
    qDebug() << "  duration:       " << duration;
    qDebug() << "  audio channels: " << channels << channels;
    qDebug() << "  audio codec:    " << audioEncoding.displayName();
    qDebug() << "  audio sampling: " << sampleRate;
    qDebug() << "  thumbnail:      " << info.thumbnail.size();

    info.clipName = name;
    const QUrl videoUrl = QUrl::fromLocalFile(clipName);
    info.videoTracks.append(Media::VideoTrackInfo(Media::TrackLocation(videoUrl, 0), encoding));
    info.rate = rate;
    info.start = start.isValid() ? start.frames() : -1;
    info.duration = duration;
    if (channels > 0) {
        const QStringList files = audioFiles(clipName);
        for (int i = 0; i < channels; ++i) {
            const QUrl url = i < files.size() ? QUrl::fromLocalFile(files.at(i)) : videoUrl;
            info.audioTracks.append(Media::AudioTrackInfo(Media::TrackLocation(url, i), 2, sampleRate, std::nullopt,
                                                          audioEncoding, Media::AudioDescriptor()));
        }
    }
    return info;
}

Structure *GFCAMDeviceType::match(const QDir &folder) const
{
    QDir video(folder);
    if (!Structure::enterInside(video, {gfcamBin, QStringLiteral("VIDEO")}, folder))
        return nullptr;
    return new GFCAMStructure(folder);
}
