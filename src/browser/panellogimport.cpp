// The custom-field editors first: the record field number Kelm::CustomField of
// the database headers hides the class of that name once it is declared.
#include "widgets/customui/customfield.h"

#include "browser/panellogimport.h"

#include "logging/panel.h"

void panelLogImport(const QList<Kelm::LogEntryData> &logEntries, const QList<Kelm::OldCaptureMarker> &markers)
{
    constexpr quint16 replaceAndAbsolute = 0x0101;
    Logging::Panel *panel = Logging::Panel::instance();
    if (!logEntries.isEmpty())
        panel->addLogEntries(logEntries, replaceAndAbsolute);
    if (!markers.isEmpty())
        panel->addMarkers(markers, replaceAndAbsolute);
}
