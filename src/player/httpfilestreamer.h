#pragma once

#include "assets/clip.h"
#include "database/field.h"
#include "player/fileplayer.h"

#include <QHostAddress>
#include <QUrl>

//! Plays a clip's proxy file from the family's HTTP file service.
class HttpFileStreamer : public FilePlayer
{
    Q_OBJECT

public:
    HttpFileStreamer(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~HttpFileStreamer() override;

    bool isRecording() override;
    Kelm::ClipPtr clip() const { return m_clip; }

    struct FileServer
    {
        QHostAddress address;
        quint16 port = 0;
    };
    //! The file server the admin server names, else the one service discovery
    //! finds (with the admin server's port); a null address when neither knows.
    static FileServer fileServer();
    //! "host:port/proxy/<location>" of the clip's proxy, empty without one.
    static QString proxyDisplayName(Kelm::ClipPtr clip);
    //! The proxy URL on the file server, or an empty URL (with a warning)
    //! when the name could step out of the proxy folder.
    static QUrl proxyUrl(const QHostAddress &address, quint16 port, const QString &proxyName);
    //! "host:port" of the file server, or words saying it is not known.
    static QString fileServerName();
    //! What a player shows while a proxy is being opened: the server and how
    //! long it is waited for.
    static QString openingText();
    //! Why the last clip given could not be opened, in words for the user;
    //! empty when it opened or had no proxy to open.
    QString openFailure() const { return m_openFailure; }

public slots:
    void setClip(Kelm::ClipPtr clip);
    void onClipChanged(Kelm::Field field);
    void reset() override;

private:
    void rereadTiming();

    Kelm::ClipPtr m_clip;
    QString m_openFailure;
};
