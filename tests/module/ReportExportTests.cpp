// The advance report exported through the module's export ZVeExportarReportePdfW, by a host that
// loads CNmAntce.zmod with QLibrary and has created a QGuiApplication only: the export builds no
// window (a widget would abort such a process), reuses the session the host verified, lists the
// company's advances in the window's order with their concept lines under each, and on a refusal
// says why and leaves nothing under the name given.
#include "Application.h"
#include "CNmAntce.h"
#include "ComString.h"
#include "Globals.h"
#include "MessageService.h"
#include "PdfTools.h"
#include "SessionRegistry.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::S;

namespace {

const char16_t* U(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// Where the advance band and the lines' total put their texts (mm from the page's left edge).
constexpr double kCodigo = 10, kAnticipo = 10 + 120 + 20, kTotal = 10 + 11, kValorTotal = 10 + 116.25 + 25;

// The advance bands ("A code value") and the lines' totals ("T amount") of the PDF, in reading order.
QStringList Bandas(const QString& pdf)
{
    const std::vector<test::PdfWord> words = test::PdfWords(pdf);
    const auto enLinea = [&](const test::PdfWord& w, double derecha) {
        for (const test::PdfWord& v : words)
            if (v.page == w.page && std::abs(v.boxMm.right() - derecha) < 0.5
                && std::abs(v.boxMm.center().y() - w.boxMm.center().y()) < 0.5)
                return v.text;
        return QString();
    };
    std::vector<std::pair<std::pair<int, double>, QString>> bandas;
    for (const test::PdfWord& w : words) {
        if (w.boxMm.top() < 43 || w.boxMm.top() > 265) continue;
        if (std::abs(w.boxMm.left() - kCodigo) < 0.3)
            bandas.push_back({{w.page, w.boxMm.top()}, S("A ") + w.text + u' ' + enLinea(w, kAnticipo)});
        else if (std::abs(w.boxMm.left() - kTotal) < 0.3 && w.text == QLatin1String("Total"))
            bandas.push_back({{w.page, w.boxMm.top()}, S("T ") + enLinea(w, kValorTotal)});
    }
    std::sort(bandas.begin(), bandas.end());
    QStringList out;
    for (const auto& b : bandas) out << b.second;
    return out;
}

class ReportExport : public testing::TestWithParam<test::Backend> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(GetParam());
        m_library.setFileName(QString::fromUtf8(CNMANTCE_PATH));
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        m_export = reinterpret_cast<decltype(&ZVeExportarReportePdfW)>(m_library.resolve("ZVeExportarReportePdfW"));
        ASSERT_NE(m_export, nullptr);
        db = std::make_unique<test::TestDatabase>(GetParam());
        admin = db->InstallDemo();
    }

    // What the launcher does at its login: the session through the process's registry, then the
    // session globals of the verified user and the company.
    std::shared_ptr<IAppServer> HostLogin(const test::TestUser& user, int company = 1)
    {
        std::shared_ptr<IAppServer> session = SessionRegistry::Process().Connect(db->ConfigFor(user));
        ResetSessionGlobals();
        gStCodiUsua = session->UserCode();
        gStPassUsua = db->ConfigFor(user).password;
        gStCodiEmpr = QString::number(company);
        gStTipoUsuario = session->UserType();
        Application().SetTag(company);
        return session;
    }

    // The export with the session texts of `user` (its password as given); the module's message.
    int Exportar(const test::TestUser& user, const QString& password, const QString& pdf, QString* mensaje)
    {
        const ServerConfig c = db->ConfigFor(user);
        const bool sqlite = GetParam() == test::Backend::Sqlite;
        const QString protocol = sqlite ? S("SQLITE") : S("POSTGRESQL");
        const QString server = sqlite ? QString() : QStringLiteral("%1:%2").arg(c.host).arg(c.port);
        const QString company = gStCodiEmpr, none, version = S("1.0;2026-05-04");
        // Like the COM-string getters, the export releases what the variable held.
        char16_t* texto = ComStringAlloc(u"lo de antes");
        const QString database = sqlite ? db->SqliteFile() : c.database;
        const int resultado = m_export(U(protocol), U(database), U(server), U(c.user), U(password), U(company), U(none),
                                       U(version), U(pdf), &texto);
        *mensaje = ComStringToQString(texto);
        EXPECT_EQ(resultado == 0, texto == nullptr) << "a message comes with a refusal, and only then";
        ComStringFree(texto);
        return resultado;
    }

    QLibrary m_library;
    decltype(&ZVeExportarReportePdfW) m_export = nullptr;
    std::unique_ptr<test::TestDatabase> db;
    test::TestUser admin;
};

