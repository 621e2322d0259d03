#pragma once

#include <QKeySequence>
#include <QList>
#include <QStringList>
#include <QVariant>

//! The stored form of a command's own key sequences (the user's override of its
//! defaults): a list of portable texts.
namespace ShortCutOverride {

//! The key sequences of a stored override: false when the value is no list
//! (the defaults apply); items that name no key sequence are left out.
bool parse(const QVariant &stored, QList<QKeySequence> *sequences);
//! The portable texts of the sequences, empty ones left out.
QStringList toStored(const QList<QKeySequence> &sequences);

} // namespace ShortCutOverride
