#pragma once
// The suite's lookup button. It carries what a list-of-values dialog needs: the statement lines
// (SQL), the connection the list uses (RemoteServer), the destination dataset and the column/field
// lists. Tag 0 means "open the full list at once". Validate, AbortOnError and DataBaseName are
// carried as a form sets them; neither the button nor the dialog interprets them.
//
// A click (or Click(), which a keyboard shortcut may call) does nothing while the button is
// disabled. A form that sets OnClick replaces what follows entirely. Otherwise the button raises
// AssignSQL, so the statement holds the values of the moment, and opens the list-of-values dialog
// installed with SetLookupDialog. Errors are shown through the message service, never thrown.
//
// The dialog writes back Valores (the values carried over from the accepted row) and the
// looked-up text (Text, the chosen row's description), which the button shows in its tooltip
// under its hint.
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SStrings.h"
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>

namespace zentra {

class TZPField : public QToolButton {
    Q_OBJECT
public:
    explicit TZPField(QWidget* parent = nullptr, const QString& name = QString());

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    SDCOMConnection* RemoteServer() const { return m_remoteServer; }
    void SetRemoteServer(SDCOMConnection* server) { m_remoteServer = server; }
    SClientDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(SClientDataSet* dataSet) { m_dataSet = dataSet; }
    SStrings& SQL() { return m_sql; }
    QStringList& Variables() { return m_variables; }
    QStringList& Valores() { return m_valores; }
    QStringList& Destino() { return m_destino; }
    QStringList& Titulos() { return m_titulos; }
    const QString& Titulo() const { return m_titulo; }
    void SetTitulo(const QString& title) { m_titulo = title; }
    const QString& LookUpField() const { return m_lookUpField; }
    void SetLookUpField(const QString& name) { m_lookUpField = name; }
    const QString& DataBaseName() const { return m_dataBaseName; }
    void SetDataBaseName(const QString& name) { m_dataBaseName = name; }
    bool Validate() const { return m_validate; }
    void SetValidate(bool on) { m_validate = on; }
    bool AbortOnError() const { return m_abortOnError; }
    void SetAbortOnError(bool on) { m_abortOnError = on; }
    // The looked-up text (the description of the chosen row).
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    // The tooltip's first line; the looked-up text, when there is one, goes under it.
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool on) { setAutoRaise(on); }

    std::function<void(QObject* sender)> AssignSQL;
    std::function<void(QObject* sender)> OnClick;

    // What a click does (guarded); public so forms, shortcuts and tests can trigger it.
    void Click();

    // The list-of-values dialog of the buttons without OnClick: given the button, true when the
    // user accepted a row. One for the process; it goes with `owner` (a later call replaces it; a
    // null `dialog` removes the one `owner` installed), so a module that installs it cannot leave
    // it behind at unload. Without one, a click shows that no list is available.
    using LookupDialog = std::function<bool(TZPField* button)>;
    static void SetLookupDialog(QObject* owner, LookupDialog dialog);
    static bool HasLookupDialog();

private:
    void ShowTip();
    int m_tag = 0;
    QPointer<SDCOMConnection> m_remoteServer;
    QPointer<SClientDataSet> m_dataSet;
    SStrings m_sql;
    QStringList m_variables, m_valores, m_destino, m_titulos;
    QString m_titulo, m_lookUpField, m_dataBaseName, m_text, m_hint;
    bool m_validate = false;
    bool m_abortOnError = false;
};

}  // namespace zentra
