#pragma once

#include "search/searchnode.h"

#include <QStringList>
#include <QUuid>

namespace Kelm {
class CustomMetaDataConfigurationData;
class MediaSpaceData;
} // namespace Kelm

namespace Search {

//! What a search is: a name, an identity, the root of its filter tree and the mask
//! of the kinds of things wanted. Two descriptions are equal when their trees are.
class Description
{
public:
    Description() = default;
    explicit Description(const QString &name) : name(name) {}

    bool operator==(const Description &other) const { return root == other.root; }
    bool operator!=(const Description &other) const { return !(*this == other); }
    bool isValid() const { return root.isValid(); }

    //! One filter: the media space's uuid (in braces) among MEDIA_SPACES_UUIDS.
    static Description forMediaSpace(const Kelm::MediaSpaceData &mediaSpace);
    //! The quick search: tags ("#marker", "#clip", "#subclip", "#sequences",
    //! "#images") choose the kinds and fields; each word becomes a node that
    //! matches any of them, text custom fields of the template included.
    static Description fromQuickSearch(const QString &text, const Kelm::CustomMetaDataConfigurationData &templ);
    //! The tree as it is sent: every node has filters or children, and an
    //! equality whose text holds several keywords becomes a node of its own.
    static Description normalised(Description description);

    //! Stored bytes that did not read as a description (cut short, or of a format
    //! this version does not know); see the stream operators.
    bool isUnreadable() const { return !unreadable.isEmpty(); }

    QString name;
    QUuid uuid;
    SearchNode root;
    qint32 kinds = SEARCH_ALL_FIELDS;
    QString userName;
    bool flags[3] = { false, false, false };
    QStringList list;
    //! The stream format the description was read in; it is written in it again
    //! while that format can hold it.
    qint32 format = 3;
    //! The stored form of a description that did not read, from its format number
    //! on; the description is otherwise empty and streams these bytes back as they
    //! were.
    QByteArray unreadable;
};

//! Reads formats 1 to 3, and writes a description in the format it was read in
//! (format 1: name, rule and root filters, no uuid; format 2: the same with the
//! uuid; format 3: name, uuid and the whole tree) as long as that format can hold
//! it, else in format 3: a stored search read and stored again is the same bytes,
//! and a settings file written over it keeps it. Kinds, user name, flags and the
//! list are not streamed.
//!
//! A stored search that does not read (cut short, an unknown format) leaves the
//! stream failed, a warning, and a description that keeps the bytes from its format
//! number to the end of a random-access device and writes them back unchanged.
//! QSettings hands a value's reader the closing parenthesis of its "@Variant(...)"
//! as the last byte, at Qt 4.0's stream version: that byte is not kept.
QDataStream &operator<<(QDataStream &stream, const Description &description);
QDataStream &operator>>(QDataStream &stream, Description &description);
QDebug operator<<(QDebug debug, const Description &description);

} // namespace Search

Q_DECLARE_METATYPE(Search::Description)
