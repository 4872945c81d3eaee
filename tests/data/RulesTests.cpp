// Balance look-ups, field rules, lifecycle and numbering on a seeded database, both engines.
#include "Application.h"
#include "Error.h"
#include "FormatSettings.h"
#include "Globals.h"
#include "MessageService.h"
#include "NmAntceFixture.h"
#include <gtest/gtest.h>
#include <tuple>

using namespace zentra;
using zt::AnoActual;
using zt::Refusal;
using zt::U;

namespace {

// Midnight at the start of today, because the date of an advance is expected without a time of
// day.
QDateTime Hoy() { return QDate::currentDate().startOfDay(); }

// These fixtures add nothing of their own; they give the tests their suite names. Each is run on
// the engines by its INSTANTIATE_TEST_SUITE_P at the end of the file, and a new one needs such a
// line as well.
class Balance : public zt::AnticiposTest {};
class FieldRules : public zt::AnticiposTest {};
class Lifecycle : public zt::AnticiposTest {};
class Numbering : public zt::AnticiposTest {};

// ---------------------------------------------------------------- balance

struct CasoConsolidado {
    const char* nombre;
    int ano;
    // The consolidated amount expected in CES_CONS once the advance is dated in ano.
    double cesCons;
};
// Prints the case by name in GoogleTest's messages instead of as raw bytes. Each case type in this
// file has its own overload for this reason, next to the type so that the look-up finds it.
void PrintTo(const CasoConsolidado& c, std::ostream* os) { *os << c.nombre; }

// 1008 has 2020 (400,000) and 2019 (999): each year reads the one before, and only that one.
const CasoConsolidado kConsolidados[] = {{"TheYearAfterTheLatest", 2021, 400000},
                                         {"TheYearAfterAnEarlierOne", 2020, 999},
                                         {"ThreeYearsAfterTheLatest", 2023, 0},
                                         {"TheYearOfTheEarliest", 2019, 0}};

class ConsolidatedSeverance : public zt::AnticiposCasos<CasoConsolidado> {};

TEST_P(ConsolidatedSeverance, IsOfThePreviousYearOnly)
{
    const CasoConsolidado& c = TheCase();
    NuevoCon(1008);
    // Choosing the employee has already dated the advance today; this second date makes the rule
    // read again. For 2021 it looks at 2020 and finds 400,000, for 2020 it finds the 999 of 2019,
    // and for 2023 the year 2022 has no row, which gives 0.
    dtm().QryNmAntceFEC_LIQU->SetAsDateTime(QDate(c.ano, 3, 1).startOfDay());
    EXPECT_EQ(dtm().QryNmAntceANO_LIQU->AsInteger(), c.ano);
    EXPECT_EQ(dtm().QryNmAntceCES_CONS->AsFloat(), c.cesCons);
    // Calls the look-up directly with the same year, so the field and the function behind the rule
    // are held to one result.
    EXPECT_EQ(dtm().Cesantias_ConsolidadasAno(dtm().QryNmAntce, static_cast<qint16>(c.ano)), c.cesCons);
}

// Combine makes the full product of engines and rows: every case runs once on each engine, and the
// name generator joins both into the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ConsolidatedSeverance,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kConsolidados)),
                         test::BackendCaseName<CasoConsolidado>);

struct CasoSena {
    const char* nombre;
    int sena;  // -1: as a new data module has it
    // Outside SENA mode 1,000,000 + 150,000 - 400,000 = 750,000; in SENA mode the 150,000 drops
    // out and 600,000 is left.
    double saldo;
    const char* mostrado;
};
void PrintTo(const CasoSena& c, std::ostream* os) { *os << c.nombre; }

const CasoSena kSenas[] = {{"ANewDataModule", -1, 750000, "750.000,00"},
                           {"WithoutSenaMode", 0, 750000, "750.000,00"},
                           {"InSenaMode", 1, 600000, "600.000,00"}};

class BalanceMode : public zt::AnticiposCasos<CasoSena> {};

// CES_CONS 1,000,000, TOT_ANTI 400,000 (300,000 stored + 100,000), latest accrued 150,000: that
// accrued severance counts outside SENA mode only, and a new data module is not in SENA mode.
TEST_P(BalanceMode, CountsTheLatestAccruedSeveranceOutsideSenaModeOnly)
{
    const CasoSena& c = TheCase();
    // With -1 the flag is not touched at all, which is what lets that case prove the default of a
    // new data module.
    if (c.sena >= 0) dtm().gBoSena = c.sena == 1;
    NuevoCon(1002);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(100000);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 400000);
    EXPECT_EQ(dtm().QryNmAntceDtfSaldo->AsFloat(), c.saldo);
    // The display text is compared as well as the number, which fixes the period for thousands,
    // the comma for decimals and two decimals.
    EXPECT_EQ(dtm().QryNmAntceDtfSaldo->DisplayText(), QLatin1String(c.mostrado));
    dtm().QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, BalanceMode, testing::Combine(test::AllBackends(), testing::ValuesIn(kSenas)),
                         test::BackendCaseName<CasoSena>);

TEST_P(Balance, TheLatestSettlementByDateOfAnyYear)
{
    // 1009: ANO Y-1 dated Y-1-06-30 accrued 70,000; ANO Y-2 dated Y-1-12-31 accrued 90,000.
    NuevoCon(1009);
    // The two amounts come from different rows: the consolidated one from the previous year's
    // settlement, the accrued one from the settlement with the latest date. With no advance
    // stored, the balance is their plain sum; taking the accrued amount by year instead would give
    // 1,070,000.
    EXPECT_EQ(dtm().QryNmAntceCES_CONS->AsFloat(), 1000000);
    EXPECT_EQ(dtm().QryNmAntceDtfSaldo->AsFloat(), 1000000 + 90000);
}

TEST_P(Balance, NullSettlementValuesCountAsZero)
{
    NuevoCon(1010);
    // The check for null is needed beside the value: the rule must store a real 0 in the field,
    // not leave the NULL of the settlement there.
    EXPECT_FALSE(dtm().QryNmAntceCES_CONS->IsNull());
    EXPECT_EQ(dtm().QryNmAntceCES_CONS->AsFloat(), 0);
    EXPECT_EQ(dtm().QryNmAntceDtfSaldo->AsFloat(), 0);
}

struct CasoDefinitiva {
    const char* nombre;
    double empleado;
    const char* contrato;
    // long double like the result it is compared with. The exact comparison holds because 850400.5
    // can be represented exactly in binary.
    long double valor;
};
void PrintTo(const CasoDefinitiva& c, std::ostream* os) { *os << c.nombre; }

// 1001 has its settlement "P" on C-1 only, so C-2 must give 0 and not the other contract's amount.
// 1011 has a "P" of 600,000 beside a newer ordinary one of 1,000,000, and the older "P" must be
// found. An unknown employee gives 0 and no error.
const CasoDefinitiva kDefinitivas[] = {{"TheContractsSettlementP", 1001, "C-1", 850400.5L},
                                       {"AnotherContractOfTheEmployee", 1001, "C-2", 0},
                                       {"OrdinarySettlementsOnly", 1002, "K-1", 0},
                                       {"ASettlementPBesideAnOrdinaryOne", 1011, "F-1", 600000},
                                       {"NoSuchEmployee", 4242, "NADA", 0}};

class DefinitiveSeverance : public zt::AnticiposCasos<CasoDefinitiva> {};

TEST_P(DefinitiveSeverance, OnlyFromTheSettlementP)
{
    const CasoDefinitiva& c = TheCase();
    EXPECT_EQ(dtm().ValorCesantiasDefinitiva(c.empleado, QString::fromLatin1(c.contrato)), c.valor);
}

INSTANTIATE_TEST_SUITE_P(Engines, DefinitiveSeverance,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kDefinitivas)),
                         test::BackendCaseName<CasoDefinitiva>);

