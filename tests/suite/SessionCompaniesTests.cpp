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

// Sets up six companies and a user who has five of them, then checks what the session allows that
// user. SetUp writes the rows, connects as the user and hands the connection to the list; each
// test then wraps the list in a SessionCompanies and loads it by user code before asking about
// companies. Answers come from the open list, so its state is shared between the test and the
// object. The session user tests use the same connection but work on the global gStCodiUsua, which
// they put back afterwards.
class SessionCompaniesFixture : public zentra::test::BackendFixture {
protected:
    void SetUp() override
    {
        zentra::test::BackendFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the lines below would run with no usable database.
        if (HasFatalFailure() || IsSkipped()) return;
        // Companies 2 and 3 share a tax number, so ownership can be told apart from identity. The
        // others vary its form: blanks around it, dots inside it, or null. The blanks after
        // 'EMPRESA UNO' are there for the caption test.
        Db().Admin()->RunScript(S(
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (1, 'EMPRESA UNO  ', '900000001');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (2, 'SERVICIO NACIONAL', '899999034');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (3, 'OTRA DEL SENA', '899999034');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (4, 'CON BLANCOS', ' 899999034 ');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (5, 'CON PUNTOS', '899.999.034');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (6, 'SIN NIT', NULL);\n"));
        // Company 3 is left out, and the codes are given out of order so that the ascending order
        // expected later cannot come from this list.
        user = Db().MakeUser(S("OP"), {6, 1, 2, 4, 5});
        connection.SetAppServer(std::shared_ptr<IAppServer>(Db().Connect(user)));
        list.SetRemoteServer(&connection);
    }
    test::TestUser user;
    // Declared before the list, so it is destroyed after it: the list holds a pointer to this
    // connection.
    SDCOMConnection connection;
    SClientDataSet list{nullptr, S("CdsGnEmpre")};
};

class CompaniesOfTheSession : public zentra::test::OnEngines<SessionCompaniesFixture> {};

// Allowed and sena are separate answers: a company may be the user's without being the SENA.
struct CompanyCase {
    const char* what;
    int company;
    bool allowed;
    bool sena;
};
void PrintTo(const CompanyCase& c, std::ostream* os) { *os << c.what; }

// Company 3 has the SENA's number but is not the user's, so both answers are false. Company 4
// counts because ' 899999034 ' is trimmed, while the dotted '899.999.034' of company 5 does not
// match. A null number (6) still leaves the company allowed.
const CompanyCase kCompanies[] = {
    {"a company of the user", 1, true, false},
    {"the SENA of the user", 2, true, true},
    {"the SENA's number, but not the user's company", 3, false, false},
    {"blanks around the number do not count", 4, true, true},
    {"a text that is no number", 5, true, false},
    {"no number at all", 6, true, false},
    {"no such company", 7, false, false},
    {"company zero", 0, false, false},
};

class ACompanyOfTheSession : public zentra::test::OnEnginesWithCases<SessionCompaniesFixture, CompanyCase> {};

TEST_P(ACompanyOfTheSession, IsAllowedWhenItIsTheUsersAndIsTheSenaByItsTaxNumber)
{
    const CompanyCase& c = TheCase();
    SessionCompanies companies(&list);
    // Has to come before the questions below, since nothing is allowed until the list is loaded.
    companies.Load(user.code);
    EXPECT_EQ(companies.Allows(c.company), c.allowed);
    EXPECT_EQ(companies.IsSena(c.company), c.sena);
}

INSTANTIATE_TEST_SUITE_P(Engines, ACompanyOfTheSession,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kCompanies)),
                         test::BackendCaseName<CompanyCase>);

// Claimed is the global's value before the check and after its value once the check has run.
struct ClaimCase {
    const char* what;
    const char* claimed;  // none when null; %1 is the verified user
    const char* after;
    const char* refusal;  // none when null
};
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.what; }

// An empty claim is filled in with the verified user. A different one is refused and left as it
// was, so OTRO is still there afterwards.
const ClaimCase kClaims[] = {
    {"none claimed", nullptr, "%1", nullptr},
    {"the verified one", "%1", "%1", nullptr},
    {"another one", "OTRO", "OTRO",
     "La sesión dice ser del usuario OTRO, pero el servidor verificó al usuario %1; no se abre la ventana."},
};

