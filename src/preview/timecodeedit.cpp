/*
 * Edits a timecode in a QTimeEdit by storing the frame number as milliseconds and reading it back
 * with the current frame rate. Typed text passes through validate() and fixup(), where normalise()
 * brings the fields into range before they become the value. Each change of time or rate emits
 * timecodeChanged; timecodeEdited is emitted only when the user finishes with Enter or the Tab
 * key.
 */
#include "preview/timecodeedit.h"

#include <QDebug>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>

namespace {

const QDate fixedDate(2222, 2, 2);

// Text of up to a few digits; longer runs cannot be a field of a timecode and
// must not overflow the conversion.
bool readField(const QString &text, int &value)
{
    if (text.isEmpty() || text.size() > 4)
        return false;
    bool ok = false;
    value = text.toInt(&ok, 10);
    // The sign check rejects text such as "-1", which toInt() converts without complaint.
    return ok && value >= 0;
}

} // namespace

TimecodeEdit::TimecodeEdit(QWidget *parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("hh:mm:ss:zzz"));
    setDateRange(QDate(1111, 1, 1), QDate(3333, 3, 3));
    setDate(fixedDate);
    connect(this, &QTimeEdit::timeChanged, this, &TimecodeEdit::onTimeChanged);
}

TimecodeEdit::~TimecodeEdit() = default;

Media::Timecode TimecodeEdit::timecode() const
{
    if (!m_rate.isValid())
        return Media::Timecode();
    const QTime t = time();
    return Media::Timecode(t.hour(), t.minute(), t.second(), t.msec(), m_rate);
}

void TimecodeEdit::adjustMinimumWidth()
{
    lineEdit()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 10);
}

void TimecodeEdit::showFields(int hours, int minutes, int seconds, int frames)
{
    // QTimeEdit ignores an invalid QTime, so callers must pass fields already in range, with
    // frames no higher than 999.
    setTime(QTime(hours, minutes, seconds, frames));
}

void TimecodeEdit::setFrameRate(Media::FrameRate rate)
{
    if (rate == m_rate)
        return;
    // The fields stay as typed; only their meaning changes.
    m_rate = rate;
    emit timecodeChanged(timecode());
}

void TimecodeEdit::setTimecode(Media::Timecode timecode)
{
    // The new rate is stored before the fields are set, because setting them emits timeChanged,
    // and onTimeChanged() builds its timecode from m_rate.
    const bool rateChanged = !(timecode.frameRate() == m_rate);
    m_rate = timecode.frameRate();
    if (timecode.isNull() || timecode.hours() < 0 || timecode.minutes() < 0 || timecode.seconds() < 0
        || timecode.frame() < 0) {
        showFields(0, 0, 0, 0);
    } else {
        // Hours wrap at a day, so 25 becomes 1, while the other fields are cut off at their
        // highest value.
        showFields(timecode.hours() % 24, qMin(timecode.minutes(), 59), qMin(timecode.seconds(), 59),
                   qMin(timecode.frame(), 999));
    }
    // A new rate with unchanged fields triggers no timeChanged, so the change is announced here.
    if (rateChanged)
        emit timecodeChanged(this->timecode());
}

void TimecodeEdit::setDuration(Media::Timecode duration)
{
    Q_UNUSED(duration)
    qWarning() << "Called TimecodeEdit::setDuration() for non DURATION mode";
}

void TimecodeEdit::onTimeChanged(const QTime &)
{
    emit timecodeChanged(timecode());
}

