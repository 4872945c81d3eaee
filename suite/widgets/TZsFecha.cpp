/*
 * Opens a popup calendar on the field's current date and assigns the chosen day back through the
 * data link.
 */
#include "TZsFecha.h"
#include "MessageService.h"
#include <QCalendarWidget>

namespace zentra {

TZsFecha::TZsFecha(QWidget* parent, const QString& name) : QToolButton(parent), m_link(new TFieldDataLink(this))
{
    if (!name.isEmpty()) setObjectName(name);
    setText(QStringLiteral("..."));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &TZsFecha::Abrir);
}

void TZsFecha::Abrir()
{
    // Closing also destroys the old calendar, so popups do not pile up as children of the button.
    if (m_calendar) m_calendar->close();
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setObjectName(QStringLiteral("Calendario"));
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    SField* f = m_link->Field();
    // A null field, or a value without a valid date, opens on today.
    const QDate current = f && !f->IsNull() ? f->AsDateTime().date() : QDate::currentDate();
    calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    connect(calendar, &QCalendarWidget::clicked, this, &TZsFecha::Elegir);
    connect(calendar, &QCalendarWidget::activated, this, &TZsFecha::Elegir);
    m_calendar = calendar;
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

void TZsFecha::Elegir(const QDate& date)
{
    if (m_calendar) m_calendar->close();
    Guard([&] {
        SField* f = m_link->Field();
        // The field gets the start of the day; a time it held is replaced.
        if (f && m_link->Editing() && date.isValid()) f->SetAsDateTime(date.startOfDay());
    });
}

}  // namespace zentra
