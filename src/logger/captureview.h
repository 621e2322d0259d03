#pragma once

#include "data/capturedescription.h"

#include <QList>
#include <QListView>
#include <QSharedPointer>

#include <functional>

namespace Ingest {
class JSONClient;
class Servers;
} // namespace Ingest

using CaptureDescriptionList = QList<CaptureDescription>;

//! The tiles of the captures the ingest servers are recording, each with a live
//! thumbnail: the current tile is the capture the preview plays, and the selected
//! tile (or, in ganged mode, the ticked tiles) the captures that live logging logs
//! against. The capture lists and the thumbnails are fetched off the GUI thread,
//! one request per host at a time; the list shows each host's answer as it comes.
class CaptureView : public QListView
{
    Q_OBJECT

public:
    class CaptureViewPrivate;

    //! Where the view finds its hosts. Empty members take the process-wide server
    //! list and its REST clients.
    struct Sources
    {
        std::function<QList<QSharedPointer<Ingest::JSONClient>>()> clients;
        Ingest::Servers *servers = nullptr;
    };

    explicit CaptureView(QWidget *parent = nullptr);
    explicit CaptureView(const Sources &sources, QWidget *parent = nullptr);
    ~CaptureView() override;

    //! Asks every host for its captures again (only while the view is visible).
    void refresh();
    //! Asks for the thumbnails now (only while the view is visible).
    void refreshThumbnails();
    //! Single selection (true) or ganged mode; no refresh, no signal.
    void setSingleSelection(bool single);
    bool singleSelection() const;
    //! 0 clip name, 1 first source name, 2 channel.
    void setDisplayPreference(int preference);
    int displayPreference() const;
    //! Makes the capture in \a row the preview and selected capture (single selection only).
    void selectCapture(int row);
    void clearCaptureSelection();

    CaptureDescriptionList captures() const;
    CaptureDescription currentCapture() const;
    CaptureDescriptionList selectedCaptures() const;
    CaptureDescriptionList checkedCaptures() const;
    //! Capture list requests sent and not yet answered.
    int requestsInFlight() const;
    //! Never lower than a row of tiles: a dock cut through its tiles shows
    //! neither their pictures nor their names.
    QSize minimumSizeHint() const override;

signals:
    void previewCaptureChanged(const CaptureDescription &capture);
    void selectedCapturesChanged(const CaptureDescriptionList &captures);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    CaptureViewPrivate *d;
};
