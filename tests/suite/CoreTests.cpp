// Suite core services: COM strings, number formats, the application object and the guard.
#include "Application.h"
#include "CommaText.h"
#include "ComString.h"
#include "Error.h"
#include "FormatSettings.h"
#include "MessageService.h"
#include <gtest/gtest.h>
#include <QObject>
#include <QPointer>
#include <string_view>

using namespace zentra;

TEST(ComStringTest, LengthPrefixedCopyIsReleasedThroughTheSameAllocator)
{
    const long live = ComStringsLive();
    ComString s = ComStringFromQString(QStringLiteral("Peña"));
    EXPECT_EQ(ComStringLen(s), 4u);
    EXPECT_EQ(s[4], u'\0');
    EXPECT_EQ(ComStringToQString(s), QStringLiteral("Peña"));
    EXPECT_EQ(ComStringsLive(), live + 1);
    ComStringFree(s);
    ComStringFree(nullptr);
    EXPECT_EQ(ComStringsLive(), live);
    EXPECT_EQ(ComStringLen(nullptr), 0u);
    EXPECT_TRUE(ComStringToQString(nullptr).isEmpty());
}

TEST(FormatTest, MasksUseTheProcessSeparators)
{
    struct Case { const char* mask; double value; const char* text; };
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -850400.5, "-850.400,50"},
        {"#,##0.00", 999.995, "1.000,00"},
        {"0.00", 1234.5, "1234,50"},
        {"", 1020304, "1020304"},
        {"", 0.25, "0,25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.mask), c.value), QString::fromLatin1(c.text));
    }
}

