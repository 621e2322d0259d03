#include "browser/searchfieldwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The text fields a logger searches most, in the order the list offers them.
const Search::Field textFields[] = {Search::CLIPNAME, Search::COMMENTS, Search::SCENE, Search::TAKE, Search::TAPE,
                                    Search::PROJECT, Search::FILENAME, Search::DIR, Search::MEDIA_SPACES_NAMES};
const Search::Match textMatches[] = {Search::CONTAINS,  Search::EQUAL_TO,        Search::BEGINS_WITH,
                                     Search::ENDS_WITH, Search::DOES_NOT_CONTAIN, Search::IS_NOT_EQUAL_TO};

} // namespace

SearchFieldWidget::SearchFieldWidget(QWidget *parent)
    : QFrame(parent),
      m_field(new QComboBox(this)),
      m_match(new QComboBox(this)),
      m_value(new QLineEdit(this)),
      m_add(new QToolButton(this)),
      m_remove(new QToolButton(this))
{
    setObjectName(QStringLiteral("SearchFieldWidget"));
    m_field->setObjectName(QStringLiteral("field_combo"));
    m_match->setObjectName(QStringLiteral("match_combo"));
    m_value->setObjectName(QStringLiteral("value_edit"));
    m_add->setObjectName(QStringLiteral("add_button"));
    m_remove->setObjectName(QStringLiteral("remove_button"));
    m_add->setText(QStringLiteral("+"));
    m_remove->setText(QStringLiteral("-"));
    m_add->setToolTip(tr("Add a criterion"));
    m_remove->setToolTip(tr("Remove this criterion"));
    // The criteria share a narrow panel: the lists shrink to a few characters.
    for (QComboBox *combo : {m_field, m_match}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(4);
    }
    m_value->setMinimumWidth(40);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(3);
    layout->addWidget(m_field);
    layout->addWidget(m_match);
    layout->addWidget(m_value, 1);
    layout->addWidget(m_remove);
    layout->addWidget(m_add);
    connect(m_add, &QToolButton::clicked, this, &SearchFieldWidget::addClicked);
    connect(m_remove, &QToolButton::clicked, this, &SearchFieldWidget::removeClicked);
    connect(m_value, &QLineEdit::returnPressed, this, &SearchFieldWidget::activated);
    connect(m_value, &QLineEdit::editingFinished, this, &SearchFieldWidget::changed);
    connect(m_field, QOverload<int>::of(&QComboBox::activated), this, &SearchFieldWidget::changed);
    connect(m_match, QOverload<int>::of(&QComboBox::activated), this, &SearchFieldWidget::changed);
}

void SearchFieldWidget::setCustomFields(const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    m_customFields = fields;
}

void SearchFieldWidget::setMediaSpaceNames(const QStringList &names)
{
    m_mediaSpaceNames = names;
}

void SearchFieldWidget::setGroups(const QList<Search::Group> &groups)
{
    m_groups = groups;
}

void SearchFieldWidget::setExtraFields(bool extra)
{
    m_extraFields = extra;
}

void SearchFieldWidget::addField(const Search::SearchField &field, const QString &title)
{
    m_fields.append(field);
    m_field->addItem(title);
}

void SearchFieldWidget::addMatch(Search::Match match)
{
    QString title;
    switch (match) {
    case Search::CONTAINS:
        title = tr("contains");
        break;
    case Search::EQUAL_TO:
        title = tr("is");
        break;
    case Search::BEGINS_WITH:
        title = tr("begins with");
        break;
    case Search::ENDS_WITH:
        title = tr("ends with");
        break;
    case Search::DOES_NOT_CONTAIN:
        title = tr("does not contain");
        break;
    case Search::IS_NOT_EQUAL_TO:
        title = tr("is not");
        break;
    default:
        // A stored match the list does not offer is shown by its code.
        title = Search::matchAsString(match);
        break;
    }
    m_match->addItem(title, int(match));
}

void SearchFieldWidget::populate()
{
    const Search::SearchField current = m_fields.value(m_field->currentIndex());
    m_field->clear();
    m_fields.clear();
    for (Search::Field field : textFields)
        addField(Search::SearchField(field), Search::fieldAsUserName(field));
    for (const Kelm::CustomMetaDataFieldData &custom : qAsConst(m_customFields)) {
        if (custom.type() == QVariant::String)
            addField(Search::SearchField(Search::SEARCH_ASSETS, custom.dbKey(), custom.type()), custom.name());
    }
    const int again = m_fields.indexOf(current);
    m_field->setCurrentIndex(again >= 0 ? again : 0);
    if (m_match->count() == 0) {
        for (Search::Match match : textMatches)
            addMatch(match);
    }
}

void SearchFieldWidget::setFilter(const Search::Filter &filter)
{
    if (m_fields.isEmpty())
        populate();
    int field = m_fields.indexOf(filter.field);
    if (field < 0) {
        addField(filter.field, filter.field.customField.isEmpty() ? Search::fieldAsUserName(filter.field.fixedField)
                                                                  : filter.field.customField);
        field = m_fields.size() - 1;
    }
    m_field->setCurrentIndex(field);
    int match = m_match->findData(int(filter.match));
    if (match < 0 && filter.match != Search::MATCH_NONE) {
        addMatch(filter.match);
        match = m_match->count() - 1;
    }
    m_match->setCurrentIndex(qMax(0, match));
    m_value->setText(filter.value.toString());
}

Search::Filter SearchFieldWidget::filter(bool allowIncomplete) const
{
    const QString value = m_value->text().trimmed();
    if (value.isEmpty() && !allowIncomplete)
        return Search::Filter();
    const int index = m_field->currentIndex();
    if (index < 0 || index >= m_fields.size())
        return Search::Filter();
    return Search::Filter(m_fields.at(index), Search::Match(m_match->currentData().toInt()), value);
}

QString SearchFieldWidget::filterText() const
{
    const QString value = m_value->text().trimmed();
    if (value.isEmpty())
        return QString();
    return QStringLiteral("%1 %2 \"%3\"").arg(m_field->currentText(), m_match->currentText(), value);
}
