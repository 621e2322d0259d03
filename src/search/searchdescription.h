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

    QString name;
    QUuid uuid;
    SearchNode root;
    qint32 kinds = SEARCH_ALL_FIELDS;
    QString userName;
    bool flags[3] = { false, false, false };
    QStringList list;
};

//! Format 3: name, uuid, root. Reads formats 1 to 3; kinds, user name, flags and
//! the list are not streamed.
QDataStream &operator<<(QDataStream &stream, const Description &description);
QDataStream &operator>>(QDataStream &stream, Description &description);
QDebug operator<<(QDebug debug, const Description &description);

} // namespace Search

Q_DECLARE_METATYPE(Search::Description)
