#pragma once
// Parameters of a dataset's statement, created from its :NAME placeholders. Names match without
// regard to case. An unset parameter is NULL.
#include "SqlTypes.h"
#include <QString>
#include <QVariant>
#include <vector>
#include <memory>

namespace zentra {

class SParam {
public:
    explicit SParam(QString name, FieldType type = FieldType::Unknown) : m_name(std::move(name)), m_type(type) {}
    const QString& Name() const { return m_name; }
    FieldType DataType() const { return m_type; }
    void SetDataType(FieldType type) { m_type = type; }
    const QVariant& Value() const { return m_value; }
    // A value of the parameter's declared type is converted to it (SmallInt checks the 16-bit range).
    void SetValue(const QVariant& value);
    void SetAsInteger(int value);
    void SetAsFloat(double value);
    void SetAsString(const QString& value);
    void SetAsDateTime(const QDateTime& value);
    void Clear() { m_value = QVariant(); }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }

private:
    QString m_name;
    FieldType m_type;
    QVariant m_value;
};

class SParams {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    SParam& operator[](int i) { return *m_items.at(i); }
    const SParam& operator[](int i) const { return *m_items.at(i); }
    SParam* FindParam(const QString& name) const;
    // Throws NotFound "Parámetro 'X' no encontrado" when there is none.
    SParam& ParamByName(const QString& name) const;
    // Declares a parameter with a type (design time); keeps an existing one of that name.
    SParam& Add(const QString& name, FieldType type = FieldType::Unknown);
    // Rebuilds the list for a new statement: one parameter per name, in order; a parameter that
    // existed under the same name keeps its type and value.
    void Rebuild(const QStringList& names);
    QVariantList Values() const;

private:
    std::vector<std::unique_ptr<SParam>> m_items;
};

}  // namespace zentra
