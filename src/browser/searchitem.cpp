/*
 * Builds one saved search as a collapsible editor: a header over a list of criterion rows and a
 * match rule. setDescription() turns a description into rows and describe() reads the rows back,
 * so in between the widgets themselves hold the state. A user's edit ends in changed(), with the
 * tooltips refreshed first when criteria or rule are affected. Opening the criteria also emits
 * headerClicked(), which lets the owner make this item the active one and close the others. Lists
 * given to the setters are kept, so that rows added later offer the same choices.
 */
#include "browser/searchitem.h"

#include "browser/browserresources.h"
#include "browser/searchfieldwidget.h"
#include "browser/searchitemheader.h"
#include "util/applicationmixin.h"
#include "widgets/widgetresources.h"

#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

SearchItem::SearchItem(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags),
      m_header(new SearchItemHeader(this)),
      m_icon(new QLabel(m_header)),
      m_name(new QLineEdit(m_header)),
      m_start(new QToolButton(m_header)),
      m_settings(new QToolButton(m_header)),
      m_details(new QFrame(this)),
      m_criteria(new QVBoxLayout),
      m_match(new QComboBox)
{
    setObjectName(QStringLiteral("SearchItem"));
    QFile style(QStringLiteral(":/search/style"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    m_header->setObjectName(QStringLiteral("header_frame"));
    m_header->setMaximumHeight(40);
    auto *row = new QHBoxLayout(m_header);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(4, 5, 2, 5);
    m_icon->setObjectName(QStringLiteral("header_icon"));
    m_name->setObjectName(QStringLiteral("search_name"));
    m_name->setFrame(false);
    m_name->setProperty("lineWidth", 0);
    m_start->setObjectName(QStringLiteral("start_button"));
    m_start->setText(QStringLiteral("\u25B6"));
    m_start->setToolTip(tr("Run this search"));
    m_start->setIcon(BrowserResources::stateIcon(QStringLiteral("search/buttons/search")));
    m_start->setIconSize(QSize(20, 20));
    m_start->setAutoRaise(true);
    m_settings->setObjectName(QStringLiteral("settings_button"));
    m_settings->setCheckable(true);
    m_settings->setText(QStringLiteral("\u2699"));
    m_settings->setToolTip(tr("Show the criteria"));
    // The cogs of the shared widgets, turned "on" while the criteria show.
    Kelm::initWidgetResources();
    m_settings->setIcon(BrowserResources::stateIcon(QStringLiteral("icons/cogs")));
    m_settings->setIconSize(QSize(20, 20));
    m_settings->setAutoRaise(true);
    row->addWidget(m_icon);
    row->addWidget(m_name, 1);
    row->addWidget(m_start);
    row->addWidget(m_settings);
    grid->addWidget(m_header, 0, 0);

    m_details->setObjectName(QStringLiteral("details_frame"));
    m_details->setFrameShape(QFrame::StyledPanel);
    m_details->setFrameShadow(QFrame::Raised);
    auto *details = new QVBoxLayout(m_details);
    details->setObjectName(QStringLiteral("verticalLayout"));
    details->setSpacing(3);
    details->setContentsMargins(0, 0, 0, 0);
    m_criteria->setObjectName(QStringLiteral("verticalLayout_3"));
    m_criteria->setSpacing(0);
    details->addLayout(m_criteria);
    auto *matchFrame = new QFrame(m_details);
    matchFrame->setObjectName(QStringLiteral("match_frame"));
    matchFrame->setFrameShape(QFrame::NoFrame);
    auto *matchRow = new QHBoxLayout(matchFrame);
    matchRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    matchRow->setSpacing(0);
    matchRow->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("Match:"), matchFrame);
    label->setObjectName(QStringLiteral("label"));
    m_match->setObjectName(QStringLiteral("comboBox_match"));
    m_match->addItem(tr("All"));
    m_match->addItem(tr("Any"));
    matchRow->addWidget(label);
    matchRow->addWidget(m_match);
    matchRow->addStretch(1);
    details->addWidget(matchFrame);
    grid->addWidget(m_details, 1, 0);

    connect(m_header, &SearchItemHeader::clicked, this, &SearchItem::headerClicked);
    // A double click follows a first press, so headerClicked() has gone out before activated()
    // does.
    connect(m_header, &SearchItemHeader::doubleClicked, this, &SearchItem::activated);
    connect(m_name, &QLineEdit::editingFinished, this, &SearchItem::onJobNameEditingFinished);
    connect(m_start, &QToolButton::clicked, this, &SearchItem::activated);
    connect(m_settings, &QToolButton::clicked, this, &SearchItem::onSettingsClicked);
    // QComboBox::activated comes only from a choice by the user, so the setCurrentIndex() in
    // setDescription() does not count as an edit.
    connect(m_match, QOverload<int>::of(&QComboBox::activated), this, &SearchItem::onMatchActivated);
    // The item starts inactive and closed, with one blank criterion.
    setActive(false);
    addSearchField();
}

// Appends a blank row and returns it, so that setDescription() can fill it. The lists are handed
// over before populate(), the same order setCustomFields() uses.
SearchFieldWidget *SearchItem::addSearchField()
{
    auto *field = new SearchFieldWidget;
    field->setCustomFields(m_customFields);
    field->setMediaSpaceNames(m_mediaSpaceNames);
    field->setGroups(m_groups);
    field->setExtraFields(m_extraFields);
    field->populate();
    // The row was made without a parent; adding it to this layout makes it a child of m_details.
    m_criteria->addWidget(field);
    connect(field, &SearchFieldWidget::addClicked, this, &SearchItem::onAddFieldClicked);
    connect(field, &SearchFieldWidget::removeClicked, this, &SearchItem::onRemoveFieldClicked);
    connect(field, &SearchFieldWidget::activated, this, &SearchItem::activated);
    connect(field, &SearchFieldWidget::changed, this, &SearchItem::onFieldChanged);
    m_fields.append(field);
    restripe();
    return field;
}

// Marks the rows alternately by position, so it has to run after each insertion or removal. The
// property names count from zero: the first row (i = 0) gives odd = true and gets "search-even",
// the second gets "search-odd".
void SearchItem::restripe()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const bool odd = (i + 1) % 2 == 1;
        m_fields.at(i)->setProperty("kelm-frame", odd ? "search-even" : "search-odd");
        // A changed dynamic property does not restyle a widget by itself. Setting a style sheet
        // makes Qt match the rules again; the text given here holds no rule.
        m_fields.at(i)->setStyleSheet(odd ? QStringLiteral("even") : QStringLiteral("odd"));
    }
}

