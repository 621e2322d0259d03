/*
 * Shows a field value as label text and swaps in an editor while the user works on it. A stored
 * value enters through setValue(), which hands it to the editor and refreshes the label. A
 * finished edit comes back through onValueChanged(), called by the editor's signal, by the event
 * filter when the editor loses focus, or by application focus changes for the searchable editor.
 * m_value is the committed value: edits are compared with it, and Escape or a switch to read-only
 * puts it back into the editor.
 */
#include "widgets/customui/customuistackedwidget.h"

#include "util/utilities.h"
#include "widgets/customui/customuiwidget.h"
#include "widgets/customui/wrappingsearchableeditcustomui.h"
#include "widgets/yetanothersearchabletextedit.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QUrl>
#include <QtDebug>

CustomUIStackedWidget::CustomUIStackedWidget(CustomUIWidget *editor, const Kelm::CustomField &field, bool searchable)
    : m_field(field)
    , m_editor(editor)
{
    setFocusPolicy(Qt::TabFocus);
    // For this editor the event filter commits nothing on focus loss, so onFocusChanged() judges
    // whether the focus has left the stack as a whole.
    if (searchable && qobject_cast<WrappingSearchableEditCustomUI *>(editor))
        connect(qApp, &QApplication::focusChanged, this, &CustomUIStackedWidget::onFocusChanged);
    setup(field.type());
}

CustomUIStackedWidget::CustomUIStackedWidget(CustomUIWidget *editor, int type)
    : m_editor(editor)
{
    setFocusPolicy(Qt::TabFocus);
    setup(type);
}

CustomUIStackedWidget::~CustomUIStackedWidget() = default;

void CustomUIStackedWidget::setup(int type)
{
    m_type = type;
    // These three types get no label: the editor is their only page, m_label stays null, and the
    // steps that concern the label are skipped elsewhere.
    if (type != QMetaType::Bool && type != QMetaType::QVariantMap && type != QMetaType::QColor) {
        m_label = new QLabel;
        m_label->setWordWrap(true);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_label->setMinimumHeight(25);
        // Values come from the server: only links are rich text, built and escaped here.
        m_label->setTextFormat(type == QMetaType::QUrl ? Qt::RichText : Qt::PlainText);
        if (type == QMetaType::QUrl)
            m_label->setOpenExternalLinks(true);
    }
    // The editor must be added first, because startEditing() opens it as page 0. Adding it also
    // makes the stack its parent, so it is destroyed with the stack.
    addWidget(m_editor->widget());
    if (m_label) {
        addWidget(m_label);
        setCurrentWidget(m_label);
        m_label->setText(QStringLiteral("test"));
        m_editor->widget()->installEventFilter(this);
    }
    connect(m_editor, &CustomUIWidget::valueChanged, this, &CustomUIStackedWidget::onValueChanged);
}

void CustomUIStackedWidget::setValue(const QVariant &value)
{
    if (m_editor) {
        m_value = value;
        // A value arriving while the user types (another user's, read back from
        // the server) is what Escape goes back to; what is typed stays, and
        // leaving the editor stores it over that value.
        if (!m_editor->holdsUserEdit())
            restoreEditor();
    }
    // Needed even when the editor kept the typed text, since the label has to follow the new
    // m_value.
    updateLabel();
}

void CustomUIStackedWidget::restoreEditor()
{
    // Showing a stored value can make the editor emit valueChanged(), which would look like a
    // finished edit. Only this one connection is cut, so other listeners stay connected; it must
    // be made again afterwards or later edits would not be committed.
    disconnect(m_editor, &CustomUIWidget::valueChanged, this, &CustomUIStackedWidget::onValueChanged);
    m_editor->setStoredValue(m_value);
    connect(m_editor, &CustomUIWidget::valueChanged, this, &CustomUIStackedWidget::onValueChanged);
}

QString CustomUIStackedWidget::text() const
{
    // For a clickable link this is the HTML markup of the label, not the bare address.
    if (m_label)
        return m_label->text();
    return m_editor ? m_editor->value().toString() : QString();
}

void CustomUIStackedWidget::setAlignment(Qt::Alignment alignment)
{
    if (m_label)
        m_label->setAlignment(alignment);
}

void CustomUIStackedWidget::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // An edit under way is dropped, not committed by the focus leaving the
    // editor as its page goes.
    if (readOnly && m_editor && m_label && currentWidget() != m_label)
        restoreEditor();
    if (m_label)
        setCurrentWidget(m_label);
    if (m_editor)
        m_editor->setEnabled(!readOnly);
}

void CustomUIStackedWidget::setEditorShown(bool shown)
{
    // Remembered because onValueChanged() and the Escape path check it before they go back to the
    // label.
    m_editorShown = shown;
    if (m_label)
        setCurrentWidget(shown ? m_editor->widget() : static_cast<QWidget *>(m_label));
}

void CustomUIStackedWidget::startEditing()
{
    // The page is switched before the focus is given, so the editor is visible when it receives
    // it.
    setCurrentIndex(0);
    if (m_editor && m_editor->widget())
        m_editor->widget()->setFocus(Qt::MouseFocusReason);
}

void CustomUIStackedWidget::mousePressEvent(QMouseEvent *)
{
    if (!m_readOnly)
        startEditing();
}

void CustomUIStackedWidget::focusInEvent(QFocusEvent *event)
{
    // The stack itself is the tab stop and passes the focus on to its editor.
    startEditing();
    event->accept();
}

