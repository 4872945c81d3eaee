// The field rules of an advance: the employee and its first contract, the date and the year, the
// consolidated severance, the totals, and the value held to the balance.
#include "DNmAntce.h"
#include "DNmAntceComun.h"
#include "Error.h"
#include "FormatSettings.h"
#include <QDate>

using namespace zentra;
using namespace nmantce;

namespace {

// Names the question whose answer is a contract: company 1 and employee 1234 give
// "contrato|1|1234". The validation and the change rule must both build it here, or the kept
// answer would not be recognised.
QString PreguntaContrato(double pExEmpleado)
{
    return QStringLiteral("contrato|") + Numero(Empresa()) + QLatin1Char('|') + FormatGeneral(pExEmpleado);
}

}  // namespace

// Takes the first row in ascending IND_ACTI order, so that column decides which contract is
// proposed when there are several. On false the caller's string is not touched.
bool TdtmNmAntce::PrimerContrato(double pExEmpleado, QString* pStContrato)
{
    QryTemporal->Close();
    QryTemporal->SQL().Assign({QStringLiteral("SELECT NRO_CONT"), QStringLiteral("  FROM NM_CONTR"),
                               QStringLiteral(" WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL "),
                               QStringLiteral(" ORDER BY IND_ACTI ")});
    QryTemporal->ParamByName(QStringLiteral("cod_empr")).SetAsInteger(Empresa());
    QryTemporal->ParamByName(QStringLiteral("cod_empl")).SetAsFloat(pExEmpleado);
    QryTemporal->Open();
    if (QryTemporal->IsEmpty()) return false;
    *pStContrato = QryTemporal->FieldByName(QStringLiteral("nro_cont"))->AsString();
    return true;
}

void TdtmNmAntce::QryNmAntceCOD_EMPLValidate(SField* Sender)
{
    // Forgotten before anything can return or throw, so a cleared or refused employee leaves no
    // contract of an earlier one for the change rule to pick up.
    FContratoValidado = Leido();
    if (Sender->IsNull()) return;
    const double empleado = Sender->AsFloat();
    QryTemporal->Close();
    QryTemporal->SQL().Assign({QStringLiteral("select nom_empl,ape_empl"), QStringLiteral("from bi_emple"),
                               QStringLiteral("where"), QStringLiteral("      cod_empr= :cod_empr and        "),
                               QStringLiteral("      cod_empl= :cod_empl")});
    QryTemporal->ParamByName(QStringLiteral("cod_empr")).SetAsInteger(Empresa());
    QryTemporal->ParamByName(QStringLiteral("cod_empl")).SetAsFloat(empleado);
    QryTemporal->Open();
    if (QryTemporal->IsEmpty())
        throw Error(QString::fromUtf16(u"Código no valido para empleado [") + FormatGeneral(empleado)
                    + QStringLiteral("]."));
    // Refused here, not in the change rule, so an employee without a contract leaves the advance
    // exactly as it was (also its employee).
    QString contrato;
    if (!PrimerContrato(empleado, &contrato))
        throw Error(QStringLiteral("El empleado ") + FormatGeneral(empleado) + QStringLiteral(" no tiene contratos."));
    // The contract just read is kept with the assignment it belongs to, so the change rule that
    // follows need not ask the server again.
    FContratoValidado.cadena = QryNmAntce->AssignmentChain();
    FContratoValidado.pregunta = PreguntaContrato(empleado);
    FContratoValidado.texto = contrato;
}

void TdtmNmAntce::QryNmAntceCOD_EMPLChange(SField* Sender)
{
    // Taken and cleared at once: the answer serves a single change, and the assignments below
    // cannot meet it again.
    const Leido validado = FContratoValidado;
    FContratoValidado = Leido();
    if (Sender->IsNull() || !IsEditing(QryNmAntce->State())) return;
    const double empleado = Sender->AsFloat();
    QString contrato = validado.texto;
    // The kept contract counts only for this same assignment, company and employee; otherwise it
    // is asked again, and the refusal is repeated because the validation's answer cannot be relied
    // on.
    if (!validado.Vale(QryNmAntce->AssignmentChain(), PreguntaContrato(empleado))
        && !PrimerContrato(empleado, &contrato))
        throw Error(QStringLiteral("El empleado ") + FormatGeneral(empleado) + QStringLiteral(" no tiene contratos."));

    // The order matters. Assigning the contract already sets the date through its own validation,
    // so the severance, year and date are emptied afterwards and the date is set last. That
    // restarts the chain from date to year to consolidated severance with the new employee and
    // contract in place. The change rules return on null, so the clearing itself computes nothing.
    QryNmAntceNRO_CONT->SetAsString(contrato);
    QryNmAntceCES_CONS->Clear();
    QryNmAntceANO_LIQU->Clear();
    QryNmAntceFEC_LIQU->Clear();
    QryNmAntceFEC_LIQU->SetAsDateTime(QDate::currentDate().startOfDay());
}

