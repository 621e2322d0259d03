#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

namespace TestSupport {

class SearchHits;

//! A generated set of assets for the search stand-in to find: every value is
//! worked out from the asset's index when asked, so 100,000 assets cost no
//! memory. What the set holds and how a filter tree matches it is described
//! with `SearchStandIn`.
class SearchCatalogue
{
public:
    enum Kind { Clip, LogEntry, SequenceMarker, Sequence, Image, File };

    static constexpr int defaultSize = 100000;
    static constexpr int maxTreeDepth = 32;

    static std::shared_ptr<const SearchCatalogue> make(int size = defaultSize);

    int size() const { return m_size; }
    static Kind kind(int index);
    //! The text asset \a index holds for a field code ("CLIPNAME", "CUSTOM_x", ...);
    //! empty where the asset has no such value.
    static QString text(int index, const QString &field);
    static bool knowsField(const QString &field);
    static bool knowsMatch(const QString &match);
    //! Whether \a have satisfies \a match against \a wanted (both texts; numbers
    //! when both read as numbers).
    static bool matches(const QString &match, const QString &have, const QString &wanted);
    //! The hit of asset \a index as the service sends it.
    static QVariantMap hit(int index);
    static QVariant sortKey(int index, const QString &by);

    //! The assets \a tree finds, in index order; null with \a error set when the
    //! tree holds a code the catalogue does not know.
    std::shared_ptr<const SearchHits> search(const QVariantMap &tree, QString *error) const;

private:
    explicit SearchCatalogue(int size) : m_size(size) {}

    int m_size;
};

} // namespace TestSupport
