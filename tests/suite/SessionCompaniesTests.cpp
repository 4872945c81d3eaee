// The session's companies and user without a window, on each engine: the companies GN_UEMPR gives
// the user are the ones allowed, the SENA is told by its tax number, the list stands on the company
// asked for, and the session's user is the one the server verified.
#include "Error.h"
#include "Globals.h"
#include "SDCOMConnection.h"
#include "SessionCompanies.h"
#include "SessionUser.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <memory>

using namespace zentra;
using zentra::test::Backend;
using zentra::test::S;

namespace {

class CompaniesOfTheSession : public zentra::test::BackendTest {
protected:
    void SetUp() override
    {
        zentra::test::BackendTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        Db().Admin()->RunScript(S(
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (1, 'EMPRESA UNO  ', '900000001');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (2, 'SERVICIO NACIONAL', '899999034');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (3, 'OTRA DEL SENA', '899999034');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (4, 'CON BLANCOS', ' 899999034 ');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (5, 'CON PUNTOS', '899.999.034');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (6, 'SIN NIT', NULL);\n"));
        user = Db().MakeUser(S("OP"), {6, 1, 2, 4, 5});
        connection.SetAppServer(std::shared_ptr<IAppServer>(Db().Connect(user)));
        list.SetRemoteServer(&connection);
    }
    test::TestUser user;
    SDCOMConnection connection;
    SClientDataSet list{nullptr, S("CdsGnEmpre")};
};

TEST_P(CompaniesOfTheSession, TheUsersCompaniesAreAllowedAndTheSenaIsToldByItsTaxNumber)
{
    SessionCompanies companies(&list);
    EXPECT_TRUE(companies.Codes().isEmpty()) << "nothing before the load";
    EXPECT_FALSE(companies.Allows(1));
    companies.Load(user.code);
    EXPECT_EQ(companies.Codes(), (QList<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(companies.Captions(), (QStringList{S("1 - EMPRESA UNO"), S("2 - SERVICIO NACIONAL"), S("4 - CON BLANCOS"),
                                                 S("5 - CON PUNTOS"), S("6 - SIN NIT")}));
    struct Case {
        int company;
        bool allowed;
        bool sena;
    };
    const Case cases[] = {
        {1, true, false},
        {2, true, true},
        {3, false, false},  // the SENA's number, but not the user's company
        {4, true, true},    // blanks around the number do not count
        {5, true, false},   // a text that is no number
        {6, true, false},   // no number at all
        {7, false, false},  // no such company
        {0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        EXPECT_EQ(companies.Allows(c.company), c.allowed);
        EXPECT_EQ(companies.IsSena(c.company), c.sena);
    }
    list.Close();
    EXPECT_FALSE(companies.Allows(1)) << "nothing is allowed once the list is closed";
    EXPECT_FALSE(companies.IsSena(2));
}

TEST_P(CompaniesOfTheSession, TheListStandsOnTheCompanyAskedForWhenItIsTheUsers)
{
    SessionCompanies companies(&list);
    companies.Load(user.code);
    struct Step {
        int company;
        bool found;
        int current;  // COD_EMPR of the list's row afterwards
        const char* nit;
    };
    const Step steps[] = {
        {2, true, 2, "899999034"}, {3, false, 2, "899999034"}, {6, true, 6, ""}, {1, true, 1, "900000001"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.company);
        EXPECT_EQ(companies.Locate(s.company), s.found);
        EXPECT_EQ(companies.List()->FieldByName(S("COD_EMPR"))->AsInteger(), s.current);
        EXPECT_EQ(companies.List()->FieldByName(S("NIT_EMPR"))->AsString().trimmed(), S(s.nit));
    }
}

TEST_P(CompaniesOfTheSession, AUserWithoutCompaniesMayOpenNone)
{
    const test::TestUser nobody = Db().MakeUser(S("OP"), {});
    SessionCompanies companies(&list);
    companies.Load(nobody.code);
    EXPECT_TRUE(list.Active());
    EXPECT_TRUE(companies.Codes().isEmpty());
    EXPECT_TRUE(companies.Captions().isEmpty());
    EXPECT_FALSE(companies.Allows(1));
    EXPECT_FALSE(companies.Locate(1));
}

// The session's user is the one the server verified with the session's password.
TEST_P(CompaniesOfTheSession, TheSessionsUserIsTheOneTheServerVerified)
{
    struct Case {
        const char* what;
        QString claimed;
        QString after;
        QString refusal;
    };
    const Case cases[] = {
        {"none claimed", QString(), user.code, QString()},
        {"the verified one", user.code, user.code, QString()},
        {"another one", S("OTRO"), S("OTRO"),
         S("La sesión dice ser del usuario OTRO, pero el servidor verificó al usuario %1; no se abre la ventana.")
             .arg(user.code)},
    };
    const QString before = gStCodiUsua;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gStCodiUsua = c.claimed;
        ErrorCode code = ErrorCode::General;
        EXPECT_EQ(test::Refusal([&] {
                      try {
                          VerifySessionUser(*connection.AppServer());
                      } catch (const Error& e) {
                          code = e.Code();
                          throw;
                      }
                  }),
                  c.refusal);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(code, ErrorCode::Login);
        }
        EXPECT_EQ(gStCodiUsua, c.after);
    }
    gStCodiUsua = before;
}

INSTANTIATE_TEST_SUITE_P(Engines, CompaniesOfTheSession, test::AllBackends(), test::BackendParamName);

}  // namespace
