// The notes of records in GN_NOTAS on each engine: read, written, emptied, kept apart by their key,
// and never overwritten over another user's change.
#include "DataSetFixture.h"
#include "Error.h"
#include "NoteStore.h"
#include <QDateTime>
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::Backend;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

// Checks NoteStore against GN_NOTAS, writing through the fixture's main connection and reading
// back through a second one that plays another user. NotesFixture holds both connections and the
// helpers that read back; Notes covers sequences of saves, separate keys and refusals, and
// NoteRace runs a table of cases where the other user may save between our read and our save. A
// store reads its note when it is constructed and keeps that text, so the order in which stores
// are built and saved decides whether a save meets a conflict.
const NoteKey kKey{1, S("frmNmAntCe"), S("RMT_ANTI"), S("17")};

class NotesFixture : public testing::Test {
protected:
    // SetUp calls this to choose the database, so a derived class must be able to answer before fx
    // exists.
    virtual zentra::test::Backend Engine() const = 0;
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Engine());
        fx = std::make_unique<zt::DataSetFixture>(Engine());
    }
    // What another user reads of the note: "<ninguna>" when there is none.
    std::string Stored(const NoteKey& key)
    {
        // A new store is built at each call, so the answer comes from the database and not from
        // what the writing store remembers.
        NoteStore other(&fx->other, key);
        return other.Exists() ? other.Text().toStdString() : std::string("<ninguna>");
    }
    // One column of the stored note, as another user reads it.
    QVariant Column(const NoteKey& key, const char* column)
    {
        SClientDataSet ds(nullptr, S("QryNota"));
        ds.SetRemoteServer(&fx->other);
        ds.SetProviderName(S("DtsPTemporal"));
        // The column name is joined into the text because a parameter can stand only for a value;
        // the alias V lets one lookup below serve whichever column was asked for.
        ds.SQL().Add(
            S("SELECT ") + QLatin1String(column)
            + S(" AS V FROM GN_NOTAS WHERE COD_EMPR = :E AND NOM_FORM = :F AND NOM_CAMP = :C AND VAL_CAMP = :V"));
        ds.ParamByName(S("E")).SetAsInteger(key.company);
        ds.ParamByName(S("F")).SetAsString(key.form);
        ds.ParamByName(S("C")).SetAsString(key.field);
        ds.ParamByName(S("V")).SetAsString(key.value);
        ds.Open();
        return ds.FieldByName(S("V"))->Value();
    }
    std::unique_ptr<zt::DataSetFixture> fx;
};

class Notes : public zentra::test::OnEngines<NotesFixture> {};

TEST_P(Notes, AreWrittenStampedReplacedAndDeletedWhenEmptied)
{
    struct Step {
        const char* typed;
        const char* user;
        const char* stored;  // what is stored afterwards
    };
    // The order matters, as each step starts from what the one before left: blanks first delete
    // the note of LUIS, then meet no note at all, and the last step writes it anew.
    const Step steps[] = {
        {"", "ANA", "<ninguna>"},
        {"Llamar el lunes", "ANA", "Llamar el lunes"},
        {"Hecho.\nSe pagó el 5 de marzo", "LUIS", "Hecho.\nSe pagó el 5 de marzo"},
        {"  \n ", "LUIS", "<ninguna>"},
        {"  ", "ANA", "<ninguna>"},
        {"Otra vez", "ANA", "Otra vez"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        const bool kept = std::string(s.stored) != "<ninguna>";
        // One second is taken off so that a stamp kept without fractions still passes: a save at
        // 10:00:05.800 may be stored as 10:00:05, which is later than 10:00:04.800.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        NoteStore note(&fx->connection, kKey);
        note.Save(S(s.typed), S(s.user));
        EXPECT_EQ(note.Text(), kept ? S(s.stored) : QString()) << "the store holds what it wrote";
        EXPECT_EQ(Stored(kKey), s.stored);
        if (kept) {
            EXPECT_EQ(Column(kKey, "ACT_USUA").toString(), S(s.user));
            EXPECT_GE(Column(kKey, "ACT_HORA").toDateTime(), before);
        }
    }
    // Replacing must not add rows: after all the steps only "Otra vez" is left.
    EXPECT_EQ(fx->Count(S("GN_NOTAS")), 1);
}

TEST_P(Notes, EachCompanyFormFieldAndValueHasItsOwn)
{
    NoteStore(&fx->connection, kKey).Save(S("la del 17"), S("ANA"));
    // Each key differs from kKey in exactly one part, so a lookup that ignored that part would
    // find the note of 17 and fail the Exists check.
    const NoteKey others[] = {
        {2, kKey.form, kKey.field, kKey.value},
        {1, S("frmOtra"), kKey.field, kKey.value},
        {1, kKey.form, S("COD_EMPL"), kKey.value},
        {1, kKey.form, kKey.field, S("18")},
    };
    for (const NoteKey& k : others) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(k.company).arg(k.form, k.field, k.value).toStdString());
        NoteStore note(&fx->connection, k);
        EXPECT_FALSE(note.Exists());
        EXPECT_EQ(note.Text(), QString());
        note.Save(S("propia"), S("LUIS"));
        EXPECT_EQ(Stored(k), "propia");
    }
    EXPECT_EQ(Stored(kKey), "la del 17");
    EXPECT_EQ(fx->Count(S("GN_NOTAS")), 5);
}

