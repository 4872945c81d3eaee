// Date fields give callers local time holding the stored date and time unchanged, in any zone and
// on both engines: what they read, show and compare with, what a post matches and writes.
#include "DataSetFixture.h"
#include "Error.h"
#include "LocalZone.h"
#include <gtest/gtest.h>
#include <QDateTime>

using namespace zentra;
using zentra::test::Backend;
using zentra::test::LocalZone;

namespace zt {
namespace {

class DateFieldsFixture : public ::testing::Test {
protected:
    virtual Backend Engine() const = 0;
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Engine());
        fx = std::make_unique<DataSetFixture>(Engine());
    }
    SField* Field(SClientDataSet* ds, const char* name) { return ds->FieldByName(QString::fromLatin1(name)); }
    std::unique_ptr<DataSetFixture> fx;
};

// Each zone a case, on both engines.
class DateFields : public zentra::test::OnEnginesWithCases<DateFieldsFixture, zentra::test::ZoneCase> {};

// The local time a caller builds for a stored text; invalid where the zone skips that time.
QDateTime LocalOf(const QString& stored)
{
    return QDateTime(QDate::fromString(stored.left(10), Qt::ISODate),
                     QTime::fromString(stored.mid(11), QStringLiteral("HH:mm:ss.zzz")));
}

struct Stored {
    const char* text;
    const char* display;
};

// Both sides of clock changes (Bogotá 1992–93, New York and Madrid 2024) and the hours those
// clocks skipped (New York 2024-03-10 02:30, Madrid 2024-03-31 02:15, Bogotá 1992-05-03 00:30).
const Stored kStored[] = {
    {"2026-03-04 08:30:15.123", "04/03/2026 08:30:15"}, {"2026-03-04 00:00:00.000", "04/03/2026"},
    {"2024-03-09 23:30:00.000", "09/03/2024 23:30:00"}, {"2024-03-10 02:30:00.000", "10/03/2024 02:30:00"},
    {"2024-03-10 03:30:00.000", "10/03/2024 03:30:00"}, {"2024-11-03 01:30:00.500", "03/11/2024 01:30:00"},
    {"2024-03-31 02:15:00.000", "31/03/2024 02:15:00"}, {"2024-10-27 02:30:00.000", "27/10/2024 02:30:00"},
    {"1992-05-02 23:59:59.999", "02/05/1992 23:59:59"}, {"1992-05-03 00:30:00.000", "03/05/1992 00:30:00"},
    {"1992-05-03 01:00:00.000", "03/05/1992 01:00:00"}, {"1993-02-06 23:30:00.000", "06/02/1993 23:30:00"},
    {"2100-01-01 12:00:00.000", "01/01/2100 12:00:00"},
};

TEST_P(DateFields, StoredDatesReadShowCompareAndPostUnchangedInEveryZone)
{
    const char* zoneName = TheCase().zone;
    LocalZone zone(zoneName);
    for (int i = 0; i < int(std::size(kStored)); ++i)
        fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, FEC_LIQU, VAL_ANTI) VALUES (1, %1, '%2', 0)")
                     .arg(i)
                     .arg(QLatin1String(kStored[i].text)));
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    SField* fecha = Field(ds.get(), "FEC_LIQU");
    for (int i = 0; i < int(std::size(kStored)); ++i) {
        const QString stored = QLatin1String(kStored[i].text);
        SCOPED_TRACE(stored.toStdString() + " in \"" + zoneName + "\"");
        const QDateTime local = LocalOf(stored);
        ASSERT_TRUE(ds->Locate(QStringLiteral("RMT_ANTI"), i));
        if (local.isValid()) {
            EXPECT_EQ(fecha->AsDateTime(), local);
            EXPECT_EQ(fecha->AsDateTime().timeSpec(), Qt::LocalTime);
            EXPECT_EQ(fecha->Value(), QVariant(local));
            EXPECT_EQ(ds->RowValue(ds->CurrentRow(), fecha), QVariant(local));
            EXPECT_EQ(fecha->DisplayText(), QLatin1String(kStored[i].display));
            EXPECT_EQ(ds->RowDisplayText(0, fecha), QLatin1String(kStored[0].display));
            ds->First();
            EXPECT_TRUE(ds->Locate(QStringLiteral("FEC_LIQU"), local));
            EXPECT_EQ(Field(ds.get(), "RMT_ANTI")->AsInteger(), i);
        } else {
            // No such local time: the stored text, as such a date has always been handed over.
            EXPECT_EQ(fecha->Value(), QVariant(stored));
        }
        // The WHERE holds the date as read: it must find the row.
        ds->Edit();
        Field(ds.get(), "VAL_ANTI")->SetAsFloat(i + 1);
        ASSERT_NO_THROW(ds->Post());
    }
    for (int i = 0; i < int(std::size(kStored)); ++i)
        EXPECT_EQ(
            fx->Count(
                QStringLiteral("NM_ANTCE"),
                QStringLiteral("FEC_LIQU = '%1' AND VAL_ANTI = %2").arg(QLatin1String(kStored[i].text)).arg(i + 1)),
            1)
            << kStored[i].text << " in \"" << zoneName << "\"";
}

