/*
 * Turns a preview description into a video and an audio socket and hands both to the display base.
 * A new description first tears down the running preview, then opens sockets only if it is usable.
 */
#include "ingest/tulvopreview.h"

#include "ingest/framesockets.h"

#include <QDebug>
#include <QTcpSocket>

namespace Ingest {

TulvoPreview::TulvoPreview(MediaPlayerWidget *widget, QObject *parent) : Display(widget, parent) {}

TulvoPreview::~TulvoPreview() = default;

void TulvoPreview::setPreviewDescription(const PreviewDescription &description)
{
    qDebug() << "TulvoPreview::setPreviewDescription: " << description.hostAddress.toString()
             << description.videoPort << description.audioPort;
    // Setting the same description again must not interrupt a running picture.
    if (description.hostAddress == m_description.hostAddress && description.videoPort == m_description.videoPort
        && description.audioPort == m_description.audioPort) {
        qDebug() << " - no change";
        return;
    }
    reset();
    // Stored even when unusable, so that setting the earlier host again after a stop counts as a
    // change and reopens the sockets.
    m_description = description;
    if (description.isUsable()) {
        QTcpSocket *video = FrameSockets::open(description.hostAddress, description.videoPort,
                                               QStringLiteral("VIDEO"), QUuid(), "TulvoPreview");
        QTcpSocket *audio = FrameSockets::open(description.hostAddress, description.audioPort,
                                               QStringLiteral("AUDIO"), QUuid(), "TulvoPreview");
        showSockets(video, audio);
    }
    emit stateChanged(state());
}

} // namespace Ingest
