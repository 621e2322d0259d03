#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace AssetIO {

//! The top-level clips of a CatDV catalogue grouped by INDEX, each group a
//! small document of its own: the catalogue's root element around the clips
//! of that INDEX. A query of one clip then reads that clip rather than the
//! whole catalogue, which made an import of every clip of a file grow with
//! the square of the clip count. Built in one pass over the file; a file it
//! cannot split (a DTD whose entities the clips may use, a parse error) has
//! no index, and its queries run over the whole file as before.
class CatDVCatalogueIndex
{
public:
    CatDVCatalogueIndex() = default;
    explicit CatDVCatalogueIndex(const QByteArray &bytes);

    bool isValid() const { return m_valid; }
    //! The root element holding every top-level clip of that INDEX, in file
    //! order; the bare root element when there is none.
    QByteArray clipDocument(const QString &index) const;

    //! Whether a query of one clip ("/ROOT/CLIP[@INDEX=\"n\"]/...") can
    //! reach nothing but that clip's own subtree, so that it gives the same
    //! result on the clip's document as on the whole catalogue: no union or
    //! other operator, no function, no variable, no parent or other axis
    //! leading out, no absolute path inside a predicate.
    static bool staysInClip(const QString &query);

private:
    bool m_valid = false;
    QString m_rootStart;
    QString m_rootEnd;
    QHash<QString, QString> m_clips;
};

} // namespace AssetIO
