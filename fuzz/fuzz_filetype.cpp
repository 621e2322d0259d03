// Resolves every ambiguous file type against arbitrary leading bytes, and
// tests the bytes against every registered type.
#include "util/filetype.h"

#include <cstddef>
#include <cstdint>

// Resolves a fixed set of types, built on the first call, against the input, then runs the matcher
// of each registered type over the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static const QList<Util::FileType> ambiguous = {
        Util::FileType(), Util::FileType::mxf(), Util::FileType(QStringLiteral("mpg")),
        Util::FileType(QStringLiteral("snd"))};
    static const QList<const Util::FileTypeImpl *> all = Util::FileTypeImpl::allTypes();
    // Borrows the fuzzer's memory without copying, so it must not outlive this call.
    const QByteArray header = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size));
    for (const Util::FileType &type : ambiguous) {
        const Util::FileTypeImpl *found = Util::FileTypeImpl::resolve(type.impl(), header);
        // An ambiguous answer passes only when it is also the null type.
        if (!found || (found->isAmbiguous() && !found->isNull()))
            __builtin_trap();
    }
    for (const Util::FileTypeImpl *type : all)
        type->matches(header);
    return 0;
}
