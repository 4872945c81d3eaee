/*
 * Turns one advance into a printable letter or voucher: the constructor loads the matching report
 * definition, computes a single row of texts and binds it beside the company's current row. Both
 * documents share the same columns, so the document's type decides only the report's name, its
 * definition and the name its row is bound under. The report is given the address of the row set
 * held in this object, so it is to be used only while this object lives.
 */
#include "DocumentosAnticipo.h"
#include "MontoEnLetras.h"
#include <QLocale>

// Stands outside every namespace because Q_INIT_RESOURCE declares an external function and does
// not work inside one.
static void RegistrarDefinicionesDeDocumentos()
{
    Q_INIT_RESOURCE(nmantcedocumentos_definitions);
}

using namespace zentra;

namespace nmantce {

namespace {

// The order is a contract with the row appended in the constructor: values are matched to these
// names by position, so a new column goes at the same place in both.
const QStringList kCampos = {
    QStringLiteral("EMPRESA"),     QStringLiteral("NIT_EMPRESA"),   QStringLiteral("CIUDAD_FECHA"),
    QStringLiteral("NUMERO"),      QStringLiteral("MARCA"),         QStringLiteral("FONDO"),
    QStringLiteral("NIT_FONDO"),   QStringLiteral("TRABAJADOR"),    QStringLiteral("IDENTIFICACION"),
    QStringLiteral("CONTRATO"),    QStringLiteral("VALOR"),         QStringLiteral("VALOR_LETRAS"),
    QStringLiteral("SALDO_ANTES"), QStringLiteral("SALDO_DESPUES"), QStringLiteral("DESTINO"),
    QStringLiteral("NORMA"),       QStringLiteral("BENEFICIARIO"),  QStringLiteral("REFERENCIA"),
    QStringLiteral("FIRMA")};

// Goes through an integer because QString::number on a double keeps six significant digits:
// 1234567890 would print as 1.23457e+09. A fraction is cut off.
QString Identificacion(double pExValor) { return QString::number(static_cast<qint64>(pExValor)); }

}  // namespace

QString TDocumentoImpreso::CiudadYFecha(const QString& pStCiudad, QDate pFecha)
{
    // Fixed locale, so the month's name is Spanish whatever the host's system language.
    static const QLocale colombia(QLocale::Spanish, QLocale::Colombia);
    const QString fecha = colombia.toString(pFecha, QStringLiteral("d 'de' MMMM 'de' yyyy"));
    return pStCiudad.trimmed().isEmpty() ? fecha : pStCiudad.trimmed() + QStringLiteral(", ") + fecha;
}

TDocumentoImpreso::TDocumentoImpreso(const DocumentoAnticipo& d, SClientDataSet* pCdsGnEmpre, QObject* pOwner)
    : QObject(pOwner), FFilas(kCampos), FEmpresa(new TfrxDBDataset(this, QStringLiteral("frxDBQryGnEmpre"), pCdsGnEmpre,
                                                                   TfrxDBDataset::Range::CurrentRow)),
      FReporte(new TfrxReport(
          this, d.tipo == TipoDocumento::Carta ? QStringLiteral("frxCarta") : QStringLiteral("frxComprobante")))
{
    // Must come before the load, which finds the definition by its resource path.
    RegistrarDefinicionesDeDocumentos();
    const bool carta = d.tipo == TipoDocumento::Carta;
    FReporte->LoadFromResource(carta ? QStringLiteral(":/report/frxCarta.xml")
                                     : QStringLiteral(":/report/frxComprobante.xml"));
    QString referencia;
    // Stays empty without a reference, so no label is printed with nothing after it.
    if (!d.referencia.trimmed().isEmpty())
        referencia = (d.educacion ? QString::fromUtf16(u"Institución y programa: ")
                                  : QString::fromUtf16(u"Matrícula inmobiliaria: "))
            + d.referencia.trimmed();
    QString beneficiario = d.beneficiario.trimmed();
    if (!d.documentoBeneficiario.trimmed().isEmpty())
        beneficiario += QString::fromUtf16(u", documento N.º ") + d.documentoBeneficiario.trimmed();
    // A number of zero or less prints as "por asignar", and the mark is empty unless this is a
    // copy.
    FFilas.Append({d.empresa, d.nitEmpresa, CiudadYFecha(d.ciudad, d.fecha),
                   d.numero > 0 ? QString::number(d.numero) : QStringLiteral("por asignar"),
                   d.copia ? QStringLiteral("COPIA") : QString(), d.fondo, d.nitFondo, d.nombreEmpleado,
                   Identificacion(d.empleado), d.contrato, ReportRows::Amount(d.valor), MontoEnLetras(d.valor),
                   ReportRows::Amount(d.saldoAntes), ReportRows::Amount(d.saldoDespues), d.destino, d.norma,
                   beneficiario, referencia, d.aprobador});
    FReporte->SetDataSet(QStringLiteral("QryGnEmpre"), FEmpresa);
    FReporte->SetDataSet(carta ? QStringLiteral("Carta") : QStringLiteral("Comprobante"), &FFilas);
}

}  // namespace nmantce
