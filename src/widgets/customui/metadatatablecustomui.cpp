/*
 * Converts between the table's rows and a JSON text of pairs, dropping on the way in whatever is
 * not a pair.
 */
#include "widgets/customui/metadatatablecustomui.h"

#include "util/json.h"
#include "widgets/metadatatable.h"

#include <QtDebug>

MetaDataTableCustomUI::MetaDataTableCustomUI()
    : m_table(new MetaDataTable)
{
    connect(m_table, &MetaDataTable::dataChanged, this, &CustomUIWidget::valueChanged);
    setWidget(m_table);
}

QVariant MetaDataTableCustomUI::value() const
{
    const SubjectList rows = m_table->subject();
    qDebug() << "entries:" << rows.size();
    // No rows give an empty text rather than [], and setValue() turns an empty text back into no
    // rows.
    if (rows.isEmpty())
        return QString();
    QVariantList list;
    // The inner list is wrapped in a QVariant because append() would otherwise add its two strings
    // one by one, giving ["a","b"] instead of [["a","b"]].
    for (const Subject &row : rows)
        list.append(QVariant(QVariantList{row.first, row.second}));
    return QString::fromUtf8(Util::JSON::toJson(list));
}

void MetaDataTableCustomUI::setValue(const QVariant &value)
{
    const QString text = value.toString();
    qDebug() << "JSON:" << text;
    SubjectList rows;
    if (!text.isEmpty()) {
        for (const QVariant &element : Util::JSON::toVariant(text.toUtf8()).toList()) {
            // From [["a","b"],["c"],5] only the first element becomes a row.
            if (element.userType() != QMetaType::QVariantList)
                continue;
            const QVariantList pair = element.toList();
            if (pair.size() == 2)
                rows.append(Subject(pair.at(0).toString(), pair.at(1).toString()));
        }
    }
    m_table->setSubject(rows);
}