TEST_P(Balance, EmployeeAndPrototypeNames)
{
    dtm().QryNmAntce->Insert();
    // First name and surname are shown with one blank between them, so with no employee the blank
    // is all that remains.
    EXPECT_EQ(dtm().QryNmAntcedtfNmbEmple->AsString(), QStringLiteral(" ")) << "no employee: one blank";
    EXPECT_EQ(dtm().QryNmAntceDtfNmbProto->AsString(), QStringLiteral("PROTO ANTICIPOS"));
    EXPECT_EQ(dtm().QryNmAntcedtfNmbEmpresa->AsString(), QStringLiteral("EMPRESA UNO"));
    // The calculated name has to follow the assignment at once, before any post.
    dtm().QryNmAntceCOD_EMPL->SetAsFloat(1001);
    EXPECT_EQ(dtm().QryNmAntcedtfNmbEmple->AsString(), QStringLiteral("ANA MARIA ROJAS"));
}

TEST_P(Balance, ACompanyWithoutARowInTheCompanyListHasNoName)
{
    // Company 1 is current here, yet the advance of company 5 is found: the open dataset is not
    // limited to the current company. Locate takes the field names separated by semicolons and the
    // values in the same order.
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{5, 30}));
    EXPECT_TRUE(dtm().QryNmAntcedtfNmbEmpresa->IsNull());
}

// ---------------------------------------------------------------- field rules

TEST_P(FieldRules, ChoosingAnEmployeeFillsTheChain)
{
    // Assigning the employee alone sets off the whole chain: contract, today's date, the year from
    // that date, the previous year's consolidated severance, then value and total. The total of
    // 200,000 is the stored advance 5 plus a new value of 0.
    NuevoCon(1001);
    EXPECT_EQ(dtm().QryNmAntceNRO_CONT->AsString(), QStringLiteral("C-1")) << "first contract by IND_ACTI";
    EXPECT_EQ(dtm().QryNmAntceFEC_LIQU->AsDateTime(), Hoy());
    EXPECT_EQ(dtm().QryNmAntceANO_LIQU->AsInteger(), AnoActual());
    EXPECT_EQ(dtm().QryNmAntceCES_CONS->AsFloat(), 1000000);
    EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), 0);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 200000);
    ASSERT_FALSE(modulo->forma.activaciones.isEmpty());
    EXPECT_TRUE(modulo->forma.activaciones.last());
}

TEST_P(FieldRules, ChoosingAnEmployeeWithTypeDefinitiva)
{
    NuevoCon(1001, QStringLiteral("D"));
    // The value is filled from the settlement "P" of 850,400.5, without its half peso. The total
    // adds the stored advance: 200,000 + 850,400 = 1,050,400.
    EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), 850400);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 1050400);
    ASSERT_FALSE(modulo->forma.activaciones.isEmpty());
    // For this type the last call to the form must switch the value inputs off, the reverse of an
    // ordinary advance.
    EXPECT_FALSE(modulo->forma.activaciones.last());
}

struct CasoEmpleadoRechazado {
    const char* nombre;
    double empleado;
    const char16_t* mensaje;
};
void PrintTo(const CasoEmpleadoRechazado& c, std::ostream* os) { *os << c.nombre; }

// 2001 exists, but in company 2, and must be answered exactly like a code that exists nowhere.
// 1003 is found in company 1 and fails one step later, at its contracts, hence the different
// message.
const CasoEmpleadoRechazado kEmpleadosRechazados[] = {
    {"NoSuchEmployee", 999, u"Código no valido para empleado [999]."},
    {"WithoutContracts", 1003, u"El empleado 1003 no tiene contratos."},
    {"OfAnotherCompany", 2001, u"Código no valido para empleado [2001]."}};

class RefusedEmployee : public zt::AnticiposCasos<CasoEmpleadoRechazado> {};

TEST_P(RefusedEmployee, LeavesTheAdvanceAsItWas)
{
    const CasoEmpleadoRechazado& c = TheCase();
    // A valid employee is chosen first, so there is a filled record that a half-applied refusal
    // would damage.
    NuevoCon(1001);
    // The raw values are compared rather than converted ones, so a field that changed between NULL
    // and 0 would also show up.
    const QVariantList antes{dtm().QryNmAntceCOD_EMPL->Value(), dtm().QryNmAntceNRO_CONT->Value(),
                             dtm().QryNmAntceFEC_LIQU->Value(), dtm().QryNmAntceCES_CONS->Value(),
                             dtm().QryNmAntceTOT_ANTI->Value()};
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntceCOD_EMPL->SetAsFloat(c.empleado); }), U(c.mensaje));
    const QVariantList despues{dtm().QryNmAntceCOD_EMPL->Value(), dtm().QryNmAntceNRO_CONT->Value(),
                               dtm().QryNmAntceFEC_LIQU->Value(), dtm().QryNmAntceCES_CONS->Value(),
                               dtm().QryNmAntceTOT_ANTI->Value()};
    EXPECT_EQ(despues, antes);
    dtm().QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusedEmployee,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kEmpleadosRechazados)),
                         test::BackendCaseName<CasoEmpleadoRechazado>);

TEST_P(FieldRules, ClearingTheEmployeeChangesNothingElse)
{
    NuevoCon(1001);
    const QVariant contrato = dtm().QryNmAntceNRO_CONT->Value(), total = dtm().QryNmAntceTOT_ANTI->Value();
    // Refusal returns an empty string when nothing was thrown, so this states that clearing is
    // allowed. It must also not start the chain again: contract and total keep what the former
    // employee gave them.
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntceCOD_EMPL->Clear(); }), QString());
    EXPECT_TRUE(dtm().QryNmAntceCOD_EMPL->IsNull());
    EXPECT_EQ(dtm().QryNmAntceNRO_CONT->Value(), contrato);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->Value(), total);
}

// Another contract dates the advance today again, and its severance is read for it.
TEST_P(FieldRules, TransferOfEmployeeAndContract)
{
    NuevoCon(1001);
    // The date is moved to the year before so that the return to today, once the contract changes,
    // can be seen.
    dtm().QryNmAntceFEC_LIQU->SetAsDateTime(QDate(AnoActual() - 1, 6, 1).startOfDay());
    dtm().QryNmAntceNRO_CONT->SetAsString(QStringLiteral("C-2"));
    EXPECT_EQ(dtm().QryNmAntceNRO_CONT->AsString(), QStringLiteral("C-2"));
    EXPECT_EQ(dtm().QryNmAntceCES_CONS->AsFloat(), 500000);
    // The total falls to 0 because the stored 200,000 belongs to contract C-1; advances are added
    // up per contract, not per employee.
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 0);
    EXPECT_EQ(dtm().QryNmAntceFEC_LIQU->AsDateTime(), Hoy());
    EXPECT_EQ(dtm().QryNmAntceANO_LIQU->AsInteger(), AnoActual());
}

TEST_P(FieldRules, ANewDateResetsValueAndTotal)
{
    NuevoCon(1001);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 201000);
    // The new date lies in the same year, yet the typed 1,000 is dropped and the total returns to
    // the stored 200,000.
    dtm().QryNmAntceFEC_LIQU->SetAsDateTime(QDate(AnoActual(), 1, 2).startOfDay());
    EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), 0);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 200000);
    // A year without consolidated severance leaves value and total as they were.
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
    // 2014 has no settlement, so CES_CONS becomes 0 and the rule stops there: the value and the
    // total of 201,000 worked out for the former year stay.
    dtm().QryNmAntceFEC_LIQU->SetAsDateTime(QDate(2015, 1, 2).startOfDay());
    EXPECT_EQ(dtm().QryNmAntceANO_LIQU->AsInteger(), 2015);
    EXPECT_EQ(dtm().QryNmAntceCES_CONS->AsFloat(), 0);
    EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), 1000);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 201000);
}

