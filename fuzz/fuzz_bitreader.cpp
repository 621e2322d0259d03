// Drives the bit reader and the byte reader under it with operations taken
// from the input's first bytes, over the rest of the input.
#include "util/bitreader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // The first 16 bytes are operations, so an input of exactly 16 runs them over an empty
    // payload.
    if (size < 16)
        return 0;
    const uint8_t *ops = bytes;
    QByteArray payload(reinterpret_cast<const char *>(bytes + 16), int(size - 16));

    {
        Mem::BlockPtr block = Mem::Section::wrap(payload.data(), quint32(payload.size()));
        Binary::BitReader bits(Mem::Section::whole(block).mid(ops[0] % 8, quint32(payload.size())));
        for (int i = 1; i < 16; ++i) {
            // The low six bits are the operand, 0 to 63, and the top two pick the operation.
            const int n = ops[i] & 0x3f;
            switch (ops[i] >> 6) {
            case 0: bits.readBits(n % 33); break;
            case 1: bits.readBits64(n); break;
            // Skips run from -64 to 755 bits, so operands below 5 move backwards: 4 gives -12, 5
            // gives 1.
            case 2: bits.skipBits(n * 13 - 64); break;
            // The explicit length 3 is needed because the literal starts with NUL bytes; n % 4
            // then takes a prefix of 0 to 3 bytes.
            default: bits.matchBytes(QByteArray("\0\0\x01", 3).left(n % 4)); break;
            }
            if (bits.bytePosition() < 0 || bits.bytePosition() > payload.size())
                __builtin_trap();
        }
    }
    {
        QBuffer buffer(&payload);
        buffer.open(QIODevice::ReadOnly);
        Binary::Reader reader(&buffer, ops[0] & 1 ? Binary::Reader::LittleEndian : Binary::Reader::BigEndian);
        Binary::Reader sub = reader.createSubReader(ops[1], ops[2] * 7);
        for (int i = 3; i < 16; ++i) {
            // Bit 7 picks the reader, bits 5 and 6 the operation, the low five the operand. 0xC3
            // makes the sub-reader skip 3 * 9 - 140 = -113 bytes, and operands up to 15 all skip
            // backwards.
            Binary::Reader &r = ops[i] & 0x80 ? sub : reader;
            const int n = ops[i] & 0x1f;
            switch ((ops[i] >> 5) & 3) {
            case 0: r.readUInt64(); r.readUInt16(); break;
            case 1: r.readBytes(n * 5); r.readDouble64(); break;
            case 2: r.skipBytes(n * 9 - 140); break;
            default: r.seek(n * 3); r.matchBytes(QByteArray(1, char(n))); break;
            }
            // The cursor never leaves its section.
            if (r.position() < r.section().offset() || r.position() > r.section().end())
                __builtin_trap();
        }
    }
    return 0;
}
