/*
 * Takes a run from its options to a module window or to exported files. Run settles the database,
 * obtains the login, and has OpenSession check it and fill the session globals. SessionTexts later
 * reads the company from those globals, so loading and exporting come after OpenSession. The
 * module is reached through entry points resolved by name from the library. Failures travel as
 * Error up to Run, which reports them and either asks again or ends.
 */
#include "Launcher.h"
#include "AppServer.h"
#include "Application.h"
#include "CNmAntce.h"
#include "ComString.h"
#include "DemoData.h"
#include "DemoPasswordDialog.h"
#include "Error.h"
#include "Globals.h"
#include "HostWindow.h"
#include "LoginDialog.h"
#include "MessageService.h"
#include "ServerAddress.h"
#include "ServerAdmin.h"
#include "SessionRegistry.h"
#include "TMessageBoxService.h"
#include "UserCompanies.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

using namespace zentra;

namespace {

const char16_t* U16(const QString& text)
{
    // The pointer belongs to the QString and is good only while that string lives unchanged;
    // callers keep the string in a named variable or member through the call.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

}  // namespace

QString DemoDatabasePath()
{
    const QString fromEnv = qEnvironmentVariable("ZENTRA_DEMO_DB");
    // A relative path is resolved against the current folder here, so later steps and messages use
    // the full path.
    if (!fromEnv.isEmpty()) return QFileInfo(fromEnv).absoluteFilePath();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .absoluteFilePath(QStringLiteral("demo.sqlite"));
}

Launcher::Launcher(LauncherOptions options, bool interactive)
    : m_options(std::move(options)), m_interactive(interactive)
{
}

// Defined here, where HostWindow is a complete type, as the unique_ptr needs. Members go in
// reverse order, so m_window runs its unload while m_session still exists.
Launcher::~Launcher() = default;

void Launcher::Report(const QString& message)
{
    if (m_interactive)
        QMessageBox::warning(nullptr, QStringLiteral("Zentra"), message);
    else
        std::fprintf(stderr, "zentra: %s\n", message.toLocal8Bit().constData());
}

QString Launcher::PrepareDemoDatabase()
{
    const QString file = DemoDatabasePath();
    // An existing file is used as it is: no password is asked and ZENTRA_DEMO_PASSWORD is not
    // read. The password matters only when the file is created.
    if (QFileInfo::exists(file)) return file;
    const QString admin = QString::fromLatin1(kDemoAdminCode);
    QString password = qEnvironmentVariable("ZENTRA_DEMO_PASSWORD");
    if (password.isEmpty()) {
        if (!m_interactive)
            throw Error(QStringLiteral("La base de datos de demostración %1 no existe; para crearla, "
                                       "dé la contraseña de su administrador en ZENTRA_DEMO_PASSWORD.")
                            .arg(file));
        DemoPasswordDialog dialog(admin, file);
        // The empty string means the user cancelled; Run then ends with 1 without reporting an
        // error.
        if (dialog.exec() != QDialog::Accepted) return QString();
        password = dialog.Password();
    }
    // mkpath also succeeds when the folder is already there, so only a real failure to create it
    // throws.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw Error(QStringLiteral("No se pudo crear la carpeta %1.").arg(QFileInfo(file).absolutePath()));
    CreateDemoSqliteDatabase(file, password);
    std::fprintf(stdout, "zentra: base de datos de demostración creada en %s (usuario %s)\n",
                 file.toLocal8Bit().constData(), admin.toLocal8Bit().constData());
    std::fflush(stdout);
    return file;
}

void Launcher::OpenSession(const LoginRequest& request)
{
    ServerConfig config;
    // The engine name is normalized before the comparison below, and an empty protocol counts as
    // SQLITE.
    config.engine = NormalizeEngine(request.protocol.isEmpty() ? QStringLiteral("SQLITE") : request.protocol);
    config.database = request.database;
    config.user = request.user;
    config.password = request.password;
    if (config.engine == QLatin1String("SQLITE")) {
        const QFileInfo file(request.database);
        // Existence is tested before permissions, and both before connecting, so the user gets the
        // precise reason. In this branch the server text of the request is not looked at.
        if (request.database.isEmpty() || !file.exists())
            throw Error(QStringLiteral("La base de datos «%1» no existe.").arg(request.database));
        if (!file.isFile() || !file.isReadable() || !file.isWritable())
            throw Error(QStringLiteral("No se puede abrir la base de datos «%1» para leer y escribir; "
                                       "revise sus permisos.")
                            .arg(request.database));
    } else {
        const ServerAddress address = ServerAddress::Parse(request.server);
        config.host = address.host;
        config.port = address.port;
        config.moreHosts = address.moreHosts;
    }

    // Kept for the run and known to the process's registry, so the module's connection to this
    // very session does not verify the password again.
    const std::shared_ptr<IAppServer> server = SessionRegistry::Process().Connect(config);
    // An empty company takes the first one in the user's list, and an empty list is a login error.
    // A typed company must be a number and is checked against the user's rights: "3" becomes 3 and
    // goes to the check, "abc" is refused before it.
    int company = 0;
    if (request.company.isEmpty()) {
        const QList<int> companies = CompaniesOfUser(*server);
        if (companies.isEmpty())
            throw Error(QStringLiteral("El usuario %1 no tiene empresas asignadas.").arg(server->UserCode()),
                        ErrorCode::Login);
        company = companies.first();
    } else {
        bool ok = false;
        company = request.company.toInt(&ok);
        if (!ok) throw Error(QStringLiteral("«%1» no es un código de empresa.").arg(request.company));
        if (!UserMayOpenCompany(*server, company))
            throw Error(QStringLiteral("El usuario %1 no puede abrir la empresa %2.")
                            .arg(server->UserCode())
                            .arg(company),
                        ErrorCode::Login);
    }

    // The globals change only after every check has passed, so a refused login leaves them as they
    // were. The company is stored as resolved, which may differ from the empty text in the
    // request.
    gStCodiUsua = server->UserCode();
    gStPassUsua = request.password;
    gStCodiEmpr = QString::number(company);
    gStTipoUsuario = server->UserType();
    Application().SetTag(company);
    m_session = server;
}

QString Launcher::OpenLibrary()
{
    // The folder from the options wins, then the environment variable, then the places beside the
    // executable.
    QString dir = m_options.moduleDir;
    if (dir.isEmpty()) dir = qEnvironmentVariable("ZENTRA_MODULE_DIR");
    if (dir.isEmpty()) {
        // Built, the module is in ../lib; installed from the package, in its private ../lib/zentra.
        const QString programs = QCoreApplication::applicationDirPath();
        dir = programs + QStringLiteral("/../lib");
        // The second folder is taken only if the first lacks the module and the second has it.
        // When neither has it, dir stays at ../lib and the error below names that path.
        if (!QFileInfo::exists(dir + QStringLiteral("/CNmAntce.zmod"))
            && QFileInfo::exists(programs + QStringLiteral("/../lib/zentra/CNmAntce.zmod")))
            dir = programs + QStringLiteral("/../lib/zentra");
    }
    const QString path = QDir(dir).absoluteFilePath(QStringLiteral("CNmAntce.zmod"));
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("No se encontró el módulo de anticipos %1.").arg(QDir::cleanPath(path)));
    // One run may come here several times, once for each export or after a retry; a library
    // already loaded is kept.
    if (!m_library.isLoaded()) {
        m_library.setFileName(path);
        if (!m_library.load())
            throw Error(QStringLiteral("No se pudo cargar el módulo %1: %2").arg(path, m_library.errorString()));
    }
    return path;
}

