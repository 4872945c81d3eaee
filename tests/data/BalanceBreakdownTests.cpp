// The balance of an advance as its parts, without a window: consolidated severance of the year
// before, the accrued severance of the latest settlement (none in SENA mode), the advances of the
// year, and the balance they give, for the stored record and while it is being changed.
#include "NmAntceFixture.h"
#include <functional>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

struct CasoDesglose {
    const char* nombre;
    int anticipo;
    bool sena;
    QString antes;                       // a statement of another user before the record is read
    std::function<void(TdtmNmAntce&)> cambio;  // what the clerk changes, when anything
    double consolidado, causado, anticipos, saldo;
};
void PrintTo(const CasoDesglose& c, std::ostream* os) { *os << c.nombre; }

const QString kOtroTotal =
    QStringLiteral("UPDATE NM_ANTCE SET TOT_ANTI = 400000 WHERE COD_EMPR = 1 AND RMT_ANTI = 5");

std::function<void(TdtmNmAntce&)> Valor(double v)
{
    return [v](TdtmNmAntce& d) {
        d.QryNmAntce->Edit();
        d.QryNmAntceVAL_ANTI->SetAsFloat(v);
    };
}

const CasoDesglose kDesgloses[] = {
    {"stored", 5, false, {}, {}, 1000000, 150000, 200000, 950000},
    {"stored, SENA", 5, true, {}, {}, 1000000, 0, 200000, 800000},
    {"its value changed", 5, false, {}, Valor(100000), 1000000, 150000, 100000, 1050000},
    {"its value changed, SENA", 5, true, {}, Valor(100000), 1000000, 0, 100000, 900000},
    {"no accrued severance", 9, false, {}, {}, 1000000, 0, 600000, 400000},
    {"a total of 400,000", 5, false, kOtroTotal, {}, 1000000, 150000, 400000, 750000},
    {"a total of 400,000, SENA", 5, true, kOtroTotal, {}, 1000000, 0, 400000, 600000},
};

class BalanceBreakdown : public zt::AnticiposTest {};
class BalanceParts : public zt::AnticiposCasos<CasoDesglose> {};

TEST_P(BalanceParts, TheBalanceComesFromItsThreeParts)
{
    const CasoDesglose& c = TheCase();
    base->Exec(QStringLiteral("UPDATE NM_ANTCE SET TOT_ANTI = 200000 WHERE COD_EMPR = 1 AND RMT_ANTI = 5"));
    if (!c.antes.isEmpty()) base->Exec(c.antes);
    dtm().gBoSena = c.sena;
    dtm().QryNmAntce->Refresh();
    ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, c.anticipo}));
    if (c.cambio) c.cambio(dtm());
    const std::optional<TdtmNmAntce::DesgloseSaldo> d = dtm().DesgloseDelSaldo();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->consolidado, c.consolidado);
    EXPECT_EQ(d->causado, c.causado);
    EXPECT_EQ(d->anticipos, c.anticipos);
    EXPECT_EQ(d->saldo, c.saldo);
    EXPECT_EQ(d->saldo, dtm().QryNmAntceDtfSaldo->AsFloat()) << "the balance the advance shows";
    EXPECT_EQ(d->sena, c.sena);
    dtm().QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, BalanceParts, testing::Combine(test::AllBackends(), testing::ValuesIn(kDesgloses)),
                         test::BackendCaseName<CasoDesglose>);

TEST_P(BalanceBreakdown, AClosedListHasNone)
{
    dtm().QryNmAntce->Close();
    EXPECT_FALSE(dtm().DesgloseDelSaldo().has_value());
}

INSTANTIATE_TEST_SUITE_P(Engines, BalanceBreakdown, test::AllBackends(), test::BackendParamName);

}  // namespace