TEST_P(ReportExport, WritesTheCompanysAdvancesWithoutAWindow)
{
    const std::shared_ptr<IAppServer> host = HostLogin(admin);
    const qint64 verificaciones = LoginVerificationCount();
    const int componentes = Application().ComponentCount();
    const long cadenas = ComStringsLive();
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(S("anticipos.pdf"));
    QString mensaje;
    ASSERT_EQ(Exportar(admin, admin.password, pdf, &mensaje), 0) << mensaje.toStdString();

    EXPECT_EQ(LoginVerificationCount(), verificaciones) << "the session the host verified, not verified again";
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty()) << "no window was made";
    EXPECT_EQ(Application().ComponentCount(), componentes) << "nothing of the module is left in the application";
    EXPECT_EQ(ComStringsLive(), cadenas);
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{S("anticipos.pdf")});

    const QString texto = test::PdfText(pdf);
    for (const QString& frase : QStringList{S("ZENTRA DEMOSTRACION S.A.S."), S("NIT: 900123456"), S("Zentra: ZNmAntce"),
                                            S("Usuario: ") + admin.code})
        EXPECT_TRUE(texto.contains(frase)) << frase.toStdString() << " in\n" << texto.toStdString();
    EXPECT_TRUE(QRegularExpression(S("Número registros detalle:\\s+3\\b")).match(texto).hasMatch())
        << texto.toStdString();
    // The advances in their numbers' order, each followed by the total of its own lines.
    EXPECT_EQ(Bandas(pdf),
              (QStringList{S("A 1010123456 1.000.000,00"), S("T 1.000.000,00"), S("A 1010123456 850.000,50"),
                           S("T 850.000,50"), S("A 52345678 500.000,00")}));
}

// The SENA's company: its own advances and letterhead, the company's balance rule in force.
TEST_P(ReportExport, ExportsTheCompanyCurrentInTheApplication)
{
    const std::shared_ptr<IAppServer> host = HostLogin(admin, 2);
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(S("sena.pdf"));
    QString mensaje;
    ASSERT_EQ(Exportar(admin, admin.password, pdf, &mensaje), 0) << mensaje.toStdString();
    const QString texto = test::PdfText(pdf);
    EXPECT_TRUE(texto.contains(S("SERVICIO NACIONAL DE APRENDIZAJE SENA"))) << texto.toStdString();
    EXPECT_EQ(Bandas(pdf),
              (QStringList{S("A 1020304050 1.200.000,00"), S("T 1.200.000,00"), S("A 80112233 750.000,00")}));
    EXPECT_EQ(Application().Tag(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportExport, test::AllBackends(), test::BackendParamName);

struct Rechazo {
    const char* nombre;
    const char* archivo;  // in the test's folder; "%" stands for the folder
    int empresa;
    const char* usuarioDeLaSesion;  // gStCodiUsua; null: the verified user
    bool claveErrada;
    const char* mensaje;  // "%" the folder, "#" the user's code
};
void PrintTo(const Rechazo& c, std::ostream* os) { *os << c.nombre; }

class ReportExportRefusal : public testing::TestWithParam<Rechazo> {
protected:
    void SetUp() override
    {
        m_library.setFileName(QString::fromUtf8(CNMANTCE_PATH));
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        m_export = reinterpret_cast<decltype(&ZVeExportarReportePdfW)>(m_library.resolve("ZVeExportarReportePdfW"));
        ASSERT_NE(m_export, nullptr);
    }
    QLibrary m_library;
    decltype(&ZVeExportarReportePdfW) m_export = nullptr;
};

TEST_P(ReportExportRefusal, SaysWhyAndLeavesNothing)
{
    const Rechazo& c = GetParam();
    test::TestDatabase db(test::Backend::Sqlite);
    const test::TestUser admin = db.InstallDemo();
    const std::shared_ptr<IAppServer> host = SessionRegistry::Process().Connect(db.ConfigFor(admin));
    ResetSessionGlobals();
    gStCodiUsua = c.usuarioDeLaSesion ? S(c.usuarioDeLaSesion) : host->UserCode();
    gStPassUsua = admin.password;
    gStCodiEmpr = QString::number(c.empresa);
    Application().SetTag(c.empresa);
    QTemporaryDir carpeta;
    const auto conCarpeta = [&](const char* texto) {
        return S(texto).replace(u'%', carpeta.path()).replace(u'#', admin.code);
    };
    const QString pdf = conCarpeta(c.archivo);
    const int componentes = Application().ComponentCount();

    const QString protocol = S("SQLITE"), none, password = c.claveErrada ? admin.password + S("x") : admin.password;
    char16_t* texto = nullptr;
    EXPECT_EQ(m_export(U(protocol), U(db.SqliteFile()), U(none), U(admin.code), U(password), U(gStCodiEmpr), U(none),
                       U(S("1;1")), U(pdf), &texto),
              1);
    EXPECT_EQ(ComStringToQString(texto), conCarpeta(c.mensaje));
    ComStringFree(texto);
    EXPECT_TRUE(QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "nothing is left";
    EXPECT_EQ(Application().ComponentCount(), componentes);
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty());
}

const Rechazo kRechazos[] = {
    {"CarpetaQueNoExiste", "%/no/existe/anticipos.pdf", 1, nullptr, false,
     "No se puede escribir el archivo «%/no/existe/anticipos.pdf»: la carpeta «%/no/existe» no existe."},
    {"EmpresaAjena", "%/anticipos.pdf", 77, nullptr, false, "El usuario # no puede abrir la empresa 77."},
    {"OtroUsuarioEnLaSesion", "%/anticipos.pdf", 1, "OTRO", false,
     "La sesión dice ser del usuario OTRO, pero el servidor verificó al usuario #; no se exporta el reporte."},
    {"ClaveErrada", "%/anticipos.pdf", 1, nullptr, true, "Usuario o contraseña incorrectos."},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportExportRefusal, testing::ValuesIn(kRechazos),
                         [](const testing::TestParamInfo<Rechazo>& i) { return std::string(i.param.nombre); });

}  // namespace
