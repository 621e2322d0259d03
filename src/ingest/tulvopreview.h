#pragma once

#include "clients/json/previewdescription.h"
#include "ingest/display.h"

namespace Ingest {

//! Shows a channel of a Tulvo ingest server from its two preview ports: no RPC
//! and no id packets. Such a channel is always recording.
class TulvoPreview : public Display
{
    Q_OBJECT

public:
    TulvoPreview(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~TulvoPreview() override;

    State state() override { return Recording; }
    //! A default description (null host) stops the preview.
    void setPreviewDescription(const PreviewDescription &description);
    PreviewDescription previewDescription() const { return m_description; }

private:
    PreviewDescription m_description;
};

} // namespace Ingest
