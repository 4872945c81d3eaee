#pragma once
// The launcher's session: options and login, verification against the application server, the
// demo database of the embedded default, and the module library.
#include "DocumentOptions.h"
#include <QLibrary>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class HostWindow;
namespace zentra {
class IAppServer;
}

struct LauncherOptions {
    QString protocol;     // SQLITE or POSTGRESQL; SQLITE on the embedded default
    QString database;     // empty: the demo database of the embedded default
    QString server;       // PostgreSQL "host:port", or a list "db1:5432,db2:5432"
    QString user;
    QString company;      // empty: the first company the user may open
    QString moduleDir;    // empty: ZENTRA_MODULE_DIR, else ../lib beside the executable
    bool exitAfterLoad = false;  // print the window title and quit (scripts, tests)
    QString reportPdf;           // export the advance report to this PDF file and quit (no window)
    QString listCsv, listXlsx;   // export the advances' list to these files and quit (no window)
    DocumentRequest document;    // export a document of an advance and quit (no window)
};

// What the user asked for at the login.
struct LoginRequest {
    QString protocol, database, server, user, password, company;
};

class Launcher {
public:
    // interactive: dialogs and message boxes; otherwise the password comes from ZENTRA_PASSWORD
    // and every failure ends the run with its message on stderr.
    Launcher(LauncherOptions options, bool interactive);
    ~Launcher();
    // Runs until the window closes; the process's exit code.
    int Run();

private:
    // The demo database file, created on first run. Empty when the user gave up.
    QString PrepareDemoDatabase();
    // Verifies the login and fills the session; throws zentra::Error with the reason. The
    // verified server stays for the run, for the module's connection to reuse.
    void OpenSession(const LoginRequest& request);
    // The module's library, loaded from its folder; its path. Throws zentra::Error with the reason.
    QString OpenLibrary();
    // Load arguments 2 to 9 of this session.
    static std::array<QString, 8> SessionTexts(const LoginRequest& request);
    // Loads the module (its window not shown yet); throws zentra::Error with the reason.
    QWidget* LoadModule(const LoginRequest& request);
    void ShowModule(QWidget* form);
    // The advance report of the company's list, as the module's window lists it, to reportPdf,
    // through the module's export: no window is built. Throws zentra::Error with the module's reason.
    void ExportReport(const LoginRequest& request);
    // The company's advances' list, as the module's window lists it, to listCsv and listXlsx
    // (those given), through the module's exports (Launcher_Lista.cpp). Throws zentra::Error with
    // the module's reason.
    void ExportList(const LoginRequest& request);
    bool Headless() const
    {
        return !m_options.reportPdf.isEmpty() || !m_options.listCsv.isEmpty() || !m_options.listXlsx.isEmpty()
               || m_options.document.kind != DocumentRequest::Kind::None;
    }
    // The document of options.document through the module's export (LauncherDocuments.cpp).
    void ExportDocument(const LoginRequest& request);
    void Report(const QString& message);

    LauncherOptions m_options;
    bool m_interactive;
    QLibrary m_library;
    void (*m_unload)() = nullptr;
    void (*m_resize)(std::int32_t, std::int32_t) = nullptr;
    std::shared_ptr<zentra::IAppServer> m_session;
    std::unique_ptr<HostWindow> m_window;
};

// The demo database of the embedded default: ZENTRA_DEMO_DB, else demo.sqlite in the user's data
// folder.
QString DemoDatabasePath();
