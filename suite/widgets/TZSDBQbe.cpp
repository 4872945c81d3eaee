#include "TZSDBQbe.h"
#include "Error.h"
#include "FormatSettings.h"
#include "TMessageBoxService.h"
#include "SStrings.h"
#include "TZQbeDialog.h"
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

namespace zentra {

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Positions of the keywords that stand outside quotes, comments and parentheses.
QList<QPair<qsizetype, QString>> TopLevelWords(const QString& sql)
{
    QList<QPair<qsizetype, QString>> words;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && sql.at(j) != c) ++j;
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (IsWordChar(c)) {
            qsizetype j = i;
            while (j < n && IsWordChar(sql.at(j))) ++j;
            if (depth == 0) words << qMakePair(i, sql.mid(i, j - i).toUpper());
            i = j;
        } else {
            ++i;
        }
    }
    return words;
}

qsizetype FindWord(const QList<QPair<qsizetype, QString>>& words, const QString& word, qsizetype from = 0)
{
    for (const auto& w : words)
        if (w.first >= from && w.second == word) return w.first;
    return -1;
}

// Where a condition goes: before a trailing ORDER BY, else at the end.
qsizetype ConditionPoint(const QString& sql)
{
    const auto words = TopLevelWords(sql);
    for (qsizetype i = words.size() - 2; i >= 0; --i)
        if (words[i].second == QLatin1String("ORDER") && words[i + 1].second == QLatin1String("BY")) return words[i].first;
    return -1;
}

QString Compose(const QString& base, const QString& condition)
{
    if (condition.isEmpty()) return base;
    const qsizetype at = ConditionPoint(base);
    if (at < 0) return base + condition;
    return base.left(at) + condition + QStringLiteral("\r\n") + base.mid(at);
}

