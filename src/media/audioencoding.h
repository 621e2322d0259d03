#pragma once

#include "media/audiopacking.h"

#include <QList>
#include <QMetaType>
#include <QString>

class QDataStream;

//! The encoding of audio samples (PCM of each width and byte order, A-law,
//! mu-law, AES3, MPEG audio, WMA, AAC, NDI float, AC3). Every known encoding
//! sits in one process-wide registry keyed by id; records and streams name an
//! encoding by its internal name.
class AudioEncoding
{
public:
    enum Family : qint32 {
        FamilyNull = 0,
        FamilyUnknown = 1,
        FamilyPcm = 2,
        FamilyALaw = 3,
        FamilyMuLaw = 4,
        FamilyAes3 = 5,
        FamilyMpeg = 6,
        FamilyWma = 7,
        FamilyAac = 8,
        FamilyNdi = 9,
        FamilyAc3 = 10,
    };

    //! The null encoding: id 0, family unknown, no name.
    AudioEncoding() = default;
    AudioEncoding(int id, Family family, int bits, const QString &internalName)
        : m_id(id), m_family(family), m_bits(bits), m_internalName(internalName)
    {
    }

    static AudioEncoding unknown();
    static AudioEncoding pcm8s();
    static AudioEncoding pcm8u();
    static AudioEncoding pcm16le();
    static AudioEncoding pcm16be();
    static AudioEncoding pcm24le();
    static AudioEncoding pcm24be();
    static AudioEncoding pcm32le();
    static AudioEncoding pcm32be();
    static AudioEncoding pcm64le();
    static AudioEncoding pcm64be();
    static AudioEncoding pcmf16le();
    static AudioEncoding pcmf24le();
    static AudioEncoding pcmf32le();
    static AudioEncoding pcmf64le();
    static AudioEncoding pcmf32be();
    static AudioEncoding alaw();
    static AudioEncoding mulaw();
    static AudioEncoding aes316();
    static AudioEncoding aes320();
    static AudioEncoding aes324();
    static AudioEncoding mp1();
    static AudioEncoding mp2();
    static AudioEncoding mp3();
    static AudioEncoding wma();
    static AudioEncoding aac();
    static AudioEncoding ac3();
    static AudioEncoding eac3();
    //! SMPTE 302M at a bit depth: id 903, named "aes3302m" and the depth; not registered.
    static AudioEncoding aes3302m(int bits);

    static AudioEncoding fromInternalName(const QString &name);
    //! The PCM encoding whose sample layout is the packing.
    static AudioEncoding fromAudioPacking(const Media::AudioPacking &packing);
    //! Every registered encoding in ascending id order.
    static QList<AudioEncoding> all();

    int id() const { return m_id; }
    Family family() const { return m_family; }
    int bits() const { return m_bits; }
    const QString &internalName() const { return m_internalName; }
    bool hasOption() const { return m_hasOption; }
    int option() const { return m_option; }
    bool isNull() const { return m_id == 0; }

    QString displayName() const;
    QString familyName() const;
    //! The sample layout a PCM encoding stands for; a default packing for other families.
    Media::AudioPacking audioPacking() const;

    bool operator==(const AudioEncoding &other) const { return m_id == other.m_id; }
    bool operator!=(const AudioEncoding &other) const { return m_id != other.m_id; }

private:
    qint32 m_id = 0;
    Family m_family = FamilyUnknown;
    qint32 m_bits = 0;
    QString m_internalName;
    bool m_hasOption = false;
    qint32 m_option = 0;
};

//! The internal name only; reading resolves it through the registry.
QDataStream &operator<<(QDataStream &stream, const AudioEncoding &encoding);
QDataStream &operator>>(QDataStream &stream, AudioEncoding &encoding);
QDebug operator<<(QDebug debug, const AudioEncoding &encoding);

Q_DECLARE_METATYPE(AudioEncoding)
