// The month-end batch export (zentra --report-pdf, a process of its own) lists the advances in the
// order the clerk's window lists them, on either engine, also after the clerk changed stored
// advances: PostgreSQL keeps a changed row after the others, and a list in the order the engine
// happens to read would put it last in the export while the window still shows it in its place.
#include "Application.h"
#include "MessageService.h"
#include "ModuleLibrary.h"
#include "PdfTools.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "TfrmFormaMaestro.h"
#include <QProcess>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class ReportOrder : public testing::TestWithParam<test::Backend> {};

// Employee code and advance value of each advance band of the PDF, page after page.
QStringList AnticiposDelPdf(const QString& pdf)
{
    const std::vector<test::PdfWord> words = test::PdfWords(pdf);
    std::vector<const test::PdfWord*> codes;
    for (const test::PdfWord& w : words)
        if (std::abs(w.boxMm.left() - 10.0) < 0.3 && w.boxMm.top() > 43 && w.boxMm.top() < 265) codes.push_back(&w);
    std::sort(codes.begin(), codes.end(), [](const test::PdfWord* a, const test::PdfWord* b) {
        return a->page != b->page ? a->page < b->page : a->boxMm.top() < b->boxMm.top();
    });
    QStringList out;
    for (const test::PdfWord* code : codes) {
        QString value;
        for (const test::PdfWord& w : words)
            if (w.page == code->page && std::abs(w.boxMm.right() - 150.0) < 0.5
                && std::abs(w.boxMm.center().y() - code->boxMm.center().y()) < 0.5)
                value = w.text;
        out << code->text + QLatin1Char(' ') + value;
    }
    return out;
}

TEST_P(ReportOrder, TheBatchReportListsTheAdvancesAsTheWindowDoes)
{
    ZENTRA_REQUIRE_BACKEND(GetParam());
    RecordingMessageService mensajes;
    test::TestDatabase db(GetParam());
    const test::TestUser admin = db.InstallDemo();
    // What autovacuum does to a live table: with statistics PostgreSQL reads the few advances in
    // storage order, not through the key's index.
    if (GetParam() == test::Backend::Postgres) db.Admin()->Execute(QStringLiteral("ANALYZE NM_ANTCE"));
    test::ModuleLibrary modulo;
    ASSERT_TRUE(modulo.Loaded());
    test::ModuleLibrary::SignIn(admin);
    TfrmFormaMaestro* forma = modulo.Load(db, admin);
    ASSERT_NE(forma, nullptr) << mensajes.messages.join(u'\n').toStdString();
    SClientDataSet* lista = forma->dtsFrm->DataSet();

    // The clerk changes the description of two stored advances.
    for (const int anticipo : {1, 3}) {
        ASSERT_TRUE(lista->Locate(QStringLiteral("RMT_ANTI"), anticipo));
        lista->Edit();
        lista->FieldByName(QStringLiteral("OBS_ERVA"))->SetAsString(QStringLiteral("DESCRIPCION CORREGIDA"));
        lista->Post();
    }
    ASSERT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();

    QStringList enLaVentana;
    SField* empleado = lista->FieldByName(QStringLiteral("COD_EMPL"));
    SField* valor = lista->FieldByName(QStringLiteral("VAL_ANTI"));
    for (int r = 0; r < lista->RowCount(); ++r)
        enLaVentana << lista->RowDisplayText(r, empleado) + QLatin1Char(' ') + lista->RowDisplayText(r, valor);
    ASSERT_EQ(enLaVentana.size(), 3);

    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    const ServerConfig c = db.ConfigFor(admin);
    QStringList args{QStringLiteral("--user"), admin.code, QStringLiteral("--company"), QStringLiteral("1"),
                     QStringLiteral("--report-pdf"), pdf};
    if (GetParam() == test::Backend::Sqlite)
        args << QStringLiteral("--database") << db.SqliteFile();
    else
        args << QStringLiteral("--protocol") << QStringLiteral("POSTGRESQL") << QStringLiteral("--server")
             << QStringLiteral("%1:%2").arg(c.host).arg(c.port) << QStringLiteral("--database") << c.database;
    QProcess lote;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("ZENTRA_PASSWORD"), admin.password);
    lote.setProcessEnvironment(entorno);
    lote.start(QString::fromUtf8(ZENTRA_PATH), args);
    ASSERT_TRUE(lote.waitForFinished(-1));
    ASSERT_EQ(lote.exitCode(), 0) << lote.readAllStandardError().toStdString();

    EXPECT_EQ(AnticiposDelPdf(pdf), enLaVentana);
    modulo.Unload();
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportOrder, test::AllBackends(), test::BackendParamName);

}  // namespace
