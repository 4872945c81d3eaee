/*
 * Converts one column's value between the form its dataset stores and the forms that code and
 * users work with. The readers start from Value, which takes the dataset's stored value or, during
 * validation, the one being validated. The setters end in SetValue, which coerces to the field's
 * type, runs OnValidate, stores, runs OnChange and has the dataset recalculate, in that order.
 * Text typed by the user enters through SetEditText, which parses it before handing it to
 * SetValue.
 */
#include "SField.h"
#include "SClientDataSet.h"
#include "Error.h"
#include "FormatSettings.h"
#include "WallClock.h"
#include <QDate>
#include <cmath>
#include <limits>

namespace zentra {

namespace {

// Only builds the error; the caller throws it. The same goes for NotANumber.
Error Invalid(const SField* f, const QString& what)
{
    return Error(QStringLiteral("Valor no válido para '%1': %2").arg(f->DisplayLabel(), what), ErrorCode::Validation);
}

Error NotANumber(const SField* f, const QString& typed)
{
    return Error(NotANumberText(typed, f->DisplayLabel()), ErrorCode::Validation);
}

// Blanks that pad a fixed-width text are storage, not what the user reads or types.
QString WithoutPadding(QString text)
{
    // Strips trailing spaces only: "AB   " gives "AB", leading blanks stay, and a text of nothing
    // but spaces becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
    text.truncate(end);
    return text;
}

// Tries the user's date format first and the ISO-like forms after it, so with dd/MM/yyyy
// "03/04/2024" is 3 April. A text that fits no form gives an invalid QDateTime and no exception:
// Coerce and SetEditText turn that into an error, while AsDateTime just returns it.
QDateTime ParseDateText(const QString& text)
{
    const QString t = text.trimmed();
    const QString fmt =
        FormatSettings().ShortDateFormat.isEmpty() ? QStringLiteral("dd/MM/yyyy") : FormatSettings().ShortDateFormat;
    const QStringList formats{QString(fmt + QStringLiteral(" HH:mm:ss")), QString(fmt + QStringLiteral(" HH:mm")), fmt};
    for (const QString& f : formats) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid()) return dt;
    }
    // A second try as a plain date: startOfDay gives the day's first moment even where a clock
    // change skips midnight.
    const QDate d = QDate::fromString(t, fmt);
    if (d.isValid()) return d.startOfDay();
    for (Qt::DateFormat f : {Qt::ISODateWithMs, Qt::ISODate}) {
        QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid()) return dt;
    }
    const QDateTime sqlLike = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (sqlLike.isValid()) return sqlLike;
    const QDateTime sqlShort = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (sqlShort.isValid()) return sqlShort;
    const QDate iso = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return iso.isValid() ? iso.startOfDay() : QDateTime();
}

}  // namespace

SField::SField(SClientDataSet* dataSet, const QString& fieldName, FieldType type, int size, FieldKind kind)
    : QObject(dataSet), m_dataSet(dataSet), m_fieldName(fieldName), m_type(type), m_size(size), m_kind(kind)
{
    // Only a Data field keeps the default flags; the other kinds start with none set.
    if (kind != FieldKind::Data) m_flags = 0;
    // The dataset is told last, once the members it may read are set. The destructor takes the
    // field out of its list again.
    if (m_dataSet) m_dataSet->AddField(this);
}

SField::~SField()
{
    if (m_dataSet) m_dataSet->RemoveField(this);
}

int SField::Index() const
{
    // Searches the dataset's list on each call, so the answer follows its current order; -1 means
    // no dataset or not listed.
    if (!m_dataSet) return -1;
    const auto& fields = m_dataSet->Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == this) return static_cast<int>(i);
    return -1;
}

void SField::SetLookup(SClientDataSet* lookupDataSet, const QString& lookupKeyFields,
                       const QString& lookupResultField, const QString& keyFields)
{
    m_lookupDataSet = lookupDataSet;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = lookupResultField;
    m_keyFields = keyFields;
}

SClientDataSet* SField::LookupDataSet() const { return m_lookupDataSet; }
void SField::SetLookupDataSet(SClientDataSet* dataSet) { m_lookupDataSet = dataSet; }

QVariant SField::Value() const
{
    // While OnValidate runs, the new value is not stored yet, so it is served from here. The As...
    // readers and the display texts go through Value, so a rule sees the new value whichever it
    // uses. Both paths apply LocalValue, which gives a rule the same form as an ordinary read.
    if (m_validating) return LocalValue(m_validatingValue);
    return m_dataSet ? LocalValue(m_dataSet->FieldValue(this)) : QVariant();
}

QVariant SField::OldValue() const
{
    // Ignores a value under validation, so a rule can compare Value with OldValue.
    return m_dataSet ? LocalValue(m_dataSet->FieldOldValue(this)) : QVariant();
}

bool SField::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString SField::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QString();
    // Numbers are written without the display mask, unlike DisplayText. A FixedChar also keeps its
    // padding here: "AB" in a width of 5 reads as "AB" plus three blanks, where DisplayText gives
    // "AB".
    if (m_type == FieldType::Float || v.typeId() == QMetaType::Double) return FormatGeneral(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime) return DisplayText();
    return v.toString();
}

