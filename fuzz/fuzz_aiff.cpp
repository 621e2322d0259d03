// fuzz-libs: kelm_media_reader
// Opens arbitrary bytes as an AIFF or AIFF-C file through the reader factory
// and decodes every sample the container offers, as a player would.
#include "fuzz_audioreader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return FuzzAudioReader::initialize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzAudioReader::readAll(bytes, size, Util::FileType::aiff());
    return 0;
}
