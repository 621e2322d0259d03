#pragma once

#include "media/reader/wavformat.h"

#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace Wav {

//! A WAV or Broadcast WAV file: its sample format, where its samples lie and
//! the clip metadata of its "bext" and "iXML" chunks.
class File
{
public:
    explicit File(QIODevice *device);
    virtual ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    //! Walks the chunks; true when a "fmt " chunk was seen and there is data.
    bool read();

    const Format *format() const { return m_format.get(); }
    qint64 dataOffset() const { return m_dataOffset; }
    qint64 dataSize() const { return m_dataSize; }
    //! Whole sample sets in the data chunk.
    qint64 sampleSetCount() const;

    std::optional<QString> comment() const { return m_comment; }
    std::optional<QString> project() const { return m_project; }
    std::optional<QString> scene() const { return m_scene; }
    std::optional<QString> take() const { return m_take; }
    std::optional<QString> tape() const { return m_tape; }

private:
    void readBext(Binary::Reader data);
    void readIxml(Binary::Reader data);

    Binary::Reader m_reader;
    std::unique_ptr<Format> m_format;
    qint64 m_dataOffset = 0;
    qint64 m_dataSize = 0;
    std::optional<QString> m_comment;
    std::optional<QString> m_project;
    std::optional<QString> m_scene;
    std::optional<QString> m_take;
    std::optional<QString> m_tape;
};

} // namespace Wav