class TheUserOfTheSession : public zentra::test::OnEnginesWithCases<SessionCompaniesFixture, ClaimCase> {
protected:
    // The user's code is known only at run time, so the table writes %1 in its place. A null text
    // gives a null string, which stands for no claim or no refusal.
    QString WithUser(const char* text) const
    {
        return text ? QString::fromUtf8(text).replace(QStringLiteral("%1"), user.code) : QString();
    }
};

// The session's user is the one the server verified with the session's password.
TEST_P(TheUserOfTheSession, IsTheOneTheServerVerified)
{
    const ClaimCase& c = TheCase();
    const QString claimed = WithUser(c.claimed), after = WithUser(c.after), refusal = WithUser(c.refusal);
    // The global outlives the test, so its value is kept for the last line. The checks between are
    // EXPECT and not ASSERT, which would return early and skip the restore.
    const QString before = gStCodiUsua;
    gStCodiUsua = claimed;
    // Starts as something other than Login, so the later check passes only if an error really set
    // it.
    ErrorCode code = ErrorCode::General;
    EXPECT_EQ(test::Refusal([&] {
                  try {
                      VerifySessionUser(*connection.AppServer());
                  } catch (const Error& e) {
                      code = e.Code();
                      // Thrown again so that Refusal still receives the error and can return its
                      // message.
                      throw;
                  }
              }),
              refusal);
    if (!refusal.isEmpty()) {
        EXPECT_EQ(code, ErrorCode::Login);
    }
    EXPECT_EQ(gStCodiUsua, after);
    gStCodiUsua = before;
}

INSTANTIATE_TEST_SUITE_P(Engines, TheUserOfTheSession,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kClaims)),
                         test::BackendCaseName<ClaimCase>);

TEST_P(CompaniesOfTheSession, TheUsersCompaniesAreLoadedAndNoneIsAllowedOnceTheListIsClosed)
{
    SessionCompanies companies(&list);
    // An object that has not been loaded must answer with nothing rather than fail.
    EXPECT_TRUE(companies.Codes().isEmpty()) << "nothing before the load";
    EXPECT_FALSE(companies.Allows(1));
    companies.Load(user.code);
    // Ascending by code, without company 3.
    EXPECT_EQ(companies.Codes(), (QList<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(companies.Captions(), (QStringList{S("1 - EMPRESA UNO"), S("2 - SERVICIO NACIONAL"), S("4 - CON BLANCOS"),
                                                 S("5 - CON PUNTOS"), S("6 - SIN NIT")}));
    // The list is closed directly, behind the object's back: its answers must follow the list and
    // not a copy kept from the load.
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
    // The steps share one list, so their order matters. The failed search for 3 must leave the
    // list on 2, where the step before put it, and going from 6 to 1 shows that the search also
    // moves backwards. The null number of company 6 reads as empty text.
    const Step steps[] = {
        {2, true, 2, "899999034"}, {3, false, 2, "899999034"}, {6, true, 6, ""}, {1, true, 1, "900000001"}};
    for (const Step& s : steps) {
        // Names the company in a failure message, since the checks are the same for each step.
        SCOPED_TRACE(s.company);
        EXPECT_EQ(companies.Locate(s.company), s.found);
        EXPECT_EQ(companies.List()->FieldByName(S("COD_EMPR"))->AsInteger(), s.current);
        EXPECT_EQ(companies.List()->FieldByName(S("NIT_EMPR"))->AsString().trimmed(), S(s.nit));
    }
}

TEST_P(CompaniesOfTheSession, AUserWithoutCompaniesMayOpenNone)
{
    // A second user, with no companies; the connection stays that of the fixture's user, and only
    // the code given to Load differs.
    const test::TestUser nobody = Db().MakeUser(S("OP"), {});
    SessionCompanies companies(&list);
    companies.Load(nobody.code);
    // The list is open but empty, which sets this case apart from a load that never happened.
    EXPECT_TRUE(list.Active());
    EXPECT_TRUE(companies.Codes().isEmpty());
    EXPECT_TRUE(companies.Captions().isEmpty());
    EXPECT_FALSE(companies.Allows(1));
    // Searching an empty list answers false, as there is no row to stand on.
    EXPECT_FALSE(companies.Locate(1));
}

INSTANTIATE_TEST_SUITE_P(Engines, CompaniesOfTheSession, test::AllBackends(), test::BackendParamName);

}  // namespace