// Replaces all rows. The old ones are deleted at once, so this must not be called from a signal of
// one of them. A description without filters still leaves one blank row, and a rule other than
// MATCH_ANY shows as "All".
void SearchItem::setDescription(const Search::Description &description)
{
    m_name->setText(description.name);
    qDeleteAll(m_fields);
    // Emptied before rows are added: addSearchField() calls restripe(), which would otherwise
    // touch deleted widgets.
    m_fields.clear();
    for (const Search::Filter &filter : description.root.filters)
        addSearchField()->setFilter(filter);
    if (m_fields.isEmpty())
        addSearchField();
    m_match->setCurrentIndex(description.root.rule == Search::MATCH_ANY ? 1 : 0);
    updateToolTips();
}

// Reads the widgets afresh on each call. Rows whose filter is not valid are left out, so the root
// can hold fewer filters than there are rows, or none: three rows with one invalid give two
// filters.
Search::Description SearchItem::describe(bool allowIncomplete) const
{
    Search::Description description;
    description.name = name();
    description.root.rule = m_match->currentIndex() == 0 ? Search::MATCH_ALL : Search::MATCH_ANY;
    for (const SearchFieldWidget *field : m_fields) {
        const Search::Filter filter = field->filter(allowIncomplete);
        qDebug() << "filter:" << filter.valueType();
        if (filter.isValid())
            description.root.filters.append(filter);
    }
    return description;
}

