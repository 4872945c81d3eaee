// The severance balance: the four lookups on the severance settlements and the stored advances, and
// the calculated fields of an advance (employee and prototype names, the balance still available).
#include "DNmAntce.h"
#include "DNmAntceComun.h"
#include "DtmGnLibre.h"
#include "Error.h"

using namespace zentra;
using namespace nmantce;

namespace {

// A scratch dataset closed on every way out of the question asked on it.
struct CerrarAlSalir {
    SClientDataSet* ds;
    ~CerrarAlSalir()
    {
        // A destructor that lets an exception out ends the program, and this one may run while
        // another error is already on its way to the user.
        try {
            ds->Close();
        } catch (...) {
        }
    }
};

}  // namespace

// Reads the settlement of type 'P' of that contract; a null value counts as 0. It reuses
// QryTemporal and leaves it open, so a caller must have finished with whatever it was reading
// there.
long double TdtmNmAntce::ValorCesantiasDefinitiva(long double pExCOD_EMPL, const QString& pStNRO_CONT)
{
    long double resultado = 0;
    QryTemporal->Close();
    QryTemporal->SQL().Assign({QStringLiteral("SELECT CES_CONS FROM NM_CESEN "),
                               QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND COD_EMPL = :CODEMPL"),
                               QStringLiteral("  AND NRO_CONT = :NROCONT"), QStringLiteral("  AND TIP_CESA = 'P'")});
    QryTemporal->ParamByName(QStringLiteral("CODEMPR")).SetAsInteger(Empresa());
    QryTemporal->ParamByName(QStringLiteral("CODEMPL")).SetAsFloat(static_cast<double>(pExCOD_EMPL));
    QryTemporal->ParamByName(QStringLiteral("NROCONT")).SetAsString(pStNRO_CONT);
    QryTemporal->Open();
    SField* valor = QryTemporal->FieldByName(QStringLiteral("CES_CONS"));
    if (!valor->IsNull()) resultado = valor->AsFloat();
    return resultado;
}

// The common path of the severance and advance lookups: it takes employee and contract from the
// given record, completes and runs the statement on QryNmCesen, and returns one number. Without
// employee or contract the answer is 0 and the server is not asked.
long double TdtmNmAntce::PreguntarCesantias(SClientDataSet* Query, const PreguntaCesantias& pPregunta)
{
    SField* empleado = Query->FieldByName(QStringLiteral("COD_EMPL"));
    SField* contrato = Query->FieldByName(QStringLiteral("NRO_CONT"));
    if (empleado->IsNull() || contrato->IsNull()) return 0;
    const double pExEmpleado = empleado->AsFloat();
    const QString pStContrato = contrato->AsString();
    // Read before the statement changes: the stored advance's own number, as read.
    const QVariant propio =
        pPregunta.sinEsteAnticipo ? Query->FieldByName(QStringLiteral("RMT_ANTI"))->OldValue() : QVariant();
    // Declared before the statement is touched, so the dataset is closed on the early return, on
    // an error and after the value has been read.
    CerrarAlSalir cerrar{QryNmCesen};
    QryNmCesen->Close();
    QryNmCesen->SQL().Assign(pPregunta.lineas);
    // The condition goes at the end of the caller's statement, which must therefore finish inside
    // its WHERE clause. Its parameter, like the year's, is bound below only when the statement
    // carries it.
    if (pPregunta.sinEsteAnticipo) QryNmCesen->SQL().Add(QStringLiteral("  and rmt_anti<> :rmt_anti"));
    QryNmCesen->ParamByName(QStringLiteral("COD_EMPR")).SetAsInteger(Empresa());
    QryNmCesen->ParamByName(QStringLiteral("COD_EMPL")).SetAsFloat(pExEmpleado);
    QryNmCesen->ParamByName(QStringLiteral("NRO_CONT")).SetAsString(pStContrato);
    if (pPregunta.ano) QryNmCesen->ParamByName(QStringLiteral("ANO_LIQU")).SetAsInteger(*pPregunta.ano);
    if (pPregunta.sinEsteAnticipo) QryNmCesen->ParamByName(QStringLiteral("rmt_anti")).SetAsInteger(propio.toInt());
    QryNmCesen->Open();
    if (QryNmCesen->IsEmpty() || QryNmCesen->FieldCount() == 0) return 0;
    // A settlement without a value, or a sum over no advance, counts as nothing.
    SField* valor = pPregunta.columna.isEmpty() ? QryNmCesen->Field(0) : QryNmCesen->FieldByName(pPregunta.columna);
    return valor->IsNull() ? 0 : static_cast<long double>(valor->AsFloat());
}