std::array<QString, 8> Launcher::SessionTexts(const LoginRequest& request)
{
    const QString protocol = NormalizeEngine(request.protocol.isEmpty() ? QStringLiteral("SQLITE") : request.protocol);
    const QString hostParameters;
    // The order is that of the module's parameters after the first, and callers pass t[0] to t[7]
    // by position. The company comes from gStCodiEmpr because request.company may be empty;
    // hostParameters is empty but keeps its position.
    return {protocol, request.database, request.server, request.user, request.password, gStCodiEmpr, hostParameters,
            QStringLiteral(ZENTRA_CLIENT_VERSION ";" ZENTRA_CLIENT_DATE)};
}

QWidget* Launcher::LoadModule(const LoginRequest& request)
{
    const QString path = OpenLibrary();
    // resolve gives null for a name the library does not export. The casts take their types from
    // the declarations in CNmAntce.h, so a signature changed there needs a module built with the
    // same one.
    const auto load = reinterpret_cast<decltype(&ZVeLoadDllW)>(m_library.resolve("ZVeLoadDllW"));
    const auto unload = reinterpret_cast<decltype(&ZVeUnLoadDll)>(m_library.resolve("ZVeUnLoadDll"));
    const auto resize = reinterpret_cast<decltype(&CambiarTamano)>(m_library.resolve("CambiarTamano"));
    if (!load || !unload || !resize)
        throw Error(QStringLiteral("El archivo %1 no es el módulo de anticipos.").arg(path));

    // Held in a local so that the eight UTF-16 pointers stay good until load returns.
    const std::array<QString, 8> t = SessionTexts(request);
    const std::uint32_t id =
        load(0, U16(t[0]), U16(t[1]), U16(t[2]), U16(t[3]), U16(t[4]), U16(t[5]), U16(t[6]), U16(t[7]));
    // The module answers with a window id, 0 on failure. QWidget::find knows only widgets of this
    // process, so an id that is not one of them also gives null and is handled as a failure.
    QWidget* form = id ? QWidget::find(WId(id)) : nullptr;
    if (!form) {
        unload();  // frees whatever a failed load left
        throw Error(QStringLiteral("No se pudo abrir la ventana del módulo de anticipos."));
    }
    // Stored only once the form exists. From here the unload is the task of the HostWindow that
    // ShowModule builds with these pointers.
    m_unload = unload;
    m_resize = resize;
    return form;
}

