/*
 * Filters a dataset by adding conditions to its statement and querying it again. Preguntar
 * collects the criteria, Consultar turns them into a condition, and Reopen, where Zquery also
 * ends, runs the result. m_base keeps the statement without added conditions and m_lastText the
 * one last run; SyncBase compares the latter with the dataset and must run before a new statement
 * is built. The fixed condition goes ahead of the user's criteria.
 */
#include "TZSDBQbe.h"
#include "Error.h"
#include "FormatSettings.h"
#include "ListStatement.h"
#include "MessageService.h"
#include "QbeConditionBuilder.h"
#include "SStrings.h"
#include "SqlAnalyzer.h"
#include "TZQbeDialog.h"
#include <QLineEdit>

namespace zentra {

namespace {

// The statement as the dataset will hold it (lines each ended by CR LF).
QString Normalized(const QString& text)
{
    SStrings lines;
    lines.SetText(text);
    return lines.Text();
}

}  // namespace

TZSDBQbe::TZSDBQbe(QWidget* parent, const QString& name) : QToolButton(parent)
{
    if (!name.isEmpty()) setObjectName(name);
    setText(QStringLiteral("Query"));
    setToolTip(QStringLiteral("Query By Example"));
    connect(this, &QToolButton::clicked, this, &TZSDBQbe::Click);
}

void TZSDBQbe::SetDataset(SClientDataSet* dataSet)
{
    m_dataSet = dataSet;
    // With no last text, the next SyncBase takes over whatever statement the dataset then holds.
    m_lastText.clear();
    m_criterios.clear();
    m_base = dataSet ? dataSet->CommandText() : QString();
    // 1 means the statement has its own WHERE, so an added condition starts with AND; with 0 the
    // first one starts with WHERE.
    m_tag = SqlAnalyzer(m_base).HasTopLevelWord(QLatin1String("WHERE")) ? 1 : 0;
}

QString TZSDBQbe::DateFormat() const
{
    // The button's own format wins, then the process-wide one, then the literal below.
    if (!m_dateFormat.isEmpty()) return m_dateFormat;
    const QString process = FormatSettings().ShortDateFormat;
    return process.isEmpty() ? QStringLiteral("dd/MM/yyyy") : process;
}

void TZSDBQbe::SetCondicionFija(const QString& condition, const QVariantMap& params)
{
    m_fixed = condition.trimmed();
    m_fixedParams = params;
}

SClientDataSet* TZSDBQbe::RequireDataset() const
{
    if (!m_dataSet) throw Error(QStringLiteral("%1: no tiene conjunto de datos asignado.").arg(objectName()));
    return m_dataSet;
}

void TZSDBQbe::SyncBase()
{
    const QString now = RequireDataset()->CommandText();
    // A text other than the last one run was set from outside and becomes the new base. An equal
    // text is our own, conditions included; taking it as base would pile each query's conditions
    // on the previous ones.
    if (now != m_lastText) m_base = now;
}

void TZSDBQbe::Inicializar(bool abrir)
{
    if (m_dataSet) SyncBase();
    m_criterios.clear();
    if (abrir) Zquery(QString());
}

void TZSDBQbe::Zquery(const QString& extra, const QVariantMap& params)
{
    RequireDataset();
    SyncBase();
    QString condition;
    // The extra text is appended as it comes and must bring its own connector: with m_tag 0, fixed
    // "A=1" and extra " AND B=2" give " WHERE A=1 AND B=2".
    if (!m_fixed.isEmpty()) condition = (m_tag == 1 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + m_fixed;
    Reopen(condition + extra, params);
}

void TZSDBQbe::Reopen(const QString& condition, const QVariantMap& params, const QMap<QString, QString>* criterios)
{
    SClientDataSet* ds = RequireDataset();
    QVariantMap all = m_fixedParams;
    // On equal names the call's parameters replace the fixed ones.
    all.insert(params);
    const QString text = ListStatement::WithCondition(m_base, condition, *ds);
    // Without m_refrescar, an open dataset is not queried again when statement and parameters are
    // unchanged. The new text is normalized first because m_lastText was read back from the
    // dataset; a missing or different parameter forces the query.
    if (!m_refrescar && ds->Active() && ds->CommandText() == m_lastText && Normalized(text) == m_lastText) {
        bool same = true;
        for (auto it = all.cbegin(); it != all.cend() && same; ++it) {
            SParam* p = ds->Params().FindParam(it.key());
            same = p && p->Value() == it.value();
        }
        if (same) {
            // The criteria are remembered here too, but queried() is not emitted.
            if (criterios) m_criterios = *criterios;
            return;
        }
    }
    if (ds->Active()) ds->CheckBrowseMode();
    ds->Requery(text, all);
    m_lastText = ds->CommandText();
    // Reached only when Requery has not thrown, so a failed query leaves the earlier criteria.
    // Zquery passes none and does not change them.
    if (criterios) m_criterios = *criterios;
    emit queried();
}

QString TZSDBQbe::ConstruirCondicion(const QMap<QString, QString>& criterios, QVariantMap* params) const
{
    QbeConditionBuilder builder(m_base, QbeConditionBuilder::FieldsOf(*RequireDataset()));
    builder.SetPermiteFiltro(m_permiteFiltro);
    builder.SetDateFormat(DateFormat());
    // A WHERE may come from the statement or from the fixed condition that Consultar puts in
    // front; either way the builder must know of it.
    builder.SetHasWhere(m_tag == 1 || !m_fixed.isEmpty());
    return builder.Build(criterios, params);
}

void TZSDBQbe::Consultar(const QMap<QString, QString>& criterios)
{
    RequireDataset();
    SyncBase();
    QVariantMap params;
    const QString condition = ConstruirCondicion(criterios, &params);
    QString fixed;
    if (!m_fixed.isEmpty()) fixed = (m_tag == 1 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + m_fixed;
    Reopen(fixed + condition, params, &criterios);
}

// A dataset without fields is first queried with 1=0, which matches no row, to obtain them without
// loading data. False means the user cancelled; true means the criteria were applied, even if
// Reopen found nothing to query again.
bool TZSDBQbe::Preguntar()
{
    SClientDataSet* ds = RequireDataset();
    SyncBase();
    // A list never opened has no fields yet to ask about.
    if (ds->FieldCount() == 0)
        Zquery(m_tag == 1 || !m_fixed.isEmpty() ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    QList<QPair<QString, QString>> fields;
    for (SField* f : ds->Fields())
        if (!f->IsCalculated()) fields << qMakePair(f->FieldName(), f->DisplayLabel());
    QString help =
        QStringLiteral("Textos: en cualquier parte del valor, sin importar mayúsculas ni tildes (%: cualquier texto; "
                       "_: una letra). Fechas: %1.")
            .arg(DateFormat());
    if (m_permiteFiltro) help += QStringLiteral(" Puede anteponer =, <>, <, <=, > o >=.");
    // The same dialog object serves every round of the loop, so the typed texts survive a refusal.
    // Earlier criteria are offered only when m_filtrar is on.
    TZQbeDialog dialog(window(), fields, m_filtrar ? m_criterios : QMap<QString, QString>(), help);
    for (;;) {
        const bool accepted = ExecDialog ? ExecDialog(dialog) : dialog.exec() == QDialog::Accepted;
        if (!accepted) return false;
        // A criterion that is no number or date is refused in the prompt, with the typed text kept
        // and selected for correction.
        const QMap<QString, QString> criterios = dialog.Criterios();
        QString refusal, field;
        // Each criterion is built on its own so that an error can be tied to its field; the first
        // refusal ends the check.
        for (auto it = criterios.cbegin(); it != criterios.cend() && refusal.isEmpty(); ++it) {
            try {
                QVariantMap ignored;
                // The condition and its parameters are thrown away; only whether building them
                // throws matters here.
                ConstruirCondicion({{it.key(), it.value()}}, &ignored);
            } catch (const Error& e) {
                refusal = e.Message();
                field = it.key();
            }
        }
        if (refusal.isEmpty()) break;
        ShowMessage(refusal, MessageKind::Error);
        if (QLineEdit* editor = dialog.Editor(field)) {
            editor->setFocus();
            editor->selectAll();
        }
    }
    Consultar(dialog.Criterios());
    return true;
}

void TZSDBQbe::Click()
{
    Guard([this] { Preguntar(); });
}

}  // namespace zentra