struct CasoValor {
    const char* nombre;
    const char* tipo;
    bool sena;
    double valor;
    // The full text of the refusal, or an empty string when the value must be accepted.
    const char16_t* mensaje;
};
void PrintTo(const CasoValor& c, std::ostream* os) { *os << c.nombre; }

// 1002: CES_CONS 1,000,000, other advances 300,000, latest accrued 150,000: 850,000 free, 700,000 in
// SENA mode. The refusal quotes the balance available under its own text.
const CasoValor kValores[] = {
    {"ANegativeValue", "A", false, -1, u"Valor no valido para anticipo"},
    {"TheWholeBalance", "A", false, 850000, u""},
    {"ACentAboveTheBalance", "A", false, 850000.01,
     u"Valor para anticipo no puede ser mayor que saldo de Cesantias.\nSaldo disponible: 850.000,00."},
    {"ARemainderACentAboveTheBalance", "R", false, 850000.01,
     u"Valor para anticipo no puede ser mayor que saldo de Cesantias.\nSaldo disponible: 850.000,00."},
    {"ADefinitiveAboveTheBalance", "D", false, 900000, u""},
    {"TheWholeBalanceInSenaMode", "A", true, 700000, u""},
    {"ACentAboveTheBalanceInSenaMode", "A", true, 700000.01,
     u"Valor para anticipo no puede ser mayor que saldo de Cesantias.\nSaldo disponible: 700.000,00."},
    {"ANegativeDefinitive", "D", false, -1, u"Valor no valido para anticipo"},
};

class AdvanceValue : public zt::AnticiposCasos<CasoValor> {};

TEST_P(AdvanceValue, IsHeldToTheBalance)
{
    const CasoValor& c = TheCase();
    // The mode is set before the advance is begun, so the limit is measured in that mode from the
    // first rule on.
    dtm().gBoSena = c.sena;
    NuevoCon(1002, QString::fromLatin1(c.tipo));
    // Read after the employee is chosen, since that already sets a value; a refused assignment has
    // to leave exactly this one. A definitive of 900,000 is accepted here although it exceeds
    // 850,000, as the entry rule holds type "D" to no balance but still refuses a negative value.
    const double antes = dtm().QryNmAntceVAL_ANTI->AsFloat();
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntceVAL_ANTI->SetAsFloat(c.valor); }), U(c.mensaje));
    EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), U(c.mensaje).isEmpty() ? c.valor : antes);
    dtm().QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, AdvanceValue, testing::Combine(test::AllBackends(), testing::ValuesIn(kValores)),
                         test::BackendCaseName<CasoValor>);

TEST_P(FieldRules, ACorrectedValueIsMeasuredAgainstWhatTheOthersLeave)
{
    NuevoCon(1007);  // CES_CONS 1000, nothing stored
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(600);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 600);
    EXPECT_EQ(dtm().QryNmAntceDtfSaldo->AsFloat(), 400);
    // 500 is more than the 400 shown as balance and must still pass: the new value replaces the
    // 600 instead of adding to it, so it is measured against the full 1,000.
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntceVAL_ANTI->SetAsFloat(500); }), QString());
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 500);
    EXPECT_EQ(dtm().QryNmAntceDtfSaldo->AsFloat(), 500);
}

TEST_P(FieldRules, AnEditedAdvanceDoesNotCountAgainstItself)
{
    // Advance 9 of 1005: 600,000 stored against 1,000,000.
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 9}));
    dtm().QryNmAntce->Edit();
    // The stored 600,000 is this very advance. If it counted as another one, the sum would be
    // 1,200,000 and the assignment would be refused.
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntceVAL_ANTI->SetAsFloat(600000); }), QString());
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 600000) << "once, not twice";
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000000); }), QString());
    // 1005 has no accrued severance and no other advance, so the limit is exactly 1,000,000 and
    // one cent more is refused, with the whole amount quoted as available.
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000000.01); }),
              QStringLiteral(
                  "Valor para anticipo no puede ser mayor que saldo de Cesantias.\nSaldo disponible: 1.000.000,00."));
}

struct CasoTotalAno {
    const char* nombre;
    // How many years before the current one the new advance is dated.
    int anosAtras;
    double total;
};
void PrintTo(const CasoTotalAno& c, std::ostream* os) { *os << c.nombre; }

// This year: advance 6 (300,000); the year before: 70,000; each plus the 1,000 being entered.
const CasoTotalAno kTotalesAno[] = {{"ThisYear", 0, 301000}, {"TheYearBefore", 1, 71000}, {"TwoYearsBefore", 2, 1000}};

class YearsTotal : public zt::AnticiposCasos<CasoTotalAno> {};

// The year's total of an employee's advances counts that contract's advances of that year and
// that company only: 1002's K-1 gets one more in the year before, and company 2 has advances under
// the same employee code and contract, one in each year.
TEST_P(YearsTotal, IsOfThatYearAndThatCompanyOnly)
{
    const CasoTotalAno& c = TheCase();
    // Leaves out the columns these rules don't need. It writes through the administrator
    // connection, as another user would, and before the advance is begun, so the totals find the
    // rows in place.
    const auto anticipo = [&](int empresa, int rmt, int ano, double valor) {
        base->Exec(
            QStringLiteral(
                "INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, ANO_LIQU, COD_EMPL, NRO_CONT, VAL_ANTI, TIP_ANTI, PRO_CESA) "
                "VALUES (%1, %2, %3, 1002, 'K-1', %4, 'A', 'N')")
                .arg(empresa)
                .arg(rmt)
                .arg(ano)
                .arg(valor, 0, 'f', 2));
    };
    anticipo(1, 60, AnoActual() - 1, 70000);
    anticipo(2, 61, AnoActual(), 50000);
    anticipo(2, 62, AnoActual() - 1, 40000);
    NuevoCon(1002);
    // Dating the advance decides which year's advances are added up. Without the company filter
    // the totals would be 351,000 for this year and 111,000 for the year before.
    dtm().QryNmAntceFEC_LIQU->SetAsDateTime(QDate(AnoActual() - c.anosAtras, 6, 1).startOfDay());
    // The consolidated amount is set by hand because 1002 has a settlement for the previous year
    // only. Dated in an earlier year the advance would have nothing to stand against, and the
    // 1,000 would be refused.
    dtm().QryNmAntceCES_CONS->SetAsFloat(5000000);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), c.total);
    dtm().QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, YearsTotal, testing::Combine(test::AllBackends(), testing::ValuesIn(kTotalesAno)),
                         test::BackendCaseName<CasoTotalAno>);

struct CasoMontoTecleado {
    const char* nombre;
    // True when the field belongs to the lines dataset, false when it belongs to the advance
    // itself.
    bool linea;
    const char* campo;
    const char* acepta;  // accepted as the rules allow it
    double valor;
};
void PrintTo(const CasoMontoTecleado& c, std::ostream* os) { *os << c.nombre; }

// A smaller consolidated severance would leave the year's advances above it.
const CasoMontoTecleado kMontosTecleados[] = {{"ValorAnticipo", false, "VAL_ANTI", "1.234,56", 1234.56},
                                             {"TotalAnticipos", false, "TOT_ANTI", "1.234,56", 1234.56},
                                             {"CesantiasConsolidadas", false, "CES_CONS", "2.000.000,25", 2000000.25},
                                             {"ValorConcepto", true, "VAL_CONC", "1.234,56", 1234.56}};

class TypedAmount : public zt::AnticiposCasos<CasoMontoTecleado> {};

