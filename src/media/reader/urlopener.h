#pragma once

#include <QUrl>

#include <memory>

class QIODevice;

namespace Media {

//! The process-wide opener of a media URL as a read-only device. Containers
//! never open files themselves: they call openUrl, so local media and media
//! served by an installed subclass (the proxy cache serves "http") are read
//! by the same containers. The base serves "file" URLs.
class UrlOpener
{
public:
    UrlOpener();
    virtual ~UrlOpener();
    UrlOpener(const UrlOpener &) = delete;
    UrlOpener &operator=(const UrlOpener &) = delete;

    //! The device of the URL opened read-only, or null (with a warning).
    virtual std::unique_ptr<QIODevice> open(const QUrl &url);
    //! A new, unopened device for the URL; subclasses serve further schemes
    //! and hand the others to this base.
    virtual std::unique_ptr<QIODevice> createDevice(const QUrl &url);

    //! Opens the URL with the current opener; the caller owns the device.
    static std::unique_ptr<QIODevice> openUrl(const QUrl &url);
    //! Deletes the current opener and installs this one (taking ownership);
    //! it also becomes the opener of the FFmpeg input layer. Meant for
    //! start-up, before any clip is opened.
    static void setInstance(UrlOpener *opener);
    //! The current opener (a base opener until setInstance is called).
    static UrlOpener *instance();
    //! The opener the FFmpeg input layer uses: null until setInstance has
    //! been called, and the input layer then falls back on instance().
    static UrlOpener *avInstance();
};

} // namespace Media
