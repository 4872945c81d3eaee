/*
 * Shows a field's value as the checked one of several radio buttons and writes a clicked one back.
 * The button's id in m_group, its position in m_buttons and its index in m_items are the same
 * number, set up by Rebuild. Signals from the link run Reload, which checks the button ItemIndex
 * finds. A click runs Clicked, which tries to assign the value and then reloads, so the buttons
 * end up showing the field.
 */
#include "TDBRadioGroup.h"
#include "MessageService.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>

namespace zentra {

TDBRadioGroup::TDBRadioGroup(QWidget* parent, const QString& name)
    : QGroupBox(parent), m_link(new TFieldDataLink(this)), m_group(new QButtonGroup(this))
{
    if (!name.isEmpty()) setObjectName(name);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    // idClicked comes from a user's click, not from setChecked, so Reload cannot trigger a write.
    connect(m_group, &QButtonGroup::idClicked, this, &TDBRadioGroup::Clicked);
    connect(m_link, &TFieldDataLink::recordChanged, this, &TDBRadioGroup::Reload);
    connect(m_link, &TFieldDataLink::valuesChanged, this, &TDBRadioGroup::Reload);
    connect(m_link, &TFieldDataLink::stateChanged, this, &TDBRadioGroup::Reload);
}

void TDBRadioGroup::SetItems(const QStringList& items)
{
    m_items = items;
    Rebuild();
}

void TDBRadioGroup::SetColumns(int columns)
{
    m_columns = std::max(1, columns);
    Rebuild();
}

void TDBRadioGroup::Rebuild()
{
    for (QRadioButton* b : m_buttons) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    auto* grid = static_cast<QGridLayout*>(layout());
    const int n = static_cast<int>(m_items.size());
    // Rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3 per column, so the columns hold items
    // 0 to 2, 3 to 5, and 6.
    const int perColumn = (n + m_columns - 1) / m_columns;
    for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(m_items.at(i), this);
        b->setObjectName(QStringLiteral("Item%1").arg(i));
        b->installEventFilter(this);
        m_group->addButton(b, i);
        grid->addWidget(b, perColumn ? i % perColumn : 0, perColumn ? i / perColumn : 0);
        m_buttons << b;
    }
    Reload();
}

QRadioButton* TDBRadioGroup::Button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

QString TDBRadioGroup::ItemValue(int index) const
{
    if (index < 0 || index >= m_items.size()) return QString();
    if (index < m_values.size()) return m_values.at(index);
    return QString(m_items.at(index)).remove(QLatin1Char('&'));
}

// A null field matches nothing, even an item whose value is empty; of two items with equal values
// the first wins.
int TDBRadioGroup::ItemIndex() const
{
    SField* f = m_link->Field();
    if (!f || f->IsNull()) return -1;
    const QString value = f->AsString().trimmed();
    for (int i = 0; i < m_items.size(); ++i)
        if (ItemValue(i).trimmed() == value) return i;
    return -1;
}

void TDBRadioGroup::Reload()
{
    const int index = ItemIndex();
    // An exclusive group cannot show "none checked" while exclusive.
    m_group->setExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons.at(i)->setChecked(i == index);
    m_group->setExclusive(true);
}

bool TDBRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    // Qt's radio buttons check the button an arrow moves to: here an arrow only moves the focus.
    auto* button = qobject_cast<QRadioButton*>(watched);
    if (!button || event->type() != QEvent::KeyPress) return QGroupBox::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    int step = 0;
    if (key == Qt::Key_Up || key == Qt::Key_Left) step = -1;
    else if (key == Qt::Key_Down || key == Qt::Key_Right) step = 1;
    if (step == 0 || m_buttons.isEmpty()) return QGroupBox::eventFilter(watched, event);
    const int n = static_cast<int>(m_buttons.size());
    const int from = static_cast<int>(m_buttons.indexOf(button));
    // Tries the other buttons in turn, wrapping at the ends. C++ % keeps the sign, hence the added
    // n: up from button 0 of 3 gives (-1 % 3 + 3) % 3 = 2.
    for (int i = 1; i < n; ++i) {
        QRadioButton* next = m_buttons.at(((from + step * i) % n + n) % n);
        if (next->isEnabled() && next->isVisibleTo(this)) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // The arrow is consumed even when no other button can take the focus, or Qt would handle it
    // after all.
    return true;
}

void TDBRadioGroup::Clicked(int index)
{
    if (!m_readOnly && m_link->CanModify()) {
        Guard([&] {
            // Edit() can bring a stateChanged, whose Reload checks the old value's button again,
            // so the new value is taken from index and not from the checked button.
            if (m_link->Edit()) m_link->Field()->SetAsString(ItemValue(index));
        });
    }
    Reload();
}

}  // namespace zentra
