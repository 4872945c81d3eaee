// Suite core services: COM strings, number formats, the application object and the guard.
#include "Application.h"
#include "CommaText.h"
#include "ComString.h"
#include "Error.h"
#include "FormatSettings.h"
#include "MessageService.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <QObject>
#include <QPointer>
#include <string_view>

using namespace zentra;

TEST(ComStringTest, LengthPrefixedCopyIsReleasedThroughTheSameAllocator)
{
    // The counter covers more than this test's strings, so it is compared with its value at the
    // start and not with zero.
    const long live = ComStringsLive();
    ComString s = ComStringFromQString(QStringLiteral("Peña"));
    // Counts UTF-16 units without the terminator: "Peña" is 4, though its UTF-8 form takes 5
    // bytes. The terminator then sits at index 4.
    EXPECT_EQ(ComStringLen(s), 4u);
    EXPECT_EQ(s[4], u'\0');
    EXPECT_EQ(ComStringToQString(s), QStringLiteral("Peña"));
    EXPECT_EQ(ComStringsLive(), live + 1);
    ComStringFree(s);
    // Freeing null is allowed and must not lower the count; the null string also reads as length 0
    // and empty text.
    ComStringFree(nullptr);
    EXPECT_EQ(ComStringsLive(), live);
    EXPECT_EQ(ComStringLen(nullptr), 0u);
    EXPECT_TRUE(ComStringToQString(nullptr).isEmpty());
}

struct MaskCase {
    const char* name;
    const char* mask;
    double value;
    const char* text;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.text; }

// Masks are written with a comma for thousands and a point for decimals, while the output has them
// the other way round. Rounding comes before grouping: 999.995 becomes 1000.00 and so gains a
// separator, "1.000,00". An empty mask groups nothing and shows only the decimals the value has.
const MaskCase kMasks[] = {
    {"ThousandsAndCents", "#,##0.00", 1234567.891, "1.234.567,89"},
    {"Zero", "#,##0.00", 0, "0,00"},
    {"Negative", "#,##0.00", -850400.5, "-850.400,50"},
    {"RoundedUpToTheNextThousand", "#,##0.00", 999.995, "1.000,00"},
    {"PlainCents", "0.00", 1234.5, "1234,50"},
    {"NoMaskAWholeNumber", "", 1020304, "1020304"},
    {"NoMaskAFraction", "", 0.25, "0,25"},
};

class FormatMask : public testing::TestWithParam<MaskCase> {};

