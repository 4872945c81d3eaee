/*
 * Draws a row of tool buttons that move through and change the dataset behind a data source.
 * kButtons fixes the order and m_buttons is filled in that same order, so one index serves both. A
 * click goes through BtnClick to Act, which calls the dataset, and UpdateButtons then enables what
 * the new state allows. The data source's signals lead to UpdateButtons too, so changes made
 * elsewhere also reach the buttons.
 */
#include "TDBNavigator.h"
#include "MessageService.h"
#include <QHBoxLayout>
#include <QToolButton>

namespace zentra {

namespace {
struct ButtonInfo {
    TDBNavigator::NavButton button;
    const char16_t* name;
    const char16_t* glyph;
    const char16_t* hint;
};
// Texts given to SetHints are matched by position, so reordering rows here changes which button
// each one lands on. UpdateButtons uses the result of Button() unchecked, so each button it sets
// needs a row.
const ButtonInfo kButtons[] = {
    {TDBNavigator::nbFirst, u"nbFirst", u"|\u25C0", u"Primer registro"},
    {TDBNavigator::nbPrior, u"nbPrior", u"\u25C0", u"Registro anterior"},
    {TDBNavigator::nbNext, u"nbNext", u"\u25B6", u"Registro siguiente"},
    {TDBNavigator::nbLast, u"nbLast", u"\u25B6|", u"Último registro"},
    {TDBNavigator::nbInsert, u"nbInsert", u"+", u"Insertar registro"},
    {TDBNavigator::nbDelete, u"nbDelete", u"\u2212", u"Borrar registro"},
    {TDBNavigator::nbEdit, u"nbEdit", u"\u25B2", u"Editar registro"},
    {TDBNavigator::nbPost, u"nbPost", u"\u2713", u"Grabar cambios"},
    {TDBNavigator::nbCancel, u"nbCancel", u"\u2717", u"Cancelar cambios"},
    {TDBNavigator::nbRefresh, u"nbRefresh", u"\u21BB", u"Refrescar datos"},
};

// Initial ConfirmDeleteHook; the navigator argument is there only to fit the hook's signature.
bool AskDelete(TDBNavigator*)
{
    return Ask(QStringLiteral("¿Borrar el registro?"), {Answer::Yes, Answer::No}, Answer::No) == Answer::Yes;
}
}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent, const QString& name) : QWidget(parent), ConfirmDeleteHook(AskDelete)
{
    if (!name.isEmpty()) setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonInfo& info : kButtons) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromUtf16(info.name));
        b->setText(QString::fromUtf16(info.glyph));
        b->setToolTip(QString::fromUtf16(info.hint));
        // A click leaves the focus in the control being typed in, so a TDBEdit does not write its
        // text to the field just before a Cancel; for a Post it writes when the dataset signals
        // updateRecord.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const NavButton which = info.button;
        connect(b, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
        layout->addWidget(b);
        m_buttons << b;
    }
    UpdateButtons();
}

// Null for a value that matches no row, such as two flags combined.
QToolButton* TDBNavigator::Button(NavButton button) const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (kButtons[i].button == button) return m_buttons.at(i);
    return nullptr;
}

void TDBNavigator::SetDataSource(SDataSource* source)
{
    // Stopping here for the source already followed keeps its signals from being connected twice.
    if (!m_links.Follow(source)) return;
    if (source) {
        m_links.Connect(&SDataSource::stateChanged, this, &TDBNavigator::UpdateButtons);
        m_links.Connect(&SDataSource::dataChanged, this, &TDBNavigator::UpdateButtons);
        m_links.Connect(&SDataSource::rowInserted, this, &TDBNavigator::UpdateButtons);
        m_links.Connect(&SDataSource::rowRemoved, this, &TDBNavigator::UpdateButtons);
        m_links.Connect(&SDataSource::dataSetChanged, this, &TDBNavigator::UpdateButtons);
    }
    UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(NavButtons buttons)
{
    m_visible = buttons;
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons.at(i)->setVisible(buttons.testFlag(kButtons[i].button));
}

void TDBNavigator::SetHints(const QStringList& hints)
{
    m_hints = hints;
    ApplyHints();
}

void TDBNavigator::SetShortcutText(NavButton button, const QString& keys)
{
    m_shortcuts.insert(button, keys);
    ApplyHints();
}

void TDBNavigator::ApplyHints()
{
    // Each tooltip is built again from its plain text, so new shortcut keys replace the old suffix
    // and empty ones remove it. With three hints set, the fourth button onwards keeps its default.
    for (int i = 0; i < m_buttons.size(); ++i) {
        QString hint = i < m_hints.size() ? m_hints.at(i) : QString::fromUtf16(kButtons[i].hint);
        const QString keys = m_shortcuts.value(kButtons[i].button);
        if (!keys.isEmpty()) hint += QStringLiteral(" (") + keys + QLatin1Char(')');
        m_buttons.at(i)->setToolTip(hint);
    }
}

void TDBNavigator::SetFlat(bool on)
{
    m_flat = on;
    for (QToolButton* b : m_buttons) b->setAutoRaise(on);
}

void TDBNavigator::UpdateButtons()
{
    SClientDataSet* ds = m_links.Source() ? m_links.Source()->DataSet() : nullptr;
    const DataSetState state = ds ? ds->State() : DataSetState::Inactive;
    const bool open = state != DataSetState::Inactive;
    const bool editing = IsEditing(state);
    const int recNo = open ? ds->RecNo() : 0;
    const int rows = open ? ds->RowCount() : 0;
    // A new record is saved or cancelled, never left by a move (which would save it unasked).
    const bool inserting = state == DataSetState::Insert;
    // Counted among the rows read: a list read on demand is not read whole to set the buttons.
    const bool hasRecord = open && rows - (inserting ? 1 : 0) > 0;
    const bool canBack = open && !inserting && recNo > 1;
    // At record 5 with 5 rows read, forward stays enabled until AllRowsRead() is true. A null
    // dataset counts as Inactive, so testing open first also protects the call on ds.
    const bool canForward = open && !inserting && (recNo < rows || !ds->AllRowsRead());
    auto set = [this](NavButton b, bool on) { Button(b)->setEnabled(on); };
    set(nbFirst, canBack);
    set(nbPrior, canBack);
    set(nbNext, canForward);
    set(nbLast, canForward);
    set(nbInsert, open);
    set(nbDelete, hasRecord && !inserting);
    set(nbEdit, hasRecord && !editing);
    set(nbPost, editing);
    set(nbCancel, editing);
    set(nbRefresh, open && !editing);
}

void TDBNavigator::BtnClick(NavButton button)
{
    Guard([&] { Act(button); });
    UpdateButtons();
}

// With no dataset nothing runs, not even BeforeAction. An exception from BeforeAction or from the
// dataset, or a declined delete, skips both OnClick and the clicked signal.
void TDBNavigator::Act(NavButton button)
{
    SClientDataSet* ds = m_links.Source() ? m_links.Source()->DataSet() : nullptr;
    if (!ds) return;
    if (BeforeAction) BeforeAction(this, button);
    switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbDelete:
        // With confirmation off or the hook emptied, the record is deleted without a question.
        if (m_confirmDelete && ConfirmDeleteHook && !ConfirmDeleteHook(this)) return;
        ds->Delete();
        break;
    case nbEdit: ds->Edit(); break;
    case nbPost: ds->Post(); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
    }
    if (OnClick) OnClick(this, button);
    emit clicked(button);
}

}  // namespace zentra