// Spells out what an answer depends on: the question, company, employee, contract and, when a
// stored advance is edited, its own number. Advance 57 gives "total 2024|1|1234|1|57", while a new
// one ends in an empty part. A kept answer is reused only if this text matches, so a condition
// added to the queries must be added here too.
QString TdtmNmAntce::PreguntaDelRegistro(SClientDataSet* Query, const QString& pStQue) const
{
    const QString propio = Query->State() == DataSetState::Edit
                               ? Query->FieldByName(QStringLiteral("RMT_ANTI"))->OldValue().toString()
                               : QString();
    return QStringList{pStQue, Numero(Empresa()), Query->FieldByName(QStringLiteral("COD_EMPL"))->AsString(),
                       Query->FieldByName(QStringLiteral("NRO_CONT"))->AsString(), propio}
        .join(QLatin1Char('|'));
}

// The severance that backs a year's advances is that of the year before: for 2024 the settlement
// of 2023 is read. Nothing is excluded, since the table holds settlements and not advances.
long double TdtmNmAntce::Cesantias_ConsolidadasAno(SClientDataSet* Query, qint16 ano_liqui)
{
    return PreguntarCesantias(
        Query,
        {{QStringLiteral("SELECT CES_CONS FROM NM_CESEN "), QStringLiteral("WHERE COD_EMPR= :COD_EMPR AND "),
          QStringLiteral("      COD_EMPL= :COD_EMPL AND "), QStringLiteral("      NRO_CONT= :NRO_CONT AND "),
          QStringLiteral("      ANO_LIQU= :ANO_LIQU     ")},
         QStringLiteral("CES_CONS"),
         ano_liqui - 1,
         false});
}

// Takes the accrued amount, CES_CAUS, of the contract's settlement with the latest date, whatever
// the year of the advance.
long double TdtmNmAntce::CesantiasConsolidadasUltimas(SClientDataSet* Query)
{
    const long double causadas = PreguntarCesantias(
        Query,
        {{QStringLiteral("SELECT CES_CONS,CES_CAUS FROM NM_CESEN "), QStringLiteral("WHERE COD_EMPR= :COD_EMPR AND "),
          QStringLiteral("      COD_EMPL= :COD_EMPL AND "), QStringLiteral("      NRO_CONT= :NRO_CONT AND "),
          QStringLiteral(
              "      FEC_LIQU = (SELECT MAX(C.FEC_LIQU) FROM NM_CESEN C WHERE  C.COD_EMPR=NM_CESEN.COD_EMPR AND  "
              "C.COD_EMPL = NM_CESEN.COD_EMPL AND  C.NRO_CONT =NM_CESEN.NRO_CONT ) ")},
         QStringLiteral("CES_CAUS"),
         std::nullopt,
         false});
    // Kept only for the advance itself and within an assignment in progress, where the balance
    // check may want it again. While questions are being asked ahead there is no real answer to
    // keep.
    if (Query == QryNmAntce && QryNmAntce->AssignmentChain() != 0 && !PreguntandoAntes()) {
        FCausadasLeidas.cadena = QryNmAntce->AssignmentChain();
        FCausadasLeidas.pregunta = PreguntaDelRegistro(Query, QStringLiteral("causadas"));
        FCausadasLeidas.valor = causadas;
    }
    return causadas;
}