void Launcher::ShowModule(QWidget* form)
{
    m_window = std::make_unique<HostWindow>(m_resize, m_unload);
    m_window->Embed(form);
    // Without the login dialog the launcher told its failures on stderr; a window a clerk works in
    // tells its refusals in message boxes (a check that only loads it keeps stderr).
    if (!m_interactive && !m_options.exitAfterLoad) {
        zentra::SetMessageService(nullptr);
        zentra::TMessageBoxService::Install();
    }
    m_window->show();
}

void Launcher::ExportReport(const LoginRequest& request)
{
    const QString path = OpenLibrary();
    const auto exportPdf =
        reinterpret_cast<decltype(&ZVeExportarReportePdfW)>(m_library.resolve("ZVeExportarReportePdfW"));
    if (!exportPdf) throw Error(QStringLiteral("El archivo %1 no es el módulo de anticipos.").arg(path));
    const std::array<QString, 8> t = SessionTexts(request);
    char16_t* message = nullptr;
    // Zero means success. The text is taken and the module's string freed before the result is
    // tested, so the throw does not skip the free.
    const std::int32_t result = exportPdf(U16(t[0]), U16(t[1]), U16(t[2]), U16(t[3]), U16(t[4]), U16(t[5]), U16(t[6]),
                                          U16(t[7]), U16(m_options.reportPdf), &message);
    const QString why = ComStringToQString(message);
    ComStringFree(message);
    if (result != 0) throw Error(why);
}

int Launcher::Run()
{
    LoginRequest request{m_options.protocol, m_options.database, m_options.server, m_options.user,
                         QString(), m_options.company};
    // Without a database the protocol becomes SQLITE whatever the options said, and the user
    // defaults to the demo administrator. The company stays as given.
    if (m_options.database.isEmpty()) {
        request.protocol = QStringLiteral("SQLITE");
        try {
            request.database = PrepareDemoDatabase();
        } catch (const Error& e) {
            Report(e.Message());
            return 1;
        }
        if (request.database.isEmpty()) return 1;
        if (request.user.isEmpty()) request.user = QString::fromLatin1(kDemoAdminCode);
    }

    // With dialogs the loop repeats until a window is shown, an export ends or the user cancels,
    // which returns 0. Without them there is one pass, and a failure returns 1.
    for (;;) {
        if (m_interactive) {
            LoginDialog dialog(request);
            if (dialog.exec() != QDialog::Accepted) return 0;
            request = dialog.Request();
        } else {
            request.password = qEnvironmentVariable("ZENTRA_PASSWORD");
        }
        try {
            OpenSession(request);
            if (Headless()) {
                // The exports run in the order report, list, document. The first failure throws
                // and skips the rest: if the list fails, the report is already written and
                // announced, but no document follows.
                if (!m_options.reportPdf.isEmpty()) {
                    ExportReport(request);
                    std::fprintf(stdout, "zentra: reporte de anticipos en %s\n",
                                 m_options.reportPdf.toLocal8Bit().constData());
                    std::fflush(stdout);
                }
                // Called without a test because it passes over the files not given, and it prints
                // its own lines.
                ExportList(request);
                if (m_options.document.kind != DocumentRequest::Kind::None) {
                    ExportDocument(request);
                    std::fprintf(stdout, "zentra: documento en %s\n",
                                 m_options.document.file.toLocal8Bit().constData());
                    std::fflush(stdout);
                }
                return 0;
            }
            ShowModule(LoadModule(request));
            break;
        } catch (const Error& e) {
            Report(e.Message());
            // The dialog opens again from this request, so the other fields keep what was typed
            // and only the password starts empty.
            request.password.clear();
            if (!m_interactive) return 1;
        }
    }

    if (m_options.exitAfterLoad) {
        std::fprintf(stdout, "%s\n", m_window->windowTitle().toUtf8().constData());
        std::fflush(stdout);
        // The close waits for the event loop: done before exec, it would leave no window whose
        // closing could end the loop. It passes through HostWindow::closeEvent, so the module is
        // unloaded as in a normal close.
        QTimer::singleShot(0, m_window.get(), &QWidget::close);
    }
    return QApplication::exec();
}
