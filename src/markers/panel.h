#pragma once

#include "markers/markerlist.h"
#include "widgets/abstracttextzoominterface.h"

#include <QExplicitlySharedDataPointer>

class QTableView;

namespace Kelm {
class Sequence;
}

namespace Markers {

class MarkersModel;
class MarkersSortModel;

//! The markers panel: the table of the shown sequence's markers, sorted by time,
//! and the one implementation of the marker list that the marker undo commands
//! reach through instance(). It is built only on a host widget made known with
//! setParentWidget(); until then instance() gives none and callers do nothing.
class Panel : public MarkerList, public AbstractTextZoomInterface
{
    Q_OBJECT

public:
    ~Panel() override;

    static void setParentWidget(QWidget *host);
    //! The panel, built on the host widget at the first call; none without a host.
    static MarkerList *instance();
    //! The built panel itself, or none.
    static Panel *panel();

    QTableView *tableView() const;
    MarkersModel *model() const;
    MarkersSortModel *sortModel() const;

    bool increaseFontSize() override;
    bool decreaseFontSize() override;

public slots:
    void setSequence(const QExplicitlySharedDataPointer<Kelm::Sequence> &sequence);

    int addEntry(const Markers::MarkerListEntry &entry, int id) override;
    bool removeEntry(int id) override;
    int removeCurrentEntry() override;
    Markers::MarkerListEntryList selectedEntries() override;
    void selectEntry(int id) override;
    void selectEntryByDbId(int databaseId) override;
    void selectPreviousEntry() override;
    void selectNextEntry() override;
    int count() override;
    Markers::MarkerListEntry entryAt(int row) override;
    Markers::MarkerListEntry entry(int id) override;
    void setTime(const Media::Timecode &time, int id) override;
    void setComment(const QString &comment, int id) override;
    void setColour(const QColor &colour, int id) override;
    void setTemplate(int templateId) override;
    void editCurrentComment() override;
    bool isVisible() override;

public:
    class PanelPrivate;

private:
    explicit Panel(QWidget *host);
    PanelPrivate *d;
};

} // namespace Markers
