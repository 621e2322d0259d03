#pragma once

#include <QIcon>
#include <QString>

namespace BrowserResources {

//! Registers the images compiled into this library (a static library's
//! resources are dropped by the linker unless something asks for them); every
//! class that loads one calls this first, and calling it again costs nothing.
void initBrowserResources();

//! A button's icon from the images ":/<base>" and, where they exist,
//! "<base>_hover" (under the mouse), "<base>_on" (pressed or checked) and
//! "<base>_disabled".
QIcon stateIcon(const QString &base);

} // namespace BrowserResources
