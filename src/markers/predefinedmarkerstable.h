#pragma once

#include "markers/predefinedmarker.h"

#include <QFrame>

class ShortCutsSandbox;
class PredefMarksModel;
class QTableView;

//! The predefined-markers table with its up, down, add and remove buttons.
class PredefinedMarkersTable : public QFrame
{
    Q_OBJECT

public:
    explicit PredefinedMarkersTable(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PredefinedMarkersTable() override;

    void setSandbox(ShortCutsSandbox *sandbox);
    void setMarkers(const QList<Markers::PredefinedMarker> &markers);
    QList<Markers::PredefinedMarker> markers() const;
    bool clear();
    PredefMarksModel *model() const;
    QTableView *view() const;

signals:
    void dataChanged();

public:
    class PredefinedMarkersTablePrivate;

private:
    PredefinedMarkersTablePrivate *d;
};

//! The settings dialog's page of predefined markers.
class PredefinedMarkersWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PredefinedMarkersWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void load(ShortCutsSandbox *sandbox);
    //! Stores the table's markers when they differ from those loaded: the stored
    //! text (its spelling, or its absence) stays as it is otherwise.
    void save();
    bool clear();
    PredefinedMarkersTable *table() const { return m_table; }

private:
    PredefinedMarkersTable *m_table;
    QList<Markers::PredefinedMarker> m_loaded;
};
