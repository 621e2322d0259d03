#include <QtGlobal>

static void initShortcutsQrc()
{
    Q_INIT_RESOURCE(shortcuts);
}

// The command icons sit in this static library; the linker keeps them only
// when something asks for them, so the registry does before it loads any.
void initShortcutResources()
{
    static const bool done = (initShortcutsQrc(), true);
    Q_UNUSED(done)
}