int SField::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double) return static_cast<int>(std::llround(v.toDouble()));
    return v.toInt();
}

double SField::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0.0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        // Text is read with the suite's own number parser first, then as plain dot-decimal text;
        // if both fail the result is 0, not an exception.
        if (ParseFloat(v.toString(), &d, -1)) return d;
        return v.toString().toDouble();
    }
    return v.toDouble();
}

QDateTime SField::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    return ParseDateText(v.toString());
}

QString SField::DisplayText() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QString();
    switch (m_type) {
    case FieldType::Float:
        return FormatFloat(m_displayFormat, v.toDouble());
    case FieldType::DateTime: {
        const QDateTime dt = AsDateTime();
        const QString fmt = FormatSettings().ShortDateFormat;
        // A time of exactly midnight is taken as a date without a time, so only the date is shown.
        if (dt.time() == QTime(0, 0)) return dt.toString(fmt);
        return dt.toString(fmt + QStringLiteral(" HH:mm:ss"));
    }
    case FieldType::FixedChar:
        return WithoutPadding(v.toString());
    default:
        if (v.typeId() == QMetaType::Double) return FormatFloat(m_displayFormat, v.toDouble());
        return v.toString();
    }
}

QString SField::EditText() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QString();
    // Uses the edit mask, the one from which SetEditText takes the decimals it accepts, so a
    // displayed edit text and a typed one follow the same precision.
    if (m_type == FieldType::Float || v.typeId() == QMetaType::Double) return FormatFloat(m_editFormat, v.toDouble());
    return DisplayText();
}

// Gives a value the single type the field stores: QString for texts, int for SmallInt and Integer,
// qlonglong for LargeInt, double for Float, QDateTime for DateTime. Null in any form becomes an
// invalid QVariant, and Unknown passes unchanged. A value that does not fit throws a Validation
// error; SetValue calls this before storing, so a refusal leaves the row as it was.
QVariant SField::Coerce(const QVariant& value) const
{
    if (!value.isValid() || value.isNull()) return QVariant();
    bool ok = true;
    switch (m_type) {
    case FieldType::String:
    case FieldType::FixedChar: {
        QString s = value.typeId() == QMetaType::Double ? FormatGeneral(value.toDouble()) : value.toString();
        // Engines cut a text at a NUL (PostgreSQL drops the rest without a word): never store one.
        if (s.contains(QChar(0)))
            throw Error(QStringLiteral("El texto de '%1' contiene un carácter nulo, que no se puede guardar.")
                            .arg(DisplayLabel()),
                        ErrorCode::Validation);
        // Half a UTF-16 pair would reach the engine as "?".
        if (!QStringView(s).isValidUtf16())
            throw Error(QStringLiteral("El texto de '%1' contiene un carácter Unicode incompleto (la mitad de un par "
                                       "sustituto UTF-16), que no se puede guardar; vuelva a escribirlo.")
                            .arg(DisplayLabel()),
                        ErrorCode::Validation);
        // With a size of 5, "ABC" plus four blanks is cut to "ABC" plus two, since chopping stops
        // at the width, while "ABCDEF" is refused. Length is counted in UTF-16 units.
        if (m_size > 0 && s.size() > m_size) {
            // Blanks beyond the width are padding, not content.
            QString content = s;
            while (content.size() > m_size && content.endsWith(QLatin1Char(' '))) content.chop(1);
            if (content.size() > m_size)
                throw Error(QStringLiteral("El texto de '%1' no puede tener más de %2 caracteres.")
                                .arg(DisplayLabel())
                                .arg(m_size),
                            ErrorCode::Validation);
            s = content;
        }
        // Stored at full width: in a size of 5, "AB" gets three blanks, and an empty text that is
        // not null becomes five.
        if (m_type == FieldType::FixedChar && m_size > 0 && s.size() < m_size)
            s = s.leftJustified(m_size, QLatin1Char(' '));
        return QVariant(s);
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        qlonglong n = 0;
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            // A double must be whole: 2.0 passes, 2.5 is refused. The limit lies just under the
            // 64-bit maximum of about 9.22e18, and is tested before the cast because converting an
            // out-of-range double to an integer is undefined.
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.2e18) throw Invalid(this, FormatGeneral(d));
            n = static_cast<qlonglong>(d);
        } else if (value.typeId() == QMetaType::QString) {
            n = value.toString().trimmed().toLongLong(&ok);
            if (!ok) throw Invalid(this, value.toString());
        } else {
            n = value.toLongLong(&ok);
            if (!ok) throw Invalid(this, value.toString());
        }
        if (m_type == FieldType::LargeInt) return QVariant(n);
        // Compared in 64 bits before narrowing to int, so nothing wraps: 32768 is refused for a
        // SmallInt, whose top is 32767, and accepted for an Integer.
        const qlonglong lo =
            m_type == FieldType::SmallInt ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
        const qlonglong hi =
            m_type == FieldType::SmallInt ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
        if (n < lo || n > hi)
            throw Error(QStringLiteral("El valor %1 está fuera del rango de '%2' (%3 a %4).")
                            .arg(n)
                            .arg(DisplayLabel())
                            .arg(lo)
                            .arg(hi),
                        ErrorCode::Validation);
        return QVariant(static_cast<int>(n));
    }
    case FieldType::Float: {
        double d = 0;
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString();
            d = t.trimmed().toDouble(&ok);
            if (!ok) ok = ParseFloat(t, &d, -1);
        } else {
            d = value.toDouble(&ok);
        }
        if (!ok || !std::isfinite(d)) throw Invalid(this, value.toString());
        return QVariant(d);
    }
    case FieldType::DateTime: {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime) dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate) dt = value.toDate().startOfDay();
        else dt = ParseDateText(value.toString());
        if (!dt.isValid())
            throw Error(QStringLiteral("'%1' no es una fecha válida para '%2'.").arg(value.toString(), DisplayLabel()),
                        ErrorCode::Validation);
        // Stored as the rows hold what was read, so a post compares like with like.
        return QVariant(WallClock(dt));
    }
    case FieldType::Unknown:
        return value;
    }
    return value;
}