// Amounts typed with digits beyond the cents are refused with the amount message, in every amount
// edited as "0.00", and the amount stays as it was.
TEST_P(TypedAmount, StopsAtTheCents)
{
    const CasoMontoTecleado& c = TheCase();
    NuevoCon(1001);
    // A line is begun in every case, so both datasets accept edits and the choice of field below
    // is the only difference between the cases.
    dtm().QryNmDAntc->Insert();
    SField* f = (c.linea ? dtm().QryNmDAntc : dtm().QryNmAntce)->FieldByName(QLatin1String(c.campo));
    EXPECT_EQ(f->EditFormat(), QStringLiteral("0.00"));
    // The comma is the decimal separator, so "12,345" has three decimals and is not twelve
    // thousand. The text with an exponent checks that an amount too small to show is refused
    // rather than taken as 0.
    for (const char* texto : {"0,001", "4.9e-324", "12,345", "1.234,5678"}) {
        const double antes = f->AsFloat();
        // The expected message comes from the library's own function with the typed text and the
        // field's label, so this test fixes which message appears, not its wording.
        EXPECT_EQ(Refusal([&] { f->SetEditText(QString::fromLatin1(texto)); }),
                  NotANumberText(QString::fromLatin1(texto), f->DisplayLabel()));
        EXPECT_EQ(f->AsFloat(), antes) << texto;
    }
    EXPECT_EQ(Refusal([&] { f->SetEditText(QLatin1String(c.acepta)); }), QString());
    // Allows for a few units in the last place, since a value such as 1234.56 has no exact binary
    // form.
    EXPECT_DOUBLE_EQ(f->AsFloat(), c.valor);
    dtm().QryNmDAntc->Cancel();
    dtm().QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, TypedAmount,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kMontosTecleados)),
                         test::BackendCaseName<CasoMontoTecleado>);

// What a rule computes or the server gives is kept as it is, beyond the cents too.
TEST_P(FieldRules, ComputedAmountsAreKeptWhole)
{
    // Changed before the employee is chosen, as the severance is read at that point. Eighths are
    // exact in binary, so the plain comparisons below can show that nothing was rounded on the
    // way.
    base->Exec(
        QStringLiteral(
            "UPDATE NM_CESEN SET CES_CONS = 1000000.125 WHERE COD_EMPR = 1 AND COD_EMPL = 1001 AND NRO_CONT = 'C-1' "
            "AND ANO_LIQU = %1")
            .arg(AnoActual() - 1));
    NuevoCon(1001);
    EXPECT_EQ(dtm().QryNmAntceCES_CONS->AsFloat(), 1000000.125) << "as the server gave it";
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(0.125);
    EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), 0.125) << "as assigned";
    // The total is the stored 200,000 plus 0.125; rounding to cents would lose the third decimal.
    EXPECT_EQ(dtm().QryNmAntceTOT_ANTI->AsFloat(), 200000.125) << "as computed";
}

struct CasoSinEmpleado {
    const char* nombre;
    const char* tipo;
    double valor;  // assigned before the save; 0: none
};
void PrintTo(const CasoSinEmpleado& c, std::ostream* os) { *os << c.nombre; }

const CasoSinEmpleado kSinEmpleado[] = {
    {"NothingEntered", "A", 0}, {"ADefinitiveOne", "D", 0}, {"AValueFirst", "A", 1000}};

class WithoutAnEmployee : public zt::AnticiposCasos<CasoSinEmpleado> {};

// Without an employee nothing else can be measured: a save says the employee is missing before
// any message about the value, and so does a value entered first; the data module alone does so.
TEST_P(WithoutAnEmployee, TheSaveSaysSo)
{
    const CasoSinEmpleado& c = TheCase();
    // One text for all cases: whatever else is wrong with the record, the missing employee is
    // reported first.
    const QString falta = U(u"Digite la identificación del empleado.");
    dtm().QryNmAntce->Insert();
    dtm().QryNmAntceTIP_ANTI->SetAsString(QLatin1String(c.tipo));
    if (c.valor > 0) {
        EXPECT_EQ(Refusal([&] { dtm().QryNmAntceVAL_ANTI->SetAsFloat(c.valor); }), falta);
        // The refused value must not stay behind in the field, which keeps the 0 of a new advance.
        EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), 0);
    }
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Post(); }), falta);
    // A refused save leaves the record open with its entries, so the user can add the employee and
    // save again.
    EXPECT_EQ(dtm().QryNmAntce->State(), DataSetState::Insert);
    EXPECT_EQ(dtm().QryNmAntceRMT_ANTI->AsInteger(), 0) << "no number drawn";
    EXPECT_EQ(Liquidaciones(), 0) << "nothing settled";
    dtm().QryNmAntce->Cancel();
    // Read through the administrator connection, so it proves that the stored counter wasn't
    // raised either, not just that the record shows no number.
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(), 41);
}

INSTANTIATE_TEST_SUITE_P(Engines, WithoutAnEmployee,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kSinEmpleado)),
                         test::BackendCaseName<CasoSinEmpleado>);

struct CasoMensual {
    const char* nombre;
    const char* valor;
    bool acepta;
};
void PrintTo(const CasoMensual& c, std::ostream* os) { *os << c.nombre; }

// The comparison is exact: a lower-case "s" and an empty text are refused like any other letter.
const CasoMensual kMensuales[] = {
    {"S", "S", true}, {"N", "N", true}, {"LowerCaseS", "s", false}, {"X", "X", false}, {"Empty", "", false},
};

class Mensual : public zt::AnticiposCasos<CasoMensual> {};

// A value refused leaves the new advance's "N".
TEST_P(Mensual, OnlySOrN)
{
    const CasoMensual& c = TheCase();
    dtm().QryNmAntce->Insert();
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntcePAG_MENS->SetAsString(QString::fromLatin1(c.valor)); }),
              c.acepta ? QString() : U(u"Valor NO válido para Mensual  !!!"));
    EXPECT_EQ(dtm().QryNmAntcePAG_MENS->AsString(), c.acepta ? QString::fromLatin1(c.valor) : QStringLiteral("N"));
    dtm().QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, Mensual, testing::Combine(test::AllBackends(), testing::ValuesIn(kMensuales)),
                         test::BackendCaseName<CasoMensual>);

// ---------------------------------------------------------------- lifecycle

