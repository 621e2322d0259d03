#pragma once

#include "util/filetype.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace Media {

//! The files that make up one clip for the readers: the primary media file,
//! separate audio and data files, the container type when it is known, an
//! audio offset, and whether the files lie on a fast device.
class OpenSpec
{
public:
    OpenSpec() = default;

    QUrl primary() const { return m_primary; }
    void setPrimary(const QUrl &url) { m_primary = url; }
    void setPrimary(const QString &localPath) { m_primary = QUrl::fromLocalFile(localPath); }
    void setPrimary(const QFileInfo &info) { m_primary = QUrl::fromLocalFile(info.absoluteFilePath()); }

    QList<QUrl> audio() const { return m_audio; }
    void setAudio(const QList<QUrl> &audio) { m_audio = audio; }
    void setAudioFiles(const QStringList &localPaths);
    QList<QUrl> data() const { return m_data; }
    void setData(const QList<QUrl> &data) { m_data = data; }

    Util::FileType fileType() const { return m_container; }
    void setFileType(const Util::FileType &type) { m_container = type; }
    quint32 audioOffset() const { return m_audioOffset; }
    void setAudioOffset(quint32 offset) { m_audioOffset = offset; }

    //! Set by the device store; carried with the OpenSpec, not interpreted by the readers.
    bool fastDevice() const { return m_fastDevice; }
    void setFastDevice(bool fast) { m_fastDevice = fast; }
    bool flag() const { return m_fastDevice; }
    void setFlag(bool flag) { m_fastDevice = flag; }

    //! A variant map holding only what is set ("primary", "audio", "data",
    //! "container", "audio_offset"); the fast-device flag is not part of it.
    QVariant toVariant() const;
    //! Replaces each field whose key is present; the container is read back
    //! as a file-name suffix. Always true.
    bool fromVariant(const QVariant &variant);

private:
    QUrl m_primary;
    QList<QUrl> m_audio;
    QList<QUrl> m_data;
    Util::FileType m_container;
    quint32 m_audioOffset = 0;
    bool m_fastDevice = true;
};

} // namespace Media
