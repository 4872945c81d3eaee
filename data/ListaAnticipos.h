#pragma once
// The advances' list as the window's list shows it, exported as a CSV file or an Excel workbook:
// the list's columns in the grid's order, titled with the fields' labels, the coded flags in the
// words the list shows (Procesado and Pagado: Si/No; Tipo: Anticipo/Remanente/Definitiva; Mensual:
// Sí/No), the rows in the list's order and selection (after a query by example or a sort by a
// title), the calculated columns (Nombre Empleado, Saldo) computed for every row as the grid
// computes them, and a totals row of "Valor Anticipo". The other amounts are not totalled: "Total
// Anticipos" already sums the year's advances of a contract, and "Cesantias consolidadas" and
// "Saldo" are the same contract's figures at each advance, so their sums would count them again.
//
// The file appears under its name only once complete (written beside it and renamed, as the
// report's PDF): a failure or a cancel leaves nothing there, and a file already there stays as it
// was. No widgets: the window's command and the export without a window share it.
#include "ExportTable.h"
#include <QPair>
#include <QString>

namespace zentra {
class SClientDataSet;
}

namespace nmantce {

enum class FormatoLista { Csv, Xlsx };

struct ColumnaLista {
    QString campo;
    zentra::ExportKind tipo = zentra::ExportKind::Text;
    bool total = false;
    QList<QPair<QString, QString>> palabras;  // code, word
};

// The list's columns, in the grid's order.
const QList<ColumnaLista>& ColumnasDeLaLista();

// The rows of the list dataset QryNmAntce as a table: every row the list holds (Last brings those
// a list loading on demand has not read yet), the current record left where it was. `avance` is
// told after each row (done, all) and cancels by answering false: then false, and `tabla` is
// not to be used. Refused (zentra::Error) while the list is closed or a record is being edited;
// a failing calculation or a value that does not fit its column goes out as zentra::Error.
bool LeerLista(zentra::SClientDataSet& lista, zentra::ExportTable& tabla, const zentra::ExportProgress& avance = {});

// Writes the table to `archivo`, beside it first. False when cancelled (nothing is left).
// Errors: zentra::Error "No se puede escribir el archivo «NAME»: <why>." and the writers' own.
bool EscribirLista(const zentra::ExportTable& tabla, FormatoLista formato, const QString& archivo,
                   const zentra::ExportProgress& avance = {});

// Both, the progress counting the rows read and then the rows written (2 × rows in all).
bool ExportarLista(zentra::SClientDataSet& lista, FormatoLista formato, const QString& archivo,
                   const zentra::ExportProgress& avance = {});

}  // namespace nmantce
