// The launcher's export of an advance's documents, through the module's export: no window is built.
#include "CNmAntce.h"
#include "ComString.h"
#include "Error.h"
#include "Launcher.h"

using namespace zentra;

// Follows the same path as ExportReport, with a document code and an advance number added to the
// arguments. OpenSession must have run, since SessionTexts reads the company it stored.
void Launcher::ExportDocument(const LoginRequest& request)
{
    const QString path = OpenLibrary();
    const auto exportPdf =
        reinterpret_cast<decltype(&ZVeExportarDocumentoPdfW)>(m_library.resolve("ZVeExportarDocumentoPdfW"));
    if (!exportPdf) throw Error(QStringLiteral("El archivo %1 no es el módulo de anticipos.").arg(path));
    const std::array<QString, 8> t = SessionTexts(request);
    const auto u16 = [](const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); };
    // The module takes the kind as a number: a letter for advance 12 passes 0 and 12. A summary
    // passes 2, with the advance left at 0. Kind None would also give 2, but Run does not call
    // this for None.
    const std::int32_t document = m_options.document.kind == DocumentRequest::Kind::Letter    ? 0
                                  : m_options.document.kind == DocumentRequest::Kind::Voucher ? 1
                                                                                              : 2;
    char16_t* message = nullptr;
    const std::int32_t result =
        exportPdf(u16(t[0]), u16(t[1]), u16(t[2]), u16(t[3]), u16(t[4]), u16(t[5]), u16(t[6]), u16(t[7]), document,
                  m_options.document.advance, u16(m_options.document.file), &message);
    const QString why = ComStringToQString(message);
    // Freed before the throw, so a failed export releases its message too.
    ComStringFree(message);
    if (result != 0) throw Error(why);
}
