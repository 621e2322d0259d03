#pragma once

#include <QString>

//! The part of a server's error text that a failed deletion shows: the last
//! double-quoted part, or the whole text when it has none.
QString deleteErrorDetail(const QString &error);
