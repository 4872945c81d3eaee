/*
 * Gathers what both engines' drivers share: the SQL fragments that differ between SQLite and
 * PostgreSQL, the default ways to run several statements, the Spanish refusal texts, the checks on
 * outgoing text, and the conversion of dates and doubles. CheckStatement compares counts, hands
 * the statement's text to CheckScript and then looks at each value, throwing at the first problem
 * with one of the msg texts. Dates go out through DateTimeToSqlText in one fixed shape. The byte
 * readers try that shape first, since it needs no general parsing, and fall back to ParseSqlDate
 * for other spellings.
 */
#include "SqlDriver.h"
#include "WallClock.h"
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <type_traits>

namespace zentra {

QString Dialect::Name() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("SQLITE") : QStringLiteral("POSTGRESQL");
}

// Hands back a reference, not a copy, so keep `sql` alive while the result is in use.
const QString& Dialect::Render(const ParsedSql& sql) const
{
    return m_engine == Engine::Sqlite ? sql.ForSqlite() : sql.ForPostgres();
}

// PostgreSQL's ctid is the row's physical place and changes when the row is updated, so a value
// read earlier may no longer find the row.
QString Dialect::RowLocator() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

// The text starts with a blank because it is glued straight onto a subquery. SQLite has no FOR
// UPDATE clause and would refuse it, hence the empty string.
QString Dialect::LockOneRow() const
{
    return m_engine == Engine::Sqlite ? QString() : QStringLiteral(" FOR UPDATE");
}

// On SQLite the result is empty, not the select unchanged: there is no statement to run.
QString Dialect::LockRowsUntilCommit(const QString& select) const
{
    return m_engine == Engine::Sqlite ? QString() : select + QStringLiteral(" FOR UPDATE");
}

// The lock belongs to the transaction: PostgreSQL frees it at commit or rollback, so there is no
// unlock statement to pair with it. Empty on SQLite, as in LockRowsUntilCommit.
QString Dialect::HoldKeysUntilCommit() const
{
    return m_engine == Engine::Sqlite ? QString() : QStringLiteral("SELECT pg_advisory_xact_lock(:K1, :K2)");
}

// SQLite keeps a table's name as it was written, so the name is lowered before comparing;
// PostgreSQL folds unquoted names to lower case itself. current_schema() keeps a table of the same
// name in another schema from being counted.
QString Dialect::TableExistsSql() const
{
    if (m_engine == Engine::Sqlite)
        return QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = :NAME");
    return QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_tables "
                          "WHERE schemaname = current_schema() AND tablename = :NAME");
}

// Runs the requests in order and stops at the first failure, without rolling anything back. If the
// second of three fails, outcome 0 has `ran` set, outcome 1 has `failure`, and outcome 2 keeps its
// defaults, which is how a caller tells that it was not tried.
std::vector<SqlDriver::Outcome> SqlDriver::RunMany(const std::vector<Request>& requests)
{
    std::vector<Outcome> outcomes(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Request& r = requests[i];
        try {
            outcomes[i].changed = Run(*r.sql, *r.values, r.rows);
            outcomes[i].ran = true;
        } catch (const DbError& e) {
            // DbError derives from Error, so it has to be caught first; the other handler would
            // otherwise rebuild it and replace its engine text with the details.
            outcomes[i].failure = e;
            break;
        } catch (const Error& e) {
            outcomes[i].failure = DbError(e.Message(), e.Code(), e.Details());
            break;
        }
    }
    return outcomes;
}

// The default does not defer: it runs the statement at once, so a failure is thrown here, and the
// count of changed rows is dropped.
void SqlDriver::Defer(const ParsedSql& sql, const QVariantList& values) { Run(sql, values, nullptr); }

