// The launcher's export of the advances' list without a window (--list-csv, --list-xlsx).
#include "CNmAntce.h"
#include "ComString.h"
#include "Error.h"
#include "Launcher.h"
#include <cstdio>

using namespace zentra;

void Launcher::ExportList(const LoginRequest& request)
{
    const struct {
        // References to the strings in m_options, which outlive this local table.
        const QString& file;
        const char* symbol;
    } exports[] = {{m_options.listCsv, "ZVeExportarListaCsvW"}, {m_options.listXlsx, "ZVeExportarListaXlsxW"}};
    for (const auto& e : exports) {
        // A file not given is skipped before the library is opened, so with neither given the
        // method does nothing.
        if (e.file.isEmpty()) continue;
        const QString path = OpenLibrary();
        // Both symbols are called through the type of the CSV function, so the XLSX export has to
        // keep exactly the same parameters and result.
        const auto exportList = reinterpret_cast<decltype(&ZVeExportarListaCsvW)>(m_library.resolve(e.symbol));
        if (!exportList) throw Error(QStringLiteral("El archivo %1 no es el módulo de anticipos.").arg(path));
        const std::array<QString, 8> t = SessionTexts(request);
        const auto u16 = [](const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); };
        char16_t* message = nullptr;
        const std::int32_t result = exportList(u16(t[0]), u16(t[1]), u16(t[2]), u16(t[3]), u16(t[4]), u16(t[5]),
                                               u16(t[6]), u16(t[7]), u16(e.file), &message);
        const QString why = ComStringToQString(message);
        ComStringFree(message);
        // The CSV goes first. If it fails, the XLSX is not tried; if only the XLSX fails, the CSV
        // has already been written and announced below.
        if (result != 0) throw Error(why);
        std::fprintf(stdout, "zentra: lista de anticipos en %s\n", e.file.toLocal8Bit().constData());
        std::fflush(stdout);
    }
}
