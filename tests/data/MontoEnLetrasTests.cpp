// The amount in words of the documents: pesos and centavos as a Colombian letter writes them.
#include "Error.h"
#include "MontoEnLetras.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <limits>

using nmantce::MontoEnLetras;
using zentra::test::Thrown;
using zentra::test::U;

namespace {

// One row of the accepted table: the amount and the exact text expected for it. The name becomes
// part of the test's name through the generator given to INSTANTIATE_TEST_SUITE_P below.
struct Caso {
    const char* nombre;
    double monto;
    QString letras;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Caso. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class MontoEnLetrasWritten : public testing::TestWithParam<Caso> {};

TEST_P(MontoEnLetrasWritten, AsAColombianLetterWritesIt)
{
    EXPECT_EQ(MontoEnLetras(GetParam().monto), GetParam().letras);
}

// An amount that is an exact number of millions takes "de" before "pesos", with or without
// centavos: 1000000 gives "un millón de pesos", but 1000001 gives "un millón un pesos". The number
// one is shortened before its noun, as in "veintiún mil", and a bare thousand is "mil", not "un
// mil". The singular "peso" belongs to exactly 1 and "centavo" to exactly one cent. Rounding comes
// before the wording: 0.995 becomes "un peso", and 999999.995 carries through every digit into the
// million and so also gains its "de".
const Caso kCasos[] = {
    {"MillonConCentavos", 1234567.89,
     U(u"un millón doscientos treinta y cuatro mil quinientos sesenta y siete pesos con ochenta y nueve centavos")},
    {"Cero", 0, U(u"cero pesos")},
    {"CeroNegativo", -0.0, U(u"cero pesos")},
    {"Uno", 1, U(u"un peso")},
    {"Quince", 15, U(u"quince pesos")},
    {"Dieciseis", 16, U(u"dieciséis pesos")},
    {"Veintiuno", 21, U(u"veintiún pesos")},
    {"Veintidos", 22, U(u"veintidós pesos")},
    {"Veintitres", 23, U(u"veintitrés pesos")},
    {"Veintiseis", 26, U(u"veintiséis pesos")},
    {"Treinta", 30, U(u"treinta pesos")},
    {"TreintaYUno", 31, U(u"treinta y un pesos")},
    {"NoventaYNueve", 99, U(u"noventa y nueve pesos")},
    {"Cien", 100, U(u"cien pesos")},
    {"CientoUno", 101, U(u"ciento un pesos")},
    {"CientoQuince", 115, U(u"ciento quince pesos")},
    {"Doscientos", 200, U(u"doscientos pesos")},
    {"Quinientos", 500, U(u"quinientos pesos")},
    {"Setecientos", 700, U(u"setecientos pesos")},
    {"Novecientos", 900, U(u"novecientos pesos")},
    {"Mil", 1000, U(u"mil pesos")},
    {"MilUno", 1001, U(u"mil un pesos")},
    {"VeintiunMil", 21000, U(u"veintiún mil pesos")},
    {"CienMil", 100000, U(u"cien mil pesos")},
    {"CientoUnMil", 101000, U(u"ciento un mil pesos")},
    {"CasiUnMillon", 999999.99,
     U(u"novecientos noventa y nueve mil novecientos noventa y nueve pesos con noventa y nueve centavos")},
    {"UnMillon", 1000000, U(u"un millón de pesos")},
    {"UnMillonUno", 1000001, U(u"un millón un pesos")},
    {"UnMillonConUnCentavo", 1000000.01, U(u"un millón de pesos con un centavo")},
    {"DosMillones", 2000000, U(u"dos millones de pesos")},
    {"VeintiunMillones", 21000000, U(u"veintiún millones de pesos")},
    {"CientoUnMillones", 101000000, U(u"ciento un millones de pesos")},
    {"MilMillones", 1000000000, U(u"mil millones de pesos")},
    {"MilDosMillonesMil", 1002001000, U(u"mil dos millones mil pesos")},
    {"UnBillon", 1000000000000, U(u"un billón de pesos")},
    {"UnBillonUnMillonUno", 1000001000001, U(u"un billón un millón un pesos")},
    {"BillonesConCentavos", 2500000000000.50,
     U(u"dos billones quinientos mil millones de pesos con cincuenta centavos")},
    {"ElMayor", 999999999999999,
     U(u"novecientos noventa y nueve billones novecientos noventa y nueve mil novecientos noventa y nueve millones "
       u"novecientos noventa y nueve mil novecientos noventa y nueve pesos")},
    {"UnCentavo", 0.01, U(u"cero pesos con un centavo")},
    {"CincoConCincuenta", 5.50, U(u"cinco pesos con cincuenta centavos")},
    {"VeintiunConVeintiun", 21.21, U(u"veintiún pesos con veintiún centavos")},
    // Rounding half away from zero at the cent, on the decimal the double stands for.
    {"MedioCentavoSube", 0.285, U(u"cero pesos con veintinueve centavos")},
    {"MedioCentavoBajoElPeso", 2.675, U(u"dos pesos con sesenta y ocho centavos")},
    {"MedioCentavoSobreUnPeso", 1.005, U(u"un peso con un centavo")},
    {"SumaConRuido", 0.1 + 0.2, U(u"cero pesos con treinta centavos")},
    {"MenosDeMedioCentavo", 0.004, U(u"cero pesos")},
    {"MedioCentavo", 0.005, U(u"cero pesos con un centavo")},
    {"RedondeaAlPeso", 0.995, U(u"un peso")},
    {"RedondeaAlMillon", 999999.995, U(u"un millón de pesos")},
};

// GoogleTest accepts only ASCII letters, digits and underscores in these names and needs them
// unique within the suite, so a new row needs a name without accents or blanks.
INSTANTIATE_TEST_SUITE_P(Cases, MontoEnLetrasWritten, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });

// The counterpart of Caso for amounts that are refused: the full message is compared, so a change
// of wording in the converter has to be made here too.
struct Rechazo {
    const char* nombre;
    double monto;
    QString mensaje;
};
void PrintTo(const Rechazo& c, std::ostream* os) { *os << c.nombre; }

class MontoEnLetrasRefused : public testing::TestWithParam<Rechazo> {};

TEST_P(MontoEnLetrasRefused, WithASpanishMessage)
{
    // The lambda needs no capture because GetParam() is a static member of the parameterised
    // fixture. The returned text is ignored, as this test is about the error alone.
    const zentra::Error error = Thrown([] { MontoEnLetras(GetParam().monto); });
    EXPECT_EQ(error.Message(), GetParam().mensaje);
    EXPECT_EQ(error.Code(), zentra::ErrorCode::Validation);
}

// The sign is judged before rounding: -0.001 is refused although it is less than half a cent,
// while -0.0 is accepted above as zero. Minus infinity must get the not-a-number message, so the
// test for a finite value has to win over the test for a negative one. The upper limit is 1e15:
// 999999999999999 is still written out above, and 999999999999999.7, though below the limit as a
// double, is already refused.
const Rechazo kRechazos[] = {
    {"Negativo", -1, U(u"No se puede escribir en letras un valor negativo.")},
    {"NegativoDeMenosDeUnCentavo", -0.001, U(u"No se puede escribir en letras un valor negativo.")},
    {"NoEsUnNumero", std::numeric_limits<double>::quiet_NaN(),
     U(u"No se puede escribir en letras un valor que no es un número.")},
    {"Infinito", std::numeric_limits<double>::infinity(),
     U(u"No se puede escribir en letras un valor que no es un número.")},
    {"MenosInfinito", -std::numeric_limits<double>::infinity(),
     U(u"No se puede escribir en letras un valor que no es un número.")},
    {"MilBillones", 1e15, U(u"No se puede escribir en letras un valor de mil billones o más.")},
    {"RedondeaAMilBillones", 999999999999999.7, U(u"No se puede escribir en letras un valor de mil billones o más.")},
    {"MuchoMas", 1e300, U(u"No se puede escribir en letras un valor de mil billones o más.")},
};

INSTANTIATE_TEST_SUITE_P(Cases, MontoEnLetrasRefused, testing::ValuesIn(kRechazos),
                         [](const testing::TestParamInfo<Rechazo>& i) { return std::string(i.param.nombre); });

}  // namespace
