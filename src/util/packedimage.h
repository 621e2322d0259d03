#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace Util {

//! A picture kept as its PNG bytes and decoded when it is looked at: a row of a
//! long log keeps a few kilobytes instead of the whole decoded picture. The
//! last pictures decoded stay in a bounded cache shared by the process, so a
//! table painting its visible rows decodes each once. The bytes are the ones
//! imageToPng gives, so what is uploaded is the picture as it was set.
//!
//! Only formats that come back from PNG pixel for pixel are packed; a picture
//! in any other format is kept as it is. Copies share the bytes; thread-safe
//! like an implicitly shared Qt value.
class PackedImage
{
public:
    PackedImage() = default;
    explicit PackedImage(const QImage &image);

    bool isNull() const { return m_size.isEmpty() && m_plain.isNull(); }
    //! The picture as it was given (same pixels, size and format).
    QImage image() const;
    //! The picture's PNG bytes (encoded now when it was kept unpacked).
    QByteArray png() const;
    //! The bytes this value keeps for the picture.
    qint64 heldBytes() const;
    //! Equal for copies of one packed value, different for two values packed
    //! separately even with equal pixels.
    quint64 key() const { return m_key; }

    //! Pixel equality, as QImage's.
    bool operator==(const PackedImage &other) const;
    bool operator!=(const PackedImage &other) const { return !(*this == other); }

    //! Drops the decoded pictures that the process keeps.
    static void clearCache();

private:
    QByteArray m_png;
    QImage m_plain;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    quint64 m_key = 0;
};

} // namespace Util
