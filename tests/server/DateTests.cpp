// Dates are stored as local wall-clock text and must come back as the same date and time in any
// zone, also where the local clock jumps, on both engines: read, matched in a WHERE and written
// back without a shift.
#include "LocalZone.h"
#include "ServerTestData.h"
#include "SqlDriver.h"
#include "TestDatabase.h"
#include "WallClock.h"

namespace zentra::test {
namespace {

struct TextCase {
    const char* name;
    const char* text;
    const char* zone;
    const char* read;  // DateTimeToSqlText of what was read; empty: unreadable
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text << " in \"" << c.zone << '"'; }

const TextCase kTexts[] = {
    {"ABlankBetweenDateAndTime", "2026-03-04 08:30:15.123", "", "2026-03-04 08:30:15.123"},
    {"ATBetweenDateAndTime", "2026-03-04T08:30:15.123", "", "2026-03-04 08:30:15.123"},
    {"BlanksAroundAndNoFraction", "  2026-03-04 08:30:15 ", "", "2026-03-04 08:30:15.000"},
    {"NoSeconds", "2026-03-04 08:30", "", "2026-03-04 08:30:00.000"},
    {"TheDateAlone", "2026-03-04", "", "2026-03-04 00:00:00.000"},
    {"TwoDigitsOfFraction", "2026-03-04 08:30:15.12", "", "2026-03-04 08:30:15.120"},
    {"SevenDigitsOfFraction", "2026-03-04 08:30:15.1234567", "", "2026-03-04 08:30:15.123"},
    {"RoundedIntoTheNextYear", "2026-12-31 23:59:59.9996", "", "2027-01-01 00:00:00.000"},
    // Times the local clock skipped or repeated are read as written.
    {"ATimeBogotasClockSkipped", "1992-05-03 00:30:00.000", "America/Bogota", "1992-05-03 00:30:00.000"},
    {"ATimeBogotasClockRepeated", "1993-02-06 23:30:00.000", "America/Bogota", "1993-02-06 23:30:00.000"},
    {"ATimeNewYorksClockSkipped", "2024-03-10 02:30:00.000", "America/New_York", "2024-03-10 02:30:00.000"},
    // With an offset: that moment on this machine's clock.
    {"OffsetZero", "2026-03-04 13:30:15.5+00", "America/Bogota", "2026-03-04 08:30:15.500"},
    {"OffsetZ", "2026-03-04 13:30:15Z", "America/Bogota", "2026-03-04 08:30:15.000"},
    {"BogotasOffset", "2026-03-04 08:30:15-05", "America/Bogota", "2026-03-04 08:30:15.000"},
    {"AnOffsetWithMinutesInMadrid", "2026-07-04 14:00:00+05:30", "Europe/Madrid", "2026-07-04 10:30:00.000"},
    {"NoSuchDay", "2026-02-29", "", ""},
    {"NoSuchHour", "2026-03-04 24:00", "", ""},
    {"DayMonthYear", "04/03/2026", "", ""},
    {"TextAfterTheTime", "2026-03-04 08:30:15 x", "", ""},
    {"Empty", "", "", ""},
};

class SqlDateText : public testing::TestWithParam<TextCase> {};

TEST_P(SqlDateText, ReadsWhatTheEnginesGiveAsTheWallClockWithoutAZone)
{
    const TextCase& c = GetParam();
    LocalZone zone(c.zone);
    const QString text = QString::fromLatin1(c.text);
    const QDateTime fromText = SqlTextToDateTime(QStringView(text));
    const QDateTime fromBytes = SqlTextToDateTime(QByteArrayView(c.text));
    EXPECT_EQ(fromText.isValid(), *c.read != '\0');
    EXPECT_EQ(fromText, fromBytes);
    if (!fromText.isValid()) return;
    EXPECT_EQ(fromText.timeSpec(), Qt::UTC);
    EXPECT_EQ(DateTimeToSqlText(fromText), QString::fromLatin1(c.read));
}

INSTANTIATE_TEST_SUITE_P(Cases, SqlDateText, testing::ValuesIn(kTexts), CaseParamName<TextCase>);

// A caller reads the local time of the zone in force, also for a date just read under another.
TEST(SqlDateZones, LocalTimeFollowsTheZoneInForce)
{
    const QDateTime wall = WallClock(QDate(1992, 5, 3), QTime(0, 30));
    const struct {
        const char* zone;
        int offset;  // seconds east of UTC; 0: that time does not exist there
    } zones[] = {{"America/New_York", -4 * 3600},
                 {"Europe/Madrid", 2 * 3600},
                 {"America/Bogota", 0},
                 {"America/New_York", -4 * 3600}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        LocalZone zone(z.zone);
        for (int again = 0; again < 2; ++again) {
            const QVariant local = LocalValue(QVariant(wall));
            if (z.offset == 0) {
                EXPECT_EQ(local, QVariant(S("1992-05-03 00:30:00.000")));
                continue;
            }
            ASSERT_EQ(local.metaType().id(), QMetaType::QDateTime);
            EXPECT_EQ(local.toDateTime().timeSpec(), Qt::LocalTime);
            EXPECT_EQ(local.toDateTime().offsetFromUtc(), z.offset);
            EXPECT_EQ(DateTimeToSqlText(local.toDateTime()), S("1992-05-03 00:30:00.000"));
        }
    }
}

// Each zone a case, on both engines.
class Dates : public OnEnginesWithCases<BackendFixture, ZoneCase> {};

// Both sides of clock changes, the skipped and the repeated hours, before 1970 and after 2038.
const char* const kStored[] = {
    "2026-03-04 08:30:15.123", "2026-03-04 00:00:00.000", "2024-02-29 23:59:59.999",
    "2024-03-09 23:30:00.000", "2024-03-10 02:30:00.000", "2024-03-10 03:30:00.000",
    "2024-11-03 01:30:00.500", "2024-03-31 02:15:00.000", "2024-10-27 02:30:00.000",
    "1992-05-02 23:59:59.999", "1992-05-03 00:30:00.000", "1992-05-03 01:00:00.000",
    "1993-02-06 23:30:00.000", "1969-12-31 23:59:59.999", "2100-01-01 12:00:00.000",
};

TEST_P(Dates, StoredTextsReadMatchAndWriteBackUnshiftedInEveryZone)
{
    auto server = Db().Connect(Db().MakeUser());
    const bool sqlite = Engine() == Backend::Sqlite;
    const char* zoneName = TheCase().zone;
    LocalZone zone(zoneName);
    for (int i = 0; i < int(std::size(kStored)); ++i)
        Select(*server,
               S("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, FEC_LIQU) VALUES (1, :R, '%1')").arg(S(kStored[i])), {i});
    const ResultSet rs = Select(*server, S("SELECT RMT_ANTI, FEC_LIQU FROM NM_ANTCE ORDER BY RMT_ANTI"));
    ASSERT_EQ(rs.rows.size(), qsizetype(std::size(kStored)));
    for (int i = 0; i < int(std::size(kStored)); ++i) {
        const QString stored = S(kStored[i]);
        SCOPED_TRACE(stored.toStdString() + " in \"" + zoneName + "\"");
        const QVariant read = rs.rows[i][1];
        ASSERT_EQ(read.metaType().id(), QMetaType::QDateTime);
        EXPECT_EQ(DateTimeToSqlText(read.toDateTime()), stored);

        // The value read finds its row, and written elsewhere it stores the same text.
        EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE WHERE RMT_ANTI = :R AND FEC_LIQU = :F"), {i, read})
                      .toInt(),
                  1);
        Select(*server, S("UPDATE NM_ANTCE SET ACT_HORA = :F WHERE RMT_ANTI = :R"), {read, i});
        EXPECT_EQ(
            Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE WHERE RMT_ANTI = :R AND ACT_HORA = '%1'").arg(stored), {i})
                .toInt(),
            1);
        // SQLite keeps the very text (bracketed, so it does not read back as a date).
        if (sqlite) {
            EXPECT_EQ(
                Scalar(*server, S("SELECT '[' || ACT_HORA || ']' FROM NM_ANTCE WHERE RMT_ANTI = :R"), {i}).toString(),
                QLatin1Char('[') + stored + QLatin1Char(']'));
        }

        // A local time as callers build it (where the zone has that time) is the same date.
        const QDateTime wall = read.toDateTime();
        const QDateTime local(wall.date(), wall.time());
        if (!local.isValid()) continue;
        EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE WHERE RMT_ANTI = :R AND FEC_LIQU = :F"), {i, local})
                      .toInt(),
                  1);
        EXPECT_EQ(LocalValue(read), QVariant(local));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Dates, testing::Combine(AllBackends(), testing::ValuesIn(kZones)),
                         BackendCaseName<ZoneCase>);

}  // namespace
}  // namespace zentra::test