TEST_P(Lifecycle, ANewAdvanceWithItsDefaults)
{
    // Taken before the insert, since a record that isn't posted yet must not be counted at the
    // end.
    const int antes = dtm().QryNmAntce->RecordCount();
    dtm().QryNmAntce->Insert();
    auto* d = &dtm();
    EXPECT_EQ(d->QryNmAntce->State(), DataSetState::Insert);
    EXPECT_EQ(d->QryNmAntceCOD_PROT->AsInteger(), 10);
    EXPECT_EQ(d->QryNmAntceCOD_EMPR->AsInteger(), 1);
    EXPECT_EQ(d->QryNmAntceACT_USUA->AsString(), QStringLiteral("PRUEBA"));
    // The time is stamped when the record is begun, so it can't equal the clock read here; a
    // minute of difference is allowed.
    EXPECT_LE(qAbs(d->QryNmAntceACT_HORA->AsDateTime().secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(d->QryNmAntceACT_ESTA->AsString(), QStringLiteral("A"));
    EXPECT_EQ(d->QryNmAntcePRO_CESA->AsString(), QStringLiteral("N"));
    EXPECT_EQ(d->QryNmAntceEST_ANTI->AsString(), QStringLiteral("N"));
    EXPECT_EQ(d->QryNmAntceTIP_ANTI->AsString(), QStringLiteral("A"));
    EXPECT_EQ(d->QryNmAntceTOT_ANTI->DisplayText(), QStringLiteral("0,00"));
    EXPECT_EQ(d->QryNmAntceVAL_ANTI->DisplayText(), QStringLiteral("0,00"));
    EXPECT_EQ(d->QryNmAntceCES_CONS->DisplayText(), QStringLiteral("0,00"));
    // Compared as a variant, so a NULL wouldn't pass for 0. The number stays 0 until a save draws
    // the real one.
    EXPECT_EQ(d->QryNmAntceRMT_ANTI->Value(), QVariant(0));
    EXPECT_EQ(d->QryNmAntceCOD_REGI->Value(), QVariant(0));
    EXPECT_EQ(d->QryNmAntceOBS_ERVA->AsString().trimmed(), QStringLiteral("DESCRIPCION PARA ANTICIPOS/REMANENTES"));
    // The remark begins with a blank that the trimmed comparison above would hide.
    EXPECT_TRUE(d->QryNmAntceOBS_ERVA->AsString().startsWith(QStringLiteral(" DESCRIPCION")));
    EXPECT_EQ(d->QryNmAntcePAG_MENS->AsString(), QStringLiteral("N"));
    // These stay NULL until an employee is chosen or, for the last two, until something fills
    // them; a default given to one of them would be caught here with its name.
    for (SField* f : {d->QryNmAntceFEC_LIQU, d->QryNmAntceANO_LIQU, d->QryNmAntceCOD_EMPL, d->QryNmAntceNRO_CONT,
                      d->QryNmAntceCAS_CONT, d->QryNmAntceADJ_GUID})
        EXPECT_TRUE(f->IsNull()) << f->FieldName().toStdString();
    EXPECT_TRUE(d->QryNmDAntc->Active());
    EXPECT_TRUE(d->QryNmDAntc->IsEmpty()) << "a new advance shows no lines";
    EXPECT_EQ(d->QryNmAntce->RecordCount(), antes);
}

struct CasoSinPrototipo {
    const char* nombre;
    int empresa;
};
void PrintTo(const CasoSinPrototipo& c, std::ostream* os) { *os << c.nombre; }

// A parameter row with an empty prototype and no parameter row at all must end in the same
// message.
const CasoSinPrototipo kSinPrototipo[] = {{"APrototypeLeftEmpty", 3}, {"NoSeveranceParameters", 4}};

class NoPrototype : public zt::AnticiposCasos<CasoSinPrototipo> {};

TEST_P(NoPrototype, NoNewAdvance)
{
    // The company is changed after the module was built, so this also shows that a new record
    // reads the company current at that moment, not the one its connection was given.
    Application().SetTag(TheCase().empresa);
    const int antes = dtm().QryNmAntce->RecordCount(), actual = dtm().QryNmAntce->RecNo();
    // Has to exist before Guard runs: Guard catches the error and reports it as a message, which
    // this object collects, and returns false.
    RecordingMessageService mensajes;
    EXPECT_FALSE(Guard([&] { dtm().QryNmAntce->Insert(); }));
    EXPECT_EQ(mensajes.messages, QStringList{U(u"No Existe Prototipo de Anticipos en Parámetros de Cesantías.")});
    EXPECT_EQ(dtm().QryNmAntce->State(), DataSetState::Browse);
    EXPECT_EQ(dtm().QryNmAntce->RecordCount(), antes);
    // The failed insert must also leave the cursor on the record it was on, so the user sees the
    // same advance as before.
    EXPECT_EQ(dtm().QryNmAntce->RecNo(), actual);
}

INSTANTIATE_TEST_SUITE_P(Engines, NoPrototype, testing::Combine(test::AllBackends(), testing::ValuesIn(kSinPrototipo)),
                         test::BackendCaseName<CasoSinPrototipo>);

struct CasoProcesado {
    const char* nombre;
    int rmt;
    bool protegido;
};
void PrintTo(const CasoProcesado& c, std::ostream* os) { *os << c.nombre; }

// Advance 7 is processed ("S"); 8 carries "s", which is not.
const CasoProcesado kProcesados[] = {{"Processed", 7, true}, {"ALowerCaseSIsNotProcessed", 8, false}};

class ProcessedAdvance : public zt::AnticiposCasos<CasoProcesado> {};

TEST_P(ProcessedAdvance, IsNeitherEditedNorDeleted)
{
    const CasoProcesado& c = TheCase();
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, c.rmt}));
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Edit(); }),
              c.protegido ? U(u"Anticipo de Cesantías ya procesado. No puede ser anulado.") : QString());
    EXPECT_EQ(dtm().QryNmAntce->State(), c.protegido ? DataSetState::Browse : DataSetState::Edit);
    // Closes the edit that was allowed for advance 8, so that the deletion starts from browse
    // state. For advance 7 the dataset is already browsing.
    dtm().QryNmAntce->Cancel();
    // Editing and deleting have separate refusal texts, so each operation is checked against its
    // own.
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Delete(); }),
              c.protegido ? QStringLiteral("Anticipo de Cesantia ya procesado no puede ser anulado...") : QString());
    // Counted in the database and not in the dataset: the processed advance must still be stored,
    // the other one must really be gone.
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = %1").arg(c.rmt)),
              c.protegido ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProcessedAdvance,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kProcesados)),
                         test::BackendCaseName<CasoProcesado>);

// The lines dataset follows the current advance without being reopened by the test: moving from 5,
// which has a line, to 6 must empty it.
TEST_P(Lifecycle, MovingShowsTheLinesOfEachAdvance)
{
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    EXPECT_EQ(dtm().QryNmDAntc->RecordCount(), 1);
    EXPECT_EQ(dtm().QryNmDAntcDtfNmbConce->AsString(), QStringLiteral("ANTICIPO"));
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 6}));
    EXPECT_EQ(dtm().QryNmDAntc->RecordCount(), 0);
}

TEST_P(Lifecycle, DeletingRemovesTheLinesWithTheAdvance)
{
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    dtm().QryNmAntce->Delete();
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 5")), 0);
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 5")), 0);
    // The lines are removed by one statement on company and number, sent as plain SQL and compared
    // character for character, line breaks included. Company and number are both needed because
    // numbers repeat between companies.
    EXPECT_EQ(servidor->ejecutadas.last(),
              QStringLiteral("DELETE FROM NM_DANTC\r\nWHERE COD_EMPR = 1\r\n  AND RMT_ANTI = 5\r\n"));
}

struct CasoBorradoFallido {
    const char* nombre;
    bool enLineas;  // the deletion of the lines fails, else the advance's
    const char* mensaje;
};
void PrintTo(const CasoBorradoFallido& c, std::ostream* os) { *os << c.nombre; }

// A failure on the lines is reported with the module's own lead-in and a carriage return before
// the server's words. A failure on the advance arrives as the server gave it.
const CasoBorradoFallido kBorradosFallidos[] = {
    {"TheLinesDeletionFails", true, "Error al eliminar de NM_DANTC. \rdisco lleno"},
    {"TheAdvancesDeletionFails", false, "fila bloqueada"}};

class FailedDeletion : public zt::AnticiposCasos<CasoBorradoFallido> {};

TEST_P(FailedDeletion, KeepsTheAdvanceAndItsLines)
{
    const CasoBorradoFallido& c = TheCase();
    // The two deletions take different ways to the server: the lines go as an executed statement,
    // the advance as a row update. Hence one hook for each; this one makes the statement fail by
    // returning true with an error text.
    servidor->FallarEjecucion = [&](const QString& sql, QString& error) {
        if (!c.enLineas || !sql.startsWith(QStringLiteral("DELETE FROM NM_DANTC"))) return false;
        error = QStringLiteral("disco lleno");
        return true;
    };
    // Throws before the row is deleted, as a server that refuses the row would.
    servidor->AntesDeActualizar = [&](const RowDelta& delta) {
        if (!c.enLineas && delta.kind == UpdateKind::Delete)
            throw Error(QStringLiteral("fila bloqueada"), ErrorCode::Server);
    };
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Delete(); }), QLatin1String(c.mensaje));
    // Both rows must survive whichever half failed. In the second case the lines must therefore
    // not stay deleted on their own.
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 5")), 1);
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 5")), 1);
    EXPECT_EQ(dtm().QryNmAntceRMT_ANTI->AsInteger(), 5);
    // The detail must be open again after the failure, with what the database still holds.
    EXPECT_TRUE(dtm().QryNmDAntc->Active());
    EXPECT_EQ(dtm().QryNmDAntc->RecordCount(), 1) << "the grid shows the lines as stored";
    // The hooks refer to a local of this test, while the server lives on until TearDown, so they
    // are removed before the local goes away.
    servidor->FallarEjecucion = nullptr;
    servidor->AntesDeActualizar = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Engines, FailedDeletion,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kBorradosFallidos)),
                         test::BackendCaseName<CasoBorradoFallido>);

