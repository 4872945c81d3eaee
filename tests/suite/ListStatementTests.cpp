// The statement a list is opened with, as the window's query by example and the report exported
// without a window both compose it: the condition before the base's own order, the key as the
// order of a base that has none.
#include "ListStatement.h"
#include "SClientDataSet.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::S;

namespace {

struct Caso {
    const char* nombre;
    const char* base;
    const char* condicion;
    // The fields of the dataset: "K" a key field, "C" a calculated one marked as key, "-" a plain one.
    const char* campos;
    const char* esperado;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class ListStatementCase : public testing::TestWithParam<Caso> {};

TEST_P(ListStatementCase, PutsTheConditionAndTheOrder)
{
    const Caso& c = GetParam();
    SClientDataSet ds;
    const char* nombres[] = {"COD_EMPR", "RMT_ANTI", "NOM_EMPL", "DTF_SALDO"};
    for (int i = 0; c.campos[i]; ++i) {
        const char clase = c.campos[i];
        auto* f = new SField(&ds, QLatin1String(nombres[i]), FieldType::Integer, 0,
                             clase == 'C' ? FieldKind::Calculated : FieldKind::Data);
        if (clase != '-') f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    }
    EXPECT_EQ(ListStatement::WithCondition(S(c.base), S(c.condicion), ds), S(c.esperado));
}

const Caso kCasos[] = {
    {"OrderedByTheKey", "SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE", " WHERE COD_EMPR = :QBEEMPR", "KK",
     "SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE WHERE COD_EMPR = :QBEEMPR\r\nORDER BY COD_EMPR, RMT_ANTI"},
    {"WithoutCondition", "SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE", "", "KK",
     "SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE\r\nORDER BY COD_EMPR, RMT_ANTI"},
    {"TheBasesOwnOrderWins", "SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE\r\nORDER BY RMT_ANTI DESC", " WHERE COD_EMPR = 1",
     "KK", "SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE\r\n WHERE COD_EMPR = 1\r\nORDER BY RMT_ANTI DESC"},
    {"KeyNamedAsTheSelectListNamesIt", "SELECT a.cod_empr, a.rmt_anti FROM nm_antce a", "", "KK",
     "SELECT a.cod_empr, a.rmt_anti FROM nm_antce a\r\nORDER BY a.cod_empr, a.rmt_anti"},
    {"OnlyKeyFieldsOrder", "SELECT COD_EMPR, RMT_ANTI, NOM_EMPL FROM NM_ANTCE", "", "-K-",
     "SELECT COD_EMPR, RMT_ANTI, NOM_EMPL FROM NM_ANTCE\r\nORDER BY RMT_ANTI"},
    {"ACalculatedFieldIsNoColumn", "SELECT COD_EMPR, RMT_ANTI, NOM_EMPL FROM NM_ANTCE", "", "--KC",
     "SELECT COD_EMPR, RMT_ANTI, NOM_EMPL FROM NM_ANTCE\r\nORDER BY NOM_EMPL"},
    {"NoKeyNoOrder", "SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE", " WHERE 1=0", "--",
     "SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE WHERE 1=0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListStatementCase, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });

}  // namespace
