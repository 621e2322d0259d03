// What the markers and shortcuts read from outside: the first byte picks the
// input. 0-8: a system message of one of the nine marker and log-entry keys
// whose value is the rest as JSON; 9: a stored predefined-marker list (JSON
// text); otherwise a stored shortcut override (JSON text of the list). Nothing
// may crash, and every accepted sequence must print back to text that parses
// to it again.
// fuzz-libs: kelm_markers kelm_shortcuts Qt5::Widgets
#include "markers/markersmessagehandler.h"
#include "markers/predefinedmarker.h"
#include "shortcuts/shortcuts.h"
#include "util/json.h"

#include <QKeySequence>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

const char *const keys[] = { "sequence:marker:added", "sequence:marker:updated", "sequence:marker:deleted",
                             "capture:marker:added",  "capture:marker:updated",  "capture:marker:deleted",
                             "capture:logging:added", "capture:logging:updated", "capture:logging:deleted" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (selector < 9) {
        static MarkersMessageHandler handler;
        if (!handler.handleMessage(QLatin1String(keys[selector]), Util::JSON::fromString(text)))
            std::abort();
    } else if (selector == 9) {
        for (const Markers::PredefinedMarker &marker : Markers::parsePredefinedMarkers(text))
            (void)marker.colour.name();
    } else {
        QList<QKeySequence> sequences;
        if (ShortCuts::parseOverride(Util::JSON::fromString(text), &sequences)) {
            for (const QKeySequence &sequence : sequences) {
                if (sequence.isEmpty())
                    std::abort();
                const QString printed = sequence.toString(QKeySequence::PortableText);
                QList<QKeySequence> again;
                ShortCuts::parseOverride(QStringList{ printed }, &again);
                if (again.size() != 1 || again.first() != sequence)
                    std::abort();
            }
        }
    }
    return 0;
}
