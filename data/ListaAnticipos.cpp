/*
 * Turns an open dataset into an in-memory table and writes that table as CSV or as a workbook. One
 * list of columns drives headings, field lookup and cell conversion, so all three keep the same
 * order. Reading finishes before any file is opened, and the output takes its final name only at
 * Commit, so each early return or exception before it leaves the target alone. Progress callbacks
 * run through both halves and can stop either one.
 */
#include "ListaAnticipos.h"
#include "CsvExport.h"
#include "Error.h"
#include "SClientDataSet.h"
#include "SField.h"
#include "SaveBesideFile.h"
#include "XlsxExport.h"
#include <vector>

using namespace zentra;

namespace nmantce {

namespace {

QString SinBlancosFinales(QString texto)
{
    // Only the end is trimmed: leading blanks stay, and a text made of blanks alone comes out
    // empty.
    qsizetype fin = texto.size();
    while (fin > 0 && texto.at(fin - 1).isSpace()) --fin;
    texto.truncate(fin);
    return texto;
}

// The value as the table takes it: coded flags as their words, texts without the padding of a
// fixed-width column.
QVariant Valor(const QVariant& valor, const ColumnaLista& columna)
{
    // A null leaves as an invalid QVariant, so a missing flag is never matched against the code
    // words.
    if (!valor.isValid() || valor.isNull()) return QVariant();
    // Numbers and dates keep the type the dataset gave them; only text columns are trimmed or
    // translated.
    if (columna.tipo != ExportKind::Text) return valor;
    const QString texto = SinBlancosFinales(valor.toString());
    // The code is compared without blanks on either side, so "S  " in PRO_CESA gives "Si". A code
    // with no word falls through and goes out as stored.
    for (const auto& [codigo, palabra] : columna.palabras)
        if (codigo == texto.trimmed()) return palabra;
    return texto;
}

ColumnaLista Columna(const char* campo, ExportKind tipo, bool total = false,
                     QList<QPair<QString, QString>> palabras = {})
{
    ColumnaLista c;
    c.campo = QString::fromLatin1(campo);
    c.tipo = tipo;
    c.total = total;
    c.palabras = std::move(palabras);
    return c;
}

}  // namespace

const QList<ColumnaLista>& ColumnasDeLaLista()
{
    // The words of the detail's radio groups, as the list shows them.
    static const QList<QPair<QString, QString>> siNo{{QStringLiteral("S"), QStringLiteral("Si")},
                                                     {QStringLiteral("N"), QStringLiteral("No")}};
    // Built once, on the first call, and shared by reference afterwards. Each name must exist in
    // the dataset, because LeerLista looks up every one.
    static const QList<ColumnaLista> columnas{
        Columna("COD_EMPL", ExportKind::Integer),
        Columna("dtfNmbEmple", ExportKind::Text),
        Columna("NRO_CONT", ExportKind::Text),
        Columna("FEC_LIQU", ExportKind::Date),
        Columna("ANO_LIQU", ExportKind::Integer),
        Columna("COD_PROT", ExportKind::Integer),
        Columna("COD_REGI", ExportKind::Integer),
        Columna("VAL_ANTI", ExportKind::Amount, true),
        Columna("CES_CONS", ExportKind::Amount),
        Columna("TOT_ANTI", ExportKind::Amount),
        Columna("PRO_CESA", ExportKind::Text, false, siNo),
        Columna("TIP_ANTI", ExportKind::Text, false,
                {{QStringLiteral("A"), QStringLiteral("Anticipo")}, {QStringLiteral("R"), QStringLiteral("Remanente")},
                 {QStringLiteral("D"), QStringLiteral("Definitiva")}}),
        Columna("EST_ANTI", ExportKind::Text, false, siNo),
        Columna("OBS_ERVA", ExportKind::Text),
        Columna("DtfSaldo", ExportKind::Amount),
        Columna("PAG_MENS", ExportKind::Text, false,
                {{QStringLiteral("S"), QString::fromUtf16(u"Sí")}, {QStringLiteral("N"), QStringLiteral("No")}}),
    };
    return columnas;
}

bool LeerLista(SClientDataSet& lista, ExportTable& tabla, const ExportProgress& avance)
{
    if (!lista.Active())
        throw Error(QStringLiteral("La lista de anticipos no está abierta; no hay nada que exportar."));
    if (IsEditing(lista.State()))
        throw Error(
            QStringLiteral("Grabe o cancele los cambios antes de exportar: la lista se exporta como está grabada."));
    // Fields are looked up once, in column order, so index c means the same column in campos, in
    // columnas and in the table.
    std::vector<SField*> campos;
    for (const ColumnaLista& c : ColumnasDeLaLista()) {
        SField* campo = lista.FieldByName(c.campo);
        campos.push_back(campo);
        tabla.AddColumn(campo->DisplayLabel(), c.tipo, c.total);
    }
    // Taken before Last() moves the record; volver needs it to return.
    const int actual = lista.RecNo();
    // The grid does not follow the move to the last row and back.
    const SClientDataSet::ControlsDisabledScope quieta(&lista);
    // A list that reads its rows on demand holds them all once it stands on its last one.
    lista.Last();
    // With no current record (RecNo not above 0) there is nowhere to return to. Each way out of
    // the reading below calls this while the controls are still disabled.
    const auto volver = [&] {
        if (actual > 0 && lista.Active() && lista.RecNo() != actual) lista.SetRecNo(actual);
    };
    try {
        // Counted after Last(), otherwise a list loading on demand would give only the rows read
        // so far.
        const int filas = lista.RowCount();
        const QList<ColumnaLista>& columnas = ColumnasDeLaLista();
        for (int fila = 0; fila < filas; ++fila) {
            QVariantList valores;
            valores.reserve(columnas.size());
            for (qsizetype c = 0; c < columnas.size(); ++c)
                valores << Valor(lista.RowValue(fila, campos[c]), columnas.at(c));
            tabla.AddRow(valores);
            // Asked after the row is added, so a cancel leaves the table partly filled.
            if (avance && !avance(fila + 1, filas)) {
                volver();
                return false;
            }
        }
    } catch (...) {
        // A second failure while going back is swallowed, so that the throw below passes on the
        // error that stopped the reading.
        try {
            volver();
        } catch (...) {
        }
        throw;
    }
    volver();
    return true;
}

bool EscribirLista(const ExportTable& tabla, FormatoLista formato, const QString& archivo, const ExportProgress& avance)
{
    if (formato == FormatoLista::Csv) {
        SaveBesideFile destino(archivo);
        bool escrito = false;
        // If CheckWritten finds no disk error it returns, and the writer's own error goes on
        // unchanged.
        try {
            escrito = WriteCsv(tabla, destino.Device(), avance);
        } catch (const Error&) {
            destino.CheckWritten();  // the disk's refusal, naming the file
            throw;
        }
        if (!escrito) return false;
        destino.Commit();
        return true;
    }
    // The workbook's writer opens its file by name: the passing name beside the target, locked
    // while it writes so no other export takes it for abandoned.
    SaveBesideFile destino(archivo, SaveBesideFile::Placement::Named);
    try {
        if (!WriteXlsx(tabla, destino.PassingPath(), avance)) return false;
    } catch (Error& e) {
        // Its words name the passing file; the user knows the target.
        throw Error(QString(e.Message()).replace(destino.PassingPath(), archivo), e.Code());
    }
    destino.Commit();
    return true;
}

bool ExportarLista(SClientDataSet& lista, FormatoLista formato, const QString& archivo, const ExportProgress& avance)
{
    ExportTable tabla(QStringLiteral("Anticipos sobre Cesantías"));
    qsizetype filas = 0;
    // Reading is the first half of the count: with 50 rows it reports 1 to 50 of 100, and writing
    // continues from 51. This wrapper is never empty itself, so a missing avance has to be tested
    // inside it.
    const auto leyendo = [&](qsizetype hechas, qsizetype todas) {
        filas = todas;
        return !avance || avance(hechas, 2 * todas);
    };
    if (!LeerLista(lista, tabla, leyendo)) return false;
    // An empty list never calls leyendo, so the count is taken from the finished table.
    filas = tabla.RowCount();
    const auto escribiendo = [&](qsizetype hechas, qsizetype) { return !avance || avance(filas + hechas, 2 * filas); };
    return EscribirLista(tabla, formato, archivo, escribiendo);
}

}  // namespace nmantce
