/*
 * Derives a spec with another channel count and prints specs for debugging, in a form such as "le
 * 16 2 ch @ 48000 Hz".
 */
#include "media/audiospec.h"

#include <QDebug>

namespace Media {

AudioSpec AudioSpec::withChannelCount(int n) const
{
    // A null spec yields a default one, so its sample rate is dropped too.
    if (isNull())
        return AudioSpec();
    return AudioSpec(m_packing, m_sampleRate, n);
}

QDebug operator<<(QDebug debug, const AudioSpec &spec)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << spec.packing().toString() << ' ' << spec.channelCount() << " ch @ "
                              << spec.sampleRate() << " Hz";
    return debug;
}

} // namespace Media