// The engine itself refuses the deletion of the lines: the message is the module's text and the
// server's Spanish one; what the engine said is kept for the message's details only.
TEST_P(Lifecycle, ALineDeletionTheEngineRefusesKeepsTheEnginesWordsForTheDetails)
{
    // Points the statement at a table that doesn't exist, so the real engine raises a real error
    // and its text goes through the normal translation.
    servidor->Reescribir = [](const QString& sql) {
        return sql.startsWith(QStringLiteral("DELETE FROM NM_DANTC"))
            ? QString(sql).replace(QStringLiteral("NM_DANTC"), QStringLiteral("NO_EXISTE"))
            : sql;
    };
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
    // Refusal would give the message alone; the error itself is caught because its details are
    // checked too.
    try {
        dtm().QryNmAntce->Delete();
        ADD_FAILURE() << "the deletion went through";
    } catch (const Error& e) {
        EXPECT_EQ(
            e.Message().toStdString(),
            "Error al eliminar de NM_DANTC. \rEl servidor de base de datos rechazó la operación; no se guardó nada. "
            "Revise los datos y vuelva a intentar; si el problema continúa, avise al administrador del sistema con "
            "los detalles de este mensaje.");
        // Compared without regard to case because PostgreSQL folds unquoted names to lower case in
        // its messages.
        EXPECT_TRUE(e.Details().contains(QStringLiteral("no_existe"), Qt::CaseInsensitive))
            << e.Details().toStdString();
    }
    servidor->Reescribir = nullptr;
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 5")), 1);
}

struct CasoTope {
    const char* nombre;
    double empleado;
    const char* tipo;
    bool sena;
    double valor;
    double otroGuarda;  // stored by another user after the value was accepted
    const char16_t* mensaje;
};
void PrintTo(const CasoTope& c, std::ostream* os) { *os << c.nombre; }

// In SENA mode 300,000 stored + 700,000 makes exactly the 1,000,000 of CES_CONS, and one more peso
// saved by someone else breaks it. With the accrued 150,000 the ceiling is 1,150,000, reached by
// 300,000 + 850,000, and there a single cent is enough. The last case expects a refusal of a
// definitive of 600,000 although no advance is stored for 1011.
const CasoTope kTopes[] = {
    {"SenaAtTheCeiling", 1002, "A", true, 700000, 0, u""},
    {"SenaAnotherUserSavedFirst", 1002, "A", true, 700000, 1,
     u"Valor total anticipo no puede ser mayor que saldo de Cesantias"},
    {"WithTheAccruedSeverance", 1002, "A", false, 850000, 0, u""},
    {"WithTheAccruedAnotherUserSavedFirst", 1002, "R", false, 850000, 0.01,
     u"Valor total anticipo no puede ser mayor que saldo de Cesantias"},
    {"ADefinitiveTwice", 1011, "D", true, 600000, 0, u"Valor total anticipo no puede ser mayor que saldo de Cesantias"},
};

class Ceiling : public zt::AnticiposCasos<CasoTope> {};

TEST_P(Ceiling, IsCheckedBeforeSaving)
{
    const CasoTope& c = TheCase();
    dtm().gBoSena = c.sena;
    NuevoCon(c.empleado, QString::fromLatin1(c.tipo));
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(c.valor);
    // Saved behind the module's back after the value was accepted at entry, so the save has to
    // read the stored advances again instead of trusting the total it shows. Number 1000 is far
    // from those the counter gives out.
    if (c.otroGuarda > 0)
        base->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, COD_EMPL, NRO_CONT, ANO_LIQU, VAL_ANTI) "
                                  "VALUES (1, 1000, 1002, 'K-1', %1, %2)")
                       .arg(AnoActual())
                       .arg(c.otroGuarda, 0, 'f', 2));
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Post(); }), U(c.mensaje));
    const bool guardado = U(c.mensaje).isEmpty();
    // A settlement must run once for an accepted save and not at all for a refused one, so the
    // ceiling has to be checked before it.
    EXPECT_EQ(Liquidaciones(), guardado ? 1 : 0);
    EXPECT_EQ(dtm().QryNmAntce->State(), guardado ? DataSetState::Browse : DataSetState::Insert);
    // The number handed out is the one the counter held, 41, and the counter moves on to 42. A
    // refused save must leave both as they were, or numbers would be lost.
    EXPECT_EQ(dtm().QryNmAntceRMT_ANTI->AsInteger(), guardado ? 41 : 0) << "a refused save draws no number";
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(),
              guardado ? 42 : 41);
    if (guardado) {
        EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), c.valor);
    } else {
        EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), c.valor) << "every value entered is kept";
        // The refused advance is still being inserted; cancelling closes it before the module is
        // taken down.
        dtm().QryNmAntce->Cancel();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Ceiling, testing::Combine(test::AllBackends(), testing::ValuesIn(kTopes)),
                         test::BackendCaseName<CasoTope>);

TEST_P(Lifecycle, EditingTheRemarksOfAStoredAdvanceSavesIt)
{
    dtm().gBoSena = true;
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 9}));
    // The stored 600,000 of this advance must count once in the check at saving, otherwise
    // 1,200,000 against 1,000,000 would block a mere change of text.
    dtm().QryNmAntce->Edit();
    dtm().QryNmAntceOBS_ERVA->SetAsString(QStringLiteral("CORREGIDO"));
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Post(); }), QString());
    EXPECT_EQ(dtm().QryNmAntceRMT_ANTI->AsInteger(), 9) << "an edited advance keeps its number";
    // Trimmed because the column may come back padded with blanks.
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT OBS_ERVA FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 9"))
                  .toString()
                  .trimmed(),
              QStringLiteral("CORREGIDO"));
    // An edit that touches only the remarks still settles the advance again, once.
    EXPECT_EQ(Liquidaciones(), 1);
}

// ---------------------------------------------------------------- numbering

