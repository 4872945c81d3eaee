#pragma once
// The documents an approved advance is paid with: the letter to the severance fund ("Carta al fondo
// de cesantías", when the fund pays: PAG_ANTI "F") and the voucher of the partial settlement
// ("Comprobante de liquidación parcial de cesantías", when the employer pays: "E").
//
// Each is numbered per company by its own consecutive (NM_CORCA: NRO_CART for letters, NRO_COMP for
// vouchers), drawn inside the caller's transaction: the counter's row is raised where it stands,
// so two prints at once wait on it one after the other and each reads its own number, and a
// rollback gives the number back. The number is kept in the procedure (NM_ANTDE.NRO_CART,
// NRO_COMP), which the first print moves from "A" to "E"; the database's history writes the event.
// A reprint keeps the number, changes nothing and is marked a copy.
//
// The caller's order (the print must be complete before anything is recorded):
//   SDCOMConnection::Save save(connection);
//   DocumentoAnticipo d = LeerDocumento(modulo, tipo, anticipo, hoy);   // refusals
//   RegistrarImpresion(modulo, d);                                        // number, state
//   … the file written and in place …
//   save.Commit();
// Refusals are zentra::Error with a Spanish message naming the advance, its state and what to do.
#include <QChar>
#include <QDate>
#include <QString>

class TdtmNmAntce;

namespace nmantce {

enum class TipoDocumento { Carta, Comprobante };

// "la carta al fondo de cesantías", "el comprobante de liquidación parcial de cesantías"
QString NombreDocumento(TipoDocumento pTipo);

// What a document prints, read from the server and from the advance's own computations.
struct DocumentoAnticipo {
    TipoDocumento tipo = TipoDocumento::Carta;
    int anticipo = 0;     // RMT_ANTI
    int idAnticipo = 0;   // ID_ANTI
    QChar estado;         // EST_TRAM as read
    int numero = 0;       // 0 until RegistrarImpresion draws it
    bool copia = false;   // a reprint: the number was drawn by an earlier print
    QDate fecha;          // the day it is dated
    QString empresa, nitEmpresa, ciudad;
    double empleado = 0;
    QString nombreEmpleado, contrato;
    double valor = 0;     // VAL_ANTI
    // The balance before the advance (DtfSaldo + VAL_ANTI) and after it (DtfSaldo), as the window
    // shows them.
    double saldoAntes = 0, saldoDespues = 0;
    QString destino, norma;
    bool educacion = false;
    QString fondo, nitFondo;
    QString beneficiario, documentoBeneficiario, referencia;
    QString aprobador;    // the name of the user the history says approved it (the code without one)
};

// Reads the document of the advance pInAnticipo of the current company, placing QryNmAntce on it
// (QryNmAntce must be open on the company's list and hold it). Refuses an advance not in the list,
// one whose procedure is not "A" (or "E" for a reprint), and one paid by the other payer.
DocumentoAnticipo LeerDocumento(TdtmNmAntce& pDtm, TipoDocumento pTipo, int pInAnticipo, QDate pHoy);
// Inside the caller's transaction: draws the document's number when it has none and moves the
// procedure from "A" to "E". A procedure another user changed since LeerDocumento is refused.
void RegistrarImpresion(TdtmNmAntce& pDtm, DocumentoAnticipo& pDocumento);

}  // namespace nmantce
