#pragma once

#include <QByteArray>
#include <QMetaType>

#include <initializer_list>

class QDebug;

namespace Mxf {

//! A SMPTE universal label (16 bytes) as it names KLV packets, metadata sets
//! and codings. The default key is empty. Keys compare and order byte-wise,
//! unsigned, so they can key ordered maps.
class Key
{
public:
    static constexpr int Size = 16;
    //! Byte 7 of a SMPTE label: the registry version.
    static constexpr int VersionByte = 7;

    Key() = default;
    //! The bytes as given (a valid key holds exactly 16).
    explicit Key(const QByteArray &bytes) : m_bytes(bytes) {}
    Key(const uchar *bytes, int size) : m_bytes(reinterpret_cast<const char *>(bytes), size) {}
    //! The SMPTE prefix 06 0E 2B 34 followed by the twelve bytes.
    static Key smpte(std::initializer_list<quint8> twelve);
    static Key smpte(const quint8 *twelve);
    //! The array when it holds exactly 16 bytes, else an empty key with a warning.
    static Key fromSixteenByteArray(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    int size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    bool isValid() const { return m_bytes.size() == Size; }
    //! Byte i, or 0 past the end.
    quint8 at(int i) const { return i >= 0 && i < m_bytes.size() ? quint8(m_bytes.at(i)) : 0; }
    QString toHex() const;

    bool operator==(const Key &other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const Key &other) const { return m_bytes != other.m_bytes; }
    bool operator<(const Key &other) const;

    //! Equal once the version bytes are cleared; false (with two debug lines)
    //! when either key is not 16 bytes long.
    bool matchesIgnoringVersion(const Key &other) const;

    // Well-known keys.
    static Key klvFill();
    static Key primer();
    static Key randomIndexPack();
    static Key indexTableSegment();
    static Key materialPackage();
    static Key sourcePackage();
    static Key track();
    static Key sequence();
    static Key sourceClip();
    static Key timecodeComponent();
    static Key essenceContainerData();
    static Key networkLocator();
    static Key taggedValue();
    static Key cdciEssenceDescriptor();
    static Key rgbaVideoDescriptor();
    static Key mpeg2VideoDescriptor();
    static Key arriVideoDescriptor();
    static Key genericAudioDescriptor();
    static Key waveAudioDescriptor();
    static Key aes3AudioDescriptor();
    static Key ancDataDescriptor();
    static Key aafFrameSampleSize();
    static Key aafImageSize();
    static Key avidResolutionId();
    static Key aafObjectModelRoot();
    static Key aafObjectDirectory();
    //! kind 2 header, 3 body, 4 footer; status 1 open incomplete, 2 closed
    //! incomplete, 3 open complete, 4 closed complete.
    static Key partitionPack(int kind, int status);

    enum PartitionKind { HeaderKind = 2, BodyKind = 3, FooterKind = 4 };

    // Key tests.
    bool isHeaderPartition() const { return partitionKind() == HeaderKind; }
    bool isBodyPartition() const { return partitionKind() == BodyKind; }
    bool isFooterPartition() const { return partitionKind() == FooterKind; }
    bool isPartitionPack() const { return partitionKind() != 0; }
    //! 2, 3 or 4 for a partition pack key, else 0.
    int partitionKind() const;
    //! 1 to 4 for a partition pack key, else 0.
    int partitionStatus() const;
    bool isEssenceElement() const;
    bool isPictureElement() const;
    bool isSoundElement() const;
    bool isDataElement() const;
    bool isSystemItem() const;
    bool isVideoDescriptor() const;
    bool isAudioDescriptor() const;
    bool isAncDataDescriptor() const;

private:
    QByteArray m_bytes;
};

//! The key's hex digits and its name from the key-name dictionary.
QDebug operator<<(QDebug debug, const Key &key);

} // namespace Mxf

Q_DECLARE_METATYPE(Mxf::Key)
