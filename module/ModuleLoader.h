#pragma once
// The module's load, unload and resize, behind the exports (CNmAntce.h says what a host may rely
// on). Also for tests that create the module's objects the way a host's load call does.
#include <QString>
#include <array>
#include <cstdint>

class TfrmNmAntCe;

// The main form whose window the load returns and on which the resize calls act.
extern TfrmNmAntCe* gFrmPrincipal;

// Load arguments 2 to 9: protocol, alias, server, user, password, company, host parameters,
// "version;date". Returns the main form's native window id, 0 when the load failed (its message
// went to the message service). Installs the message-box service when the host installed no
// message service. Never throws.
std::uint32_t CargarModulo(const std::array<QString, 8>& pArgumentos) noexcept;
// Closes and frees the main form, then frees the lookup dialog and the data module; each one only
// when it exists. The close asks about changes not saved yet; when the user keeps the window open
// (Cancelar, or a save that was refused) nothing is freed. Never throws.
void DescargarModulo() noexcept;

// No-ops when there is no main form.
void CambiarAlturaModulo(int pInAltura) noexcept;
void CambiarTamanoModulo(int pInPrimero, int pInSegundo) noexcept;
// Converts both texts first; a text that is not an integer is reported and nothing is resized.
void CambiarTamanoModulo(const QString& pStPrimero, const QString& pStSegundo) noexcept;