void CustomUIStackedWidget::onValueChanged()
{
    // Read before the page switch below. A change that arrives while the label is showing is still
    // taken into m_value, but is not announced.
    bool emitChange = !m_label || currentWidget() != m_label;
    if (m_editor) {
        // An editor the user did not change keeps the value as it was given,
        // even where the editor cannot show its exact form.
        const QVariant value = m_editor->value();
        // Both tests count. If the editor showed "a", the user typed "b" and "b" meanwhile arrived
        // through setValue(), the editor is changed but equals m_value, so nothing is emitted.
        if (m_editor->isChanged() && !CustomUIWidget::sameValue(value, m_value)) {
            qDebug() << "CustomUIStackedWidget: changed from" << m_value << "to" << value;
            m_value = value;
            // This must come before the page switch: hiding the editor can take its focus away and
            // call this method again, and that second call must find nothing changed, or the edit
            // would be announced twice.
            m_editor->acceptValue();
        } else {
            emitChange = false;
        }
    }
    if (m_label && !m_editorShown)
        setCurrentWidget(m_label);
    updateLabel();
    if (emitChange)
        emit valueChanged();
}

void CustomUIStackedWidget::onFocusChanged(QWidget *old, QWidget *now)
{
    // Focus moving between widgets inside the stack does not end the edit. A null widget, as when
    // the application loses focus, counts as leaving.
    if (now && isAncestorOf(now))
        return;
    if (old && isAncestorOf(old))
        onValueChanged();
}

bool CustomUIStackedWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    // ShortcutOverride arrives before the key press, so Escape is handled here before a shortcut
    // bound to the same key can fire.
    case QEvent::ShortcutOverride: {
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        // The value is put back before the focus moves, so the focus loss that follows finds an
        // unchanged editor and commits nothing.
        restoreEditor();
        updateLabel();
        if (m_label && !m_editorShown)
            setCurrentWidget(m_label);
        // The focus leaves the stack altogether: given to the stack itself it would
        // open the editor again at once.
        if (parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
        else
            widget->clearFocus();
        event->accept();
        return true;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        // Switching pages hides the editor as a child widget, which is no finished edit; Hide
        // counts only for a widget that is its own window.
        if (event->type() == QEvent::Hide && !widget->isWindow())
            return false;
        if (qobject_cast<YetAnotherSearchableTextEdit *>(widget))
            return true;
        // Opening the popup list takes the focus from the combo box while the user is still
        // choosing, so its edits are committed through the editor's valueChanged() instead.
        if (qobject_cast<QComboBox *>(widget))
            return false;
        onValueChanged();
        return false;
    default:
        return false;
    }
}

QString CustomUIStackedWidget::labelText(int type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    auto joined = [](const QVariant &v) {
        QStringList texts;
        for (const QVariant &element : v.toList())
            texts.append(element.toString());
        return texts.join(QStringLiteral(", "));
    };
    // The value's own type can differ from the field's: a text field holding the list "red" and
    // "blue" shows "red, blue", where toString() on a two-element list gives an empty text.
    const bool isList = value.userType() == QMetaType::QStringList || value.userType() == QMetaType::QVariantList;
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return isList ? joined(value) : value.toString();
    case QMetaType::QStringList:
        if (value.userType() == QMetaType::QString)
            return value.toString();
        return isList ? joined(value) : QString();
    case QMetaType::QDate:
        return value.toDate().isValid() ? QLocale::system().toString(value.toDate(), QLocale::LongFormat) : QString();
    case QMetaType::QTime:
        return value.toTime().isValid() ? QLocale::system().toString(value.toTime(), QLocale::LongFormat) : QString();
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Shown in the viewer's time zone: 12:00 UTC reads as 14:00 at UTC+2. The stored value
        // keeps its own time spec.
        return dt.isValid() ? QLocale::system().toString(dt.toLocalTime(), QLocale::LongFormat) : QString();
    }
    case QMetaType::QUrl: {
        const QString s = value.toString();
        if (s.isEmpty())
            return QString();
        // Only web and mail links are made clickable; anything else stays plain
        // text. A text without a scheme of its own is taken for a web address.
        static const QLatin1String linkSchemes[] = { QLatin1String("http:"), QLatin1String("https:"),
                                                     QLatin1String("mailto:") };
        const bool ownScheme = s.contains(QLatin1String("://"))
                               || std::any_of(std::begin(linkSchemes), std::end(linkSchemes), [&](QLatin1String scheme) {
                                      return s.startsWith(scheme, Qt::CaseInsensitive);
                                  });
        const QUrl url(ownScheme ? s : QStringLiteral("http://") + s);
        const QString scheme = url.scheme().toLower() + QLatin1Char(':');
        if (!url.isValid()
            || std::none_of(std::begin(linkSchemes), std::end(linkSchemes),
                            [&](QLatin1String known) { return scheme == known; }))
            return s.toHtmlEscaped();
        // Both texts go in with one arg() call; with chained calls, an encoded sequence starting
        // with "%1" in the address would be taken for a place marker.
        return QStringLiteral("<a style=\"color: rgb(187,187,187);\" href=\"%1\">%2</a>")
            .arg(QString::fromUtf8(url.toEncoded()).toHtmlEscaped(), s.toHtmlEscaped());
    }
    case CustomUIWidget::FileSizeType: {
        bool ok = false;
        const qulonglong bytes = value.toULongLong(&ok);
        return ok ? Util::fileSizeText(bytes) : QString();
    }
    case CustomUIWidget::UserListType:
    case CustomUIWidget::UserList2Type:
        return isList ? joined(value) : value.toString();
    default:
        return QString();
    }
}

void CustomUIStackedWidget::updateLabel()
{
    if (!m_label)
        return;
    // A combo box can display something other than its value, so its label uses displayValue();
    // other editors use m_value, which keeps the stored form.
    const bool combo = m_editor && qobject_cast<QComboBox *>(m_editor->widget());
    const QVariant shown = combo ? m_editor->displayValue() : m_value;
    m_label->setText(labelText(m_type, shown));
}
