// zentra: the suite's launcher for the severance-advance module.
#include "DocumentOptions.h"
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
    // The kind is left unnamed because the line printed is the same for each one; a log tells
    // messages apart only by their text.
    void Show(zentra::MessageKind, const QString& text) override
    {
        // The text goes out in the locale's 8-bit encoding. The temporary byte array behind
        // constData() lives until fprintf returns, so no named copy is needed.
        std::fprintf(stderr, "zentra: %s\n", text.toLocal8Bit().constData());
    }
};

// The options, read before any application object exists: --help, --version and a mistyped option
// need no display.
struct Options {
    // Must stay the first member: members are initialised in declaration order, and help, version
    // and documents below use this parser while they are being built.
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    // The third argument, the value's name, is what makes an option take a value. exitAfterLoad
    // has none and is a plain flag, so main reads that one with isSet and this one with value.
    QCommandLineOption protocol{QStringLiteral("protocol"), QStringLiteral("SQLITE o POSTGRESQL."),
                                QStringLiteral("protocolo")};
    QCommandLineOption database{QStringLiteral("database"),
                                QStringLiteral("Archivo SQLite o base de datos de PostgreSQL."),
                                QStringLiteral("base")};
    QCommandLineOption server{QStringLiteral("server"),
                              QStringLiteral("Servidor PostgreSQL, servidor:puerto; o la lista del principal y sus "
                                             "réplicas, servidor1:puerto,servidor2:puerto."),
                              QStringLiteral("servidor")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("Código del usuario."), QStringLiteral("usuario")};
    QCommandLineOption company{QStringLiteral("company"), QStringLiteral("Código de la empresa."),
                               QStringLiteral("empresa")};
    QCommandLineOption moduleDir{QStringLiteral("module-dir"),
                                 QStringLiteral("Carpeta de CNmAntce.zmod (también ZENTRA_MODULE_DIR)."),
                                 QStringLiteral("carpeta")};
    QCommandLineOption exitAfterLoad{QStringLiteral("exit-after-load"),
                                     QStringLiteral("Escribe el título de la ventana y termina.")};
    QCommandLineOption reportPdf{
        QStringLiteral("report-pdf"),
        QStringLiteral("Exporta el reporte de anticipos de la empresa a este archivo PDF y termina, sin "
                       "ventana (requiere ZENTRA_PASSWORD)."),
        QStringLiteral("archivo")};
    QCommandLineOption listCsv{
        QStringLiteral("list-csv"),
        QStringLiteral("Exporta la lista de anticipos de la empresa a este archivo CSV y termina, sin "
                       "ventana (requiere ZENTRA_PASSWORD)."),
        QStringLiteral("archivo")};
    QCommandLineOption listXlsx{
        QStringLiteral("list-xlsx"),
        QStringLiteral("Exporta la lista de anticipos de la empresa a este libro de Excel y termina, sin "
                       "ventana (requiere ZENTRA_PASSWORD)."),
        QStringLiteral("archivo")};

    // The exports that run without a window, and whether any was asked for.
    QList<const QCommandLineOption*> Headless() const { return {&reportPdf, &listCsv, &listXlsx}; }
    // Asks whether an option was given, not whether its value is usable: "--list-csv=" with
    // nothing after the sign counts here, and main refuses it later for its empty name.
    bool AnyHeadless() const
    {
        for (const QCommandLineOption* option : Headless())
            if (parser.isSet(*option)) return true;
        return false;
    }

    Options()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Zentra - Nómina - Anticipos sobre Cesantias.\n"
            "Sin --database abre la base de datos de demostración (ZENTRA_DEMO_DB, o demo.sqlite en la "
            "carpeta de datos del usuario) y la crea la primera vez.\n"
            "La contraseña se pide en la ventana de ingreso; ZENTRA_PASSWORD la da sin preguntar (y "
            "entonces cualquier fallo termina el programa con su mensaje)."));
        // Help and version registered themselves above. An option declared as a member but left
        // out of this list would be unknown to the parser, and main's parse() would fail on it.
        parser.addOptions(
            {protocol, database, server, user, company, moduleDir, exitAfterLoad, reportPdf, listCsv, listXlsx});
    }
    // Written below the constructor but initialised before its body runs, with a parser that
    // already exists.
    DocumentOptions documents{parser};
};