struct RaceCase {
    const char* what;
    // When true, the note holds "primera" before either user reads it; when false, there is none.
    bool existed;
    const char* theirs;  // what the other user saves in between ("" removes it); null: nothing
    const char* ours;
    bool refused;
    const char* stored;
};
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.what; }

// The text decides, not the act of saving: "primera" saved again by the other user is no conflict,
// while emptying a note they already removed is refused, although both wanted it gone.
const RaceCase kRaces[] = {
    {"both change it", true, "de ellos", "nuestra", true, "de ellos"},
    {"they change it, we empty it", true, "de ellos", "", true, "de ellos"},
    {"they remove it, we change it", true, "", "nuestra", true, "<ninguna>"},
    {"they remove it, we empty it", true, "", "", true, "<ninguna>"},
    {"both write a new one", false, "de ellos", "nuestra", true, "de ellos"},
    {"they save the same text", true, "primera", "nuestra", false, "nuestra"},
    {"nobody else", true, nullptr, "nuestra", false, "nuestra"},
    {"nobody else, a new one", false, nullptr, "nuestra", false, "nuestra"},
};

class NoteRace : public zentra::test::OnEnginesWithCases<NotesFixture, RaceCase> {};

// Two users open the same note and both save: whatever the other did meanwhile (changed, removed
// or created it) is refused as a stale record, and the store still shows what it read. Only the
// note as it was read is written over.
TEST_P(NoteRace, WhatAnotherUserDidMeanwhile)
{
    const QString stale = S("El registro fue modificado o eliminado por otro usuario. Vuelva a consultar los datos.");
    const RaceCase& c = TheCase();
    // Without an earlier note this saves an empty text over nothing, which stores no row.
    NoteStore(&fx->connection, kKey).Save(c.existed ? S("primera") : QString(), S("ANA"));
    // Must be built before the other user saves: this is the moment "ours" reads the note, and
    // built later it would see their text and find no conflict.
    NoteStore ours(&fx->connection, kKey);
    // Null skips the other user altogether, while "" does save and so removes the note.
    if (c.theirs) NoteStore(&fx->other, kKey).Save(S(c.theirs), S("LUIS"));
    try {
        ours.Save(S(c.ours), S("ANA"));
        EXPECT_FALSE(c.refused) << "saved over the other user's work";
    } catch (const Error& e) {
        EXPECT_TRUE(c.refused) << e.Message().toStdString();
        EXPECT_EQ(e.Code(), ErrorCode::Conflict) << e.Message().toStdString();
        EXPECT_EQ(e.Message(), stale);
        // The refused store shows neither the text we tried to save nor the other user's, only
        // what it first read.
        EXPECT_EQ(ours.Text(), c.existed ? S("primera") : QString());
    }
    EXPECT_EQ(Stored(kKey), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Engines, NoteRace, testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(kRaces)),
                         zentra::test::BackendCaseName<RaceCase>);

TEST_P(Notes, RefusalsLeaveNothingWritten)
{
    // One character over the limit; the same text with 4000 is accepted below, which fixes the
    // boundary from both sides.
    const Error tooLong =
        Thrown([&] { NoteStore(&fx->connection, kKey).Save(QString(4001, QLatin1Char('x')), S("ANA")); });
    EXPECT_EQ(tooLong.Code(), ErrorCode::Validation);
    EXPECT_TRUE(tooLong.Message().contains(S("4000"))) << tooLong.Message().toStdString();
    EXPECT_EQ(fx->Count(S("GN_NOTAS")), 0);

    NoteStore fits(&fx->connection, kKey);
    fits.Save(QString(4000, QLatin1Char('x')), S("ANA"));
    // The size is in UTF-8 bytes, equal to the characters here because "x" takes one byte.
    EXPECT_EQ(Stored(kKey).size(), 4000u);

    // No Save is needed to fail: the constructor itself reads, so it throws without a connection.
    EXPECT_EQ(Thrown([&] { NoteStore unconnected(nullptr, kKey); }).Message(),
              S("'CdsGnNotas' no tiene conexión con el servidor."))
        << "read without a connection";
}

INSTANTIATE_TEST_SUITE_P(Engines, Notes, zentra::test::AllBackends(), zentra::test::BackendParamName);

}  // namespace
