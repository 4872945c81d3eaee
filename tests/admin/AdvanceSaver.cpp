// A clerk saving advances through the module's own main form and data module, one after another,
// until its standard input closes: each number is printed once its save has committed.
//
//   admin_advance_saver SQLITE FILE USER            (the password in ZENTRA_PASSWORD)
//   admin_advance_saver POSTGRESQL DATABASE USER HOST PORT
#include "Application.h"
#include "AppServer.h"
#include "DNmAntce.h"
#include "Error.h"
#include "Globals.h"
#include "UNmAntCe.h"
#include <QApplication>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

using namespace zentra;

namespace {

bool StopAsked()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return ::poll(&in, 1, 0) > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "uso: admin_advance_saver MOTOR BASE USUARIO [SERVIDOR PUERTO]\n");
        return 2;
    }
    ServerConfig config;
    config.engine = QString::fromUtf8(argv[1]);
    config.database = QString::fromUtf8(argv[2]);
    config.user = QString::fromUtf8(argv[3]);
    config.password = qEnvironmentVariable("ZENTRA_PASSWORD");
    if (argc > 5) {
        config.host = QString::fromUtf8(argv[4]);
        config.port = QString::fromUtf8(argv[5]).toInt();
    }
    try {
        Application().SetTag(1);
        gStCodiUsua = config.user;
        gStPassUsua = config.password;
        std::shared_ptr<IAppServer> server(ConnectAppServer(config));
        gStTipoUsuario = server->UserType();
        // As the module's load: the form finds its data module through the module's global.
        auto* dtm = dtmNmAntce = Application().CreateForm<TdtmNmAntce>(QStringLiteral("dtmNmAntce"));
        auto* form = Application().CreateForm<TfrmNmAntCe>(QStringLiteral("frmNmAntCe"));
        form->DCOMCnction->SetAppServer(server);
        form->Initialize();
        std::printf("listo\n");
        std::fflush(stdout);
        while (!StopAsked()) {
            dtm->QryNmAntce->Insert();
            dtm->QryNmAntceCOD_EMPL->SetAsFloat(1006);
            dtm->QryNmAntceVAL_ANTI->SetAsFloat(10);
            dtm->QryNmAntce->Post();
            std::printf("%d\n", dtm->QryNmAntceRMT_ANTI->AsInteger());
            std::fflush(stdout);
        }
        Application().Free(form);
        Application().Free(dtm);
        dtmNmAntce = nullptr;
    } catch (const Error& e) {
        std::fprintf(stderr, "admin_advance_saver: %s\n", e.Message().toUtf8().constData());
        return 1;
    }
    return 0;
}