void TdtmNmAntce::QryNmAntceNRO_CONTValidate(SField* Sender)
{
    Q_UNUSED(Sender);
    QryNmAntceFEC_LIQU->SetAsDateTime(QDate::currentDate().startOfDay());
}

// Second link of the chain: a date of 15 March 2024 sets the year to 2024, whose own change rule
// then looks up the severance consolidated for 2023.
void TdtmNmAntce::QryNmAntceFEC_LIQUChange(SField* Sender)
{
    if (Sender->IsNull()) return;
    QryNmAntceANO_LIQU->SetAsInteger(Sender->AsDateTime().date().year());
}

void TdtmNmAntce::QryNmAntceANO_LIQUChange(SField* Sender)
{
    if (Sender->IsNull()) return;
    const long double consolidado = Cesantias_ConsolidadasAno(QryNmAntce, static_cast<qint16>(Sender->AsInteger()));
    QryNmAntceCES_CONS->SetAsFloat(static_cast<double>(consolidado));
}

// For type "D" the value comes from the settlement and the form's values are switched off,
// whatever the consolidated amount is. For other types a positive amount starts the value again at
// 0, while zero or less leaves total and value as they were.
void TdtmNmAntce::QryNmAntceCES_CONSChange(SField* Sender)
{
    if (Sender->IsNull()) return;
    if (QryNmAntceTIP_ANTI->AsString() == QLatin1String("D")) {
        const double definitiva =
            RedondearPar(ValorCesantiasDefinitiva(QryNmAntceCOD_EMPL->AsFloat(), QryNmAntceNRO_CONT->AsString()));
        QryNmAntceTOT_ANTI->SetAsFloat(definitiva);
        // Assigning the value runs its own validation and change rule, and the latter computes
        // TOT_ANTI again.
        QryNmAntceVAL_ANTI->SetAsFloat(definitiva);
        if (FMainForm) FMainForm->ActivarValores(false);
    } else if (Sender->AsFloat() > 0) {
        const long double total = TotalAnticiposAno(QryNmAntce, static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger()));
        QryNmAntceTOT_ANTI->SetAsFloat(static_cast<double>(total));
        QryNmAntceVAL_ANTI->SetAsFloat(0);
        if (FMainForm) FMainForm->ActivarValores(true);
    }
}

// Checks run from the general to the particular: a negative value is refused for every type, a
// positive one needs an employee, and only types other than "D" are held to the balance. A value
// equal to the balance passes: with 1,000.00 available, 1,000.00 is accepted and 1,000.01 refused.
void TdtmNmAntce::QryNmAntceVAL_ANTIValidate(SField* Sender)
{
    if (Sender->IsNull()) return;
    const double valor = Sender->AsFloat();
    if (valor < 0) throw Error(QStringLiteral("Valor no valido para anticipo"));
    // No balance is known before the employee: what is missing is the employee, not a smaller value.
    if (valor > 0 && QryNmAntceCOD_EMPL->IsNull()) throw Error(SinEmpleado());
    if (QryNmAntceTIP_ANTI->AsString() == QLatin1String("D")) return;
    // Measured against what the other advances leave, not against DtfSaldo, which still counts
    // the value being replaced.
    const long double saldo = SaldoSinEsteAnticipo();
    // The message as the payroll staff knows it, and under it the balance to stay within.
    if (static_cast<long double>(valor) > saldo)
        throw Error(QStringLiteral("Valor para anticipo no puede ser mayor que saldo de Cesantias.")
                    + QStringLiteral("\nSaldo disponible: ")
                    + FormatFloat(QStringLiteral("#,##0.00"), static_cast<double>(saldo)) + QLatin1Char('.'));
}

// Rebuilds the total from the stored advances instead of adjusting the previous one, so typing a
// value twice does not count it twice: with 300 in other advances, 200 gives 500, and correcting
// it to 250 gives 550.
void TdtmNmAntce::QryNmAntceVAL_ANTIChange(SField* Sender)
{
    if (Sender->IsNull() || Sender->AsFloat() < 0) return;
    const long double total = TotalAnticiposAno(QryNmAntce, static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger()));
    QryNmAntceTOT_ANTI->SetAsFloat(static_cast<double>(total));
    const long double conEste = static_cast<long double>(QryNmAntceTOT_ANTI->AsFloat()) + QryNmAntceVAL_ANTI->AsFloat();
    QryNmAntceTOT_ANTI->SetAsFloat(static_cast<double>(conEste));
}

void TdtmNmAntce::QryNmAntceTOT_ANTIValidate(SField* Sender)
{
    Q_UNUSED(Sender);
}

// A null becomes an empty text and is refused like any other value; the comparison is exact, so a
// lowercase "s" is refused too.
void TdtmNmAntce::QryNmAntcePAG_MENSValidate(SField* Sender)
{
    const QVariant valor = Sender->Value();
    const QString texto = Sender->IsNull() ? QString() : valor.toString();
    if (texto != QLatin1String("N") && texto != QLatin1String("S"))
        throw Error(QString::fromUtf16(u"Valor NO válido para Mensual  !!!"));
}
