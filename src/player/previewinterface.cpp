/*
 * Supplies the defaults of a preview that offers transport control but cannot record: each
 * recording request is refused with false, and isRecording() follows from state().
 */
#include "player/previewinterface.h"

PreviewInterface::PreviewInterface(QObject *parent) : QObject(parent)
{
    // A queued connection looks an argument's type up by name, so State is registered before an
    // object can emit stateChanged().
    qRegisterMetaType<PreviewInterface::State>("PreviewInterface::State");
}

PreviewInterface::~PreviewInterface() = default;

bool PreviewInterface::canRecord()
{
    return false;
}

bool PreviewInterface::hasTransportControl()
{
    return true;
}

bool PreviewInterface::hasControl()
{
    return false;
}

bool PreviewInterface::isRecording()
{
    return state() == Recording;
}

bool PreviewInterface::startRecord()
{
    return false;
}

bool PreviewInterface::stopRecord()
{
    return false;
}

bool PreviewInterface::chunkNow(const Media::Timecode &)
{
    return false;
}
