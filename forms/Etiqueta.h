#pragma once
// A label of a form's design: named, placed at its pixel position, as large as its caption.
#include <QLabel>
#include <QString>

inline QLabel* Etiqueta(QWidget* parent, const QString& name, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}
