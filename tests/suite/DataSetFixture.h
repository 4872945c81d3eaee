#pragma once
// A database on one engine with the product's schema, the user's connection on it and a second
// connection for what another user sees.
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TestDatabase.h"
#include <memory>

namespace zt {

using zentra::FieldType;
using zentra::SClientDataSet;
using zentra::SDCOMConnection;
using zentra::SField;

struct DataSetFixture {
    explicit DataSetFixture(zentra::test::Backend backend);

    // NM_ANTCE through its provider, persistent fields for most columns and one calculated field
    // (DtfDoble, not computed unless a test sets OnCalcFields).
    std::unique_ptr<SClientDataSet> Advances(SDCOMConnection* connection);
    // NM_DANTC through its provider, fields made from the result.
    std::unique_ptr<SClientDataSet> Lines(SDCOMConnection* connection);
    // Rows of a table, as another user sees them.
    int Count(const QString& table, const QString& where = QString());
    // A statement run by another user; fails the test when the server refuses it.
    void Exec(const QString& sql);

    std::unique_ptr<zentra::test::TestDatabase> db;
    SDCOMConnection connection;
    SDCOMConnection other;
};

}  // namespace zt
