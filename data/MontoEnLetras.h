#pragma once
// The amount in words as a Colombian letter or voucher writes it.
#include <QString>

namespace nmantce {

// The amount in pesos and centavos in lower case: 1234567.89 gives "un millón doscientos treinta y
// cuatro mil quinientos sesenta y siete pesos con ochenta y nueve centavos"; 1000000 "un millón de
// pesos"; 21 "veintiún pesos"; 0 "cero pesos"; 0.01 "cero pesos con un centavo".
// The amount is first rounded to the cent as zentra::RoundToCents does (half away from zero once
// the binary noise is gone: 0.285 gives 29 centavos). "uno" is always shortened before the noun
// ("un", "veintiún", "treinta y un"), as every group of an amount is followed by pesos, centavos,
// mil or millones. Above a million it counts millones, mil millones and billones (10^12).
// Errors: zentra::Error (Validation) for negative amounts, NaN, the infinities and amounts of
// mil billones (10^15) or more.
QString MontoEnLetras(double monto);

}  // namespace nmantce
