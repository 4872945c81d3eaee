// Suite core services: COM strings, number formats, the application object and the guard.
#include "Application.h"
#include "ComString.h"
#include "Error.h"
#include "FormatSettings.h"
#include "MessageService.h"
#include <gtest/gtest.h>
#include <QObject>
#include <QPointer>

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
    double v = 0;
    EXPECT_TRUE(ParseFloat(QStringLiteral("1.234.567,89"), &v));
    EXPECT_DOUBLE_EQ(v, 1234567.89);
    EXPECT_TRUE(ParseFloat(QStringLiteral(" 600 "), &v));
    EXPECT_DOUBLE_EQ(v, 600);
    EXPECT_FALSE(ParseFloat(QStringLiteral("12a"), &v));
    EXPECT_FALSE(ParseFloat(QString(), &v));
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
