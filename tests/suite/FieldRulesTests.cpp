// Field rules: validation sees only its own new value, a throw abandons the assignment, rules
// nest, and an exception from deep inside leaves what was already stored.
#include "DataSetFixture.h"
#include "Error.h"
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::Backend;

namespace zt {
namespace {

// Exercises the rules that run when a field of the advances dataset is assigned, on SQLite. SetUp
// leaves the dataset open on an appended, unposted record with CES_CONS at 100 and TOT_ANTI at 1,
// so a test starts in an editing state. The tests then hang lambdas on OnValidate, OnChange and
// OnCalcFields, assign a field, and check what the handlers saw, in what order they ran and which
// values remain. The record is not posted, so results are read from the fields and not from the
// database.
class FieldRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<DataSetFixture>(Backend::Sqlite);
        ds = fx->Advances(&fx->connection);
        ds->Open();
        ds->Append();
        val = ds->FieldByName(QStringLiteral("VAL_ANTI"));
        tot = ds->FieldByName(QStringLiteral("TOT_ANTI"));
        ces = ds->FieldByName(QStringLiteral("CES_CONS"));
        obs = ds->FieldByName(QStringLiteral("OBS_ERVA"));
        // Assigned before a test hangs its handlers, so these two values set off none of the
        // test's lambdas and add nothing to its counters.
        ces->SetAsFloat(100);
        tot->SetAsFloat(1);
    }
    // Declared before ds, so it is destroyed after it: ds is opened on the connection that fx
    // holds.
    std::unique_ptr<DataSetFixture> fx;
    std::unique_ptr<SClientDataSet> ds;
    SField *val, *tot, *ces, *obs;
};

TEST_F(FieldRulesTest, ValidateReadsItsOwnNewValueAndEveryOtherFieldAsStored)
{
    // The stored 5 makes the two outcomes differ: a validator shown the old value would record 5,
    // not 7.
    val->SetAsFloat(5);
    QVariant seenOwn, seenOther;
    val->OnValidate = [&](SField* f) {
        seenOwn = f->Value();
        seenOther = ces->Value();
    };
    val->SetAsFloat(7);
    EXPECT_EQ(seenOwn.toDouble(), 7.0);
    EXPECT_EQ(seenOther.toDouble(), 100.0);
}

TEST_F(FieldRulesTest, ThrowFromValidateAbandonsTheAssignment)
{
    val->SetAsFloat(5);
    bool changed = false;
    val->OnValidate = [](SField* f) {
        if (f->AsFloat() < 0) throw Error(QStringLiteral("Valor no valido para anticipo"));
    };
    val->OnChange = [&](SField*) { changed = true; };
    EXPECT_THROW(val->SetAsFloat(-1), Error);
    EXPECT_EQ(val->AsFloat(), 5.0);
    EXPECT_FALSE(changed);
}

TEST_F(FieldRulesTest, EveryAssignmentRunsTheRulesAlsoOfTheSameValue)
{
    int validations = 0, changes = 0, calcs = 0;
    val->OnValidate = [&](SField*) { ++validations; };
    val->OnChange = [&](SField*) { ++changes; };
    ds->OnCalcFields = [&](SClientDataSet*) { ++calcs; };
    // The second 5 changes nothing, yet it must count: skipping unchanged values would leave the
    // three counters at 1.
    val->SetAsFloat(5);
    val->SetAsFloat(5);
    EXPECT_EQ(validations, 2);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(calcs, 2);
}

TEST_F(FieldRulesTest, NestedAssignmentsRunAtOnceAndSeeTheOuterValue)
{
    QStringList order;
    // While VAL_ANTI validates, it assigns TOT_ANTI, whose change reads VAL_ANTI's new value.
    val->OnValidate = [&](SField*) {
        order << QStringLiteral("val.validate");
        tot->SetAsFloat(0);
        order << QStringLiteral("val.validate.end");
    };
    tot->OnChange = [&](SField* f) {
        order << QStringLiteral("tot.change");
        // The test for 0 ends the recursion. The change to 0 assigns 9 + 1000 = 1009, whose own
        // change enters this handler again and finds a nonzero value, which is why "tot.change" is
        // expected twice in a row.
        if (f->AsFloat() == 0) f->SetAsFloat(val->AsFloat() + 1000);
    };
    val->OnChange = [&](SField*) { order << QStringLiteral("val.change"); };
    val->SetAsFloat(9);
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("val.validate"), QStringLiteral("tot.change"), QStringLiteral("tot.change"),
                           QStringLiteral("val.validate.end"), QStringLiteral("val.change")}));
    EXPECT_EQ(tot->AsFloat(), 1009.0);
    EXPECT_EQ(val->AsFloat(), 9.0);
}

TEST_F(FieldRulesTest, ThrowFromDeepInsideEndsEveryRuleAndKeepsWhatWasStored)
{
    // CES_CONS change → TOT_ANTI := 50 → its change → VAL_ANTI := -1 refused.
    val->OnValidate = [](SField* f) {
        if (f->AsFloat() < 0) throw Error(QStringLiteral("Valor no valido para anticipo"));
    };
    bool afterNested = false;
    ces->OnChange = [&](SField*) {
        tot->SetAsFloat(50);
        afterNested = true;
    };
    tot->OnChange = [&](SField*) { val->SetAsFloat(-1); };
    val->SetAsFloat(3);
    try {
        ces->SetAsFloat(200);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Valor no valido para anticipo"));
    }
    EXPECT_FALSE(afterNested);
    // Only the refused assignment is undone. 200 and 50 were already stored when their change
    // handlers ran, so both stay, while VAL_ANTI keeps its earlier 3.
    EXPECT_EQ(ces->AsFloat(), 200.0);
    EXPECT_EQ(tot->AsFloat(), 50.0);
    EXPECT_EQ(val->AsFloat(), 3.0);
}

TEST_F(FieldRulesTest, AssignmentOutsideEditingIsRefused)
{
    // Cancel drops the record SetUp appended and leaves the insert state, so no record is being
    // edited when the assignment comes.
    ds->Cancel();
    EXPECT_THROW(val->SetAsFloat(1), Error);
}

// The padding of a fixed-width text is what is stored and compared; what the user reads and edits
// is the text without it, leading blanks kept.
TEST_F(FieldRulesTest, FixedTextIsPaddedWhenStoredAndShownWithoutThePadding)
{
    obs->SetAsString(QStringLiteral(" ABC"));
    // Four typed characters and 96 blanks; the blank expected after " ABC" shows that the padding
    // goes on the right.
    EXPECT_EQ(obs->AsString().size(), 100);
    EXPECT_TRUE(obs->AsString().startsWith(QStringLiteral(" ABC ")));
    EXPECT_EQ(obs->DisplayText(), QStringLiteral(" ABC"));
    EXPECT_EQ(obs->EditText(), QStringLiteral(" ABC"));
    // Appending to EditText works only because it comes without padding: 4 + 4 characters fit,
    // whereas " DEF" added to the padded text would start past position 100.
    obs->SetEditText(obs->EditText() + QStringLiteral(" DEF"));
    EXPECT_EQ(obs->DisplayText(), QStringLiteral(" ABC DEF"));
    EXPECT_EQ(obs->AsString().size(), 100);
    obs->Clear();
    EXPECT_TRUE(obs->IsNull());
}

}  // namespace
}  // namespace zt
