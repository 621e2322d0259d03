#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace Kelm {

//! One configurable setting as the family's services describe it for a
//! generic settings form: label, key, value type, default, options, grouping,
//! limits and flags. Optional members are written only when present.
class Property
{
public:
    enum Flag { KeyOnly = 2 };

    Property() = default;
    Property(const Property &) = default;
    Property &operator=(const Property &) = default;
    virtual ~Property();

    virtual QVariant toJSON(int flags = 0) const;
    //! Always true; keys that are absent leave most members as they were.
    virtual bool fromJSON(const QVariant &json);

    QString name;
    QString key;
    int type = QMetaType::UnknownType;
    QVariant defaultValue;
    QVariant options;
    QString description;
    QString group;
    QString groupLabel;
    qint16 position = -1; //!< negative: not set
    QString units;
    bool password = false; //!< the value is a secret and is shown masked
    std::optional<bool> readonly;
    std::optional<bool> disabled;
    bool required = false;
    bool visible = true;
    std::optional<qint32> minimum;
    std::optional<qint32> maximum;
    std::optional<bool> writeonce;
};

} // namespace Kelm
