#pragma once

#include "qamqpglobal.h"
#include "qamqpmetatype.h"

#include <QDataStream>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>

//! An AMQP field table: text keys, variant values. Its stream operators read and
//! write the wire form (a 32-bit byte length, then key, tag and value per entry).
class QAmqpTable : public QHash<QString, QVariant>
{
public:
    QAmqpTable() = default;
    QAmqpTable(const QHash<QString, QVariant> &variantHash) : QHash<QString, QVariant>(variantHash) {}

    //! The value type a table tag stands for; Invalid for any other octet.
    static QAmqpMetaType::ValueType valueTypeForOctet(qint8 octet);
    //! The tag a variant is written with, 0 when it has none.
    static qint8 valueTypeToOctet(const QVariant &value, QAmqpMetaType::ValueType *type = nullptr);

    //! One untagged value of the type.
    static QVariant readFieldValue(QDataStream &stream, QAmqpMetaType::ValueType type);
    static void writeFieldValue(QDataStream &stream, QAmqpMetaType::ValueType type, const QVariant &value);
    //! The tag and then the value; false (nothing written) for a value without a tag.
    static bool writeFieldValue(QDataStream &stream, const QVariant &value);
};

QDataStream &operator<<(QDataStream &stream, const QAmqpTable &table);
QDataStream &operator>>(QDataStream &stream, QAmqpTable &table);

Q_DECLARE_METATYPE(QAmqpTable)