TEST_P(FormatMask, UsesTheProcessSeparators)
{
    EXPECT_EQ(FormatFloat(QString::fromLatin1(GetParam().mask), GetParam().value),
              QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatMask, testing::ValuesIn(kMasks), zentra::test::CaseParamName<MaskCase>);

struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    // Not looked at when `ok` is false; the 0 in those rows is a filler.
    double value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// The comma is the decimal mark, and a dot is judged by the digits around it. "1.234" is 1234
// because three digits follow; "1234.5" is 1234.5 because a single dot has one or two after it;
// "1234.567" fits neither reading and is refused. Once a comma is present, dots can only group,
// and only to its left.
const ParseCase kParses[] = {
    {"ThousandsAndCents", "1.234.567,89", true, 1234567.89},
    {"CentsWithoutThousands", "1234567,89", true, 1234567.89},
    {"BlanksAround", " 600 ", true, 600},
    {"Negative", "-850.400,5", true, -850400.5},
    {"APlusSign", "+1.000", true, 1000},
    {"ADotBeforeThreeDigitsGroupsThousands", "1.234", true, 1234},  // a dot before three digits groups thousands
    {"AKeypadPointBeforeOneDigit", "1234.5", true,
     1234.5},  // one dot before one or two digits: a keypad's decimal point
    {"AKeypadPointAfterOneDigit", "1.5", true, 1.5},
    {"AKeypadPointBeforeTwoDigits", "1000.50", true, 1000.5},
    {"NoWholePart", ",5", true, 0.5},
    {"ACommaAtTheEnd", "1.234,", true, 1234},
    {"DotsThatDoNotGroupByThree", "1.2.3", false, 0},  // dots that do not group by three
    {"ThreeDigitsAfterAKeypadPoint", "1234.567", false, 0},
    {"AGroupOfTwo", "12.34.567", false, 0},
    {"ALastGroupOfTwo", "1.234.56", false, 0},
    {"AKeypadPointWithoutWholePart", ".5", true, 0.5},
    {"AKeypadPointAtTheEnd", "1000.", false, 0},
    {"TwoDecimalCommas", "1,2,3", false, 0},  // two decimal marks
    {"ACommaThenADot", "1,234.5", false, 0},
    {"ALetter", "12a", false, 0},  // letters
    {"AnExponent", "1e5", false, 0},
    {"ATinyExponent", "4.9e-324", false, 0},      // an exponent, whatever its size
    {"DigitsBeyondTheCents", "0,001", false, 0},  // digits beyond the cents
    {"ThreeDecimals", "1,500", false, 0},
    {"ThousandsAndThreeDecimals", "1.234.567,891", false, 0},
    {"OneCent", "0,01", true, 0.01},
    {"NegativeCents", "-0,99", true, -0.99},
    {"ABlankAfterTheSign", "- 5", false, 0},
    {"Empty", "", false, 0},
    {"ASignAlone", "-", false, 0},
    {"ACommaAlone", ",", false, 0},
};

class ParseFloatText : public testing::TestWithParam<ParseCase> {};

// What a Colombian clerk types is read as meant; anything that could be misread is refused.
TEST_P(ParseFloatText, ReadsWhatAClerkTypesAndRefusesTheRest)
{
    const ParseCase& c = GetParam();
    // No accepted case yields -7, so finding it afterwards proves that a refused text wrote
    // nothing.
    double v = -7;
    // Called without a limit on decimals, which allows two: "0,01" is read, while "0,001" and even
    // "1,500" are refused.
    EXPECT_EQ(ParseFloat(QString::fromLatin1(c.text), &v), c.ok);
    if (c.ok) EXPECT_DOUBLE_EQ(v, c.value);
    else EXPECT_EQ(v, -7) << "a refused text leaves the value untouched";
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseFloatText, testing::ValuesIn(kParses), zentra::test::CaseParamName<ParseCase>);

struct DecimalsCase {
    const char* name;
    const char* text;
    // The most decimals accepted; -1 lifts the limit and 0 takes whole numbers only.
    int decimals;
    bool ok;
};
void PrintTo(const DecimalsCase& c, std::ostream* os) { *os << '"' << c.text << "\" / " << c.decimals; }

// The limit applies to either decimal mark: "1234.5" is read under the default limit, but with 0
// allowed its keypad point makes it one decimal too many.
const DecimalsCase kDecimals[] = {
    {"ThreeWhereThreeAreAllowed", "0,001", 3, true},
    {"FourWhereThreeAreAllowed", "0,0001", 3, false},
    {"OneWhereNoneAreAllowed", "12,5", 0, false},
    {"NoneWhereNoneAreAllowed", "12", 0, true},
    {"AKeypadPointCountsAsOne", "1234.5", 0, false},
    {"AnyWhereAnyAreAllowed", "0,001", -1, true},
    {"ManyWhereAnyAreAllowed", "3,14159265", -1, true},
};

class ParseFloatDecimals : public testing::TestWithParam<DecimalsCase> {};

// The decimals a text may carry follow what the value is typed for: an amount's cents, an edit
// format's own, or any number where nothing is stored from it.
TEST_P(ParseFloatDecimals, BeyondThoseAllowedAreRefused)
{
    double v = 0;
    // Only acceptance is checked here; the values read are covered by ParseFloatText.
    EXPECT_EQ(ParseFloat(QString::fromLatin1(GetParam().text), &v, GetParam().decimals), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseFloatDecimals, testing::ValuesIn(kDecimals),
                         zentra::test::CaseParamName<DecimalsCase>);

TEST(FormatTest, AMasksDecimalsAreThoseAfterItsPoint)
{
    // The comma in a mask is for grouping and does not count, so "#,##0.00" gives 2; a mask
    // without a point gives 0, as does an empty one. The first element names std::pair because the
    // type of the braced ones cannot be deduced on its own.
    for (const auto& [mask, decimals] : {std::pair{"0.00", 2}, {"#,##0.00", 2}, {"0", 0}, {"#,##0.000", 3}, {"", 0}})
        EXPECT_EQ(MaskDecimals(QString::fromLatin1(mask)), decimals) << mask;
}

struct CommaTextCase {
    const char* name;
    // Carries its own length, so a text can hold a NUL in the middle; a plain pointer would be cut
    // there before the splitter saw it.
    std::u16string_view text;
    QStringList items;
};
void PrintTo(const CommaTextCase& c, std::ostream* os) { *os << c.name; }

using namespace std::string_view_literals;
// Blanks and control characters both end an unquoted item, and next to a comma they add no item of
// their own: "A\tB\x01,C" gives three. Commas do make empty items, at the start, in a pair or as
// the very last character. So "A," gives "A" and an empty item, but "A,  " gives just "A", because
// blanks follow the comma.
const CommaTextCase kCommaTexts[] = {
    {"CommasAndBlanks", u"A, B,C"sv, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
    {"Empty", u""sv, {}},
    {"Blanks", u"   "sv, {}},
    {"ColumnNames",
     u"COD_EMPL,NOM_EMPL,APE_EMPL"sv,
     {QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL")}},
    {"BlanksAroundAnItem", u" A "sv, {QStringLiteral("A")}},
    {"ABlankEndsAnUnquotedItem", u"A B"sv, {QStringLiteral("A"), QStringLiteral("B")}},
    {"AControlCharacterEndsAnItem", u"A\tB\x01,C"sv, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
    {"QuotesKeepCommasAndBlanks", u"\"x, y\",z"sv, {QStringLiteral("x, y"), QStringLiteral("z")}},
    {"TwoQuotesStandForOne", u"\"a\"\"b\""sv, {QStringLiteral("a\"b")}},
    {"AnUnclosedQuote", u"\"abierta"sv, {QStringLiteral("abierta")}},
    {"ACommaAtTheVeryEnd", u"A,"sv, {QStringLiteral("A"), QString()}},
    {"ACommaAndBlanksAtTheEnd", u"A,  "sv, {QStringLiteral("A")}},
    {"TwoCommas", u"A,,B"sv, {QStringLiteral("A"), QString(), QStringLiteral("B")}},
    {"ALeadingComma", u",A"sv, {QString(), QStringLiteral("A")}},
    {"ANulEndsTheText", u"A,B\u0000,C"sv, {QStringLiteral("A"), QStringLiteral("B")}},
    {"AccentedLetters", u"ÑANDÚ,AÑO"sv, {QStringLiteral("ÑANDÚ"), QStringLiteral("AÑO")}},
};

class CommaTextSplit : public testing::TestWithParam<CommaTextCase> {};

// Help keys travel as the suite's comma text: quotes, blanks and commas as its string lists read them.
TEST_P(CommaTextSplit, SplitsAsTheSuitesStringListsRead)
{
    const CommaTextCase& c = GetParam();
    // The size is passed explicitly, so the text after a NUL reaches SplitCommaText and it is the
    // splitter that has to stop there.
    EXPECT_EQ(SplitCommaText(QString::fromUtf16(c.text.data(), static_cast<qsizetype>(c.text.size()))), c.items);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommaTextSplit, testing::ValuesIn(kCommaTexts),
                         zentra::test::CaseParamName<CommaTextCase>);

TEST(ApplicationTest, OwnsWhatItCreatesAndForgetsWhatOthersDelete)
{
    SApplication& app = Application();
    // The application object is shared with other tests, so the count is compared with this
    // starting value.
    const int before = app.ComponentCount();
    auto* a = app.CreateForm<QObject>(QStringLiteral("objA"));
    // Held in a QPointer because it is deleted below without going through the application.
    QPointer<QObject> b = app.CreateForm<QObject>(QStringLiteral("objB"));
    // Created as "objA" and found as "OBJA": the lookup ignores case.
    EXPECT_EQ(app.FindComponent(QStringLiteral("OBJA")), a);
    EXPECT_TRUE(app.Free(a));
    // `a` may point to a deleted object by now, so Free has to recognise it by its address alone.
    EXPECT_FALSE(app.Free(a)) << "freed twice";
    delete b.data();
    // Only `a` was given back through Free; the count is right only if the application also
    // noticed the deletion of `b`.
    EXPECT_EQ(app.ComponentCount(), before);
    EXPECT_EQ(app.FindComponent(QStringLiteral("objB")), nullptr);
}

TEST(GuardTest, ErrorsBecomeMessagesAndNeverEscape)
{
    // Guard is not handed this object; it reaches it as the installed message service.
    RecordingMessageService messages;
    EXPECT_FALSE(Guard([] { throw Error(QStringLiteral("Valor no valido para anticipo")); }));
    EXPECT_FALSE(Guard([] { throw std::runtime_error("boom"); }));
    // A call that succeeds returns true and shows nothing, which is why the list below has two
    // texts for three calls.
    EXPECT_TRUE(Guard([] {}));
    EXPECT_EQ(messages.messages,
              (QStringList{QStringLiteral("Valor no valido para anticipo"), QStringLiteral("boom")}));
}

// A failure the engine reported: the user reads the message; the engine's words are only details.
TEST(GuardTest, TheEnginesWordsGoToTheDetailsNotToTheMessage)
{
    RecordingMessageService messages;
    EXPECT_FALSE(Guard([] {
        throw Error(QStringLiteral("No queda espacio en el disco de la base de datos."), ErrorCode::Server,
                    QStringLiteral("database or disk is full"));
    }));
    EXPECT_FALSE(Guard([] { throw Error(QStringLiteral("Valor no valido para anticipo")); }));
    EXPECT_EQ(messages.messages, (QStringList{QStringLiteral("No queda espacio en el disco de la base de datos."),
                                              QStringLiteral("Valor no valido para anticipo")}));
    // Each message has its entry in the details, empty when the error carries none, so the two
    // lists stay in step by index.
    EXPECT_EQ(messages.details, (QStringList{QStringLiteral("database or disk is full"), QString()}));
    EXPECT_EQ(messages.kinds, (QList<MessageKind>{MessageKind::Error, MessageKind::Error}));
}

TEST(GuardTest, WithoutAServiceTheDetailsFollowTheMessageOnStderr)
{
    // A service left installed by another test would take the messages, and stderr would stay
    // empty.
    ASSERT_FALSE(MessageServiceInstalled());
    testing::internal::CaptureStderr();
    Guard([] {
        throw Error(QStringLiteral("La base de datos está dañada."), ErrorCode::Server, QStringLiteral("malformed"));
    });
    Guard([] { throw Error(QStringLiteral("Sin detalles.")); });
    // The "Detalles" line appears only for an error that has details; the second error prints its
    // message alone.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "La base de datos está dañada.\n  Detalles: malformed\nSin detalles.\n");
}
