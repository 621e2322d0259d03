#pragma once

#include "media/reader/mov/atomtype.h"
#include "util/binaryreader.h"

#include <QMap>
#include <QString>

namespace Mov {

//! The texts of a movie's user data ("udta"): one per atom type that begins
//! with the byte 0xA9 (0xA9 "nam" the title, 0xA9 "cmt" the comment, ...).
class UserData
{
public:
    virtual ~UserData() = default;

    //! Reads a "udta" payload.
    void read(Binary::Reader &reader);
    //! The text stored under the type, or a null text.
    QString value(const AtomType &type) const { return m_texts.value(type); }

private:
    static QString readText(Binary::Reader &reader);

    QMap<AtomType, QString> m_texts;
};

} // namespace Mov
