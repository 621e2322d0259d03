/*
 * Keeps the state behind the metadata panel: the shown entry, the model, the layout options and
 * four table pointers. The private object is itself a ViewProvider, so panel code can treat its
 * own tables and those of a provider set from outside alike.
 */
#pragma once

#include "browser/assetmetadatapanel.h"
#include "database/field.h"

#include <QObject>
#include <QTableView>

namespace AssetMetaData {

//! A table that tells whether the user is editing one of its cells.
class EditTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;
    // QAbstractItemView::state() is protected, so the test needs a subclass.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
};

class Panel::PanelPrivate : public QObject, public ViewProvider
{
    Q_OBJECT

public:
    explicit PanelPrivate(Panel *q);

    QTableView *generalView() override { return m_views[0]; }
    QTableView *videoAudioView() override { return m_views[1]; }
    QTableView *timecodeView() override { return m_views[2]; }
    QTableView *commentView() override { return m_views[3]; }
    QList<QTableView *> views() const;

    AssetEntry entry;
    ViewProvider *provider = nullptr;
    Model *model = nullptr;
    int layoutMode = 0;
    bool readOnly = false;

public slots:
    void onAssetChanged(Kelm::Field field);
    void onDataChanged(const QModelIndex &index, const QModelIndex &);

private:
    QTableView *m_views[4] = {};
};

} // namespace AssetMetaData