void SField::SetValue(const QVariant& value)
{
    if (!m_dataSet) throw Error(QStringLiteral("El campo '%1' no pertenece a un conjunto de datos.").arg(m_fieldName));
    // A calculated field is stored outside edit mode too, without the read-only check, OnValidate
    // or OnChange. CalculateFields is not called on this path either, so filling a calculated
    // field does not start another calculation.
    if (IsCalculated()) {
        m_dataSet->StoreFieldValue(this, Coerce(value));
        return;
    }
    const DataSetState state = m_dataSet->State();
    if (!IsEditing(state))
        throw Error(QStringLiteral("'%1' no está en modo de edición o inserción.").arg(m_dataSet->objectName()));
    if (m_readOnly) throw Error(QStringLiteral("El campo '%1' es de solo lectura.").arg(DisplayLabel()));
    // Coerced before the rule runs, so OnValidate sees exactly what will be stored, padding and
    // rounding of types included.
    const QVariant coerced = Coerce(value);
    // Stays open until SetValue returns or throws, so the rule, the assignments it makes to other
    // fields and the recalculation belong to one chain.
    const SClientDataSet::AssignmentScope chain(m_dataSet);
    if (OnValidate) {
        // Nested assignments inside the rule see this field's new value.
        const bool wasValidating = m_validating;
        // Saved because a rule can assign this same field and so re-enter SetValue; on return the
        // outer value is the visible one again. The outer call then stores its own coerced value:
        // if 5 is assigned and the rule sets 3, the field ends with 5.
        const QVariant previous = m_validatingValue;
        m_validating = true;
        m_validatingValue = coerced;
        try {
            OnValidate(this);
        } catch (...) {
            m_validating = wasValidating;
            m_validatingValue = previous;
            throw;
        }
        m_validating = wasValidating;
        m_validatingValue = previous;
    }
    // Stored before OnChange, so the handler reads the new value, and calculated last, so
    // calculated fields take in what the handler assigned. If OnChange throws, the value stays
    // stored and the calculation is skipped.
    m_dataSet->StoreFieldValue(this, coerced);
    if (OnChange) OnChange(this);
    m_dataSet->CalculateFields();
}

void SField::SetAsString(const QString& value) { SetValue(QVariant(value)); }
void SField::SetAsInteger(int value) { SetValue(QVariant(value)); }
void SField::SetAsFloat(double value) { SetValue(QVariant(value)); }
// An invalid date clears the field instead of failing the date check in Coerce.
void SField::SetAsDateTime(const QDateTime& value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }

void SField::SetEditText(const QString& text)
{
    // Blank text clears a number or a date. In the text types blanks are content: three spaces are
    // stored as such in a String, and only a truly empty text becomes null.
    if (text.trimmed().isEmpty() && m_type != FieldType::String && m_type != FieldType::FixedChar) {
        SetValue(QVariant());
        return;
    }
    switch (m_type) {
    case FieldType::Float: {
        // Typed to the decimals the field is edited with: a text with more is refused, not rounded.
        const int decimals = m_editFormat.isEmpty() ? kTypedDecimals : MaskDecimals(m_editFormat);
        double d = 0;
        if (!ParseFloat(text, &d, decimals)) throw NotANumber(this, text);
        SetValue(QVariant(d));
        return;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        double d = 0;
        if (!ParseFloat(text, &d)) throw NotANumber(this, text);
        // Passed on as a double, so the whole-number and range tests of Coerce apply: 40000 typed
        // into a SmallInt parses here and is refused there.
        SetValue(QVariant(d));
        return;
    }
    case FieldType::DateTime: {
        const QDateTime dt = ParseDateText(text);
        if (!dt.isValid())
            throw Error(QStringLiteral("'%1' no es una fecha válida para '%2'.").arg(text, DisplayLabel()),
                        ErrorCode::Validation);
        SetValue(QVariant(dt));
        return;
    }
    default:
        SetValue(text.isEmpty() ? QVariant() : QVariant(text));
    }
}

}  // namespace zentra
