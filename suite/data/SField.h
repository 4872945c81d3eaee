#pragma once
// A field of a SClientDataSet: persistent (declared in code, each a QObject named after its
// dataset and column) or created from a result's columns. Reading gives the current record's
// value (NULL is an invalid QVariant); assigning runs the field rules:
//   1. OnValidate runs; while it runs this field reads the value being assigned, every other field
//      reads as stored. A throw abandons the assignment (nothing stored) and propagates.
//   2. The value is stored, OnChange runs, then the dataset recalculates its calculated fields.
//   3. This happens on every assignment, also of the value already held; assignments made inside
//      a rule run at once, nested; an exception leaves what was already stored stored.
// Values are checked before anything else: a text longer than Size or holding a NUL character or
// half of a UTF-16 surrogate pair, a number outside the 16-bit range of a SmallInt, a text that is
// no valid number or date: Error(Validation), nothing stored. Fixed-width texts are padded with
// blanks to Size when stored (and so compared in an update's WHERE); DisplayText and EditText give
// them without the padding.
#include "SqlTypes.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace zentra {

class SClientDataSet;

enum class FieldKind { Data, Calculated, Lookup };

// Provider flags: which fields an update writes and matches.
enum ProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4 };

class SField : public QObject {
    Q_OBJECT
public:
    // A persistent field is created with its dataset (which owns it) before the dataset opens.
    SField(SClientDataSet* dataSet, const QString& fieldName, FieldType type, int size = 0,
           FieldKind kind = FieldKind::Data);
    ~SField() override;

    SClientDataSet* DataSet() const { return m_dataSet; }
    const QString& FieldName() const { return m_fieldName; }
    FieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    FieldKind Kind() const { return m_kind; }
    bool IsCalculated() const { return m_kind != FieldKind::Data; }
    int Index() const;  // position among the dataset's fields

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString& label) { m_displayLabel = label; }
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format) { m_displayFormat = format; }
    const QString& EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString& format) { m_editFormat = format; }
    int DisplayWidth() const { return m_displayWidth > 0 ? m_displayWidth : m_size; }
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    int ProviderFlags() const { return m_flags; }
    void SetProviderFlags(int flags) { m_flags = flags; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Free for the code that uses the field (a lookup raises it by 1000 while it writes, so the
    // field's rules can tell); the dataset never reads it.
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // Lookup fields: KeyFields of this dataset looked up in LookupDataSet's LookupKeyFields,
    // giving LookupResultField; computed from the lookup dataset's rows, no server request. The
    // lookup dataset is not owned. It is held by a guarded pointer (QPointer): once it is destroyed,
    // LookupDataSet() is null and the field computes NULL for every record read from then on (a
    // value computed before stays until its record is read again); the same while it is closed.
    // Destroy it on the thread that uses this field's dataset.
    void SetLookup(SClientDataSet* lookupDataSet, const QString& lookupKeyFields,
                   const QString& lookupResultField, const QString& keyFields);
    SClientDataSet* LookupDataSet() const;
    void SetLookupDataSet(SClientDataSet* dataSet);
    const QString& LookupKeyFields() const { return m_lookupKeyFields; }
    const QString& LookupResultField() const { return m_lookupResultField; }
    const QString& KeyFields() const { return m_keyFields; }

    // Value of the current record (or of the record being calculated). A date reads as local time:
    // the stored date and time of day (WallClock.h's LocalValue).
    QVariant Value() const;
    QVariant OldValue() const;  // as read from the server; NULL for a new record
    bool IsNull() const;
    QString AsString() const;   // NULL gives an empty text
    int AsInteger() const;      // NULL gives 0
    double AsFloat() const;     // NULL gives 0
    QDateTime AsDateTime() const;
    // Text for display: the display format for numbers ("#,##0.00") and the short date format.
    QString DisplayText() const;
    // Text for editing: the edit format for numbers ("0.00"), the short date format for dates.
    QString EditText() const;

    // Assignments (see the rules above). The dataset must be inserting or editing (calculated fields:
    // while the dataset calculates), else Error.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsFloat(double value);
    void SetAsDateTime(const QDateTime& value);
    void Clear() { SetValue(QVariant()); }
    // Parses text typed by a user (process number and date formats); empty text assigns NULL. A
    // number with more decimals than the edit format shows (kTypedDecimals without one) is refused.
    void SetEditText(const QString& text);

    // Converts a value to this field's type, checking widths and ranges; throws Error(Validation).
    // A date becomes the wall-clock value of its own date and time (WallClock.h), as rows hold it.
    QVariant Coerce(const QVariant& value) const;

    std::function<void(SField*)> OnValidate;
    std::function<void(SField*)> OnChange;

private:
    friend class SClientDataSet;
    SClientDataSet* m_dataSet;
    QString m_fieldName;
    FieldType m_type;
    int m_size;
    FieldKind m_kind;
    QString m_displayLabel, m_displayFormat, m_editFormat;
    int m_displayWidth = 0;
    int m_flags = pfInUpdate | pfInWhere;
    bool m_readOnly = false;
    int m_tag = 0;
    QPointer<SClientDataSet> m_lookupDataSet;
    QString m_lookupKeyFields, m_lookupResultField, m_keyFields;
    // Layout slot: data fields index a column of the row; calculated fields a calc slot.
    int m_slot = -1;
    bool m_dynamic = false;  // created from a result's columns
    // While OnValidate runs, Value() gives this.
    bool m_validating = false;
    QVariant m_validatingValue;
};

}  // namespace zentra
