// The master form's status line tells an administrator, and nobody else, that the database's last
// backup is more than a week old, on both engines (on PostgreSQL through the user's own role).
#include "Application.h"
#include "Globals.h"
#include "MessageService.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "TfrmFormaMaestro.h"
#include "WallClock.h"
#include <QLabel>
#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

// The smallest form that can stand on the master form: it only hands the server to the connection
// the base already has, so what shows on the status line comes from the base.
class TfrmSoloMaestro : public TfrmFormaMaestro {
public:
    explicit TfrmSoloMaestro(std::shared_ptr<IAppServer> server) { DCOMCnction->SetAppServer(std::move(server)); }
};

// One row of GN_RESPA. The days count back from the moment the test runs, so the cases do not age;
// an unfinished backup is stored with FIN_RESP null.
struct Record {
    int daysAgo;
    bool finished;
};

struct WarningCase {
    const char* name;
    const char* type;  // TIP_USUA of the user who opens the window
    std::vector<Record> backups;
    const char* says;  // empty: nothing on the status line
};

// Eight days is past the week and one day is within it. A failed backup does not count: with one
// failed yesterday and a good one ten days ago, the line must say ten. The clerk's rows repeat
// backups that make the line speak for an administrator, so only the type of user explains the
// silence.
const WarningCase kCases[] = {
    {"administrator, never backed up", "AD", {}, "No hay copias de seguridad de la base de datos."},
    {"administrator, eight days ago", "AD", {{8, true}}, "hace 8 días"},
    {"administrator, yesterday", "AD", {{1, true}, {30, true}}, ""},
    {"administrator, yesterday's failed, the last good one ten days ago",
     "AD",
     {{1, false}, {10, true}},
     "hace 10 días"},
    {"clerk, never backed up", "OP", {}, ""},
    {"clerk, eight days ago", "OP", {{8, true}}, ""},
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class BackupWarning : public OnEnginesWithCases<BackendFixture, WarningCase> {};

TEST_P(BackupWarning, TheStatusLineTellsOnlyAnAdministratorOfABackupOlderThanAWeek)
{
    auto admin = Db().Admin();
    // The company goes in first, since both users are made for company 1.
    admin->Execute(S("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'EMPRESA UNO')"));
    const TestUser administrator = Db().MakeUser(S("AD"), {1});
    const TestUser clerk = Db().MakeUser(S("OP"), {1});
    const WarningCase& c = TheCase();
    int n = 0;
    for (const Record& r : c.backups) {
        const QDateTime made = WallClock(QDateTime::currentDateTime().addDays(-r.daysAgo));
        // The number is raised before it is used, so the rows are numbered from 1 in the order of
        // the case.
        admin->Execute(S("INSERT INTO GN_RESPA (IDE_RESP, FEC_RESP, FIN_RESP, NUM_VERS) VALUES (:I, :F, :T, 7)"),
                       {QString::number(++n), made, r.finished ? QVariant(made.addSecs(5)) : QVariant()});
    }
    const TestUser& user = S(c.type) == S("AD") ? administrator : clerk;
    // The user and the tag are global, so they are set before the form is built and put back at
    // the end for the tests that follow.
    gStCodiUsua = user.code;
    Application().SetTag(1);
    RecordingMessageService messages;
    std::unique_ptr<TfrmSoloMaestro> form(
        TfrmFormaMaestro::Construct<TfrmSoloMaestro>(std::shared_ptr<IAppServer>(Db().Connect(user))));
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
    const QLabel* line = form->findChild<QLabel*>(S("lblRespaldo"));
    ASSERT_NE(line, nullptr);
    // Tests the first character: an empty text means the line must be blank and hidden.
    if (*c.says) {
        EXPECT_TRUE(line->text().contains(S(c.says))) << line->text().toStdString();
        // The form itself is never shown here, so isVisible() would be false in every case;
        // isVisibleTo() tells whether the label would appear along with the form.
        EXPECT_TRUE(line->isVisibleTo(form.get()));
        EXPECT_TRUE(line->toolTip().contains(S("zentra-admin backup"))) << line->toolTip().toStdString();
    } else {
        EXPECT_EQ(line->text(), QString());
        EXPECT_FALSE(line->isVisibleTo(form.get()));
    }
    gStCodiUsua.clear();
    Application().SetTag(0);
}

// Every case runs on each engine that AllBackends() gives.
INSTANTIATE_TEST_SUITE_P(Engines, BackupWarning, testing::Combine(AllBackends(), testing::ValuesIn(kCases)),
                         BackendCaseName<WarningCase>);

}  // namespace
