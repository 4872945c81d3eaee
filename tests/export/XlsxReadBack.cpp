/*
 * Runs a Python script on a workbook and keeps the JSON it prints, from which the tests take sheet
 * rows, cells and widths. The constructor does all the reading; the other methods only look up the
 * stored object, so a later change to the file is not seen.
 */
#include "XlsxReadBack.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace zentra::test {

XlsxReadBack::XlsxReadBack(const QString& fileName)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(ZENTRA_READ_XLSX), fileName});
    // The wait also fails when python3 cannot be started or takes over a minute. A crash has no
    // meaningful exit code, so the exit status is checked first.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "read_xlsx.py could not read " << fileName.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError) ADD_FAILURE() << error.errorString().toStdString();
    m_json = document.object();
}

QList<int> XlsxReadBack::Rows() const
{
    QList<int> rows;
    for (const QJsonValue& r : m_json.value(QStringLiteral("rows")).toArray()) rows << r.toInt();
    return rows;
}

XlsxCell XlsxReadBack::Cell(const QString& reference) const
{
    const QJsonObject cells = m_json.value(QStringLiteral("cells")).toObject();
    if (!cells.contains(reference)) return {};
    const QJsonObject c = cells.value(reference).toObject();
    // The final true sets present, which tells an existing cell with empty fields from a missing
    // one.
    return {c.value(QStringLiteral("type")).toString(),    c.value(QStringLiteral("value")).toString(),
            c.value(QStringLiteral("formula")).toString(), c.value(QStringLiteral("format")).toString(),
            c.value(QStringLiteral("bold")).toBool(),      true};
}

double XlsxReadBack::Width(int column) const
{
    for (const QJsonValue& v : m_json.value(QStringLiteral("cols")).toArray()) {
        const QJsonObject c = v.toObject();
        // One entry may cover several columns: min 2 and max 4 give the same width to B, C and D.
        if (c.value(QStringLiteral("min")).toInt() <= column && column <= c.value(QStringLiteral("max")).toInt())
            return c.value(QStringLiteral("width")).toDouble();
    }
    return 0;
}

}  // namespace zentra::test