namespace msg {

QString Busy()
{
    return QStringLiteral("La base de datos está ocupada por otro usuario; intente de nuevo.");
}

QString ServerRefused()
{
    return QStringLiteral("El servidor de base de datos rechazó la operación; no se guardó nada. Revise "
                          "los datos y vuelva a intentar; si el problema continúa, avise al "
                          "administrador del sistema con los detalles de este mensaje.");
}

QString Duplicate()
{
    return QStringLiteral("Ya existe un registro con esa clave; no se guardó el cambio.");
}

QString DiskFull(const QString& where)
{
    return QStringLiteral("No queda espacio en el disco de la base de datos %1; no se guardó el cambio. "
                          "Libere espacio en ese disco (o avise al administrador del sistema) y vuelva "
                          "a intentar.")
        .arg(where);
}

QString ReadOnly(const QString& where)
{
    return QStringLiteral("La base de datos %1 solo se puede leer; no se guardó el cambio. Pida al "
                          "administrador del sistema permiso de escritura sobre ella y vuelva a "
                          "intentar.")
        .arg(where);
}

QString FolderReadOnly(const QString& file)
{
    // The three values go in through one arg() call, which replaces them in a single pass: a '%1'
    // inside a path is not taken for a mark, and %2 is filled in both places.
    return QStringLiteral("No se puede usar la base de datos %1: no se pueden crear ni abrir sus archivos "
                          "de trabajo (%2-wal y %2-shm) en la carpeta %3. Pida al administrador del "
                          "sistema permiso de escritura en esa carpeta (y sobre esos archivos, si ya "
                          "existen), o lleve la base de datos a una carpeta donde lo tenga.")
        .arg(QDir::toNativeSeparators(file), QFileInfo(file).fileName(),
             QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
}

QString Damaged(const QString& file)
{
    return QStringLiteral("La base de datos %1 está dañada y no se puede usar. Restáurela desde su "
                          "copia de seguridad (o pida al administrador del sistema que lo haga) antes "
                          "de seguir trabajando.")
        .arg(QDir::toNativeSeparators(file));
}

QString NotADatabase(const QString& file)
{
    return QStringLiteral("El archivo %1 no es una base de datos de Zentra. Revise el nombre del archivo "
                          "en la configuración o restaure la base de datos desde su copia de "
                          "seguridad.")
        .arg(QDir::toNativeSeparators(file));
}

QString FileMoved(const QString& file)
{
    return QStringLiteral("El archivo de la base de datos %1 fue borrado, movido o reemplazado mientras "
                          "estaba abierto; no se guardó el cambio. Cierre la ventana y vuelva a abrir "
                          "la base de datos; si el archivo ya no está, restáurelo desde su copia de "
                          "seguridad.")
        .arg(QDir::toNativeSeparators(file));
}

QString CannotOpen(const QString& file)
{
    return QStringLiteral("No se pudo abrir el archivo de la base de datos %1. Revise que exista y que "
                          "tenga permiso para leerlo y escribirlo, y vuelva a intentar.")
        .arg(QDir::toNativeSeparators(file));
}

QString OutOfRange()
{
    return QStringLiteral("Un número está fuera del rango que admite su columna en la base de datos; no "
                          "se guardó el cambio. Revise los valores y vuelva a intentar.");
}

QString TooComplex()
{
    return QStringLiteral("La búsqueda o la instrucción es demasiado larga o compleja para la base de "
                          "datos; no se consultó ni se guardó nada. Use un criterio más corto y vuelva "
                          "a intentar.");
}

QString CommitInDoubt(const QString& where)
{
    return QStringLiteral("Se perdió la conexión con el servidor de base de datos %1 mientras se "
                          "confirmaba la grabación, que pudo quedar guardada o no. Vuelva a consultar "
                          "los datos antes de repetirla.")
        .arg(where);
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

QString LoneSurrogateInValue()
{
    return QStringLiteral("Un texto contiene un carácter Unicode incompleto (la mitad de un par sustituto "
                          "UTF-16), que la base de datos no admite; no se guardó ni se consultó nada. "
                          "Vuelva a escribir ese texto.");
}

QString LoneSurrogateInStatement()
{
    return QStringLiteral("La instrucción SQL contiene un carácter Unicode incompleto (la mitad de un par "
                          "sustituto UTF-16), que la base de datos no admite; no se ejecutó.");
}

QString NotApplicable(const QString& engine, const QString& operation)
{
    // The sentence names the operation first, so the arguments are passed in the opposite order to
    // the parameters.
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

// Bytes are the caller's own encoding, not UTF-16: only texts can hold half a pair.
bool HoldsLoneSurrogate(const QVariant& value)
{
    // A QChar is a single UTF-16 unit, so a surrogate in it can never have its other half; a
    // string is searched for unpaired ones.
    switch (value.metaType().id()) {
    case QMetaType::QString: return !QStringView(value.toString()).isValidUtf16();
    case QMetaType::QChar: return value.toChar().isSurrogate();
    default: return false;
    }
}

}  // namespace

void CheckStatement(const ParsedSql& sql, const QVariantList& values)
{
    // The count comes first because values are bound by position. With :A and :B expected and one
    // value given, the message lists (:A, :B); without placeholders the parentheses are left out.
    if (values.size() != sql.Names().size()) {
        QStringList marks;
        for (const QString& name : sql.Names()) marks << QLatin1Char(':') + name;
        throw Error(QStringLiteral("La instrucción espera %1 parámetros%2 y recibió %3 valores.")
                        .arg(sql.Names().size())
                        .arg(marks.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'))
                        .arg(values.size()),
                    ErrorCode::General);
    }
    CheckScript(sql.Text());
    for (const QVariant& value : values) {
        if (HoldsNul(value)) throw Error(msg::NulInValue(), ErrorCode::Validation);
        if (HoldsLoneSurrogate(value)) throw Error(msg::LoneSurrogateInValue(), ErrorCode::Validation);
    }
}

void CheckScript(const QString& script)
{
    // NUL needs its own test: U+0000 is valid UTF-16, so the check below would let it through.
    if (script.contains(QChar(0))) throw Error(msg::NulInStatement(), ErrorCode::Validation);
    if (!QStringView(script).isValidUtf16()) throw Error(msg::LoneSurrogateInStatement(), ErrorCode::Validation);
}

QString DateTimeToSqlText(const QDateTime& value)
{
    // The value's own fields are written without converting zones. MM is the month and mm the
    // minutes. ReadStoredFormat and SqlTextToWallMsecs match this exact layout, so a change here
    // must be made in their patterns too, or each date takes the slower parser.
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

// Reads a QStringView (any Unicode digit counts, as QChar sees it) or ASCII bytes alike, so a driver
// parses a date without first making a QString of it.
template <typename Text>
bool IsDigitAt(Text text, qsizetype pos)
{
    // Answering false at the end of the text lets the digit loops run without a bounds check of
    // their own.
    if (pos >= text.size()) return false;
    if constexpr (std::is_same_v<Text, QStringView>) return text[pos].isDigit();
    else return text[pos] >= '0' && text[pos] <= '9';
}

// Needs a position that IsDigitAt has already accepted; it checks neither bounds nor character.
template <typename Text>
int DigitAt(Text text, qsizetype pos)
{
    if constexpr (std::is_same_v<Text, QStringView>) return text[pos].digitValue();
    else return text[pos] - '0';
}

template <typename Text>
char16_t At(Text text, qsizetype pos)
{
    // Without the cast, a byte such as 0xE9 would be sign-extended to 0xFFE9 where char is signed.
    if constexpr (std::is_same_v<Text, QStringView>) return text[pos].unicode();
    else return static_cast<unsigned char>(text[pos]);
}

// Takes exactly `count` digits: "2024" builds up 2, 20, 202, 2024. On failure `*out` is untouched
// but `pos` may have moved, so callers give up instead of trying another reading from there.
template <typename Text>
bool ReadDigits(Text text, qsizetype& pos, int count, int* out)
{
    int v = 0;
    for (int k = 0; k < count; ++k, ++pos) {
        if (!IsDigitAt(text, pos)) return false;
        v = v * 10 + DigitAt(text, pos);
    }
    *out = v;
    return true;
}

// Moves `pos` only on a match.
template <typename Text>
bool Expect(Text text, qsizetype& pos, char16_t c)
{
    if (pos >= text.size() || At(text, pos) != c) return false;
    ++pos;
    return true;
}

// Walks the text once from left to right with `pos`: date, separator, time, optional seconds,
// fraction and offset. An invalid QDateTime is returned as soon as a part does not fit.
template <typename Text>
QDateTime ParseSqlDate(Text text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    int y, mo, d;
    if (!ReadDigits(text, pos, 4, &y) || !Expect(text, pos, u'-') || !ReadDigits(text, pos, 2, &mo)
        || !Expect(text, pos, u'-') || !ReadDigits(text, pos, 2, &d))
        return {};
    const QDate date(y, mo, d);
    if (!date.isValid()) return {};
    if (pos == text.size()) return WallClock(date, QTime(0, 0));
    // Reading at `pos` is within bounds, because a text that ends after the date has already
    // returned as midnight.
    if (At(text, pos) != u' ' && At(text, pos) != u'T') return {};
    ++pos;
    int h, mi, s = 0;
    if (!ReadDigits(text, pos, 2, &h) || !Expect(text, pos, u':') || !ReadDigits(text, pos, 2, &mi))
        return {};
    // `++pos` is reached only when a colon follows; "10:30" alone leaves the seconds at 0.
    if (pos < text.size() && At(text, pos) == u':' && !ReadDigits(text, ++pos, 2, &s)) return {};
    // Fraction: any number of digits, rounded to the millisecond.
    double fraction = 0;
    if (pos < text.size() && At(text, pos) == u'.') {
        ++pos;
        double scale = 0.1;
        while (IsDigitAt(text, pos)) {
            fraction += DigitAt(text, pos) * scale;
            scale /= 10;
            ++pos;
        }
    }
    // The time is checked before the fraction is added, so hour 24 or second 60 is refused and not
    // carried over.
    const QTime time(h, mi, s);
    if (!time.isValid()) return {};
    // Adding 0.5 before cutting rounds to the nearest: .1234 gives 123, while .9996 gives 1000.
    // QTime does not accept 1000 ms, so that case goes through addMSecs, which can carry into the
    // next minute or day.
    const int ms = static_cast<int>(fraction * 1000 + 0.5);
    if (pos == text.size() && ms < 1000) return WallClock(date, QTime(h, mi, s, ms));
    // Rounded up to the next second: plain arithmetic on the wall clock, no zone involved.
    if (pos == text.size()) return WallClock(date, time).addMSecs(ms);
    // An offset (+05, -05:30, Z): the moment in this machine's wall-clock time.
    int offset = 0;
    if (At(text, pos) == u'Z') {
        ++pos;
    } else if (At(text, pos) == u'+' || At(text, pos) == u'-') {
        const int sign = At(text, pos) == u'-' ? -1 : 1;
        ++pos;
        int oh, om = 0;
        if (!ReadDigits(text, pos, 2, &oh)) return {};
        if (pos < text.size() && At(text, pos) == u':') ++pos;
        if (pos < text.size() && !ReadDigits(text, pos, 2, &om)) return {};
        // For "-05:30" this is -(5 * 3600 + 30 * 60) = -19800 seconds; "+05" leaves the minutes at
        // 0 and gives 18000.
        offset = sign * (oh * 3600 + om * 60);
    }
    // Leftover characters make the whole text unreadable, so a date followed by other words is not
    // half accepted.
    if (pos != text.size()) return {};
    return WallClock(QDateTime(date, time, QTimeZone(offset)).addMSecs(ms).toLocalTime());
}

}  // namespace

QDateTime SqlTextToDateTime(QStringView text)
{
    return ParseSqlDate(text);
}

namespace {

// Exactly 'yyyy-MM-dd HH:mm:ss.zzz', as the drivers write every date: read without the general
// parser's trimming and fraction arithmetic. False for anything else.
bool ReadStoredFormat(QByteArrayView text, QDateTime* out)
{
    // 'd' stands for any ASCII digit and the other characters for themselves. sizeof counts the
    // closing NUL, hence the - 1: the length is 23.
    static constexpr char kPattern[] = "dddd-dd-dd dd:dd:dd.ddd";
    if (text.size() != qsizetype(sizeof kPattern - 1)) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return false;
    }
    const auto number = [text](qsizetype at, int length) {
        int v = 0;
        for (int k = 0; k < length; ++k) v = v * 10 + (text[at + k] - '0');
        return v;
    };
    // The offsets follow the pattern above. A text of the right shape with an impossible date,
    // such as February 30, still returns true with an invalid `*out`: the general parser would
    // refuse it as well, so the caller need not try it.
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    *out = date.isValid() && time.isValid() ? WallClock(date, time) : QDateTime();
    return true;
}

}  // namespace

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's days_from_civil).
qint64 DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Takes the stored format straight to milliseconds since 1970-01-01 00:00, counting the wall-clock
// fields as they stand and building no QDateTime. Returns false, with `*msecs` untouched, when the
// date cannot be read.
bool SqlTextToWallMsecs(QByteArrayView text, qint64* msecs)
{
    static constexpr char kPattern[] = "dddd-dd-dd dd:dd:dd.ddd";
    bool stored = text.size() == qsizetype(sizeof kPattern - 1);
    for (qsizetype i = 0; stored && i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        stored = kPattern[i] == 'd' ? digit : text[i] == kPattern[i];
    }
    if (stored) {
        const auto number = [text](qsizetype at, int length) {
            int v = 0;
            for (int k = 0; k < length; ++k) v = v * 10 + (text[at + k] - '0');
            return v;
        };
        const int y = number(0, 4), mo = number(5, 2), d = number(8, 2);
        const int h = number(11, 2), mi = number(14, 2), s = number(17, 2), ms = number(20, 3);
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month is tested before it indexes kDays, so keep this order. February gains a day in
        // leap years: 29 passes in 2024 but not in 2023. The hours and days are then multiplied
        // out in 64 bits: 1970-01-02 00:00:01.500 gives 86401500.
        if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && LeapYear(y)) || h > 23 || mi > 59
            || s > 59)
            return false;
        *msecs = ((DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000 + qint64(s) * 1000 + ms;
        return true;
    }
    // Other spellings, such as a date alone or one with an offset, take the general route.
    const QDateTime when = SqlTextToDateTime(text);
    if (!when.isValid()) return false;
    *msecs = when.toMSecsSinceEpoch();
    return true;
}

QDateTime SqlTextToDateTime(QByteArrayView text)
{
    QDateTime stored;
    // True means the shape matched, even if the date is invalid, so that result is final.
    if (ReadStoredFormat(text, &stored)) return stored;
    // Other characters than ASCII are UTF-8: read them as QChar does.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return ParseSqlDate(QStringView(QString::fromUtf8(text)));
    return ParseSqlDate(text);
}

QString DoubleToSqlText(double value)
{
    // 17 significant digits are enough to tell any two doubles apart; 0.1 becomes
    // 0.10000000000000001.
    return QString::number(value, 'g', 17);
}

}  // namespace zentra
