#pragma once

#include "assets/sequence.h"

#include <QAbstractTableModel>

struct DroppedRange;

//! The entries of one live sequence as a table, one row per entry in sequence
//! order. It follows the sequence's own announcements, so every view of the
//! sequence (timeline, other browsers) stays in step with it; rows removed or
//! pasted here are made on the sequence itself.
class SequenceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    class SequenceModelPrivate;

    enum Column { NameColumn = 0, ThumbnailColumn = 1, InColumn = 2, OutColumn = 3, DurationColumn = 4, ColumnCount };
    //! The process-wide id of the row's entry (what other views select by).
    static constexpr int EntryIdRole = Qt::UserRole + 1;
    //! The MIME format entries are copied and pasted in.
    static QString entryListFormat() { return QStringLiteral("application/sequence.entry.list"); }
    //! Names the model and the entries a drag carries, for a move; a drop here
    //! moves them: within the sequence the entries themselves, from another one
    //! a copy, the source going only once the copy is stored.
    static QString moveFormat();

    explicit SequenceModel(QObject *parent = nullptr);
    ~SequenceModel() override;

    void setSequence(const Kelm::SequencePtr &sequence);
    Kelm::SequencePtr sequence() const;
    bool isReadOnly() const;
    //! The entry of \a row; an empty entry out of range.
    Kelm::SequenceEntry entry(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    //! Inserts the ranges of a sequence-entry payload after \a parent's row, at
    //! \a row, or at the end, each only when the sequence takes its clip.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    //! Removes the entries from the sequence at once; the server is asked off the
    //! window's thread, and an entry it keeps comes back with error().
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    //! Adds the range of \a clip to the live \a sequence at \a position (-1 appends)
    //! when the sequence takes the clip; \a error says why not.
    static bool insertRange(const Kelm::SequencePtr &sequence, const Kelm::ClipPtr &clip, const DroppedRange &range,
                            int position, QString *error);

signals:
    void error(QString message);

public slots:
    void onEntryAdded(Kelm::SequenceEntry entry, int position);
    void onEntryRemoved(Kelm::SequenceEntry entry, int position);

private:
    static QString removalError(const Kelm::SequenceEntry &entry);
    bool moveWithin(const QList<int> &keys, int position);

    SequenceModelPrivate *d;
};
