#include "widgets/kelmsignals.h"

KelmSignals::KelmSignals()
{
    qRegisterMetaType<QList<int>>("QList<int>");
}

KelmSignals *KelmSignals::instance()
{
    // Deliberately never destroyed: receivers may disconnect during static destruction.
    static KelmSignals *hub = new KelmSignals;
    return hub;
}
