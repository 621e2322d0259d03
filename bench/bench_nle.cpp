// A project of 5,000 master clips (and one of 2,500, to show how the time
// grows) written as an FCP 7 xmeml document and as an fcpxml document, beside
// Python's lxml building and serialising a tree of the same shape (the
// yardstick a pipeline script would use; timed once per run and reported as
// counters, with the ratio of our time to it). Without lxml the standard
// library's ElementTree stands in, and the counter says which ran.
#include "nle/fcpfolderdata.h"
#include "nle/fcpinterchange.h"
#include "nle/interchangeformat5to7.h"
#include "nle/interchangeformatx.h"

#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a made-up project in memory, times a writer turning it into a document, then sets that
// time against a Python script run as a child process. Both benchmarks go through run(), which
// knows the writer only as an IInterchangeFormat, so the two formats are measured by the same
// code. Python runs after the timed loop and reaches the results only as counters. The timecodes
// and the frame format of the project share this rate of 25 frames a second.
const Media::FrameRate rate(25, 1, false);

// Each clip gets its own name, path, id and timecode range, so no two items are equal. The
// ampersand in the name needs escaping in XML, which brings that work into the measured time.
NLE::FCP::FCPFolderData project(int clips)
{
    NLE::FCP::FCPFolderData folder;
    folder.name = QStringLiteral("Bench project");
    for (int i = 0; i < clips; ++i) {
        NLE::FCP::FCPClipData clip;
        clip.name = QStringLiteral("Clip %1 & take").arg(i);
        clip.fileName = clip.name;
        clip.sourceName = clip.name;
        clip.path = QStringLiteral("/media/space one/clip %1.mov").arg(i);
        clip.format = Media::FrameFormat(Media::DominanceProgressive, 0, rate, 1920, 1080, Media::AspectRatio(),
                                         Media::PackingInvalid);
        clip.audio = Media::AudioInfo(2, 0, 48000, 24);
        clip.audioChannelSources = {1, 1};
        // Frame 900000 is 10:00:00:00 at 25 frames a second, and the clips follow one another
        // without a gap: clip 0 covers 900000 to 900249, clip 1 starts at 900250. With 5,000 clips
        // the last frame is 2149999, below the 2160000 frames of 24 hours; more than 5,040 clips
        // would pass midnight.
        clip.start = Media::Timecode::fromFrames(900000 + i * 250, rate);
        // The end is the clip's last frame, not the one after it: 250 frames in all, the duration
        // the Python script writes.
        clip.end = clip.start + 249;
        clip.wholeClip = true;
        clip.id = i + 1;
        clip.description = QStringLiteral("comment %1").arg(i);
        NLE::FCP::FCPFolderItemData item;
        item.clip = clip;
        folder.items.append(item);
    }
    return folder;
}

// The clock starts after the import, so neither Python's start nor loading the XML library counts.
// The single line printed at the end, seconds and then kind, is what pythonSeconds() splits.
const char pythonWriter[] = R"PY(
import sys, time
try:
    from lxml import etree
    kind = 1
except ImportError:
    import xml.etree.ElementTree as etree
    kind = 0
n = int(sys.argv[1])
t = time.perf_counter()
root = etree.Element("xmeml", version="5")
proj = etree.SubElement(root, "project")
etree.SubElement(proj, "name").text = "Bench project"
children = etree.SubElement(proj, "children")
for i in range(n):
    clip = etree.SubElement(children, "clip", id="Clip %d & take-%d" % (i, i + 1))
    etree.SubElement(clip, "name").text = "Clip %d & take" % i
    etree.SubElement(clip, "duration").text = "250"
    r = etree.SubElement(clip, "rate")
    etree.SubElement(r, "timebase").text = "25"
    etree.SubElement(r, "ntsc").text = "FALSE"
    etree.SubElement(clip, "ismasterclip").text = "TRUE"
    f = etree.SubElement(clip, "file", id="file-%d" % i)
    etree.SubElement(f, "name").text = "clip %d.mov" % i
    etree.SubElement(f, "pathurl").text = "file://localhost/media/space%%20one/clip%%20%d.mov" % i
    tc = etree.SubElement(f, "timecode")
    etree.SubElement(tc, "string").text = "10:00:00:00"
    etree.SubElement(tc, "frame").text = str(900000 + i * 250)
    m = etree.SubElement(f, "media")
    v = etree.SubElement(m, "video")
    sc = etree.SubElement(v, "samplecharacteristics")
    etree.SubElement(sc, "width").text = "1920"
    etree.SubElement(sc, "height").text = "1080"
    a = etree.SubElement(m, "audio")
    etree.SubElement(a, "channelcount").text = "2"
    li = etree.SubElement(clip, "logginginfo")
    etree.SubElement(li, "description").text = "comment %d" % i
data = etree.tostring(root, encoding="UTF-8")
print(time.perf_counter() - t, kind)
)PY";

// Python's seconds for n clips, and whether lxml ran (1) or ElementTree (0).
std::pair<double, int> pythonSeconds(int clips)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(pythonWriter),
                                                      QString::number(clips)});
    python.waitForFinished(300000);
    // Trimming takes off the newline that print adds, so that a line such as "0.12 1" splits into
    // two fields that both convert to numbers.
    const QList<QByteArray> parts = python.readAllStandardOutput().trimmed().split(' ');
    // A Python that does not start, or fails before it prints, leaves no such pair; 0 seconds and
    // kind -1 then stand for a missing yardstick.
    if (parts.size() != 2)
        return {0.0, -1};
    return {parts.at(0).toDouble(), parts.at(1).toInt()};
}

void run(benchmark::State &state, const NLE::FCP::IInterchangeFormat &writer)
{
    const int clips = int(state.range(0));
    const NLE::FCP::FCPFolderData folder = project(clips);
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        // Restarted for each document and read as soon as the writer returns, so that freeing the
        // document stays out of the time used for the ratio.
        timer.start();
        const QByteArray document = writer.projectDocument(folder);
        nanoseconds += timer.nsecsElapsed();
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    const auto python = pythonSeconds(clips);
    // The mean time for one document: 0.3 s over three iterations gives 0.1 s, and against 0.2 s
    // in Python a ratio of 0.5. Below 1 our writer is the faster; 0 means there was no Python
    // time.
    const double ours = double(nanoseconds) / 1e9 / double(state.iterations());
    state.counters["document_bytes"] = double(bytes);
    state.counters["python_seconds"] = python.first;
    state.counters["python_is_lxml"] = python.second;
    state.counters["ratio_to_python"] = python.first > 0 ? ours / python.first : 0.0;
    // Reported as clips per second: if the time grows in line with the project, 2,500 and 5,000
    // clips show about the same rate.
    state.SetItemsProcessed(int64_t(state.iterations()) * clips);
}

void BM_XmemlProject(benchmark::State &state)
{
    NLE::FCP::setVersion(7);
    const std::unique_ptr<NLE::FCP::InterchangeFormat5to7> writer(NLE::FCP::InterchangeFormat5to7::create(7));
    run(state, *writer);
}

void BM_FcpxmlProject(benchmark::State &state)
{
    NLE::FCP::setVersion(10);
    const NLE::FCP::InterchangeFormatX writer;
    run(state, writer);
}

} // namespace

// The argument is the number of clips that run() reads from range(0). The fixed iteration count
// spares the library its trial calls to find one, each of which would start Python again.
BENCHMARK(BM_XmemlProject)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FcpxmlProject)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
