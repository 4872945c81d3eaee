/* The exports of CNmAntce.zmod, as a host resolves them by name. Usable from C and C++.
 *
 * Texts are UTF-16: the COM-string flavours take the suite's COM strings (zentra::ComStringAlloc and
 * friends: length-prefixed, null-terminated), the W flavours null-terminated char16_t texts. The
 * caller keeps the texts it passes; the module copies them.
 *
 * No export lets an exception out. A failed load shows its message through the suite's message
 * service (a host that installed none gets message boxes from its first load on) and returns 0; the objects created
 * before the failure stay alive until ZVeUnLoadDll. A load while the module is loaded (also after a failed load) shows
 * a message, changes nothing and returns the handle of the form already there (0 when there is none). ZVeUnLoadDll
 * frees whatever exists and is a no-op when nothing does; with an advance or a concept line being edited it first asks
 * whether to save, discard or cancel, and when the user cancels (or the save is refused) it frees nothing and the
 * window stays: the host may call it again. The resize exports do nothing outside a load. The host must have created
 * its QApplication before it loads the module. */
#ifndef CNMANTCE_H
#define CNMANTCE_H

#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#if defined(CNMANTCE_BUILDING)
#define CNMANTCE_EXPORT __attribute__((visibility("default")))
#else
#define CNMANTCE_EXPORT
#endif

/* Argument 1 is ignored; 2..9 are protocol, alias, server, user, password, company, host
 * parameters and "version;date". Returns the main form's native window id (32 bits), 0 on failure. */
CNMANTCE_EXPORT uint32_t ZVeLoadDll(int32_t pInValor, char16_t* pProtocolo, char16_t* pAlias,
                                    char16_t* pServidor, char16_t* pUsuario, char16_t* pPassword,
                                    char16_t* pEmpresa, char16_t* pParametros, char16_t* pVersion);
CNMANTCE_EXPORT uint32_t ZVeLoadDllW(int32_t pInValor, const char16_t* pProtocolo, const char16_t* pAlias,
                                     const char16_t* pServidor, const char16_t* pUsuario,
                                     const char16_t* pPassword, const char16_t* pEmpresa,
                                     const char16_t* pParametros, const char16_t* pVersion);
CNMANTCE_EXPORT void ZVeUnLoadDll(void);

/* Release the COM string the variable holds (null or a valid COM string) and store a new one, which
 * the caller owns and releases with zentra::ComStringFree. */
CNMANTCE_EXPORT void getServerGuidNet(char16_t** pVariable);
CNMANTCE_EXPORT void getServerNameNet(char16_t** pVariable);
CNMANTCE_EXPORT void getServerPublicT(char16_t** pVariable);

/* Store in *pVariable (when not null) and return the address of a constant text of the module:
 * the same address on every call, valid while the library is loaded, also before any load. */
CNMANTCE_EXPORT const char16_t* getServerGuidNetW(const char16_t** pVariable);
CNMANTCE_EXPORT const char16_t* getServerNameNetW(const char16_t** pVariable);
CNMANTCE_EXPORT const char16_t* getServerPublicTW(const char16_t** pVariable);

CNMANTCE_EXPORT void CambiarAltura(int32_t pInAltura);
CNMANTCE_EXPORT void CambiarTamano(int32_t pInPrimero, int32_t pInSegundo);
/* Both texts are converted to integers first (decimal, blanks around allowed); when either is not
 * an integer the message service reports it and nothing is resized. */
CNMANTCE_EXPORT void CambiarTamanoW(const char16_t* pPrimero, const char16_t* pSegundo);

