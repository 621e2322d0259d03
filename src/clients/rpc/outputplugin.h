/*
 * Declares a client whose slots each make one call to the server and whose one signal, pingClient,
 * is emitted by handleSignalPacket for signal number 0.
 */
#pragma once

#include "clients/rpc/clientobject.h"
#include "clients/rpc/ingestexceptions.h"
#include "data/outputformat.h"
#include "media/frameformat.h"

#include <QUuid>

namespace iingest {

//! The client of an ingest server's output plug-in ("OutputPlugin"), linked to
//! one plug-in by its id text.
class OutputPlugin : public QRPC::ClientObject
{
    Q_OBJECT

public:
    explicit OutputPlugin(QObject *parent = nullptr);

    QString interfaceName() const override;

signals:
    void pingClient();

public slots:
    void pingServer() override;
    void linkToPlugin(const QString &pid);
    QList<Ingest::OutputFormat> getSuitableOutputFormats(const QUuid &uid, const QString &regionalFrameRate);
    QList<Ingest::OutputFormat> getAllOutputFormats();
    QVariant getValue(const QString &key, const QVariant &source);
    // Here source is an int, while getValue takes a QVariant of the same name; an int passed there
    // converts silently.
    bool setValue(const QString &key, const QVariant &value, int source);
    QList<Ingest::OutputFormat> getSuitableOutputFormats(const Media::FrameFormat &frameFormat);

protected:
    void handleSignalPacket(const QByteArray &payload) override;
};

} // namespace iingest
