/*
 * Connects the R3D and Blackmagic RAW clip types to the classes that read them. Containers are
 * registered by file type and decoders by encoding family, each as a small function that builds
 * the object on demand, so no clip is opened here.
 */
#include "media/reader/raw/camerarawformats.h"

#include "media/reader/containerchoice.h"
#include "media/reader/decoderchoice.h"
#include "media/reader/raw/brawcontainer.h"
#include "media/reader/raw/brawdecoder.h"
#include "media/reader/raw/brawsdk.h"
#include "media/reader/raw/r3ddecoder.h"
#include "media/reader/raw/r3dproxycontainer.h"
#include "media/reader/raw/r3dsdk.h"
#include "util/settings.h"

namespace Media {

namespace {

const Encoding::Family r3dFamily = 28;
const Encoding::Family brawFamily = 46;

} // namespace

void registerCameraRawFormats()
{
    // The library folders are settings of their own (empty: not installed).
    Settings::Key r3dFolder(R3d::SDK::folderSetting());
    Settings::Key brawFolder(BRaw::Sdk::folderSetting());
    ContainerChoice::registerMaker(Util::FileType::r3d(),
                                   [](const OpenSpec &spec) { return std::make_unique<R3dProxyContainer>(spec); });
    ContainerChoice::registerMaker(Util::FileType::braw(),
                                   [](const OpenSpec &spec) { return std::make_unique<BRawContainer>(spec); });
    // The container argument is ignored: the decoder is made from the encoding alone. The lambda
    // captures nothing, so it can be called long after this function has returned.
    DecoderChoice::registerMaker(r3dFamily, [](Container &, const Encoding &encoding) {
        return std::make_unique<R3dDecoder>(encoding);
    });
    DecoderChoice::registerMaker(brawFamily, [](Container &, const Encoding &encoding) {
        return std::make_unique<BRawDecoder>(encoding);
    });
}

} // namespace Media
