#pragma once

#include "widgets/customui/customfield.h"

#include <QObject>
#include <QPointer>

namespace Logging {

class LogList;

//! Binds one editor of a custom log-entry field to the log list: it shows the
//! current entry's value and writes the user's choice into the selected entries.
class FieldUIAdapter : public QObject
{
    Q_OBJECT

public:
    explicit FieldUIAdapter(QObject *parent = nullptr);
    ~FieldUIAdapter() override;

    LogList *logList() const { return m_logList; }
    //! Null unbinds; the owner sets it before each update().
    void setLogList(LogList *list) { m_logList = list; }
    // "class": the field numbers of database/field.h name a Kelm::CustomField too.
    const class Kelm::CustomField &field() const { return m_field; }

    //! Shows the current entry's value of the field.
    virtual void update() = 0;

protected:
    QPointer<LogList> m_logList;
    class Kelm::CustomField m_field;
};

} // namespace Logging