// What a Colombian clerk types is read as meant; anything that could be misread is refused.
TEST(FormatTest, ParseFloatReadsWhatAClerkTypesAndRefusesTheRest)
{
    struct Case { const char* text; bool ok; double value; };
    const Case cases[] = {
        {"1.234.567,89", true, 1234567.89},
        {"1234567,89", true, 1234567.89},
        {" 600 ", true, 600},
        {"-850.400,5", true, -850400.5},
        {"+1.000", true, 1000},
        {"1.234", true, 1234},            // a dot before three digits groups thousands
        {"1234.5", true, 1234.5},         // one dot before one or two digits: a keypad's decimal point
        {"1.5", true, 1.5},
        {"1000.50", true, 1000.5},
        {",5", true, 0.5},
        {"1.234,", true, 1234},
        {"1.2.3", false, 0},              // dots that do not group by three
        {"1234.567", false, 0},
        {"12.34.567", false, 0},
        {"1.234.56", false, 0},
        {".5", true, 0.5},
        {"1000.", false, 0},
        {"1,2,3", false, 0},              // two decimal marks
        {"1,234.5", false, 0},
        {"12a", false, 0},                // letters
        {"1e5", false, 0},
        {"4.9e-324", false, 0},           // an exponent, whatever its size
        {"0,001", false, 0},              // digits beyond the cents
        {"1,500", false, 0},
        {"1.234.567,891", false, 0},
        {"0,01", true, 0.01},
        {"-0,99", true, -0.99},
        {"- 5", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {",", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -7;
        EXPECT_EQ(ParseFloat(QString::fromLatin1(c.text), &v), c.ok);
        if (c.ok) EXPECT_DOUBLE_EQ(v, c.value);
        else EXPECT_EQ(v, -7) << "a refused text leaves the value untouched";
    }
}

// The decimals a text may carry follow what the value is typed for: an amount's cents, an edit
// format's own, or any number where nothing is stored from it.
TEST(FormatTest, ParseFloatRefusesDigitsBeyondTheDecimalsAllowed)
{
    struct Case { const char* text; int decimals; bool ok; };
    const Case cases[] = {
        {"0,001", 3, true}, {"0,0001", 3, false}, {"12,5", 0, false}, {"12", 0, true},
        {"1234.5", 0, false},  // the keypad's decimal point counts as one
        {"0,001", -1, true},   {"3,14159265", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.decimals));
        double v = 0;
        EXPECT_EQ(ParseFloat(QString::fromLatin1(c.text), &v, c.decimals), c.ok);
    }
    for (const auto& [mask, decimals] : {std::pair{"0.00", 2}, {"#,##0.00", 2}, {"0", 0}, {"#,##0.000", 3}, {"", 0}})
        EXPECT_EQ(MaskDecimals(QString::fromLatin1(mask)), decimals) << mask;
}

// Help keys travel as the suite's comma text: quotes, blanks and commas as its string lists read them.
TEST(CommaTextTest, SplitsAsTheSuitesStringListsRead)
{
    using namespace std::string_view_literals;
    struct Case { std::u16string_view text; QStringList items; };
    const Case cases[] = {
        {u"A, B,C"sv, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {u""sv, {}},
        {u"   "sv, {}},
        {u"COD_EMPL,NOM_EMPL,APE_EMPL"sv, {QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL")}},
        {u" A "sv, {QStringLiteral("A")}},
        {u"A B"sv, {QStringLiteral("A"), QStringLiteral("B")}},           // a blank ends an unquoted item
        {u"A\tB\x01,C"sv, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},  // so does a control character
        {u"\"x, y\",z"sv, {QStringLiteral("x, y"), QStringLiteral("z")}}, // quotes keep commas and blanks
        {u"\"a\"\"b\""sv, {QStringLiteral("a\"b")}},                    // two quotes stand for one
        {u"\"abierta"sv, {QStringLiteral("abierta")}},
        {u"A,"sv, {QStringLiteral("A"), QString()}},                      // a comma at the very end
        {u"A,  "sv, {QStringLiteral("A")}},
        {u"A,,B"sv, {QStringLiteral("A"), QString(), QStringLiteral("B")}},
        {u",A"sv, {QString(), QStringLiteral("A")}},
        {u"A,B\u0000,C"sv, {QStringLiteral("A"), QStringLiteral("B")}},  // a NUL ends the text
        {u"ÑANDÚ,AÑO"sv, {QStringLiteral("ÑANDÚ"), QStringLiteral("AÑO")}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text.data(), static_cast<qsizetype>(c.text.size()));
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SplitCommaText(text), c.items);
    }
}

TEST(ApplicationTest, OwnsWhatItCreatesAndForgetsWhatOthersDelete)
{
    SApplication& app = Application();
    const int before = app.ComponentCount();
    auto* a = app.CreateForm<QObject>(QStringLiteral("objA"));
    QPointer<QObject> b = app.CreateForm<QObject>(QStringLiteral("objB"));
    EXPECT_EQ(app.FindComponent(QStringLiteral("OBJA")), a);
    EXPECT_TRUE(app.Free(a));
    EXPECT_FALSE(app.Free(a)) << "freed twice";
    delete b.data();
    EXPECT_EQ(app.ComponentCount(), before);
    EXPECT_EQ(app.FindComponent(QStringLiteral("objB")), nullptr);
}

TEST(GuardTest, ErrorsBecomeMessagesAndNeverEscape)
{
    RecordingMessageService messages;
    EXPECT_FALSE(Guard([] { throw Error(QStringLiteral("Valor no valido para anticipo")); }));
    EXPECT_FALSE(Guard([] { throw std::runtime_error("boom"); }));
    EXPECT_TRUE(Guard([] {}));
    EXPECT_EQ(messages.messages, (QStringList{QStringLiteral("Valor no valido para anticipo"), QStringLiteral("boom")}));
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
    EXPECT_EQ(messages.details, (QStringList{QStringLiteral("database or disk is full"), QString()}));
    EXPECT_EQ(messages.kinds, (QList<MessageKind>{MessageKind::Error, MessageKind::Error}));
}

TEST(GuardTest, WithoutAServiceTheDetailsFollowTheMessageOnStderr)
{
    ASSERT_FALSE(MessageServiceInstalled());
    testing::internal::CaptureStderr();
    Guard([] { throw Error(QStringLiteral("La base de datos está dañada."), ErrorCode::Server, QStringLiteral("malformed")); });
    Guard([] { throw Error(QStringLiteral("Sin detalles.")); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "La base de datos está dañada.\n  Detalles: malformed\nSin detalles.\n");
}
