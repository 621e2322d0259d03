// What the markers and shortcuts read from outside: the first byte picks the
// input. 0-8: a system message of one of the nine marker and log-entry keys
// whose value is the rest as JSON; 9: a stored predefined-marker list (JSON
// text); otherwise a stored shortcut override (JSON text of the list). Nothing
// may crash, and every accepted sequence must print back to text that parses
// to it again.
// fuzz-sources: markers/markermessages.cpp markers/markerregister.cpp logging/logentrymessages.cpp services/messages/systemmessagehandlerinterface.cpp markers/predefinedmarkertext.cpp shortcuts/shortcutoverride.cpp
#include "markers/markermessages.h"
#include "markers/predefinedmarker.h"
#include "shortcuts/shortcutoverride.h"
#include "util/json.h"

#include <QKeySequence>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char *const keys[] = { "sequence:marker:added", "sequence:marker:updated", "sequence:marker:deleted",
                             "capture:marker:added",  "capture:marker:updated",  "capture:marker:deleted",
                             "capture:logging:added", "capture:logging:updated", "capture:logging:deleted" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (selector < 9) {
        if (!Markers::MarkerMessages::handle(QLatin1String(keys[selector]), Util::JSON::fromString(text)))
            std::abort();
    } else if (selector == 9) {
        for (const Markers::PredefinedMarker &marker : Markers::parsePredefinedMarkers(text))
            (void)marker.colour.name();
    } else {
        QList<QKeySequence> sequences;
        if (ShortCutOverride::parse(Util::JSON::fromString(text), &sequences)) {
            for (const QKeySequence &sequence : sequences) {
                if (sequence.isEmpty())
                    std::abort();
                const QString printed = sequence.toString(QKeySequence::PortableText);
                QList<QKeySequence> again;
                ShortCutOverride::parse(QStringList{ printed }, &again);
                if (again.size() != 1 || again.first() != sequence)
                    std::abort();
            }
        }
    }
    return 0;
}
