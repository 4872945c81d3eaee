#pragma once
// The suite's query-by-example button over a SClientDataSet.
//
// Base statement: the dataset's statement as last set by someone other than this button
// (captured by SetDataset, and again whenever the dataset's statement no longer is the one this
// button composed). Every query reopens the dataset with base + condition, so queries never pile
// up; the statement is composed by ListStatement (the condition before a trailing ORDER BY of the
// base, and the dataset's key as the order of a base that orders by nothing).
//
// Criteria typed in the prompt never enter the statement text: QbeConditionBuilder turns them into
// placeholders :QBEn whose values are set through the dataset's Params (its header has the rules
// for texts, numbers, dates and operators), with this button's PermiteFiltro and DateFormat; the
// base's top-level keywords and select list are read by SqlAnalyzer. Texts always compare without
// regard to case or accents, so SQLUpperCase changes nothing any more; it stays for the forms
// that set it.
//
// A query the server refuses (or that it cannot run) leaves the list as it was: the previous
// statement, parameters, rows and record (SClientDataSet::Requery), and the previous criteria.
// Several criteria are joined with AND; the first with " AND " when Tag is 1 (the base has a
// WHERE) or a fixed condition is set, with " WHERE " otherwise.
//
// Filtrar: true shows the criteria of the previous query again in the prompt, so the user refines
// them; Inicializar clears them. Refrescar: true reopens even when statement and parameters are
// unchanged; false leaves an open dataset as it is then.
//
// Errors (no dataset, a criterion that is no number or date, the server's refusal) are thrown;
// the click guards them.
#include "SClientDataSet.h"
#include <QMap>
#include <QPointer>
#include <QToolButton>
#include <QVariantMap>
#include <functional>

namespace zentra {

class TZQbeDialog;

class TZSDBQbe : public QToolButton {
    Q_OBJECT
public:
    explicit TZSDBQbe(QWidget* parent = nullptr, const QString& name = QString());

    SClientDataSet* Dataset() const { return m_dataSet; }
    // Binds the dataset, captures its statement as the base and sets Tag from it (1: WHERE).
    void SetDataset(SClientDataSet* dataSet);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // Qt date-format syntax; empty: the process short date format.
    QString DateFormat() const;
    void SetDateFormat(const QString& format) { m_dateFormat = format; }
    bool Filtrar() const { return m_filtrar; }
    void SetFiltrar(bool on) { m_filtrar = on; }
    bool PermiteFiltro() const { return m_permiteFiltro; }
    void SetPermiteFiltro(bool on) { m_permiteFiltro = on; }
    bool Refrescar() const { return m_refrescar; }
    void SetRefrescar(bool on) { m_refrescar = on; }
    bool SQLUpperCase() const { return m_upper; }
    void SetSQLUpperCase(bool on) { m_upper = on; }
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool on) { setAutoRaise(on); }

    // A condition every query keeps (without WHERE/AND; its own placeholders and values), e.g.
    // the current company. Zquery's extra text is appended after it.
    void SetCondicionFija(const QString& condition, const QVariantMap& params = {});
    const QString& CondicionFija() const { return m_fixed; }

    // Takes the dataset's statement as the base again (unless it is this button's own) and forgets
    // the remembered criteria; true also opens the full list.
    void Inicializar(bool abrir);
    // Reopens the dataset with base + fixed condition + extra (" AND 1=0": columns, no rows;
    // empty: the full list), the params given set by name.
    void Zquery(const QString& extra, const QVariantMap& params = {});
    // Reopens the dataset with the criteria (field name → typed text).
    void Consultar(const QMap<QString, QString>& criterios);
    // The condition text for criteria (starting with " AND " or " WHERE "), values into params.
    QString ConstruirCondicion(const QMap<QString, QString>& criterios, QVariantMap* params) const;
    const QMap<QString, QString>& Criterios() const { return m_criterios; }
    const QString& BaseSQL() const { return m_base; }

    // Shows the prompt and queries with what the user typed; false when cancelled.
    bool Preguntar();
    // What a click does (guarded).
    void Click();
    // Runs the prompt; default exec(). Tests replace it to type into the prompt.
    std::function<bool(TZQbeDialog&)> ExecDialog;

signals:
    void queried();

private:
    SClientDataSet* RequireDataset() const;
    void SyncBase();
    // criterios: what the list now holds, remembered once the server answered.
    void Reopen(const QString& condition, const QVariantMap& params, const QMap<QString, QString>* criterios = nullptr);
    QPointer<SClientDataSet> m_dataSet;
    int m_tag = 0;
    QString m_dateFormat;
    bool m_filtrar = false;
    bool m_permiteFiltro = true;
    bool m_refrescar = true;
    bool m_upper = false;
    QString m_fixed;
    QVariantMap m_fixedParams;
    QString m_base;
    QString m_lastText;
    QMap<QString, QString> m_criterios;
};

}  // namespace zentra
