// Seconds to decode an hour of stereo 48 kHz AAC and AC-3 through the audio
// decoders as the reader drives them, beside `ffmpeg -f null` decoding the
// same file in the same run (its -benchmark real time, without start-up);
// then 100 random frame seeks with decoding in a 10-minute AVI through the
// FFmpeg container, beside ffmpeg seeking (-ss) to the same frames. Each
// figure is the median of three runs; the machine may be shared, so only the
// ratios in one run are compared.
//
// Usage: bench_audiodecoders [audio minutes] [video minutes]   (60 and 10 by default)

#include "media/reader/audiodecoder.h"
#include "media/reader/audiodecoderchoice.h"
#include "media/reader/audiostream.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/ffmpeg/avcodecdecoder.h"
#include "media/reader/ffmpeg/avformatcontainer.h"
#include "media/reader/videostream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace Media;

namespace {

// Compares decoding and seeking through the media classes with the ffmpeg program on files that
// ffmpeg itself generates first. For audio, PacketStream loads the packets into memory,
// oursAudioSeconds feeds them to the chosen decoder, and ffmpegSeconds reads ffmpeg's own timing
// of the same file. For video, oursSeekSeconds and a loop in main visit the same random frames.
// The audio decoders must be registered before the first one is chosen, and Qt's messages are
// discarded so that the output holds just the results and the program's own errors.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Runs the tool to its end with no time limit, since making an hour of audio can take long.
// -nostdin keeps it from reading the terminal and -y lets it overwrite a file without asking. The
// log goes to stderr, which the caller can ask for.
bool ffmpeg(const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-y"} + args);
    p.waitForFinished(-1);
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sorts its own copy. An even number of values gives the upper of the middle two, {1, 2, 3, 4}
// giving 3, and an empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double ffmpegSeconds(const QStringList &input)
{
    QList<double> runs;
    for (int i = 0; i < 3; ++i) {
        QByteArray err;
        // No -loglevel here, unlike the other calls: the line with the timing is logged at the
        // info level, and "error" would suppress it. The null output decodes and throws the result
        // away.
        ffmpeg(QStringList{"-benchmark"} + input + QStringList{"-f", "null", "-"}, &err);
        // A run without an rtime figure is left out of the median; if none has one, the result is
        // 0 and main prints a ratio of 0.
        const QRegularExpressionMatch m = QRegularExpression("rtime=([0-9.]+)s").match(QString::fromLatin1(err));
        if (m.hasMatch())
            runs << m.captured(1).toDouble();
    }
    return median(runs);
}

//! The audio packets of a file, served as an audio stream.
class PacketStream : public AudioStream
{
public:
    explicit PacketStream(const QString &path)
    {
        AVFormatContext *format = nullptr;
        // A file that cannot be opened leaves the object with no packets and null parameters,
        // which encoding() and the destructor both tolerate.
        if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
            return;
        avformat_find_stream_info(format, nullptr);
        // Copied, because the stream's own parameters are freed with the format context at the end
        // of this constructor, while the decoder asks for them later.
        m_parameters = avcodec_parameters_alloc();
        avcodec_parameters_copy(m_parameters, format->streams[0]->codecpar);
        AVPacket *packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            // A deep copy of the bytes: the unref below releases the packet's buffer. Loading
            // everything in advance keeps file reading out of the decoders' time.
            m_packets << QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&format);
    }
    ~PacketStream() override { avcodec_parameters_free(&m_parameters); }
    // The stream hands out no data by itself; oursAudioSeconds takes the packets from m_packets
    // and pushes them into the decoder.
    Mem::Section getPacketByIndex(int) override { return Mem::Section(); }
    Mem::Section getData() override { return Mem::Section(); }
    void consume(int) override {}
    const AVCodecParameters *codecParameters() const override { return m_parameters; }
    AudioEncoding encoding() const override
    {
        return m_parameters && m_parameters->codec_id == AV_CODEC_ID_AAC ? AudioEncoding::aac() : AudioEncoding::ac3();
    }
    // Fixed to what main asks ffmpeg to make: two channels at 48000 Hz. Changing the fixture means
    // changing these two as well.
    int channelCount() const override { return 2; }
    int sampleRate() const override { return 48000; }
    std::optional<qint64> duration() const override { return std::nullopt; }

    QList<QByteArray> m_packets;
    AVCodecParameters *m_parameters = nullptr;
};

// Returns the median time of three decodes, or 0 if there is no decoder for the stream. samples is
// reset in each run, so it ends up holding the count of the last one.
double oursAudioSeconds(PacketStream &stream, qint64 &samples)
{
    QList<double> runs;
    for (int run = 0; run < 3; ++run) {
        std::unique_ptr<AudioDecoder> decoder = AudioDecoderChoice::create(stream, QVariantMap());
        if (!decoder)
            return 0;
        QElapsedTimer timer;
        timer.start();
        samples = 0;
        int index = 0;
        int state = decoder->initialize();
        QList<QByteArray> &packets = stream.m_packets;
        // Some decoders cannot initialise without seeing data, so packets are fed until the
        // decoder stops asking. index carries on into the main loop, and packets used here are not
        // offered a second time.
        while (state == AudioDecoder::NeedsData && index < packets.size()) {
            Mem::BlockPtr block = Mem::Section::wrap(packets[index].data(), quint32(packets[index].size()));
            int used = packets[index].size();
            state = decoder->initializeWithData(Mem::Section::whole(block), used);
            ++index;
        }
        const AudioSpec spec = decoder->spec();
        // Allocated after initialisation, because the size of a sample set comes from the
        // decoder's spec.
        Mem::BlockPtr out = Mem::Section::allocate(quint32(spec.bytesFor(6000)));
        // Empties the decoder in pieces that fit the buffer: 14000 ready sample sets are read as
        // 6000, 6000 and 2000.
        auto take = [&] {
            while (decoder->samplesReady() > 0) {
                const int n = qMin(6000, decoder->samplesReady());
                InterleavedAudio view(spec, n, Mem::Section::whole(out).left(quint32(spec.bytesFor(n))));
                decoder->read(view, nullptr);
                samples += n;
            }
        };
        for (; index < packets.size(); ++index) {
            Mem::BlockPtr block = Mem::Section::wrap(packets[index].data(), quint32(packets[index].size()));
            int offset = 0;
            // A decoder may accept just part of a packet, for example until its output has been
            // read. If it takes 500 of 700 bytes, the output is drained and the last 200 are
            // offered next. The limit of 8 rounds ends the loop for a decoder that accepts
            // nothing.
            for (int round = 0; offset < packets[index].size() && round < 8; ++round) {
                offset += decoder->addData(Mem::Section::whole(block).from(quint32(offset)));
                take();
            }
        }
        runs << timer.nsecsElapsed() / 1e9;
    }
    return median(runs);
}

double oursSeekSeconds(const QString &path, const QList<int> &frames)
{
    OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::avi());
    QList<double> runs;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        // Opening the container and the decoder is part of the time, once per run for all frames.
        timer.start();
        AvFormatContainer container(spec);
        if (!container.initialize())
            return 0;
        AvCodecDecoder decoder(container.encoding(), container.videoStream(0)->codecParameters(),
                               container.colorTable());
        decoder.initialize();
        VideoStream *stream = container.videoStream(0);
        for (int frame : frames) {
            // Decoding has to start at a picture that needs no earlier one: with a key frame at
            // 50, frame 60 takes 11 pictures. If no start is known, decoding begins at the frame
            // itself.
            const int start = container.gopStartToDecode(frame).value_or(frame);
            container.seek(start);
            // After a jump the decoder still holds pictures and references from the old position,
            // which must not mix with the new ones.
            decoder.reset();
            // at advances per finished picture, not per packet, since a decoder may hold pictures
            // back. An empty section means the end of the stream and leaves the loop.
            for (int at = start; at <= frame;) {
                const Mem::Section data = stream->getData();
                if (Stream::isEmpty(data))
                    break;
                int used = 0, lost = 0;
                decoder.decode(data, used, lost);
                stream->consume(int(data.size()));
                if (decoder.hasPicture()) {
                    decoder.takePicture();
                    ++at;
                }
            }
        }
        runs << timer.nsecsElapsed() / 1e9;
    }
    return median(runs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // atoi gives 0 for text that is not a number, and qMax then makes it one minute.
    const int audioMinutes = argc > 1 ? qMax(1, atoi(argv[1])) : 60;
    const int videoMinutes = argc > 2 ? qMax(1, atoi(argv[2])) : 10;
    registerCodecAudioDecoders();
    QTemporaryDir dir;
    const QString tone = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(audioMinutes * 60);
    for (const QString &codec : {QStringLiteral("aac"), QStringLiteral("ac3")}) {
        const QString path = dir.filePath("audio." + codec);
        if (!ffmpeg({"-loglevel", "error", "-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", codec, "-f",
                     codec == "aac" ? "adts" : "ac3", path})) {
            std::fprintf(stderr, "cannot make the %s fixture\n", qPrintable(codec));
            return 1;
        }
        PacketStream stream(path);
        qint64 samples = 0;
        const double ours = oursAudioSeconds(stream, samples);
        const double theirs = ffmpegSeconds({"-i", path});
        // The count of sample sets shows whether the whole file was decoded: an hour at 48000 Hz
        // is about 172800000.
        std::printf("%-4s %d min: ours %.2f s (%lld sample sets), ffmpeg %.2f s, ratio %.2f\n", qPrintable(codec),
                    audioMinutes, ours, static_cast<long long>(samples), theirs, theirs > 0 ? ours / theirs : 0.0);
    }
    const QString video = dir.filePath("video.avi");
    // A key frame at least every 25 frames, one second of video, bounds how many pictures a seek
    // has to decode.
    if (!ffmpeg({"-loglevel", "error", "-f", "lavfi", "-i",
                 QStringLiteral("testsrc=size=640x360:rate=25:duration=%1").arg(videoMinutes * 60), "-c:v", "mpeg4",
                 "-g", "25", video})) {
        std::fprintf(stderr, "cannot make the video fixture\n");
        return 1;
    }
    QList<int> frames;
    // The fixed seed gives the same frames in every run of the program. Ten minutes at 25 fps
    // bound them to 0 to 14999.
    QRandomGenerator random(1);
    for (int i = 0; i < 100; ++i)
        frames << int(random.bounded(videoMinutes * 60 * 25));
    const double ours = oursSeekSeconds(video, frames);
    QList<double> runs;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int frame : frames)
            ffmpeg({"-loglevel", "error", "-ss", QString::number(frame / 25.0, 'f', 3), "-i", video, "-frames:v", "1",
                    "-f", "null", "-"});
        runs << timer.nsecsElapsed() / 1e9;
    }
    const double theirs = median(runs);
    std::printf("seek 100 frames, %d min AVI: ours %.2f s, ffmpeg (a process per seek) %.2f s, ratio %.2f\n",
                videoMinutes, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
