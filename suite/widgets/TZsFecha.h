#pragma once
// Date button: a click opens a calendar on the field's date; choosing a day (click or Return)
// assigns it to the field when the dataset is inserting or editing. In any other state the
// calendar only shows the date: the button never puts a record into edit state by itself.
#include "TFieldDataLink.h"
#include <QPointer>
#include <QToolButton>

#include <QCalendarWidget>

namespace zentra {

class TZsFecha : public QToolButton {
    Q_OBJECT
public:
    explicit TZsFecha(QWidget* parent = nullptr, const QString& name = QString());

    SDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(SDataSource* source) { m_link->SetDataSource(source); }
    const QString& DatField() const { return m_link->FieldName(); }
    void SetDatField(const QString& name) { m_link->SetFieldName(name); }
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool on) { setAutoRaise(on); }

    // Opens the calendar popup; the calendar while it is open (tests), else null.
    void Abrir();
    QCalendarWidget* Calendario() const { return m_calendar; }
    // Assigns the date as a choice in the calendar does (guarded).
    void Elegir(const QDate& date);

private:
    TFieldDataLink* m_link;
    QPointer<QCalendarWidget> m_calendar;
};

}  // namespace zentra
