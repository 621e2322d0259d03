#pragma once

#include "assets/clip.h"
#include "database/field.h"
#include "player/fileplayer.h"

#include <QHostAddress>
#include <QUrl>

#include <memory>

class MediaInput;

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

    //! What opening a clip's proxy gave: the opened input, or why it is not
    //! there (no proxy, no files server known, or the server's answer).
    struct ProxyOpening
    {
        ProxyOpening();
        ProxyOpening(ProxyOpening &&) noexcept;
        ProxyOpening &operator=(ProxyOpening &&) noexcept;
        ~ProxyOpening();

        Kelm::ClipPtr clip;
        QString proxyName;
        std::unique_ptr<MediaInput> input;
        //! Why it did not open, in words for the user; empty when it opened or
        //! the clip had no proxy.
        QString failure;
        //! Whether the player says Invalid when it takes this opening without
        //! an input (a proxy that was asked for and did not open leaves it
        //! as it is).
        bool announceInvalid = true;
    };
    //! Opens the clip's proxy from the files server. It waits as long as the
    //! proxy cache waits for the server, so the window calls it off its own
    //! thread and hands the result to setOpenedClip.
    static ProxyOpening openProxy(const Kelm::ClipPtr &clip);
    //! Whether the clip's proxy is the one this player has open: setClip then
    //! rereads its timing and opens nothing.
    bool hasProxyOf(const Kelm::ClipPtr &clip) const;
    //! Takes an opening made by openProxy for its clip.
    void setOpenedClip(ProxyOpening opening);

public slots:
    //! Opens the clip's proxy on the calling thread (see openProxy).
    void setClip(Kelm::ClipPtr clip);
    void onClipChanged(Kelm::Field field);
    void reset() override;

private:
    void rereadTiming();

    Kelm::ClipPtr m_clip;
    QString m_openFailure;
};
