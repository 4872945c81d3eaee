#pragma once
// The statement a list is opened with, wherever it is opened (the query-by-example button of a
// window, a report exported without one): the base statement with a condition placed before its
// top-level ORDER BY and, when the base orders by nothing, the dataset's key fields (provider flag
// pfInKey) as its order. So a list comes in one order on every opening and on either engine,
// whatever updates did to the table's storage, and the window's list, its report and a batch
// export of the report agree.
#include <QString>

namespace zentra {

class SClientDataSet;

class ListStatement {
public:
    // SqlAnalyzer(base).WithCondition(condition) followed by KeyOrder(base, dataSet).
    static QString WithCondition(const QString& base, const QString& condition, const SClientDataSet& dataSet);
    // "\r\nORDER BY <key columns>" when the base has no top-level ORDER BY and the dataset names its
    // key (each column as the base's select list names it: "a.cod_empl" for cod_empl); else empty.
    static QString KeyOrder(const QString& base, const SClientDataSet& dataSet);
};

}  // namespace zentra