// The model is checked against the schema, not against itself: every stored field of every dataset
// has the kind and the width the database reports for its column.
TEST_P(Lifecycle, EveryStoredFieldAgreesWithItsColumnInTheDatabase)
{
    // Groups the types that count as equal: fixed and variable text share a family, while the
    // integer widths stay apart. A type not listed here falls into 0, so a new field type needs
    // its own entry to be really compared.
    const auto familia = [](FieldType t) {
        switch (t) {
        case FieldType::FixedChar:
        case FieldType::String: return 1;
        case FieldType::SmallInt: return 2;
        case FieldType::Integer: return 3;
        case FieldType::Float: return 4;
        case FieldType::DateTime: return 5;
        default: return 0;
        }
    };
    for (SClientDataSet* ds : {dtm().QryNmAntce, dtm().QryNmDAntc, dtm().QrEmple, dtm().QrProto, dtm().QryNmProto}) {
        // The dataset's own statement is run to get its columns, so it needs one value per
        // parameter. NULLs are enough, because only the column descriptions are read, not the
        // rows.
        QVariantList nulos;
        for (int i = 0; i < ds->Params().Count(); ++i) nulos << QVariant();
        const ResultSet columnas = servidor->Open(ds->ProviderName(), ds->Statement(), nulos);
        for (SField* f : ds->Fields()) {
            // Calculated fields are worked out in the module and have no column to compare with.
            if (f->IsCalculated()) continue;
            // Adds dataset and field to a failure message, which would otherwise not tell which of
            // the many fields is meant.
            SCOPED_TRACE(QString(ds->objectName() + QLatin1Char('.') + f->FieldName()).toStdString());
            const auto columna =
                std::find_if(columnas.columns.cbegin(), columnas.columns.cend(), [f](const ResultColumn& c) {
                    // Engines may report column names in different case; PostgreSQL gives unquoted
                    // ones in lower case.
                    return c.name.compare(f->FieldName(), Qt::CaseInsensitive) == 0;
                });
            // Must be an ASSERT, since the lines after it read through the iterator.
            ASSERT_NE(columna, columnas.columns.cend()) << "no such column";
            EXPECT_EQ(familia(f->DataType()), familia(columna->type));
            // The width matters for text, where a wrong size would cut off or refuse input; for
            // numbers and dates it isn't compared.
            if (familia(f->DataType()) == 1) {
                EXPECT_EQ(f->Size(), columna->size);
            }
        }
    }
}

// Each event of the two datasets reaches its own rule: what only that rule does is seen.
TEST_P(Lifecycle, EveryEventReachesItsOwnRule)
{
    // Each step picks an effect that one rule alone brings about, so two handlers swapped or left
    // unconnected would show here even if each rule works by itself.
    dtm().QryNmAntce->Insert();  // the new-record rule: the company's prototype and the remark
    EXPECT_EQ(dtm().QryNmAntceCOD_PROT->AsInteger(), 10);
    EXPECT_EQ(dtm().QryNmAntceOBS_ERVA->DisplayText(), QStringLiteral(" DESCRIPCION PARA ANTICIPOS/REMANENTES"));
    EXPECT_EQ(dtm().QryNmDAntc->RecordCount(), 0) << "after-scroll: the lines of number 0";
    dtm().QryNmAntce->Cancel();

    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), 5));
    EXPECT_EQ(dtm().QryNmDAntc->RecordCount(), 1) << "after-scroll: the lines of advance 5";
    EXPECT_EQ(dtm().QryNmDAntcRMT_ANTI->AsInteger(), 5);
    EXPECT_EQ(dtm().QryNmAntcedtfNmbEmple->AsString(), QStringLiteral("ANA MARIA ROJAS")) << "the calculation rule";
    // 1,000,000 consolidated + 150,000 accrued - 200,000 advanced gives 950,000.
    EXPECT_EQ(dtm().QryNmAntceDtfSaldo->AsFloat(), 950000);

    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), 7));
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Edit(); }),
              U(u"Anticipo de Cesantías ya procesado. No puede ser anulado."));
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Delete(); }),
              QStringLiteral("Anticipo de Cesantia ya procesado no puede ser anulado..."));

    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), 5));
    // Nothing is changed between edit and post; the settlement counted next can therefore only
    // come from the rule before saving.
    dtm().QryNmAntce->Edit();
    dtm().QryNmAntce->Post();
    EXPECT_EQ(Liquidaciones(), 1) << "the before-post rule settles";

    dtm().QryNmDAntc->Insert();  // the line's new-record rule
    EXPECT_EQ(dtm().QryNmDAntcACT_ESTA->AsString().trimmed(), QStringLiteral("A"));
    EXPECT_EQ(dtm().QryNmDAntcSEC_CONC->AsInteger(), 0);
    // A new line starts with number 0 and takes the number of its advance when it is posted, which
    // the check after Post confirms.
    EXPECT_EQ(dtm().QryNmDAntcRMT_ANTI->AsInteger(), 0);
    // 130 is outside prototype 10, so its name must come from the list of concepts and not from
    // the prototype's own.
    dtm().QryNmDAntcCOD_CONC->SetAsInteger(130);
    EXPECT_EQ(dtm().QryNmDAntcDtfNmbConce->AsString(), QStringLiteral("OTRO")) << "the line's calculation rule";
    dtm().QryNmDAntcVAL_CONC->SetAsFloat(5);
    dtm().QryNmDAntc->Post();
    EXPECT_EQ(dtm().QryNmDAntcRMT_ANTI->AsInteger(), 5) << "the line's before-post rule links it to its advance";
    dtm().QryNmDAntc->Edit();
    // The mark changes from "A" to "M" as soon as the edit begins, before any field is touched.
    EXPECT_EQ(dtm().QryNmDAntcACT_ESTA->AsString().trimmed(), QStringLiteral("M")) << "the line's after-edit rule";
    dtm().QryNmDAntc->Cancel();
}

struct CasoNumeracion {
    const char* nombre;
    int empresa;
    double empleado;
    // The numbers expected from successive saves in the same company, one save for each entry.
    QList<int> numeros;
    // What the company's NM_ANTCE counter holds at the end; an invalid variant stands both for a
    // NULL counter and for no row.
    QVariant contadorDespues;
    const char* sentencia;  // the counter's raise as sent; null: none
};
void PrintTo(const CasoNumeracion& c, std::ostream* os) { *os << c.nombre; }

// Two ways of numbering: with a usable counter the number is the one it held and the counter is
// raised by one; without it the number is the highest stored in that company plus one, so company
// 2 goes from 17 to 18 and company 5 from 30 to 31. With nothing stored the first number is 1. In
// these last cases no counter may be created or filled.
const CasoNumeracion kNumeraciones[] = {
    // the counter: the number it held, then one more
    {"TheCounter",
     1,
     1006,
     {41, 42},
     43,
     "UPDATE GN_CORMT\r\nSET RMT_MAXI = 42\r\nWHERE COD_EMPR = 1\r\n  AND NOM_TABL = 'NM_ANTCE'\r\n  AND RMT_MAXI = "
     "41\r\n"},
    // no counter row: highest stored + 1; NM_OTRA's row plays no part
    {"NoCounterRow", 2, 2001, {18, 19}, QVariant(), nullptr},
    // a NULL counter is no counter, and stays NULL
    {"ANullCounter", 5, 5001, {31}, QVariant(), nullptr},
    // nothing stored at all
    {"NothingStored", 6, 6001, {1}, QVariant(), nullptr},
};

class NumberPerCompany : public zt::AnticiposCasos<CasoNumeracion> {};

