#pragma once

#include "markers/predefinedmarker.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>

#include "shortcuts/shortcutssandbox.h"

//! The predefined-markers editor's rows: number, colour, comment and shortcut.
//! Row i owns the sandbox command of position i, renumbered on every change.
class PredefMarksModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    //! Shows a refusal (title, text); a message box unless a test sets another.
    using Prompt = std::function<void(const QString &, const QString &)>;

    explicit PredefMarksModel(QObject *parent = nullptr);

    void setSandbox(ShortCutsSandbox *sandbox) { m_sandbox = sandbox; }
    void setMarkers(const QList<Markers::PredefinedMarker> &markers);
    QList<Markers::PredefinedMarker> markers() const { return m_markers; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    bool moveRow(int from, int to);
    bool isShortcutAvailable(int row, const QKeySequence &sequence) const;
    //! Puts one sandbox command per row in place of the predefined markers'
    //! commands (one change of the sandbox); rows added, moved or removed do so
    //! themselves.
    void registerShortcuts();

    //! The rows a drag of this model carries; empty for data of any other source
    //! or with a count that does not match.
    QList<int> draggedRows(const QMimeData *data) const;

    static void setPrompt(Prompt prompt);

signals:
    void itemMoved(QModelIndex new_index);

private:
    QList<Markers::PredefinedMarker> m_markers;
    bool m_editable = true;
    QPointer<ShortCutsSandbox> m_sandbox;
};
