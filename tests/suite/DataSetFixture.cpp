/*
 * Builds what the dataset tests run on: a database with the schema installed, two connections to
 * it, and datasets already tied to a provider and a main table. A test works through `connection`,
 * while Count and Exec go through `other`, so a row counted there has left the session that wrote
 * it. Both connections are opened for the same user; what separates them is the session.
 */
#include "DataSetFixture.h"
#include <gtest/gtest.h>

namespace zt {

DataSetFixture::DataSetFixture(zentra::test::Backend backend)
    : db(std::make_unique<zentra::test::TestDatabase>(backend))
{
    db->InstallSchema();
    const auto user = db->MakeUser();
    // The connections are declared after `db`, so they are destroyed first and give up their app
    // servers while the database object still exists.
    connection.SetAppServer(std::shared_ptr<zentra::IAppServer>(db->Connect(user)));
    other.SetAppServer(std::shared_ptr<zentra::IAppServer>(db->Connect(user)));
}

std::unique_ptr<SClientDataSet> DataSetFixture::Advances(SDCOMConnection* on)
{
    auto ds = std::make_unique<SClientDataSet>(nullptr, QStringLiteral("QryNmAntce"));
    ds->SetRemoteServer(on);
    ds->SetProviderName(QStringLiteral("DtsPNmAntce"));
    ds->SetSMainTable(QStringLiteral("NM_ANTCE"));
    struct F { const char* name; FieldType type; int size; };
    const F fields[] = {{"COD_EMPR", FieldType::SmallInt, 0}, {"RMT_ANTI", FieldType::Integer, 0},
                        {"FEC_LIQU", FieldType::DateTime, 0}, {"NRO_CONT", FieldType::String, 12},
                        {"VAL_ANTI", FieldType::Float, 0},   {"TOT_ANTI", FieldType::Float, 0},
                        {"CES_CONS", FieldType::Float, 0},   {"TIP_ANTI", FieldType::FixedChar, 1},
                        {"OBS_ERVA", FieldType::FixedChar, 100}};
    for (const F& f : fields) {
        auto* field = new SField(ds.get(), QString::fromLatin1(f.name), f.type, f.size);
        // Only the two key columns get pfInKey; the other fields keep the flags SField gives them.
        if (field->FieldName() == QLatin1String("COD_EMPR") || field->FieldName() == QLatin1String("RMT_ANTI"))
            field->SetProviderFlags(zentra::pfInUpdate | zentra::pfInWhere | zentra::pfInKey);
    }
    new SField(ds.get(), QStringLiteral("DtfDoble"), FieldType::Float, 0, zentra::FieldKind::Calculated);
    ds->SQL().Add(QStringLiteral("SELECT * FROM NM_ANTCE ORDER BY COD_EMPR, RMT_ANTI"));
    return ds;
}

// Carries no SQL: the test adds its own before opening.
std::unique_ptr<SClientDataSet> DataSetFixture::Lines(SDCOMConnection* on)
{
    auto ds = std::make_unique<SClientDataSet>(nullptr, QStringLiteral("QryNmDAntc"));
    ds->SetRemoteServer(on);
    ds->SetProviderName(QStringLiteral("DtsPNmDAntc"));
    ds->SetSMainTable(QStringLiteral("NM_DANTC"));
    return ds;
}

int DataSetFixture::Count(const QString& table, const QString& where)
{
    SClientDataSet ds(nullptr, QStringLiteral("QryCuenta"));
    ds.SetRemoteServer(&other);
    ds.SetProviderName(QStringLiteral("DtsPTemporal"));
    // Both arguments are pasted in as SQL text, so string values in `where` need their own quotes.
    ds.SQL().Add(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table
                 + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    ds.Open();
    return ds.FieldByName(QStringLiteral("N"))->AsInteger();
}

void DataSetFixture::Exec(const QString& sql)
{
    QVariant text = QVariantList{sql};
    QVariant rows;
    QString error;
    // A result of 1 means refused, with the reason in `error`.
    const QVariant result = other.AppServer()->EjecutarSQL(text, rows, error);
    ASSERT_NE(result.toInt(), 1) << error.toStdString();
}

}  // namespace zt
