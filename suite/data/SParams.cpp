/*
 * Holds the values bound to a statement's named parameters. Rebuild turns a list of names into the
 * parameter list, callers fill the entries through SetValue or a typed setter, and Values hands
 * the values back in list order, so position ties a value to its name. Each SParam lives behind a
 * unique_ptr, so references from Add or ParamByName stay good while the vector grows.
 */
#include "SParams.h"
#include "Error.h"
#include <limits>

namespace zentra {

// Assigns only after the checks, so a refused value leaves the old one in place. The type never
// changes here, even when it is Unknown.
void SParam::SetValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        m_value = QVariant();
        return;
    }
    bool ok = true;
    switch (m_type) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        const qlonglong v = value.toLongLong(&ok);
        // 40000 throws for a SmallInt but passes as Integer. Reading 64 bits first lets a number
        // too big for int be refused rather than wrapped.
        const qlonglong lo =
            m_type == FieldType::SmallInt ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
        const qlonglong hi =
            m_type == FieldType::SmallInt ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
        if (!ok || v < lo || v > hi)
            throw Error(QStringLiteral("Valor no válido para el parámetro '%1'.").arg(m_name), ErrorCode::Validation);
        m_value = QVariant(static_cast<int>(v));
        return;
    }
    case FieldType::Float: {
        const double d = value.toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("Valor no válido para el parámetro '%1'.").arg(m_name), ErrorCode::Validation);
        m_value = QVariant(d);
        return;
    }
    case FieldType::String:
    case FieldType::FixedChar:
        m_value = QVariant(value.toString());
        return;
    default:
        m_value = value;
    }
}

// The typed setters skip the conversion and range check of SetValue and settle the type only while
// it is Unknown, so a string put in an Integer parameter stays a string.
void SParam::SetAsInteger(int value)
{
    m_value = QVariant(value);
    if (m_type == FieldType::Unknown) m_type = FieldType::Integer;
}
void SParam::SetAsFloat(double value)
{
    m_value = QVariant(value);
    if (m_type == FieldType::Unknown) m_type = FieldType::Float;
}
void SParam::SetAsString(const QString& value)
{
    m_value = QVariant(value);
    if (m_type == FieldType::Unknown) m_type = FieldType::String;
}
void SParam::SetAsDateTime(const QDateTime& value)
{
    m_value = QVariant(value);
    if (m_type == FieldType::Unknown) m_type = FieldType::DateTime;
}

SParam* SParams::FindParam(const QString& name) const
{
    for (const auto& p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

SParam& SParams::ParamByName(const QString& name) const
{
    if (SParam* p = FindParam(name)) return *p;
    throw Error(QStringLiteral("Parámetro '%1' no encontrado.").arg(name), ErrorCode::NotFound);
}

SParam& SParams::Add(const QString& name, FieldType type)
{
    if (SParam* p = FindParam(name)) {
        // Unknown means the caller gave no type, so it must not wipe one already declared.
        if (type != FieldType::Unknown) p->SetDataType(type);
        return *p;
    }
    m_items.push_back(std::make_unique<SParam>(name, type));
    return *m_items.back();
}

void SParams::Rebuild(const QStringList& names)
{
    std::vector<std::unique_ptr<SParam>> next;
    next.reserve(names.size());
    for (const QString& name : names) {
        // Moving an entry out leaves a null pointer in m_items, hence the test of p. If a name
        // comes twice, the first takes the old parameter and the second gets a new, null one.
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const std::unique_ptr<SParam>& p) {
            return p && p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != m_items.end())
            next.push_back(std::move(*it));
        else
            next.push_back(std::make_unique<SParam>(name));
    }
    m_items = std::move(next);
}

QVariantList SParams::Values() const
{
    QVariantList values;
    values.reserve(static_cast<qsizetype>(m_items.size()));
    for (const auto& p : m_items) values.append(p->Value());
    return values;
}

}  // namespace zentra