long double TdtmNmAntce::TotalAnticiposAno(SClientDataSet* Query, qint16 ano_liqui)
{
    // A stored advance being edited is replaced by its new value, so it must not count against itself.
    // A new advance excludes nothing: its number may still be one that a refused save drew.
    const long double total = PreguntarCesantias(
        Query,
        {{QStringLiteral("select sum(val_anti) from nm_antce "), QStringLiteral("where cod_empr= :cod_empr and "),
          QStringLiteral("      cod_empl= :cod_empl and "), QStringLiteral("      nro_cont= :nro_cont and "),
          QStringLiteral("      ano_liqu= :ano_liqu     ")},
         QString(),
         ano_liqui,
         Query->State() == DataSetState::Edit});
    // Kept on the same terms as the accrued severance; the year is part of the question, so a
    // total of another year is not taken for this one.
    if (Query == QryNmAntce && QryNmAntce->AssignmentChain() != 0 && !PreguntandoAntes()) {
        FTotalLeido.cadena = QryNmAntce->AssignmentChain();
        FTotalLeido.pregunta = PreguntaDelRegistro(Query, QStringLiteral("total ") + Numero(ano_liqui));
        FTotalLeido.valor = total;
    }
    return total;
}

// The ceiling for the value being typed: consolidated severance, less the year's other advances,
// plus the latest accrued severance unless gBoSena is set. With 5,000, 1,200 and 800 it is 4,600,
// or 3,800 with gBoSena.
long double TdtmNmAntce::SaldoSinEsteAnticipo()
{
    const quint64 cadena = QryNmAntce->AssignmentChain();
    const qint16 ano = static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger());
    const QString total = PreguntaDelRegistro(QryNmAntce, QStringLiteral("total ") + Numero(ano));
    // A total or accrued amount already read during this assignment is used again; otherwise it is
    // asked now.
    long double saldo = static_cast<long double>(QryNmAntceCES_CONS->AsFloat())
                        - (FTotalLeido.Vale(cadena, total) ? FTotalLeido.valor : TotalAnticiposAno(QryNmAntce, ano));
    if (!gBoSena) {
        const QString causadas = PreguntaDelRegistro(QryNmAntce, QStringLiteral("causadas"));
        saldo +=
            FCausadasLeidas.Vale(cadena, causadas) ? FCausadasLeidas.valor : CesantiasConsolidadasUltimas(QryNmAntce);
    }
    return saldo;
}

void TdtmNmAntce::QryNmAntceCalcFields(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    DtmGnLibre.ReConsultar(QrEmple, {Empresa(), QryNmAntceCOD_EMPL->AsFloat()}, 1);
    const QString nombre = QrEmplenom_empl->AsString() + QLatin1Char(' ') + QrEmpleape_empl->AsString();
    QryNmAntcedtfNmbEmple->SetAsString(nombre);

    DtmGnLibre.ReConsultar(QrProto, {Empresa(), QryNmAntceCOD_PROT->AsInteger()}, 1);
    QryNmAntceDtfNmbProto->SetAsString(QrProtonom_prot->AsString());

    // TOT_ANTI already includes this advance, so this is what remains after it: 5,000 less 1,500
    // plus 800 gives 4,300. An empty amount reads as zero.
    long double saldo = static_cast<long double>(QryNmAntceCES_CONS->AsFloat()) - QryNmAntceTOT_ANTI->AsFloat();
    if (!gBoSena) saldo += CesantiasConsolidadasUltimas(QryNmAntce);
    QryNmAntceDtfSaldo->SetAsFloat(static_cast<double>(saldo));
}

// Works only from fields already held, and gives nothing when there is no current advance. The
// accrued part is found by undoing the balance: 4,300 less 5,000 plus 1,500 gives back 800. With
// gBoSena no accrued part entered the balance, so it is left at its default.
std::optional<TdtmNmAntce::DesgloseSaldo> TdtmNmAntce::DesgloseDelSaldo() const
{
    if (!QryNmAntce->Active() || QryNmAntce->IsEmpty()) return std::nullopt;
    DesgloseSaldo desglose;
    desglose.consolidado = QryNmAntceCES_CONS->AsFloat();
    desglose.anticipos = QryNmAntceTOT_ANTI->AsFloat();
    desglose.saldo = QryNmAntceDtfSaldo->AsFloat();
    desglose.sena = gBoSena;
    // The balance was calculated from the other two and the latest accrued severance: what it
    // added is known without asking again.
    if (!gBoSena) desglose.causado = desglose.saldo - desglose.consolidado + desglose.anticipos;
    return desglose;
}
