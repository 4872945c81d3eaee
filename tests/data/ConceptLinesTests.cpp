// Concept lines of an advance: stamps, the link to the advance, and only the stored columns held.
#include "Error.h"
#include "NmAntceFixture.h"
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class ConceptLines : public zt::AnticiposTest {
protected:
    // Returns void because ASSERT_TRUE needs it. A failed ASSERT leaves this helper but not the
    // test that called it.
    void EnAnticipo(int rmt)
    {
        ASSERT_TRUE(dtm().QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, rmt}));
    }
};

TEST_P(ConceptLines, EditingStampsTheLineAndCancellingLeavesItAsItWas)
{
    EnAnticipo(5);
    SClientDataSet* l = dtm().QryNmDAntc;
    ASSERT_EQ(l->RecordCount(), 1);
    // Read before Edit, which stamps the line at once, before any field is changed.
    const QVariant hora = dtm().QryNmDAntcACT_HORA->Value();
    // A user other than the stored one, so that the stamp can be told from what the line already
    // held.
    modulo->forma.usuario = QStringLiteral("OTRO");
    l->Edit();
    EXPECT_EQ(dtm().QryNmDAntcACT_ESTA->AsString(), QStringLiteral("M"));
    EXPECT_EQ(dtm().QryNmDAntcACT_USUA->AsString().trimmed(), QStringLiteral("OTRO"));
    EXPECT_NE(dtm().QryNmDAntcACT_HORA->Value(), hora);
    l->Cancel();
    EXPECT_EQ(dtm().QryNmDAntcACT_ESTA->AsString(), QStringLiteral("A"));
    EXPECT_EQ(dtm().QryNmDAntcACT_HORA->Value(), hora);
    // Asks the database and not the data set: the stamp of a cancelled edit must not have reached
    // the table.
    EXPECT_EQ(
        base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 5 AND ACT_ESTA = 'M'")),
        0);
}

TEST_P(ConceptLines, AUsersLineIsSavedUnderTheAdvancesNumber)
{
    EnAnticipo(6);
    SClientDataSet* l = dtm().QryNmDAntc;
    l->Append();
    // Until it is saved the line carries 0 and not the advance's number; the count at the end
    // finds it under 6, so the number is filled in on the way to the table.
    EXPECT_EQ(dtm().QryNmDAntcRMT_ANTI->AsInteger(), 0);
    EXPECT_EQ(dtm().QryNmDAntcSEC_CONC->AsInteger(), 0);
    EXPECT_EQ(dtm().QryNmDAntcCOD_EMPR->AsInteger(), 1);
    EXPECT_TRUE(dtm().QryNmDAntcCOD_CONC->IsNull());
    dtm().QryNmDAntcCOD_CONC->SetAsInteger(130);
    dtm().QryNmDAntcVAL_CONC->SetAsFloat(1500);
    l->Post();
    EXPECT_EQ(
        base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 6 AND COD_CONC = 130")),
        1);
}

TEST_P(ConceptLines, AConceptWithoutNameShowsNothingAndWithoutCodeAsksNothing)
{
    EnAnticipo(6);
    SClientDataSet* l = dtm().QryNmDAntc;
    l->Append();
    // Taken after Append, so that requests made by opening the new line are not charged to the
    // change of value.
    const qint64 antes = servidor->RequestCount();
    dtm().QryNmDAntcVAL_CONC->SetAsFloat(10);  // no concept yet: the name costs no query
    EXPECT_EQ(servidor->RequestCount(), antes);
    EXPECT_TRUE(dtm().QryNmDAntcDtfNmbConce->AsString().isEmpty());
    dtm().QryNmDAntcCOD_CONC->SetAsInteger(999);
    EXPECT_TRUE(dtm().QryNmDAntcDtfNmbConce->AsString().isEmpty());
    l->Cancel();
}

TEST_P(ConceptLines, ExtraColumnsOfTheStatementAreNeitherSavedNorShown)
{
    SClientDataSet* l = dtm().QryNmDAntc;
    // The lines are closed while their statement is replaced; the field objects used further down
    // stay the same ones.
    l->Close();
    l->SQL().Clear();
    l->SQL().Add(QStringLiteral("SELECT d.*, 'X' AS EXTRA_UNO, 7 AS EXTRA_DOS FROM NM_DANTC d "));
    l->SQL().Add(QStringLiteral("WHERE COD_EMPR = :CODEMPR"));
    l->SQL().Add(QStringLiteral("  AND RMT_ANTI = :RMTANTI"));
    // Going through 6 first makes the next call a real change of advance, even if the list already
    // stood on 5.
    EnAnticipo(6);
    EnAnticipo(5);  // the move reopens the lines with the new statement
    ASSERT_EQ(l->RecordCount(), 1);
    EXPECT_EQ(l->FindField(QStringLiteral("EXTRA_UNO")), nullptr);
    int guardados = 0;
    // Calculated fields such as the concept's name are left out, so the total is that of the
    // stored columns.
    for (SField* f : l->Fields()) guardados += f->IsCalculated() ? 0 : 1;
    EXPECT_EQ(guardados, 8);
    l->Edit();
    dtm().QryNmDAntcVAL_CONC->SetAsFloat(123);
    // EXTRA_UNO and EXTRA_DOS exist in the statement but not in NM_DANTC, so a save that named
    // them would be refused by the database.
    ASSERT_NO_THROW(l->Post());
    EXPECT_EQ(
        base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = 5 AND VAL_CONC = 123")),
        1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConceptLines, zentra::test::AllBackends(), zentra::test::BackendParamName);

}  // namespace
