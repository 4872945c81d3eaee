#pragma once
// The query-by-example prompt of TZSDBQbe: one line per field of the dataset where the user types
// a criterion. Editors are named "edt" + field name.
#include <QDialog>
#include <QMap>
#include <QPair>

class QLineEdit;

namespace zentra {

class TZQbeDialog : public QDialog {
    Q_OBJECT
public:
    // fields: (field name, label) in the dataset's order; initial: criteria shown at start.
    TZQbeDialog(QWidget* parent, const QList<QPair<QString, QString>>& fields,
                const QMap<QString, QString>& initial, const QString& help);

    QLineEdit* Editor(const QString& fieldName) const;
    // Field name → criterion, for the lines that are not blank.
    QMap<QString, QString> Criterios() const;

private:
    QList<QPair<QString, QLineEdit*>> m_editors;
};

}  // namespace zentra