// Column name (upper case) → its expression in the select list, for qualified or aliased items.
QMap<QString, QString> SelectExpressions(const QString& sql)
{
    QMap<QString, QString> out;
    const auto words = TopLevelWords(sql);
    const qsizetype select = FindWord(words, QStringLiteral("SELECT"));
    if (select < 0) return out;
    const qsizetype from = FindWord(words, QStringLiteral("FROM"), select);
    if (from < 0) return out;
    const QString list = sql.mid(select + 6, from - select - 6);
    QStringList items;
    int depth = 0;
    QString current;
    QChar quote;
    for (QChar c : list) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << current;
            current.clear();
            continue;
        }
        current += c;
    }
    items << current;
    static const QRegularExpression leading(QStringLiteral("^\\s*(DISTINCT|ALL)\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression qualified(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\.([A-Za-z_][A-Za-z0-9_]*)$"));
    static const QRegularExpression withAs(QStringLiteral("^(.*\\S)\\s+AS\\s+([A-Za-z_][A-Za-z0-9_]*)$"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression withoutAs(QStringLiteral("^(.*[^\\s.])\\s+([A-Za-z_][A-Za-z0-9_]*)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    for (QString item : items) {
        item = item.trimmed();
        item.remove(leading);
        item = item.trimmed();
        if (auto m = qualified.match(item); m.hasMatch()) out.insert(m.captured(1).toUpper(), item);
        else if (auto a = withAs.match(item); a.hasMatch()) out.insert(a.captured(2).toUpper(), a.captured(1).trimmed());
        else if (auto b = withoutAs.match(item); b.hasMatch()) out.insert(b.captured(2).toUpper(), b.captured(1).trimmed());
    }
    return out;
}

// The statement as the dataset will hold it (lines each ended by CR LF).
QString Normalized(const QString& text)
{
    SStrings lines;
    lines.SetText(text);
    return lines.Text();
}

bool IsText(FieldType t) { return t == FieldType::String || t == FieldType::FixedChar; }
bool IsInteger(FieldType t) { return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt; }

}  // namespace

TZSDBQbe::TZSDBQbe(QWidget* parent, const QString& name) : QToolButton(parent)
{
    TMessageBoxService::Install();
    if (!name.isEmpty()) setObjectName(name);
    setText(QStringLiteral("Query"));
    setToolTip(QStringLiteral("Query By Example"));
    connect(this, &QToolButton::clicked, this, &TZSDBQbe::Click);
}

void TZSDBQbe::SetDataset(SClientDataSet* dataSet)
{
    m_dataSet = dataSet;
    m_lastText.clear();
    m_criterios.clear();
    m_base = dataSet ? dataSet->CommandText() : QString();
    m_tag = FindWord(TopLevelWords(m_base), QStringLiteral("WHERE")) >= 0 ? 1 : 0;
}

QString TZSDBQbe::DateFormat() const
{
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
    if (!m_fixed.isEmpty()) condition = (m_tag == 1 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + m_fixed;
    Reopen(condition + extra, params);
}

void TZSDBQbe::Reopen(const QString& condition, const QVariantMap& params)
{
    SClientDataSet* ds = RequireDataset();
    QVariantMap all = m_fixedParams;
    all.insert(params);
    const QString text = Compose(m_base, condition);
    if (!m_refrescar && ds->Active() && ds->CommandText() == m_lastText && Normalized(text) == m_lastText) {
        bool same = true;
        for (auto it = all.cbegin(); it != all.cend() && same; ++it) {
            SParam* p = ds->Params().FindParam(it.key());
            same = p && p->Value() == it.value();
        }
        if (same) return;
    }
    if (ds->Active()) ds->CheckBrowseMode();
    ds->Close();
    ds->SetCommandText(text);
    for (auto it = all.cbegin(); it != all.cend(); ++it) ds->ParamByName(it.key()).SetValue(it.value());
    m_lastText = ds->CommandText();
    ds->Open();
    emit queried();
}

QString TZSDBQbe::ConstruirCondicion(const QMap<QString, QString>& criterios, QVariantMap* params) const
{
    SClientDataSet* ds = RequireDataset();
    const QMap<QString, QString> expressions = SelectExpressions(m_base);
    static const QRegularExpression opPattern(QStringLiteral("^(<=|>=|<>|=|<|>)\\s*(.*)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QStringList parts;
    int n = 0;
    auto bind = [&](const QVariant& value) {
        const QString name = QStringLiteral("QBE%1").arg(++n);
        params->insert(name, value);
        return QString(QLatin1Char(':') + name);
    };
    for (SField* f : ds->Fields()) {
        if (f->IsCalculated()) continue;
        QString text;
        for (auto it = criterios.cbegin(); it != criterios.cend(); ++it)
            if (it.key().compare(f->FieldName(), Qt::CaseInsensitive) == 0) text = it.value().trimmed();
        if (text.isEmpty()) continue;
        if (text.contains(QChar(0)))
            throw Error(QStringLiteral("El criterio de '%1' contiene un carácter nulo.").arg(f->DisplayLabel()),
                        ErrorCode::Validation);
        const QString column = expressions.value(f->FieldName().toUpper(), f->FieldName());
        QString op;
        if (m_permiteFiltro) {
            if (auto m = opPattern.match(text); m.hasMatch()) {
                op = m.captured(1);
                text = m.captured(2).trimmed();
            }
        }
        FieldType type = f->DataType();
        double number = 0;
        if (type == FieldType::Unknown) type = ParseFloat(text, &number) ? FieldType::Float : FieldType::String;

        if (IsText(type)) {
            const QString lhs = m_upper ? QStringLiteral("UPPER(%1)").arg(column) : column;
            QString value = m_upper ? text.toUpper() : text;
            if (op.isEmpty()) {
                if (!value.contains(QLatin1Char('%'))) value += QLatin1Char('%');
                parts << lhs + QStringLiteral(" LIKE ") + bind(value);
            } else {
                parts << lhs + QLatin1Char(' ') + op + QLatin1Char(' ') + bind(value);
            }
        } else if (type == FieldType::DateTime) {
            const QDate day = QDate::fromString(text, DateFormat());
            if (!day.isValid())
                throw Error(QStringLiteral("'%1' no es una fecha válida para '%2' (formato %3).").arg(text, f->DisplayLabel(), DateFormat()),
                            ErrorCode::Validation);
            const QVariant start(day.startOfDay()), next(day.addDays(1).startOfDay());
            if (op.isEmpty() || op == QLatin1String("="))
                parts << QStringLiteral("%1 >= %2 AND %1 < %3").arg(column, bind(start), bind(next));
            else if (op == QLatin1String("<>"))
                parts << QStringLiteral("(%1 < %2 OR %1 >= %3)").arg(column, bind(start), bind(next));
            else if (op == QLatin1String(">"))
                parts << column + QStringLiteral(" >= ") + bind(next);
            else if (op == QLatin1String(">="))
                parts << column + QStringLiteral(" >= ") + bind(start);
            else if (op == QLatin1String("<"))
                parts << column + QStringLiteral(" < ") + bind(start);
            else
                parts << column + QStringLiteral(" < ") + bind(next);
        } else {
            if (!ParseFloat(text, &number))
                throw Error(QStringLiteral("«%1» no es un número válido para '%2'. Escríbalo como %3.")
                                .arg(text, f->DisplayLabel(), NumberExample()),
                            ErrorCode::Validation);
            const QVariant value = IsInteger(type) && number == std::floor(number) ? QVariant(static_cast<qlonglong>(number)) : QVariant(number);
            parts << column + QLatin1Char(' ') + (op.isEmpty() ? QStringLiteral("=") : op) + QLatin1Char(' ') + bind(value);
        }
    }
    if (parts.isEmpty()) return QString();
    const bool hasWhere = m_tag == 1 || !m_fixed.isEmpty();
    return (hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + parts.join(QStringLiteral(" AND "));
}

void TZSDBQbe::Consultar(const QMap<QString, QString>& criterios)
{
    RequireDataset();
    SyncBase();
    QVariantMap params;
    const QString condition = ConstruirCondicion(criterios, &params);
    QString fixed;
    if (!m_fixed.isEmpty()) fixed = (m_tag == 1 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + m_fixed;
    m_criterios = criterios;
    Reopen(fixed + condition, params);
}

bool TZSDBQbe::Preguntar()
{
    SClientDataSet* ds = RequireDataset();
    SyncBase();
    // A list never opened has no fields yet to ask about.
    if (ds->FieldCount() == 0) Zquery(m_tag == 1 || !m_fixed.isEmpty() ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    QList<QPair<QString, QString>> fields;
    for (SField* f : ds->Fields())
        if (!f->IsCalculated()) fields << qMakePair(f->FieldName(), f->DisplayLabel());
    QString help = QStringLiteral("Textos: el comienzo del valor (% en cualquier parte). Fechas: %1.").arg(DateFormat());
    if (m_permiteFiltro) help += QStringLiteral(" Puede anteponer =, <>, <, <=, > o >=.");
    TZQbeDialog dialog(window(), fields, m_filtrar ? m_criterios : QMap<QString, QString>(), help);
    for (;;) {
        const bool accepted = ExecDialog ? ExecDialog(dialog) : dialog.exec() == QDialog::Accepted;
        if (!accepted) return false;
        // A criterion that is no number or date is refused in the prompt, with the typed text kept
        // and selected for correction.
        const QMap<QString, QString> criterios = dialog.Criterios();
        QString refusal, field;
        for (auto it = criterios.cbegin(); it != criterios.cend() && refusal.isEmpty(); ++it) {
            try {
                QVariantMap ignored;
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
