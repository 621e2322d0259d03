// Throughput of the bounded binary reader and the chunk walker beside memcpy
// of the same bytes, so the cost of bounds checks and byte order shows as a
// ratio. Run: build/bench/bench_binaryreader
#include "util/binaryreader.h"
#include "util/iff.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// A multiple of 4, so randomBytes() fills it to the last byte and the word loops leave no
// remainder: 67,108,864 bytes make 16,777,216 words.
constexpr int DataBytes = 64 * 1024 * 1024;

// The seed is fixed, so every run measures the same bytes. size should be a multiple of 4: the
// loop writes whole words and leaves a shorter tail uninitialized.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::mt19937 random(1);
    for (int i = 0; i + 4 <= size; i += 4) {
        const quint32 word = random();
        std::memcpy(bytes.data() + i, &word, 4);
    }
    return bytes;
}

// The size field leaves out the pad byte that follows odd data: 3 bytes of data give a size of 3
// but take 4 + 4 + 3 + 1 = 12 bytes. id must point to at least four characters.
void appendChunk(QByteArray &file, const char *id, const QByteArray &data)
{
    char size[4];
    qToLittleEndian<quint32>(quint32(data.size()), size);
    file.append(id, 4).append(size, 4).append(data);
    if (data.size() % 2)
        file.append('\0');
}

// A 16-bit stereo WAV file whose data chunk holds the given bytes.
QByteArray wavFile(const QByteArray &samples)
{
    QByteArray format(16, '\0');
    // In order: PCM tag, two channels, 48,000 frames a second, 192,000 bytes a second, 4 bytes a
    // frame, 16 bits a sample. A change to one field has to be carried into the derived ones.
    qToLittleEndian<quint16>(1, format.data());
    qToLittleEndian<quint16>(2, format.data() + 2);
    qToLittleEndian<quint32>(48000, format.data() + 4);
    qToLittleEndian<quint32>(48000 * 4, format.data() + 8);
    qToLittleEndian<quint16>(4, format.data() + 12);
    qToLittleEndian<quint16>(16, format.data() + 14);
    // The form type counts towards the RIFF size. With 64 MiB of samples the body is 4 + 24 + 8 +
    // 67,108,864 = 67,108,900 bytes, and the file is 8 bytes longer.
    QByteArray body("WAVE");
    appendChunk(body, "fmt ", format);
    appendChunk(body, "data", samples);
    QByteArray file;
    appendChunk(file, "RIFF", body);
    return file;
}

// A RIFF file of many small chunks, as metadata-heavy files have.
QByteArray manyChunksFile(int chunkData, int count)
{
    QByteArray body("WAVE");
    const QByteArray data(chunkData, 'x');
    for (int i = 0; i < count; ++i)
        appendChunk(body, "junk", data);
    QByteArray file;
    appendChunk(file, "RIFF", body);
    return file;
}

// Built on the first call and then shared. The benchmarks reach it ahead of their timing loops, so
// generating the bytes isn't measured.
const QByteArray &data()
{
    static const QByteArray bytes = randomBytes(DataBytes);
    return bytes;
}

// The same bytes on disk (in the page cache after the first pass).
QFile &dataFile()
{
    // Statics are destroyed in reverse order, so the file is closed before the directory that
    // holds it is removed.
    static QTemporaryDir dir;
    static QFile file(dir.filePath(QStringLiteral("data.bin")));
    if (!file.isOpen()) {
        file.open(QIODevice::ReadWrite);
        file.write(data());
        file.flush();
    }
    return file;
}

void BM_Memcpy(benchmark::State &state)
{
    const QByteArray &source = data();
    // Filling the target touches its pages before the loop, so page faults don't count against the
    // first copy.
    QByteArray target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.constData(), size_t(source.size()));
        // Without these two calls the compiler could drop the copy, since nothing reads the
        // target.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

template <Binary::Reader::Mode Mode>
void readWords(benchmark::State &state, QIODevice *device)
{
    for (auto _ : state) {
        Binary::Reader reader(device, Mode);
        quint32 sum = 0;
        // The guard stops before a partial word. The sum may wrap, which is well defined for
        // unsigned values; it exists so that the reads can't be optimized away.
        while (reader.bytesLeft() >= 4)
            sum += reader.readUInt32().value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * device->size());
}

