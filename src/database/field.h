#pragma once

#include <QMetaType>

class QDataStream;

namespace Kelm {

//! The clip and asset fields a change notification names. The numbers are fixed:
//! the servers' metadata messages are mapped to them and receivers compare them.
enum Field : qint32 {
    EndTimecodeField = 27,
    ProjectField = 28,
    ProjectIdField = 29,
    ProjectFolderIdField = 30,
    TapeField = 31,
    ClipNameField = 33,
    SceneField = 34,
    TakeField = 35,
    CommentField = 39,
    ThumbnailField = 40,
    InField = 42,
    OutField = 43,
    ValidityField = 46,
    CapturingField = 47,
    StatusFlagsField = 48,
    ServerMessageField = 50,
    CustomField = 52,
    NoField = 53,
};

QDataStream &operator<<(QDataStream &stream, Field field);
QDataStream &operator>>(QDataStream &stream, Field &field);

//! Registers the type and its stream operators with Qt; safe to call repeatedly.
int registerFieldMetaType();

} // namespace Kelm

Q_DECLARE_METATYPE(Kelm::Field)
