#pragma once
// A workbook read back by Python's zipfile and ElementTree (read_xlsx.py), as another program reads it.
#include <QJsonObject>
#include <QString>

namespace zentra::test {

struct XlsxCell {
    QString type;     // "s" shared string, "n" number, "str" a formula's text…
    QString value;    // the text of a string, the number as written
    QString formula;  // without "="
    QString format;   // the number format: "#,##0.00", or "builtin:N"
    bool bold = false;
    bool present = false;
};

class XlsxReadBack {
public:
    // Fails the test (ADD_FAILURE) when Python cannot read the file; the answers are then empty.
    explicit XlsxReadBack(const QString& fileName);
    QString SheetName() const { return m_json.value(QStringLiteral("sheet")).toString(); }
    QList<int> Rows() const;
    XlsxCell Cell(const QString& reference) const;
    // Every cell's reference, in alphabetical order.
    QStringList References() const { return m_json.value(QStringLiteral("cells")).toObject().keys(); }
    QJsonObject Pane() const { return m_json.value(QStringLiteral("pane")).toObject(); }
    // The width given to the column (1 = A), 0 when it has none.
    double Width(int column) const;

private:
    QJsonObject m_json;
};

}  // namespace zentra::test
