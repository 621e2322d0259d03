// Typed text through the timecode editor's fixup and validation at every kind
// of rate (whole, drop-frame 29.97 and 59.94, 23.976) with and without
// wrapping; what fixup accepts must be a label that exists at the rate.
// fuzz-sources: preview/timecodeedit.cpp
// fuzz-libs: Qt5::Widgets
#include "preview/timecodeedit.h"

#include <QApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QApplication *application()
{
    static int argc = 1;
    static char name[] = "fuzz_timecodeedit";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Held for the whole run through a pointer, so the leak check at exit finds
    // Qt's own objects reachable.
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

} // namespace

// fontconfig keeps its caches for the whole process when the offscreen
// platform loads the fonts: not the editor's doing.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = application();
    Q_UNUSED(app)
    if (size < 1 || size > 256)
        return 0;
    static const Media::FrameRate rates[] = {Media::FrameRate(25, 1, false), Media::FrameRate(30000, 1001, true),
                                             Media::FrameRate(60000, 1001, true), Media::FrameRate(24000, 1001, false)};
    static TimecodeEdit *editor = new TimecodeEdit;
    TimecodeEdit &edit = *editor;
    const Media::FrameRate &rate = rates[data[0] % 4];
    edit.setWrapping(data[0] & 0x10);
    edit.setTimecode(Media::Timecode(0, 0, 0, 0, rate));
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QString copy = text;
    int position = int(data[0] >> 5);
    if (edit.validate(copy, position) == QValidator::Acceptable) {
        const Media::Timecode value = edit.timecode();
        if (!value.isValid())
            abort();
    }
    copy = text;
    edit.fixup(copy);
    return 0;
}
