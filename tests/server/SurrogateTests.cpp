// Half of a UTF-16 surrogate pair has no UTF-8 form: both engines stored such a text as "?" and
// matched criteria that were never typed. The server refuses it in values and in statements before
// the engine sees them; whole pairs travel untouched.
#include "ServerTestData.h"
#include "TestDatabase.h"
#include <functional>

namespace zentra::test {
namespace {

// 😀 is U+1F600: less 0x10000 that leaves 0xF600, whose upper ten bits (0x3D) are added to 0xD800
// and lower ten (0x200) to 0xDC00.
const QChar kHigh(char16_t(0xD83D));  // the first half of 😀
const QChar kLow(char16_t(0xDE00));   // its second half

class LoneSurrogate : public BackendTest {};

enum class Carrying { Insert, Update, Criterion, Like, Character, OpenStatement, ExecutedStatement };

struct SurrogateCase {
    const char* what;
    Carrying how;
    bool inStatement;  // refused as a statement, else as a value
};
void PrintTo(const SurrogateCase& c, std::ostream* os) { *os << c.what; }

const SurrogateCase kSurrogates[] = {
    {"insert of a first half alone", Carrying::Insert, false},
    {"update to a second half alone", Carrying::Update, false},
    {"criterion with the halves swapped", Carrying::Criterion, false},
    {"a LIKE criterion", Carrying::Like, false},
    {"a character as a value", Carrying::Character, false},
    {"statement of Open", Carrying::OpenStatement, true},
    {"statement of EjecutarSQL", Carrying::ExecutedStatement, true},
};

class LoneSurrogateCarried : public OnEnginesWithCases<BackendFixture, SurrogateCase> {};

TEST_P(LoneSurrogateCarried, IsRefusedInValuesAndStatementsAndNothingIsStoredOrMatched)
{
    auto server = Db().Connect(Db().MakeUser());
    // Gives the update a row to change and the criteria a row to match. It comes before the
    // snapshot, which must hold it.
    ASSERT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 7)), 1);
    const ResultSet stored = Select(*server, S("SELECT * FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 7"));
    // Whole rows, not a count, so that a changed value shows as well as an added or deleted row.
    const auto before = Select(*server, S("SELECT * FROM NM_ANTCE ORDER BY RMT_ANTI")).rows;
    const QString valueRefused = S("Un texto contiene un carácter Unicode incompleto (la mitad de un par sustituto "
                                   "UTF-16), que la base de datos no admite; no se guardó ni se consultó nada. "
                                   "Vuelva a escribir ese texto.");
    const QString statementRefused = S("La instrucción SQL contiene un carácter Unicode incompleto (la mitad de un par "
                                       "sustituto UTF-16), que la base de datos no admite; no se ejecutó.");
    // Runs a call that must throw, checks that the error is a validation one, and hands back its
    // text for the comparison at the end.
    auto refusedBy = [](const std::function<void()>& call) {
        const Error e = Thrown(call);
        EXPECT_EQ(e.Code(), ErrorCode::Validation);
        return e.Message();
    };
    QString refusal;
    switch (TheCase().how) {
    case Carrying::Insert: {
        // A key not yet used, so the lone half is the one reason for this insert to fail.
        RowDelta d = NewAdvance(1, 8);
        Change(d, S("OBS_ERVA"), QString(S("PEÑA ") + kHigh + S(" FIN")));
        refusal = refusedBy([&] { server->ApplyUpdate(S("DtsPNmAntce"), d); });
        break;
    }
    case Carrying::Update: {
        // Built from the stored row, so the old values match and the new text is all that can be
        // refused.
        RowDelta d = DeltaFromRow(UpdateKind::Modify, S("NM_ANTCE"), stored, 0, AdvanceKeys());
        Change(d, S("OBS_ERVA"), QString(kLow));
        refusal = refusedBy([&] { server->ApplyUpdate(S("DtsPNmAntce"), d); });
        break;
    }
    // Both halves are there but in the wrong order, so each counts as alone. With <>, a half
    // turned into "?" would differ from the stored contract number, and the row would get VAL_ANTI
    // = 0.
    case Carrying::Criterion:
        refusal = refusedBy([&] {
            Select(*server, S("UPDATE NM_ANTCE SET VAL_ANTI = 0 WHERE NRO_CONT <> :C"),
                   {QString(QString(kLow) + kHigh)});
        });
        break;
    case Carrying::Like:
        refusal = refusedBy([&] {
            Select(*server, S("SELECT * FROM NM_ANTCE WHERE OBS_ERVA LIKE :P"), {QString(S("%") + kHigh + S("%"))});
        });
        break;
    // The variant holds a QChar, not a QString, so a check that looked at strings alone would let
    // it through to a DELETE that matches the row.
    case Carrying::Character:
        refusal =
            refusedBy([&] { Select(*server, S("DELETE FROM NM_ANTCE WHERE TIP_ANTI <> :T"), {QVariant(kHigh)}); });
        break;
    // Here the half is in the SQL text itself, with no values bound, so the other message is
    // expected.
    case Carrying::OpenStatement:
        refusal = refusedBy([&] { Select(*server, S("DELETE FROM NM_ANTCE WHERE OBS_ERVA <> '") + kLow + S("'")); });
        break;
    // EjecutarSQL does not throw: it returns 1 and leaves the message in its last argument, so
    // refusedBy is not used. Without a WHERE, the statement would touch the whole table if it ran.
    case Carrying::ExecutedStatement: {
        QVariant sql = QVariantList{QString(S("UPDATE NM_ANTCE SET OBS_ERVA = '") + kHigh + S("'\r\n"))}, rows;
        EXPECT_EQ(server->EjecutarSQL(sql, rows, refusal), QVariant(1));
        break;
    }
    }
    // Compared as UTF-8 so that a failure prints readable text.
    EXPECT_EQ(refusal.toStdString(), (TheCase().inStatement ? statementRefused : valueRefused).toStdString());
    EXPECT_EQ(Select(*server, S("SELECT * FROM NM_ANTCE ORDER BY RMT_ANTI")).rows, before);
}

INSTANTIATE_TEST_SUITE_P(Engines, LoneSurrogateCarried, testing::Combine(AllBackends(), testing::ValuesIn(kSurrogates)),
                         BackendCaseName<SurrogateCase>);

TEST_P(LoneSurrogate, WholePairsTravelUntouched)
{
    auto server = Db().Connect(Db().MakeUser());
    // Two characters outside the basic plane, one joined here from its halves and one written
    // whole, next to plain accented letters.
    const QString text = S("ANTICIPO ") + kHigh + kLow + S(" 𝄞 ÑANDÚ");
    RowDelta d = NewAdvance(1, 7);
    Change(d, S("OBS_ERVA"), text);
    ASSERT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), d), 1);
    // The text is also the criterion, so it must survive both ways. If it matched no row, Scalar
    // would give a null value, which reads as an empty text and fails the comparison.
    EXPECT_EQ(Scalar(*server, S("SELECT OBS_ERVA FROM NM_ANTCE WHERE OBS_ERVA = :T"), {text}).toString().toStdString(),
              text.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Engines, LoneSurrogate, AllBackends(), BackendParamName);

}  // namespace
}  // namespace zentra::test