struct Assignment {
    const char* name;
    std::function<void(SField*)> assign;
    QDateTime expected;  // local time, as the caller compares with
};

TEST_P(DateFields, TheDateReadAssignedAgainIsNoChangeAndAnyOtherIsWrittenAsAssigned)
{
    LocalZone zone(TheCase().zone);
    fx->Exec(QStringLiteral(
        "INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, FEC_LIQU, VAL_ANTI) VALUES (1, 1, '2024-11-03 01:30:00.500', 0)"));
    auto mine = fx->Advances(&fx->connection);
    SField* fecha = Field(mine.get(), "FEC_LIQU");
    // Written when changed, not matched: a change seen where there is none overwrites the other user's.
    fecha->SetProviderFlags(pfInUpdate);
    mine->Open();
    mine->Edit();
    fecha->SetAsDateTime(fecha->AsDateTime());
    Field(mine.get(), "VAL_ANTI")->SetAsFloat(7);
    fx->Exec(QStringLiteral("UPDATE NM_ANTCE SET FEC_LIQU = '2025-01-01 00:00:00.000' WHERE RMT_ANTI = 1"));
    mine->Post();
    EXPECT_EQ(
        fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("FEC_LIQU = '2025-01-01 00:00:00.000' AND VAL_ANTI = 7")),
        1);

    const QDateTime now = QDateTime::currentDateTime();
    const Assignment assignments[] = {
        {"now", [&](SField* f) { f->SetAsDateTime(now); }, now},
        {"today", [](SField* f) { f->SetAsDateTime(QDate::currentDate().startOfDay()); },
         QDate::currentDate().startOfDay()},
        {"typed", [](SField* f) { f->SetEditText(QStringLiteral("10/03/2024 03:30")); },
         QDateTime(QDate(2024, 3, 10), QTime(3, 30))},
        {"a QDate", [](SField* f) { f->SetValue(QDate(1993, 2, 6)); }, QDate(1993, 2, 6).startOfDay()},
    };
    for (const Assignment& a : assignments) {
        SCOPED_TRACE(a.name);
        mine->Refresh();
        mine->Edit();
        a.assign(fecha);
        EXPECT_EQ(fecha->AsDateTime(), a.expected);
        mine->Post();
        EXPECT_EQ(fecha->AsDateTime(), a.expected);
        EXPECT_EQ(
            fx->Count(
                QStringLiteral("NM_ANTCE"),
                QStringLiteral("FEC_LIQU = '%1'").arg(a.expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))),
            1);
        auto seen = fx->Advances(&fx->other);
        seen->Open();
        EXPECT_EQ(Field(seen.get(), "FEC_LIQU")->AsDateTime(), a.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DateFields,
                         testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(zentra::test::kZones)),
                         zentra::test::BackendCaseName<zentra::test::ZoneCase>);

}  // namespace
}  // namespace zt