void BM_ReaderUInt32BigEndianBuffer(benchmark::State &state)
{
    // QBuffer needs a pointer to a non-const array, which data() doesn't give. The copy shares its
    // bytes with the original, as the buffer is only read.
    QByteArray bytes = data();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    readWords<Binary::Reader::BigEndian>(state, &buffer);
}
BENCHMARK(BM_ReaderUInt32BigEndianBuffer)->Unit(benchmark::kMillisecond);

void BM_ReaderUInt32LittleEndianBuffer(benchmark::State &state)
{
    QByteArray bytes = data();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    readWords<Binary::Reader::LittleEndian>(state, &buffer);
}
BENCHMARK(BM_ReaderUInt32LittleEndianBuffer)->Unit(benchmark::kMillisecond);

void BM_ReaderUInt32File(benchmark::State &state)
{
    readWords<Binary::Reader::BigEndian>(state, &dataFile());
}
BENCHMARK(BM_ReaderUInt32File)->Unit(benchmark::kMillisecond);

void BM_ReaderByteFile(benchmark::State &state)
{
    QFile &file = dataFile();
    for (auto _ : state) {
        Binary::Reader reader(&file);
        quint32 sum = 0;
        while (!reader.atEnd())
            sum += reader.readByte().value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ReaderByteFile)->Unit(benchmark::kMillisecond);

// Walks a large WAV file and reads its samples in blocks through the data
// chunk's reader, the way an audio reader does.
void BM_WalkWavReadBlocks(benchmark::State &state)
{
    QByteArray file = wavFile(data());
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        Binary::IffContainer top = Binary::Riff(Binary::Reader(&buffer, Binary::Reader::LittleEndian)).topLevelChunk(false);
        qint64 read = 0;
        for (Binary::IffChunk chunk = top.nextChunk(); !chunk.isNull(); chunk = top.nextChunk()) {
            if (chunk.id() != "data")
                continue;
            Binary::Reader samples = chunk.reader();
            while (!samples.atEnd()) {
                // qMin works in 64 bits, so the narrowing to int never sees more than 65536. The
                // 64 MiB of samples come out as 1,024 full blocks.
                const QByteArray block = samples.readBytes(int(qMin<qint64>(65536, samples.bytesLeft())));
                read += block.size();
                benchmark::DoNotOptimize(block.constData());
            }
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_WalkWavReadBlocks)->Unit(benchmark::kMillisecond);

// The same, decoding every 32-bit stereo frame through the chunk's reader.
void BM_WalkWavReadFrames(benchmark::State &state)
{
    QByteArray file = wavFile(data());
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        Binary::IffContainer top = Binary::Riff(Binary::Reader(&buffer, Binary::Reader::LittleEndian)).topLevelChunk(false);
        quint32 sum = 0;
        for (Binary::IffChunk chunk = top.nextChunk(); !chunk.isNull(); chunk = top.nextChunk()) {
            if (chunk.id() != "data")
                continue;
            Binary::Reader samples = chunk.reader();
            // One 32-bit read covers a frame of two 16-bit samples, so this takes 16,777,216 reads
            // where the block walk takes 1,024.
            while (samples.bytesLeft() >= 4)
                sum += samples.readUInt32().value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_WalkWavReadFrames)->Unit(benchmark::kMillisecond);

// Walking alone: one million 56-byte chunks, headers read, data skipped.
void BM_WalkManyChunks(benchmark::State &state)
{
    // A 56-byte chunk takes 64 bytes with its header, so the file is 64,000,000 + 4 + 8 =
    // 64,000,012 bytes.
    QByteArray file = manyChunksFile(56, 1000000);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        Binary::IffContainer top = Binary::Riff(Binary::Reader(&buffer, Binary::Reader::LittleEndian)).topLevelChunk(false);
        int chunks = 0;
        for (Binary::IffChunk chunk = top.nextChunk(); !chunk.isNull(); chunk = top.nextChunk())
            ++chunks;
        benchmark::DoNotOptimize(chunks);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
    // kIsRate divides the total by the measured time. The 1000000 has to match the count given to
    // manyChunksFile().
    state.counters["chunks/s"] = benchmark::Counter(1000000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkManyChunks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
