#pragma once

#include "data/mediaspacedata.h"
#include "widgets/abstracttextzoominterface.h"

#include <QWidget>

class MediaSpacesModel;

//! The media spaces of the family's storage as a filtered tree with their scan
//! and proxy states, per-space scans and the name to copy. A failed fetch of
//! the media spaces is shown as such, never as an empty list.
class MediaSpaceBrowser : public QWidget, public AbstractTextZoomInterface
{
    Q_OBJECT

public:
    class MediaSpaceBrowserPrivate;

    //! \a model defaults to one over the process-wide media-space sources.
    explicit MediaSpaceBrowser(QWidget *parent = nullptr, MediaSpacesModel *model = nullptr);
    ~MediaSpaceBrowser() override;

    void setMediaSpace(const Kelm::MediaSpaceData &space);
    //! The text the panel shows instead of the tree; empty while the tree shows.
    QString stateText() const;

    bool increaseFontSize() override;
    bool decreaseFontSize() override;

signals:
    void mediaSpaceChosen(const Kelm::MediaSpaceData &space);
    void mediaSpaceSelected(const Kelm::MediaSpaceData &space);

private:
    MediaSpaceBrowserPrivate *d;
};
