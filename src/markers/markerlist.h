#pragma once

#include "markers/markerlistentry.h"

#include <QObject>

namespace Markers {

//! What the rest of the client does with the markers of the sequence the
//! markers panel shows; ids are local ids. It also holds the colour and the
//! comment that new markers take when they come without one.
class MarkerList : public QObject
{
    Q_OBJECT

public:
    explicit MarkerList(QObject *parent = nullptr) : QObject(parent) {}

    static QColor newMarkerColour();
    //! An invalid colour stores green.
    static void setNewMarkerColour(const QColor &colour);
    static QString newMarkerComment();
    static void setNewMarkerComment(const QString &comment);

public slots:
    virtual int addEntry(const Markers::MarkerListEntry &entry, int id) = 0;
    virtual bool removeEntry(int id) = 0;
    virtual int removeCurrentEntry() = 0;
    virtual Markers::MarkerListEntryList selectedEntries() = 0;
    virtual void selectEntry(int id) = 0;
    virtual void selectEntryByDbId(int databaseId) = 0;
    virtual void selectPreviousEntry() = 0;
    virtual void selectNextEntry() = 0;
    virtual int count() = 0;
    virtual Markers::MarkerListEntry entryAt(int row) = 0;
    virtual Markers::MarkerListEntry entry(int id) = 0;
    virtual void setTime(const Media::Timecode &time, int id) = 0;
    virtual void setComment(const QString &comment, int id) = 0;
    virtual void setColour(const QColor &colour, int id) = 0;
    virtual void setTemplate(int templateId) = 0;
    virtual void editCurrentComment() = 0;
    virtual bool isVisible() = 0;

signals:
    void markerActivated(Markers::MarkerListEntry entry);
    void markersSelected(Markers::MarkerListEntryList entries);
};

} // namespace Markers