// Runs on both paths of main, so --version prints the name and version the launcher itself
// carries. ZENTRA_CLIENT_VERSION must expand to a string literal, as QStringLiteral needs one.
void NameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Zentra"));
    QCoreApplication::setApplicationName(QStringLiteral("zentra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZENTRA_CLIENT_VERSION));
}

}  // namespace

int main(int argc, char* argv[])
{
    Options o;
    QStringList arguments;
    // argv[0] is kept because parse() skips the first entry as the program's name; without it the
    // first real option would be lost.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // parse() only reports failure, where process() needs an application object and ends the
    // program. "help-all" is asked for by name because addHelpOption registers it beside --help
    // but returns only the latter.
    if (!o.parser.parse(arguments) || o.parser.isSet(o.help) || o.parser.isSet(QStringLiteral("help-all")) ||
        o.parser.isSet(o.version)) {
        // Answered on the terminal and ended there (process() exits), without a window system; the
        // options made again once Qt's Spanish texts are in.
        QCoreApplication consola(argc, argv);
        NameApplication();
        zentra::InstallSpanish();
        Options enEspanol;
        enEspanol.parser.process(consola);
        return 0;
    }
    // The report's export needs no display: batch jobs run it on machines without one.
    if ((o.AnyHeadless() || o.documents.IsSet()) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window system is chosen inside this constructor, so QT_QPA_PLATFORM has to be in the
    // environment by now. A value the caller had already set is kept.
    QApplication app(argc, argv);
    NameApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Zentra"));
    zentra::InstallSpanish();

    LauncherOptions options;
    // value() gives an empty text for an option that was not given, so an empty field in
    // LauncherOptions stands for an absent option.
    options.protocol = o.parser.value(o.protocol);
    options.database = o.parser.value(o.database);
    options.server = o.parser.value(o.server);
    options.user = o.parser.value(o.user);
    options.company = o.parser.value(o.company);
    options.moduleDir = o.parser.value(o.moduleDir);
    options.exitAfterLoad = o.parser.isSet(o.exitAfterLoad);
    options.reportPdf = o.parser.value(o.reportPdf);
    options.listCsv = o.parser.value(o.listCsv);
    options.listXlsx = o.parser.value(o.listXlsx);

    // Only the variable's presence counts: a ZENTRA_PASSWORD set to an empty text still means that
    // nobody is asked.
    const bool interactive = !qEnvironmentVariableIsSet("ZENTRA_PASSWORD");
    for (const QCommandLineOption* option : o.Headless()) {
        // Refused before a launcher exists, with exit code 2. For example, "--report-pdf a.pdf"
        // without ZENTRA_PASSWORD stops here, and so does "--report-pdf=" with it.
        if (o.parser.isSet(*option) && (interactive || o.parser.value(*option).isEmpty())) {
            std::fprintf(stderr, "zentra: --%s necesita el nombre del archivo y la contraseña en ZENTRA_PASSWORD.\n",
                         option->names().constFirst().toLatin1().constData());
            return 2;
        }
    }
    if (o.documents.IsSet()) {
        QString why;
        options.document = o.documents.Read(&why);
        // Three refusals share one exit: what Read reported, a missing password, and a mix with
        // the other exports. The text in why wins when there is one; otherwise the general
        // sentence is printed.
        if (!why.isEmpty() || interactive || o.AnyHeadless()) {
            std::fprintf(stderr, "zentra: %s\n",
                         (why.isEmpty() ? QStringLiteral(
                              "--letter-pdf, --voucher-pdf y --summary-pdf necesitan la contraseña en ZENTRA_PASSWORD "
                              "y no van con --report-pdf, --list-csv ni --list-xlsx.")
                                        : why)
                             .toLocal8Bit()
                             .constData());
            return 2;
        }
    }
    // Installed by address, so it must outlive the launcher's run; it is therefore declared in
    // main's own scope, ahead of the launcher.
    StderrMessages stderrMessages;
    if (interactive)
        zentra::TMessageBoxService::Install();
    else
        zentra::SetMessageService(&stderrMessages);

    Launcher launcher(options, interactive);
    const int code = launcher.Run();
    // Cleared while stderrMessages still exists, so no pointer to a dead local remains installed
    // as main's objects are destroyed.
    zentra::SetMessageService(nullptr);
    return code;
}