Search::Description SearchItem::description() const
{
    return describe(false);
}

Search::Description SearchItem::descriptionForSaving() const
{
    return describe(true);
}

QString SearchItem::name() const
{
    return m_name->text().trimmed();
}

bool SearchItem::isOpen() const
{
    return m_settings->isChecked();
}

// Activating does not open the criteria, but deactivating closes them and unchecks the settings
// button.
void SearchItem::setActive(bool active)
{
    m_active = active;
    BrowserResources::initBrowserResources();
    m_icon->setPixmap(QPixmap(active ? QStringLiteral(":/search/icon_active") : QStringLiteral(":/search/icon")));
    m_header->setProperty("active", active);
    // Set for the same reason as in restripe(): the "active" property is matched against the style
    // rules again.
    m_header->setStyleSheet(QStringLiteral("foo"));
    if (!active) {
        m_settings->setChecked(false);
        m_details->hide();
    }
}

void SearchItem::setCustomFields(const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    m_customFields = fields;
    for (SearchFieldWidget *field : qAsConst(m_fields)) {
        field->setCustomFields(m_customFields);
        field->populate();
    }
}

void SearchItem::setMediaSpaceNames(const QStringList &names)
{
    m_mediaSpaceNames = names;
    // Only the copy kept here is sorted; the caller's list keeps its order.
    Util::sortLocaleAware(m_mediaSpaceNames);
    for (SearchFieldWidget *field : qAsConst(m_fields))
        field->setMediaSpaceNames(m_mediaSpaceNames);
}

// Gives one line per row that has text, under a heading once there are two rows or more. Rows "a"
// and "b" with "Any" chosen give "Match any of:", "a" and "b" on three lines; with a single row
// the rule makes no difference and is not named.
QString SearchItem::summary() const
{
    QStringList lines;
    for (const SearchFieldWidget *field : m_fields) {
        const QString text = field->filterText();
        if (!text.isEmpty())
            lines.append(text);
    }
    QString text;
    if (m_fields.size() > 1)
        text = (m_match->currentIndex() == 1 ? tr("Match any of:") : tr("Match all of:")) + QLatin1Char('\n');
    return text + lines.join(QLatin1Char('\n'));
}

void SearchItem::updateToolTips()
{
    const QString text = summary();
    m_header->setToolTip(text);
    m_name->setToolTip(text);
}

void SearchItem::onAddFieldClicked()
{
    addSearchField();
    updateToolTips();
    emit changed();
}

// Finds the row through sender(), so it works only as a slot of a row's signal. The last row
// cannot be removed.
void SearchItem::onRemoveFieldClicked()
{
    if (m_fields.size() <= 1)
        return;
    auto *field = qobject_cast<SearchFieldWidget *>(sender());
    if (field && m_fields.removeOne(field)) {
        // This runs inside the row's own signal, so a plain delete would destroy the sender while
        // it is still emitting. The row is hidden now and deleted later by the event loop; being
        // out of m_fields, it no longer counts in summaries or descriptions.
        field->hide();
        field->deleteLater();
        restripe();
    }
    updateToolTips();
    emit changed();
}

void SearchItem::onFieldChanged()
{
    qDebug() << "search field changed" << summary();
    updateToolTips();
    emit changed();
}

// The page answers headerClicked() by activating this item, which leaves its criteria open, and
// deactivating the others, which closes theirs.
void SearchItem::onSettingsClicked(bool checked)
{
    m_settings->setChecked(checked);
    m_details->setVisible(checked);
    emit headerClicked();
}

void SearchItem::onMatchActivated()
{
    updateToolTips();
    emit changed();
}

// The name is not part of summary(), so the tooltips need no update.
void SearchItem::onJobNameEditingFinished()
{
    emit changed();
}