bool TimecodeEdit::normalise(const QString &text, int fields[4]) const
{
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!readField(parts.at(i).trimmed(), fields[i]))
            return false;
    }
    // Without a valid rate the frame field is limited as if there were 25 frames per second.
    const int nominal = m_rate.isValid() ? m_rate.nominalFps() : 25;
    // Drop-frame counting skips the first labels of most minutes: the first
    // that exists is the least frame field.
    const int minimum = Media::Timecode::skippedLabels(fields[1], fields[2], m_rate);
    const int maximum = qMax(0, nominal - 1);
    int &frames = fields[3];
    // 999 is the top of the milliseconds section, which a wrapping step down from 0 reaches; at 25
    // fps it becomes frame 24. In drop-frame counting a frame 0 that does not exist moves up to
    // the first label that does, even when wrapping.
    if (frames == 999)
        frames = wrapping() ? maximum : minimum;
    else if (m_rate.isDropFrame() && frames == 0 && minimum != 0)
        frames = minimum;
    // At 25 fps a frame of 25 becomes 0 when wrapping and 24 otherwise.
    if (frames > maximum)
        frames = wrapping() ? minimum : maximum;
    else if (frames < minimum)
        frames = wrapping() ? maximum : minimum;
    fields[0] = qMin(fields[0], 23);
    fields[1] = qMin(fields[1], 59);
    fields[2] = qMin(fields[2], 59);
    return true;
}

void TimecodeEdit::fixup(QString &text) const
{
    int fields[4];
    if (!normalise(text, fields)) {
        QTimeEdit::fixup(text);
        return;
    }
    text = QString::asprintf("%02d:%02d:%02d:%02d", fields[0], fields[1], fields[2], fields[3]);
    // fixup is const in Qt's interface, but a corrected text must also become
    // the value, or the edit shows one thing and reports another.
    const QTime wanted(fields[0], fields[1], fields[2], fields[3]);
    // Setting the value can lead back into fixup(); m_fixing stops that inner call from setting it
    // again.
    if (m_fixing || time() == wanted)
        return;
    auto *self = const_cast<TimecodeEdit *>(this);
    m_fixing = true;
    self->showFields(fields[0], fields[1], fields[2], fields[3]);
    m_fixing = false;
}

QValidator::State TimecodeEdit::validate(QString &text, int &position) const
{
    const QValidator::State state = QTimeEdit::validate(text, position);
    // Unfinished text goes back untouched, so the correction below does not interfere with
    // half-typed fields.
    if (state != QValidator::Acceptable)
        return state;
    if (text.split(QLatin1Char(':'), Qt::KeepEmptyParts).size() != 4)
        return QValidator::Invalid;
    fixup(text);
    return QValidator::Acceptable;
}

void TimecodeEdit::keyPressEvent(QKeyEvent *event)
{
    bool sectionWasEmpty = false;
    if (event->key() == Qt::Key_Backspace) {
        m_digits = 0;
        // Read before the base class handles the key: the Backspace that deletes the last digit
        // stays in its section, and only the next one moves to the section before.
        sectionWasEmpty = sectionText(currentSection()).isEmpty();
    }
    QTimeEdit::keyPressEvent(event);

    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit timecodeEdited(timecode());
    } else if (key == Qt::Key_Backspace) {
        if (sectionWasEmpty && currentSectionIndex() > 0) {
            setCurrentSectionIndex(currentSectionIndex() - 1);
            setSelectedSection(currentSection());
        }
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Two digits complete a section and move on to the next. The frames section, index 3, is
        // the last, so it is just selected again.
        if (++m_digits >= 2) {
            if (currentSectionIndex() < 3)
                setCurrentSectionIndex(currentSectionIndex() + 1);
            setSelectedSection(currentSection());
            m_digits = 0;
        }
    } else {
        m_digits = 0;
    }
}

void TimecodeEdit::focusOutEvent(QFocusEvent *event)
{
    // Leaving by Tab counts as finishing the edit; focus lost for another reason, such as a mouse
    // click, does not emit timecodeEdited here.
    if (event->reason() == Qt::TabFocusReason)
        emit timecodeEdited(timecode());
    QTimeEdit::focusOutEvent(event);
}

void TimecodeEdit::stepBy(int steps)
{
    QTimeEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled TimecodeEdit::stepEnabled() const
{
    return QTimeEdit::stepEnabled();
}
