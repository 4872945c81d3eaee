// A NUL character ends a text for both engines: PostgreSQL stored "ANTES\0DESPUES" as "ANTES", a
// criterion cut at the NUL matched rows it should not, and a statement ran cut short. The server
// refuses them all before the engine sees them.
#include "ServerTestData.h"
#include "TestDatabase.h"
#include <functional>

namespace zentra::test {
namespace {

// Finds the one advance the test stores first, which the update case then takes as its old row.
const char kAdvanceSql[] = "SELECT * FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 7";

// The stored advances as text, one line per row, so a difference reads plainly.
std::string Stored(IAppServer& server)
{
    QStringList lines;
    for (const QVariantList& row : Select(server, S("SELECT * FROM NM_ANTCE ORDER BY RMT_ANTI")).rows) {
        QStringList values;
        // A missing value is written as NULL, so that it does not look the same as an empty text.
        for (const QVariant& v : row) values.append(v.isValid() ? v.toString() : S("NULL"));
        lines.append(values.join(S(" | ")));
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

class Nul : public BackendTest {};

// The ways a NUL can reach the server: in a changed column, in a criterion given as text or bytes,
// or in the statement itself through Select or EjecutarSQL.
enum class Carrying { Insert, Update, UpdateWhere, Like, Bytes, OpenStatement, ExecutedStatement, ExecutedText };

struct NulCase {
    const char* what;
    Carrying how;
    bool inStatement;  // refused as a statement, else as a value
};
void PrintTo(const NulCase& c, std::ostream* os) { *os << c.what; }

const NulCase kNuls[] = {
    {"insert", Carrying::Insert, false},
    {"update", Carrying::Update, false},
    {"update where", Carrying::UpdateWhere, false},
    {"open with a LIKE criterion", Carrying::Like, false},
    {"bytes as a criterion", Carrying::Bytes, false},
    {"statement of Open", Carrying::OpenStatement, true},
    {"statement of EjecutarSQL", Carrying::ExecutedStatement, true},
    {"text of EjecutarSQL", Carrying::ExecutedText, true},
};

class NulCarried : public OnEnginesWithCases<BackendFixture, NulCase> {};

// One advance is stored, then each case sends a NUL by its own way and leaves the message in
// refusal. The end compares that message with the one for values or for statements, and the whole
// table with its text from before.
TEST_P(NulCarried, TextsWithANulAreRefusedAndNothingIsStoredOrMatched)
{
    auto server = Db().Connect(Db().MakeUser());
    ASSERT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 7)), 1);
    const ResultSet stored = Select(*server, S(kAdvanceSql));
    const std::string before = Stored(*server);
    // The NUL is joined as a QChar because a C literal read up to its zero would lose the rest.
    // The text has 5 + 1 + 7 = 13 characters.
    const QString nul = S("ANTES") + QChar(0) + S("DESPUES");
    const QString valueRefused = S("Un texto contiene el carácter nulo (NUL), que la base de datos no admite; "
                                   "no se guardó ni se consultó nada.");
    const QString statementRefused = S("La instrucción SQL contiene el carácter nulo (NUL), que la base de datos "
                                       "no admite; no se ejecutó.");

    // Each answers the refusal's message.
    auto refusedBy = [](const std::function<void()>& call) {
        const Error e = Thrown(call);
        EXPECT_EQ(e.Code(), ErrorCode::Validation);
        return e.Message();
    };
    // EjecutarSQL does not throw for a refused statement: it answers 1 and puts the message in
    // error, so these cases cannot go through refusedBy.
    auto execute = [&](const QString& text) {
        QVariant sql = QVariantList{text}, rows;
        QString error;
        EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
        return error;
    };
    QString refusal;
    switch (TheCase().how) {
    case Carrying::Insert: {
        RowDelta d = NewAdvance(1, 8);
        Change(d, S("OBS_ERVA"), nul);
        refusal = refusedBy([&] { server->ApplyUpdate(S("DtsPNmAntce"), d); });
        break;
    }
    case Carrying::Update: {
        // The delta starts from the stored row, so its keys match a real advance and an update let
        // through would change it.
        RowDelta d = DeltaFromRow(UpdateKind::Modify, S("NM_ANTCE"), stored, 0, AdvanceKeys());
        Change(d, S("OBS_ERVA"), nul);
        refusal = refusedBy([&] { server->ApplyUpdate(S("DtsPNmAntce"), d); });
        break;
    }
    // Cut at the NUL the criterion would be 2022-014, the stored advance's contract, and its value
    // would become 0.
    case Carrying::UpdateWhere:
        refusal = refusedBy([&] {
            Select(*server, S("UPDATE NM_ANTCE SET VAL_ANTI = 0 WHERE NRO_CONT = :C"),
                   {QString(S("2022-014") + QChar(0) + S("X"))});
        });
        break;
    // Cut at the NUL the pattern would be a lone %, which matches every text that is not null.
    case Carrying::Like:
        refusal = refusedBy([&] {
            Select(*server, S("SELECT * FROM NM_ANTCE WHERE OBS_ERVA LIKE :P"), {QString(S("%") + QChar(0) + S("ZZ"))});
        });
        break;
    // The length is given, 8 + 1 + 1 = 10 bytes, because without it QByteArray would stop at the
    // NUL and the case would test nothing.
    case Carrying::Bytes:
        refusal = refusedBy(
            [&] { Select(*server, S("SELECT * FROM NM_ANTCE WHERE NRO_CONT = :C"), {QByteArray("2022-014\0X", 10)}); });
        break;
    // Whole, the statement asks for a row 999 that does not exist; cut at the NUL it loses its
    // WHERE and would empty the table.
    case Carrying::OpenStatement:
        refusal =
            refusedBy([&] { Select(*server, S("DELETE FROM NM_ANTCE") + QChar(0) + S(" WHERE RMT_ANTI = 999")); });
        break;
    case Carrying::ExecutedStatement:
        refusal = execute(S("DELETE FROM NM_ANTCE") + QChar(0) + S(" WHERE RMT_ANTI = 999\r\n"));
        break;
    // Here the NUL sits inside a quoted text. Cut there, the quote would stay open and the engine
    // would report a syntax error, so the expected message shows that the server answered first.
    case Carrying::ExecutedText: refusal = execute(S("UPDATE NM_ANTCE SET OBS_ERVA = '") + nul + S("'\r\n")); break;
    }
    EXPECT_EQ(refusal.toStdString(), (TheCase().inStatement ? statementRefused : valueRefused).toStdString());
    EXPECT_EQ(Stored(*server), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, NulCarried, testing::Combine(AllBackends(), testing::ValuesIn(kNuls)),
                         BackendCaseName<NulCase>);

TEST_P(Nul, TextsAroundTheRefusalStillTravel)
{
    auto server = Db().Connect(Db().MakeUser());
    RowDelta d = NewAdvance(1, 7);
    // In the source \\0 is a backslash and a digit, two ordinary characters, so this text must be
    // stored and read back unchanged.
    Change(d, S("OBS_ERVA"), S("ANTES\\0DESPUES ¿«»? ñ"));
    ASSERT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), d), 1);
    EXPECT_EQ(Scalar(*server, S("SELECT OBS_ERVA FROM NM_ANTCE WHERE NRO_CONT = :C"), {S("2022-014")}).toString(),
              S("ANTES\\0DESPUES ¿«»? ñ"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Nul, AllBackends(), BackendParamName);

}  // namespace
}  // namespace zentra::test