TEST_P(NumberPerCompany, FollowsItsCounterOrItsHighestStoredAdvance)
{
    const CasoNumeracion& c = TheCase();
    // Every save settles its advance: 5001's and 6001's need a severance to stand against, and
    // companies 5 and 6 a prototype with a concept.
    for (const auto& [empresa, empleado, contrato] : {std::tuple{5, 5001, "F-1"}, std::tuple{6, 6001, "G-1"}}) {
        base->Exec(QStringLiteral(
                       "INSERT INTO NM_CESEN (COD_EMPR, COD_EMPL, NRO_CONT, ANO_LIQU, TIP_CESA, CES_CONS, CES_CAUS) "
                       "VALUES (%1, %2, '%3', %4, 'A', 1000000, 0)")
                       .arg(empresa)
                       .arg(empleado)
                       .arg(QLatin1String(contrato))
                       .arg(AnoActual() - 1));
        base->Exec(QStringLiteral(
                       "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (%1, 10, 'PROTO', 'A')")
                       .arg(empresa));
        base->Exec(QStringLiteral("INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (%1, 120, 'ANTICIPO')")
                       .arg(empresa));
        base->Exec(
            QStringLiteral("INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (%1, 10, 120)").arg(empresa));
    }
    // Set before the first NuevoCon, because a new advance takes its company, and with it its
    // prototype, from here.
    Application().SetTag(c.empresa);
    // The repeated save shows that the source of numbers moves on: either the counter was raised,
    // or the advance just stored is now the highest.
    for (int esperado : c.numeros) {
        NuevoCon(c.empleado);
        dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
        dtm().QryNmAntce->Post();
        EXPECT_EQ(dtm().QryNmAntceRMT_ANTI->AsInteger(), esperado);
        EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"),
                               QStringLiteral("COD_EMPR = %1 AND RMT_ANTI = %2").arg(c.empresa).arg(esperado)),
                  1);
    }
    const QVariant contador = base->Valor(
        QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = %1 AND NOM_TABL = 'NM_ANTCE'").arg(c.empresa));
    // A NULL from the database and a missing row are brought to the same invalid variant, and a
    // number to an int, so that engines returning different numeric types compare equal.
    EXPECT_EQ(contador.isValid() && !contador.isNull() ? QVariant(contador.toInt()) : QVariant(), c.contadorDespues);
    // Neighbouring counters must stay put: the one of company 9, and in company 2 the one kept for
    // another table.
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 9")).toInt(), 900);
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 2")).toInt(), 77);
    if (c.sentencia) {
        // The raise names the old value in its WHERE clause, so it takes effect only while the
        // counter still holds the number that was read. If another client has raised it meanwhile,
        // the statement changes no row.
        EXPECT_TRUE(servidor->ejecutadas.contains(QLatin1String(c.sentencia)));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NumberPerCompany,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kNumeraciones)),
                         test::BackendCaseName<CasoNumeracion>);

struct CasoContadorAtrasado {
    const char* nombre;
    int contador;
};
void PrintTo(const CasoContadorAtrasado& c, std::ostream* os) { *os << c.nombre; }

// The counter is put at the lower end, in the middle and at the upper end of the taken numbers 5
// to 9.
const CasoContadorAtrasado kContadoresAtrasados[] = {
    {"AtTheFirstStored", 5}, {"AmongTheStored", 7}, {"AtTheLastStored", 9}};

class CounterBehind : public zt::AnticiposCasos<CasoContadorAtrasado> {};

// A counter behind the stored advances (5 to 9 exist in company 1) hands out no taken number: the
// first save goes through, past them, and the counter is left after the number handed out.
TEST_P(CounterBehind, TheStoredAdvancesAreSkippedPast)
{
    // With the counter at 7, the numbers 7, 8 and 9 are taken, so the advance must get 10 and the
    // counter must end at 11. All three starting points lead to the same result.
    base->Exec(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = %1 WHERE COD_EMPR = 1 AND NOM_TABL = 'NM_ANTCE'")
                   .arg(TheCase().contador));
    NuevoCon(1006);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Post(); }), QString());
    EXPECT_EQ(dtm().QryNmAntceRMT_ANTI->AsInteger(), 10);
    // One settlement means the taken numbers were passed over while drawing, not by saving, being
    // refused and starting again.
    EXPECT_EQ(Liquidaciones(), 1) << "no save was redone";
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(), 11);
}

INSTANTIATE_TEST_SUITE_P(Engines, CounterBehind,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kContadoresAtrasados)),
                         test::BackendCaseName<CasoContadorAtrasado>);

// The server refuses the number as taken (another client's insert won): the whole save is done
// again and draws a number again, up to a bound; then a Spanish message, never the engine's text.
TEST_P(Numbering, ANumberRefusedAsTakenIsDrawnAgainUpToABound)
{
    Application().SetTag(2);  // no counter: highest stored (17) + 1
    // Lives outside the hook so that the test can read how many refusals were really made, and not
    // just how many were asked for.
    int rechazos = 0;
    const auto rechazar = [&](int cuantos) {
        rechazos = 0;
        // The limit is captured by copy because the hook outlives this call; the counter by
        // reference because the test reads it afterwards. Only updates of NM_ANTCE are refused,
        // and after the limit they go through.
        servidor->AntesDeActualizar = [&rechazos, cuantos](const RowDelta& delta) {
            if (delta.table != QLatin1String("NM_ANTCE") || rechazos >= cuantos) return;
            ++rechazos;
            throw Error(QStringLiteral("Ya existe un registro con esa clave."), ErrorCode::DuplicateKey);
        };
    };
    // Three refusals are followed by a fourth attempt that succeeds. Without a counter each
    // attempt draws 18 again, as the refused ones stored nothing.
    rechazar(3);
    NuevoCon(2001);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Post(); }), QString());
    EXPECT_EQ(rechazos, 3);
    EXPECT_EQ(Liquidaciones(), 4) << "the whole save ran once per attempt";
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 2 AND RMT_ANTI = 18")), 1);

    // As many refusals as the module allows attempts, so the last one is refused as well and the
    // save gives up.
    rechazar(TdtmNmAntce::kIntentosNumero);
    NuevoCon(2001);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
    QString mensaje;
    ErrorCode codigo = ErrorCode::General;
    try {
        dtm().QryNmAntce->Post();
    } catch (const Error& e) {
        mensaje = e.Message();
        codigo = e.Code();
    }
    // The final error keeps the duplicate-key code although its text is the module's own, so a
    // caller can still tell this failure by its code.
    EXPECT_EQ(codigo, ErrorCode::DuplicateKey);
    EXPECT_TRUE(mensaje.startsWith(U(u"No se encontró un número libre para el anticipo"))) << mensaje.toStdString();
    EXPECT_EQ(rechazos, TdtmNmAntce::kIntentosNumero);
    EXPECT_EQ(dtm().QryNmAntce->State(), DataSetState::Insert) << "the advance stays, to be saved again";
    // Removing the hook frees the way for the same record: saved again without further input, it
    // gets 19, since the first advance is stored as 18. It also ends the hook's use of the local
    // counter.
    servidor->AntesDeActualizar = nullptr;
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Post(); }), QString());
    EXPECT_EQ(dtm().QryNmAntceRMT_ANTI->AsInteger(), 19);
}

TEST_P(Numbering, ACounterThatCannotBeSaved)
{
    // Fails just the raise of the counter and lets any other statement run, so the error can't
    // come from a different step of the save.
    servidor->FallarEjecucion = [](const QString& sql, QString& error) {
        if (!sql.startsWith(QStringLiteral("UPDATE GN_CORMT"))) return false;
        error = QStringLiteral("sin permiso");
        return true;
    };
    NuevoCon(1001);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(1000);
    EXPECT_EQ(Refusal([&] { dtm().QryNmAntce->Post(); }),
              QStringLiteral("Error al actualizar GN_CORMT. \rsin permiso"));
    EXPECT_EQ(dtm().QryNmAntce->State(), DataSetState::Insert);
    EXPECT_EQ(dtm().QryNmAntceRMT_ANTI->AsInteger(), 0);
    EXPECT_EQ(dtm().QryNmAntceVAL_ANTI->AsFloat(), 1000);
    // The number is drawn before anything is settled, so a counter that can't be raised stops the
    // save with no settlement to undo.
    EXPECT_EQ(Liquidaciones(), 0);
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(), 41);
    // 41 was read but never used: no advance carries it and the counter still stands at it, so the
    // next save can draw it again.
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 41")), 0);
}

// The suites without a table of cases run here once per engine. Their parameter is the engine
// alone, so they use the plain name generator instead of the one for engine and case.
INSTANTIATE_TEST_SUITE_P(Engines, Balance, test::AllBackends(), test::BackendParamName);
INSTANTIATE_TEST_SUITE_P(Engines, FieldRules, test::AllBackends(), test::BackendParamName);
INSTANTIATE_TEST_SUITE_P(Engines, Lifecycle, test::AllBackends(), test::BackendParamName);
INSTANTIATE_TEST_SUITE_P(Engines, Numbering, test::AllBackends(), test::BackendParamName);

}  // namespace
