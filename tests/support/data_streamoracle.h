#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace TestSupport {

//! Builds QDataStream bytes (big-endian, Qt 5 forms) with Python's struct module,
//! independently of Qt. Each fixture is a list of items:
//!   i8:N i16:N i32:N u32:N i64:N bool:0|1   numbers
//!   f64:X                                  double (IEEE 754, 8 bytes)
//!   raw:HEX                                bytes as they are, no count
//!   str:TEXT  nullstr                      QString (UTF-16BE after a byte count)
//!   bytes:HEX                              QByteArray (a byte count, then the bytes)
//!   ipv4:A.B.C.D  nulladdr                 QHostAddress
//!   uuid:TEXT                              QUuid (16 bytes, RFC 4122 order)
//!   jd:YYYY-MM-DD                          QDate (Julian day as int64)
//! One interpreter serves every fixture; an empty list is returned when python3
//! is missing or fails.
QList<QByteArray> streamOracle(const QList<QStringList> &fixtures);

} // namespace TestSupport