/* The advance report of the session's company to the PDF file pArchivo, as the window's PDF export
 * writes it, without building the window: the host needs a QGuiApplication and no display. The
 * eight texts are load arguments 2 to 9, stored as a load stores them; the company is the host's
 * current one (the application object's tag), which the user the server verified must be allowed
 * to open; the advances are that company's list as the window opens it, in the window's order,
 * each with its concept lines. A file already under the name is replaced when it may be written.
 * Returns 0 when the file is written, and *pMensaje receives null. Otherwise returns 1, leaves
 * nothing under the name given (a file there stays as it was) and *pMensaje receives a new COM
 * string with the reason in Spanish, which the caller releases with zentra::ComStringFree. The
 * variable must hold null or a valid COM string, which is released first; pMensaje may be null.
 * A failure to read the company's advances is shown through the message service too, as the
 * window shows it (the engine's words as its details). Refused while the module is loaded (a
 * window, or what a failed load left). */
CNMANTCE_EXPORT int32_t ZVeExportarReportePdfW(const char16_t* pProtocolo, const char16_t* pAlias,
                                               const char16_t* pServidor, const char16_t* pUsuario,
                                               const char16_t* pPassword, const char16_t* pEmpresa,
                                               const char16_t* pParametros, const char16_t* pVersion,
                                               const char16_t* pArchivo, char16_t** pMensaje);

/* The session company's advances' list, as the window's list shows it (its columns, titles and
 * the words of its coded flags, the company's advances in the window's order, the calculated
 * name and balance of each), to pArchivo: a CSV file (UTF-8 with a byte-order mark, ';' between
 * fields, decimal comma, amounts without thousands separators) or an Excel workbook (typed cells,
 * a header row that stays in place, a totals row). Session, company, result, message and the
 * file's placement as for ZVeExportarReportePdfW; no QGuiApplication is needed, a
 * QCoreApplication is. Refused while the module is loaded. */
CNMANTCE_EXPORT int32_t ZVeExportarListaCsvW(const char16_t* pProtocolo, const char16_t* pAlias,
                                             const char16_t* pServidor, const char16_t* pUsuario,
                                             const char16_t* pPassword, const char16_t* pEmpresa,
                                             const char16_t* pParametros, const char16_t* pVersion,
                                             const char16_t* pArchivo, char16_t** pMensaje);
CNMANTCE_EXPORT int32_t ZVeExportarListaXlsxW(const char16_t* pProtocolo, const char16_t* pAlias,
                                              const char16_t* pServidor, const char16_t* pUsuario,
                                              const char16_t* pPassword, const char16_t* pEmpresa,
                                              const char16_t* pParametros, const char16_t* pVersion,
                                              const char16_t* pArchivo, char16_t** pMensaje);
/* A document of one advance to the PDF file pArchivo, without building the window, with the session
 * and the company of ZVeExportarReportePdfW. pDocumento: 0 the letter to the severance fund ("Carta
 * al fondo de cesantías", for an advance the fund pays), 1 the voucher of the partial settlement
 * ("Comprobante de liquidación parcial de cesantías", for one the employer pays), 2 the summary
 * of the company's advances ("Resumen de anticipos": the list as the window opens it, nothing
 * recorded, pAnticipo not used). For a letter or a voucher pAnticipo is the
 * advance's number (RMT_ANTI) in the company; its procedure must be approved ("A"): the first print
 * draws the document's consecutive and moves it to "E", delivered; a later one ("E") prints the
 * same number marked «COPIA». The number and the state are committed only once the file is
 * complete in place. Returns 0 when done; otherwise 1: nothing under the name given, no number
 * drawn, the procedure as it was, and *pMensaje receives the reason as ZVeExportarReportePdfW's
 * does. Refused while the module is loaded. */
CNMANTCE_EXPORT int32_t ZVeExportarDocumentoPdfW(const char16_t* pProtocolo, const char16_t* pAlias,
                                                 const char16_t* pServidor, const char16_t* pUsuario,
                                                 const char16_t* pPassword, const char16_t* pEmpresa,
                                                 const char16_t* pParametros, const char16_t* pVersion,
                                                 int32_t pDocumento, int32_t pAnticipo, const char16_t* pArchivo,
                                                 char16_t** pMensaje);

#ifdef __cplusplus
}
#endif
#endif
