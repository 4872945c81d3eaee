#include "TDBEdit.h"
#include "MessageService.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QValidator>

namespace zentra {

namespace {
// Changing case in the validator covers typing and pasting alike.
class CaseValidator : public QValidator {
public:
    CaseValidator(QObject* parent, TDBEdit::CharCase c) : QValidator(parent), m_case(c) {}
    State validate(QString& input, int&) const override
    {
        if (m_case == TDBEdit::CharCase::Upper) input = input.toUpper();
        else if (m_case == TDBEdit::CharCase::Lower) input = input.toLower();
        return Acceptable;
    }

private:
    TDBEdit::CharCase m_case;
};
}  // namespace

TDBEdit::TDBEdit(QWidget* parent, const QString& name) : QLineEdit(parent), m_link(new TFieldDataLink(this))
{
    if (!name.isEmpty()) setObjectName(name);
    connect(m_link, &TFieldDataLink::recordChanged, this, [this] { Reload(!m_writing); });
    connect(m_link, &TFieldDataLink::valuesChanged, this, [this] { Reload(false); });
    connect(m_link, &TFieldDataLink::stateChanged, this, [this] {
        // Leaving edit state (post, cancel, close) ends whatever was typed.
        Reload(!m_link->Editing());
    });
    connect(m_link, &TFieldDataLink::updateRecord, this, &TDBEdit::UpdateRecord);
    connect(this, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        Guard([this] { UpdateRecord(); });
    });
    ApplyEditable();
}

void TDBEdit::SetReadOnly(bool on)
{
    m_readOnly = on;
    ApplyEditable();
}

void TDBEdit::SetCharCase(CharCase c)
{
    m_charCase = c;
    setValidator(c == CharCase::Normal ? nullptr : new CaseValidator(this, c));
}

void TDBEdit::SetColor(const QColor& color)
{
    m_color = color;
    ApplyColor();
}

void TDBEdit::ApplyColor()
{
    const QColor color =
        m_color.isValid() ? m_color : QPalette().color(isReadOnly() ? QPalette::Window : QPalette::Base);
    if (palette().color(QPalette::Base) == color) return;
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TDBEdit::SetMaxLength(int length)
{
    m_maxLength = length;
    ApplyEditable();
}

void TDBEdit::ApplyEditable()
{
    SField* f = m_link->Field();
    const bool readOnly = m_readOnly || !m_link->CanModify();
    if (readOnly != isReadOnly()) QLineEdit::setReadOnly(readOnly);
    // Tab goes only where something can be typed; a click still reaches the text to copy it.
    const Qt::FocusPolicy focus = readOnly ? Qt::ClickFocus : Qt::StrongFocus;
    if (focusPolicy() != focus) setFocusPolicy(focus);
    ApplyColor();
    int limit = m_maxLength;
    if (limit <= 0 && f && (f->DataType() == FieldType::String || f->DataType() == FieldType::FixedChar))
        limit = f->Size();
    limit = limit > 0 ? limit : 32767;
    // Setting the length sets the text again, which drops the selection a refusal made.
    if (limit != maxLength()) setMaxLength(limit);
}

void TDBEdit::Reload(bool force)
{
    ApplyEditable();
    if (m_modified && !force) return;
    m_modified = false;
    SField* f = m_link->Field();
    QString text;
    if (f) text = hasFocus() && m_link->Editing() ? f->EditText() : f->DisplayText();
    if (text != this->text()) setText(text);
}

void TDBEdit::UpdateRecord()
{
    if (!m_modified) return;
    SField* f = m_link->Field();
    if (!f) return;
    m_writing = true;
    try {
        m_link->Edit();
        f->SetEditText(text());
    } catch (...) {
        m_writing = false;
        ReturnForCorrection();
        throw;
    }
    m_writing = false;
    m_modified = false;
    Reload(true);
}

bool TDBEdit::IsEditingKey(const QKeyEvent* event) const
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
        event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString t = event->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    // Alt+letter is a mnemonic: one no caption answers types nothing (the line edit would insert
    // the letter and start editing the record). Ctrl+Alt is AltGr on some keyboards.
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_modified) {
        Reload(true);
        event->accept();
        return;
    }
    if (IsEditingKey(event)) {
        if (m_readOnly || !m_link->CanModify()) {
            event->accept();
            return;
        }
        if (!m_link->Editing()) {
            bool editing = false;
            Guard([&] { editing = m_link->Edit(); });
            if (!editing) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Reload(false);
}

void TDBEdit::ReturnForCorrection()
{
    // Once the refusal's message is gone, the user is back in the field with the text to correct.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || !isEnabled()) return;
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Focus lost to a popup or another window is not the user leaving the field (and a window
    // being destroyed must not raise a refusal).
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    if (m_modified) {
        if (!Guard([this] { UpdateRecord(); })) return;
    }
    Reload(false);
}

bool TDBEdit::event(QEvent* e)
{
    // Escape drops what is being typed first; only an edit with nothing typed lets the window's
    // Escape (cancel the record) have it.
    if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && m_modified) {
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

}  // namespace zentra
