#pragma once
// The list every writer's test exports: names with ñ and accents, a text with ';' and quotes, a text
// of two lines, empty cells, amounts (one of them half a cent) and dates, totals of two columns.
#include "ExportTable.h"
#include "TestHelpers.h"

namespace zentra::test {

inline ExportTable Sample()
{
    ExportTable table(U(u"Anticipos de cesantías"));
    table.AddColumn(QStringLiteral("Empleado"), ExportKind::Text);
    table.AddColumn(U(u"Código"), ExportKind::Integer);
    table.AddColumn(QStringLiteral("Valor"), ExportKind::Amount, true);
    table.AddColumn(QStringLiteral("Fecha"), ExportKind::Date);
    table.AddColumn(U(u"Días"), ExportKind::Integer, true);
    table.AddColumn(U(u"Observación"), ExportKind::Text);
    table.AddRow({U(u"Peña Núñez, María José"), 1001, 1234567.89, QDate(2026, 3, 15), 5,
                  U(u"Anticipo; vivienda \"propia\"")});
    table.AddRow({U(u"Ángel Ríos"), 1002, 0.285, QVariant(), 3, QVariant()});
    table.AddRow({QVariant(), QVariant(), 500000, QDate(2026, 12, 28), QVariant(), U(u"línea uno\nlínea dos")});
    return table;
}

}  // namespace zentra::test
