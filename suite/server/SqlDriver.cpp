#include "SqlDriver.h"
#include <QTimeZone>

namespace zentra {

QString Dialect::Name() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("SQLITE") : QStringLiteral("POSTGRESQL");
}

const QString& Dialect::Render(const ParsedSql& sql) const
{
    return m_engine == Engine::Sqlite ? sql.ForSqlite() : sql.ForPostgres();
}

QString Dialect::RowLocator() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

QString Dialect::LockOneRow() const
{
    return m_engine == Engine::Sqlite ? QString() : QStringLiteral(" FOR UPDATE");
}

QString Dialect::TableExistsSql() const
{
    if (m_engine == Engine::Sqlite)
        return QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = :NAME");
    return QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_tables "
                          "WHERE schemaname = current_schema() AND tablename = :NAME");
}

namespace msg {

QString Busy()
{
    return QStringLiteral("La base de datos está ocupada por otro usuario; intente de nuevo.");
}

QString ServerError(const QString& engineText)
{
    return QStringLiteral("Error del servidor de base de datos: ") + engineText;
}

QString Duplicate()
{
    return QStringLiteral("Ya existe un registro con esa clave; no se guardó el cambio.");
}

QString NulInValue()
{
    return QStringLiteral("Un texto contiene el carácter nulo (NUL), que la base de datos no admite; "
                          "no se guardó ni se consultó nada.");
}

QString NulInStatement()
{
    return QStringLiteral("La instrucción SQL contiene el carácter nulo (NUL), que la base de datos no "
                          "admite; no se ejecutó.");
}

QString NotApplicable(const QString& engine, const QString& operation)
{
    return QStringLiteral("%1 no aplica a %2: sus usuarios son filas de GN_USUAR y su base de datos es un "
                          "archivo, que se crea al abrirlo.")
        .arg(operation, engine);
}

}  // namespace msg

namespace {

bool HoldsNul(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString: return value.toString().contains(QChar(0));
    case QMetaType::QByteArray: return value.toByteArray().contains('\0');
    case QMetaType::QChar: return value.toChar().isNull();
    default: return false;  // numbers, dates and NULL carry no text of the caller's
    }
}

}  // namespace

void CheckStatement(const ParsedSql& sql, const QVariantList& values)
{
    if (values.size() != sql.Names().size()) {
        QStringList marks;
        for (const QString& name : sql.Names()) marks << QLatin1Char(':') + name;
        throw Error(QStringLiteral("La instrucción espera %1 parámetros%2 y recibió %3 valores.")
                        .arg(sql.Names().size())
                        .arg(marks.isEmpty() ? QString() : QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'))
                        .arg(values.size()),
                    ErrorCode::General);
    }
    CheckScript(sql.Text());
    for (const QVariant& value : values)
        if (HoldsNul(value)) throw Error(msg::NulInValue(), ErrorCode::Validation);
}

void CheckScript(const QString& script)
{
    if (script.contains(QChar(0))) throw Error(msg::NulInStatement(), ErrorCode::Validation);
}

QString DateTimeToSqlText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

bool ReadDigits(QStringView text, qsizetype& pos, int count, int* out)
{
    int v = 0;
    for (int k = 0; k < count; ++k, ++pos) {
        if (pos >= text.size() || !text[pos].isDigit()) return false;
        v = v * 10 + text[pos].digitValue();
    }
    *out = v;
    return true;
}

bool Expect(QStringView text, qsizetype& pos, char c)
{
    if (pos >= text.size() || text[pos] != QLatin1Char(c)) return false;
    ++pos;
    return true;
}

}  // namespace

QDateTime SqlTextToDateTime(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    int y, mo, d;
    if (!ReadDigits(text, pos, 4, &y) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, &mo)
        || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, &d))
        return {};
    const QDate date(y, mo, d);
    if (!date.isValid()) return {};
    if (pos == text.size()) return QDateTime(date, QTime(0, 0));
    if (text[pos] != QLatin1Char(' ') && text[pos] != QLatin1Char('T')) return {};
    ++pos;
    int h, mi, s = 0;
    if (!ReadDigits(text, pos, 2, &h) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, &mi))
        return {};
    if (pos < text.size() && text[pos] == QLatin1Char(':') && !ReadDigits(text, ++pos, 2, &s))
        return {};
    // Fraction: any number of digits, rounded to the millisecond.
    double fraction = 0;
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        ++pos;
        double scale = 0.1;
        while (pos < text.size() && text[pos].isDigit()) {
            fraction += text[pos].digitValue() * scale;
            scale /= 10;
            ++pos;
        }
    }
    const QTime time(h, mi, s);
    if (!time.isValid()) return {};
    const int ms = static_cast<int>(fraction * 1000 + 0.5);
    // Building the time with its milliseconds avoids a zone round trip per value.
    if (pos == text.size() && ms < 1000) return QDateTime(date, QTime(h, mi, s, ms));
    if (pos == text.size()) return QDateTime(date, time).addMSecs(ms);
    // An offset (+05, -05:30, Z): the moment in this machine's wall-clock time.
    int offset = 0;
    if (text[pos] == QLatin1Char('Z')) {
        ++pos;
    } else if (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-')) {
        const int sign = text[pos] == QLatin1Char('-') ? -1 : 1;
        ++pos;
        int oh, om = 0;
        if (!ReadDigits(text, pos, 2, &oh)) return {};
        if (pos < text.size() && text[pos] == QLatin1Char(':')) ++pos;
        if (pos < text.size() && !ReadDigits(text, pos, 2, &om)) return {};
        offset = sign * (oh * 3600 + om * 60);
    }
    if (pos != text.size()) return {};
    return QDateTime(date, time, QTimeZone(offset)).addMSecs(ms).toLocalTime();
}

QString DoubleToSqlText(double value)
{
    return QString::number(value, 'g', 17);
}

}  // namespace zentra
