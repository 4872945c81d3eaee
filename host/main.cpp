// zentra: the suite's launcher for the severance-advance module.
#include "Launcher.h"
#include "MessageService.h"
#include "SpanishUi.h"
#include "TMessageBoxService.h"
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

namespace {

// Without a user at the screen no dialog may wait: messages go to stderr.
class StderrMessages : public zentra::IMessageService {
public:
    void Show(zentra::MessageKind, const QString& text) override
    {
        std::fprintf(stderr, "zentra: %s\n", text.toLocal8Bit().constData());
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    // The report's export needs no display: batch jobs run it on machines without one.
    // The option is looked for as the parser below reads it: the file in the next argument or after "=".
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argumento(argv[i]);
        const bool exporta = argumento == "--report-pdf" || argumento.startsWith("--report-pdf=");
        if (exporta && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zentra"));
    QApplication::setApplicationName(QStringLiteral("zentra"));
    QApplication::setApplicationVersion(QStringLiteral(ZENTRA_CLIENT_VERSION));
    QApplication::setApplicationDisplayName(QStringLiteral("Zentra"));
    zentra::InstallSpanish();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Zentra - Nómina - Anticipos sobre Cesantias.\n"
        "Sin --database abre la base de datos de demostración (ZENTRA_DEMO_DB, o demo.sqlite en la "
        "carpeta de datos del usuario) y la crea la primera vez.\n"
        "La contraseña se pide en la ventana de ingreso; ZENTRA_PASSWORD la da sin preguntar (y "
        "entonces cualquier fallo termina el programa con su mensaje)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption protocol(QStringLiteral("protocol"), QStringLiteral("SQLITE o POSTGRESQL."), QStringLiteral("protocolo"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Archivo SQLite o base de datos de PostgreSQL."), QStringLiteral("base"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Servidor PostgreSQL, servidor:puerto; o la lista del principal y sus réplicas, servidor1:puerto,servidor2:puerto."), QStringLiteral("servidor"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Código del usuario."), QStringLiteral("usuario"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Código de la empresa."), QStringLiteral("empresa"));
    const QCommandLineOption moduleDir(QStringLiteral("module-dir"), QStringLiteral("Carpeta de CNmAntce.zmod (también ZENTRA_MODULE_DIR)."), QStringLiteral("carpeta"));
    const QCommandLineOption exitAfterLoad(QStringLiteral("exit-after-load"), QStringLiteral("Escribe el título de la ventana y termina."));
    const QCommandLineOption reportPdf(QStringLiteral("report-pdf"),
                                       QStringLiteral("Exporta el reporte de anticipos de la empresa a este archivo PDF y termina, sin "
                                                      "ventana (requiere ZENTRA_PASSWORD)."),
                                       QStringLiteral("archivo"));
    parser.addOptions({protocol, database, server, user, company, moduleDir, exitAfterLoad, reportPdf});
    parser.process(app);

    LauncherOptions options;
    options.protocol = parser.value(protocol);
    options.database = parser.value(database);
    options.server = parser.value(server);
    options.user = parser.value(user);
    options.company = parser.value(company);
    options.moduleDir = parser.value(moduleDir);
    options.exitAfterLoad = parser.isSet(exitAfterLoad);
    options.reportPdf = parser.value(reportPdf);

    const bool interactive = !qEnvironmentVariableIsSet("ZENTRA_PASSWORD");
    if (parser.isSet(reportPdf) && (interactive || options.reportPdf.isEmpty())) {
        std::fprintf(stderr, "zentra: --report-pdf necesita el nombre del archivo y la contraseña en ZENTRA_PASSWORD.\n");
        return 2;
    }
    StderrMessages stderrMessages;
    if (interactive)
        zentra::TMessageBoxService::Install();
    else
        zentra::SetMessageService(&stderrMessages);

    Launcher launcher(options, interactive);
    const int code = launcher.Run();
    zentra::SetMessageService(nullptr);
    return code;
}
