// Colombian public holidays and the business-day term of a request.
#include "CalendarioHabil.h"
#include "Error.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace nmantce;
using zentra::test::Refusal;
using zentra::test::U;

// Readable failures for dates and holiday lists.
QT_BEGIN_NAMESPACE
inline void PrintTo(QDate d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
QT_END_NAMESPACE
namespace nmantce {
// gtest finds this printer by argument-dependent lookup, so it has to stand in the namespace of
// Festivo; from the unnamed namespace below it would not be picked up.
inline void PrintTo(const Festivo& f, std::ostream* os)
{
    *os << f.fecha.toString(Qt::ISODate).toStdString() << ' ' << f.nombre.toStdString();
}
}  // namespace nmantce

namespace {

// Impossible parts such as 30 February give an invalid QDate and no error, so a mistyped row shows
// up as a failed comparison.
QDate D(int ano, int mes, int dia) { return QDate(ano, mes, dia); }

// ---------------------------------------------------------------- Easter

struct Pascua {
    int ano;
    QDate domingo;
};
void PrintTo(const Pascua& c, std::ostream* os) { *os << c.ano; }

class EasterSunday : public testing::TestWithParam<Pascua> {};

TEST_P(EasterSunday, FollowsTheGregorianComputus)
{
    EXPECT_EQ(DomingoDePascua(GetParam().ano), GetParam().domingo);
    // Checks the table itself: a mistyped expected date that is not a Sunday fails here, apart
    // from any result of the calculation.
    EXPECT_EQ(GetParam().domingo.dayOfWeek(), Qt::Sunday);
}

// The rows reach close to both ends of the range Easter can take: 23 March 2008 is one day after
// the earliest possible date, and 25 April 2038 is the latest. 1984 is the first year the calendar
// accepts.
const Pascua kPascuas[] = {
    {1984, D(1984, 4, 22)}, {2000, D(2000, 4, 23)}, {2008, D(2008, 3, 23)}, {2011, D(2011, 4, 24)},
    {2024, D(2024, 3, 31)}, {2025, D(2025, 4, 20)}, {2026, D(2026, 4, 5)},  {2027, D(2027, 3, 28)},
    {2030, D(2030, 4, 21)}, {2038, D(2038, 4, 25)},
};

// The year becomes the test's name, so a year may appear once in the table; gtest refuses repeated
// names.
INSTANTIATE_TEST_SUITE_P(Cases, EasterSunday, testing::ValuesIn(kPascuas),
                         [](const testing::TestParamInfo<Pascua>& i) { return std::to_string(i.param.ano); });

// ---------------------------------------------------------------- holidays of a year

TEST(ColombianHolidays, TheHolidaysOf2026AreEighteenWithTheirNames)
{
    // The lists are compared element by element, so order and spelling count as much as the dates.
    // The movable rows hang from Easter, 5 April 2026: three and two days before it for Jueves and
    // Viernes Santo, then 43, 64 and 71 days after it for 18 May, 8 June and 15 June.
    const QList<Festivo> esperados = {
        {D(2026, 1, 1), U(u"Año Nuevo")},
        {D(2026, 1, 12), U(u"Día de los Reyes Magos")},
        {D(2026, 3, 23), U(u"Día de San José")},
        {D(2026, 4, 2), U(u"Jueves Santo")},
        {D(2026, 4, 3), U(u"Viernes Santo")},
        {D(2026, 5, 1), U(u"Día del Trabajo")},
        {D(2026, 5, 18), U(u"Ascensión del Señor")},
        {D(2026, 6, 8), U(u"Corpus Christi")},
        {D(2026, 6, 15), U(u"Sagrado Corazón de Jesús")},
        {D(2026, 6, 29), U(u"San Pedro y San Pablo")},
        {D(2026, 7, 20), U(u"Día de la Independencia")},
        {D(2026, 8, 7), U(u"Batalla de Boyacá")},
        {D(2026, 8, 17), U(u"Asunción de la Virgen")},
        {D(2026, 10, 12), U(u"Día de la Raza")},
        {D(2026, 11, 2), U(u"Día de Todos los Santos")},
        {D(2026, 11, 16), U(u"Independencia de Cartagena")},
        {D(2026, 12, 8), U(u"Inmaculada Concepción")},
        {D(2026, 12, 25), U(u"Navidad")},
    };
    EXPECT_EQ(FestivosDelAno(2026), esperados);
}

TEST(ColombianHolidays, TwoHolidaysOnOneMondayAreOneDateWithBothNames)
{
    // 2025: Sagrado Corazón (Easter + 71) and San Pedro y San Pablo (29 June, a Sunday) on 30 June.
    const QList<Festivo> festivos = FestivosDelAno(2025);
    // One less than the eighteen of 2026, because the two holidays that meet on 30 June share a
    // single entry.
    EXPECT_EQ(festivos.size(), 17);
    // FechasDe gives a set, which drops repeated dates; equal sizes therefore prove that no date
    // is listed twice.
    EXPECT_EQ(FechasDe(festivos).size(), festivos.size());
    EXPECT_TRUE(festivos.contains(Festivo{D(2025, 6, 30), U(u"Sagrado Corazón de Jesús; San Pedro y San Pablo")}));
}

TEST(ColombianHolidays, ARangeOfYearsHoldsEachYearInOrder)
{
    const QList<Festivo> festivos = FestivosDeLosAnos(2025, 2027);
    EXPECT_EQ(festivos, FestivosDelAno(2025) + FestivosDelAno(2026) + FestivosDelAno(2027));
    EXPECT_EQ(festivos.first().fecha, D(2025, 1, 1));
    EXPECT_EQ(festivos.last().fecha, D(2027, 12, 25));
    // A range whose first year is after its last is an empty list, not a refusal.
    EXPECT_TRUE(FestivosDeLosAnos(2027, 2026).isEmpty());
}

struct Trasladado {
    const char* nombre;
    int ano;
    QString festivo;
    QDate fecha;
};
void PrintTo(const Trasladado& c, std::ostream* os) { *os << c.nombre; }

class MovedHoliday : public testing::TestWithParam<Trasladado> {};

TEST_P(MovedHoliday, FallsOnItsMonday)
{
    const Trasladado& c = GetParam();
    const QList<Festivo> festivos = FestivosDelAno(c.ano);
    // The search is by the complete name. A holiday that shares its date with another carries both
    // names joined by a semicolon, so it would not be found here; San Pedro y San Pablo of 2025
    // could not be a row of this table.
    const auto f =
        std::find_if(festivos.begin(), festivos.end(), [&](const Festivo& x) { return x.nombre == c.festivo; });
    // Has to stop the test, since the next line dereferences the iterator.
    ASSERT_NE(f, festivos.end()) << c.festivo.toStdString();
    EXPECT_EQ(f->fecha, c.fecha);
}

// The rows tied to Easter are fixed distances from that Sunday: 20 April 2025 plus 43 days is 2
// June and plus 64 is 23 June, while 31 March 2024 plus 71 is 10 June. The other moved ones go
// forward to the next Monday, as 19 March 2024, a Tuesday, goes to the 25th, and stay put when
// they already fall on one.
const Trasladado kTrasladados[] = {
    // 6 January 2027 is a Wednesday.
    {"Reyes2027DelMiercolesAlLunes", 2027, U(u"Día de los Reyes Magos"), D(2027, 1, 11)},
    {"Reyes2025EnLunesSeQueda", 2025, U(u"Día de los Reyes Magos"), D(2025, 1, 6)},
    {"SanJose2024", 2024, U(u"Día de San José"), D(2024, 3, 25)},
    {"TodosLosSantos2026DelDomingo", 2026, U(u"Día de Todos los Santos"), D(2026, 11, 2)},
    {"Asuncion2026DelSabado", 2026, U(u"Asunción de la Virgen"), D(2026, 8, 17)},
    {"DiaDeLaRaza2025", 2025, U(u"Día de la Raza"), D(2025, 10, 13)},
    {"Cartagena2027", 2027, U(u"Independencia de Cartagena"), D(2027, 11, 15)},
    {"Ascension2025", 2025, U(u"Ascensión del Señor"), D(2025, 6, 2)},
    {"Corpus2025", 2025, U(u"Corpus Christi"), D(2025, 6, 23)},
    {"SagradoCorazon2024", 2024, U(u"Sagrado Corazón de Jesús"), D(2024, 6, 10)},
    // Fixed ones stay on their day, whatever it is.
    {"IndependenciaEnDomingo2025", 2025, U(u"Día de la Independencia"), D(2025, 7, 20)},
    {"ViernesSanto2027", 2027, U(u"Viernes Santo"), D(2027, 3, 26)},
};

INSTANTIATE_TEST_SUITE_P(Cases, MovedHoliday, testing::ValuesIn(kTrasladados),
                         [](const testing::TestParamInfo<Trasladado>& i) { return std::string(i.param.nombre); });

// ---------------------------------------------------------------- the term of a request

struct Plazo {
    const char* nombre;
    QDate solicitud;
    int dias;
    QDate vence;
};
void PrintTo(const Plazo& c, std::ostream* os) { *os << c.nombre; }

class BusinessDayTerm : public testing::TestWithParam<Plazo> {
protected:
    // Both years are needed because some terms start in or run into January 2027. Without the
    // holidays of 2027, five days from Friday 8 January would end on the 15th instead of the 18th,
    // as Monday 11 would count.
    const QSet<QDate> festivos = FechasDe(FestivosDeLosAnos(2026, 2027));
};

TEST_P(BusinessDayTerm, IsDueOnTheNthBusinessDayAfterTheRequest)
{
    const Plazo& c = GetParam();
    EXPECT_EQ(VenceEn(c.solicitud, c.dias, festivos), c.vence);
    // The count leaves out the first date and takes in the last, which makes it the inverse of
    // VenceEn. From Saturday 19 December 2026 to the 28th it takes 21, 22, 23, 24 and 28, which is
    // 5.
    EXPECT_EQ(DiasHabilesEntre(c.solicitud, c.vence, festivos), c.dias);
    // Swapped dates give the same count with its sign changed, over the same days. Leaving out the
    // 28th and taking in Saturday 19 instead would give 4 for that row, not 5.
    EXPECT_EQ(DiasHabilesEntre(c.vence, c.solicitud, festivos), -c.dias);
    EXPECT_FALSE(EstaVencida(c.solicitud, c.dias, c.vence, festivos)) << "the due day is within the term";
    // The term ends with the calendar day, not with the next business day: in the row of zero days
    // the due day is Saturday 19 December and Sunday 20 is already late.
    EXPECT_TRUE(EstaVencida(c.solicitud, c.dias, c.vence.addDays(1), festivos));
}

// The day of the request does not count, so a Friday, Saturday and Sunday before the same week
// share one due date. With zero days the request date comes back as it is, even on a Saturday.
const Plazo kPlazos[] = {
    // Friday 25 December 2026 is Christmas.
    {"ViernesAntesDeNavidad", D(2026, 12, 18), 5, D(2026, 12, 28)},
    {"SabadoAntesDeNavidad", D(2026, 12, 19), 5, D(2026, 12, 28)},
    {"DomingoAntesDeNavidad", D(2026, 12, 20), 5, D(2026, 12, 28)},
    {"ElDiaDeNavidad", D(2026, 12, 25), 5, D(2027, 1, 4)},
    // Across New Year; Reyes 2027 is kept on Monday 11, so Wednesday 6 January counts.
    {"FinDeAnoYReyes", D(2026, 12, 30), 5, D(2027, 1, 7)},
    {"AntesDeReyesTrasladado", D(2027, 1, 5), 5, D(2027, 1, 13)},
    {"ViernesAntesDeReyesTrasladado", D(2027, 1, 8), 5, D(2027, 1, 18)},
    {"SemanaSanta", D(2026, 3, 30), 5, D(2026, 4, 8)},
    {"PuenteDeSanJose", D(2026, 3, 20), 1, D(2026, 3, 24)},
    {"PuenteDeLaIndependencia", D(2026, 7, 17), 1, D(2026, 7, 21)},
    {"UnaSemanaSinFestivos", D(2026, 9, 7), 5, D(2026, 9, 14)},
    {"SinDiasEsElMismoDia", D(2026, 12, 19), 0, D(2026, 12, 19)},
};

INSTANTIATE_TEST_SUITE_P(Cases, BusinessDayTerm, testing::ValuesIn(kPlazos),
                         [](const testing::TestParamInfo<Plazo>& i) { return std::string(i.param.nombre); });

TEST(BusinessDays, OnlyTheHolidaysTheCallerPassesCount)
{
    const QDate viernes = D(2026, 12, 18);
    // With no holidays passed, weekends are still skipped but Christmas counts: 21, 22, 23, 24 and
    // 25 December make the five days.
    EXPECT_EQ(VenceEn(viernes, DiasHabilesParaDecidir, {}), D(2026, 12, 25));
    // The caller's set may hold days that are no public holiday, such as 24 December; the count is
    // then 21, 22, 23, 28 and 29.
    EXPECT_EQ(VenceEn(viernes, DiasHabilesParaDecidir, {D(2026, 12, 24), D(2026, 12, 25)}), D(2026, 12, 29));
    EXPECT_TRUE(EsDiaHabil(D(2026, 12, 24), FechasDe(FestivosDelAno(2026))));
    EXPECT_FALSE(EsDiaHabil(D(2026, 12, 24), {D(2026, 12, 24)}));
}

TEST(BusinessDays, AreCountedOverAMonthAndAYear)
{
    // The holidays of 2026 are enough for the ranges below, because the first date is left out of
    // the count: 31 December 2025 only serves to let 1 January in.
    const QSet<QDate> festivos = FechasDe(FestivosDelAno(2026));
    // December 2026 after the 1st: 22 weekdays less 8 and 25 December.
    EXPECT_EQ(DiasHabilesEntre(D(2026, 12, 1), D(2026, 12, 31), festivos), 20);
    // The whole of 2026: 261 weekdays, and every one of its 18 holidays falls on a weekday.
    EXPECT_EQ(DiasHabilesEntre(D(2025, 12, 31), D(2026, 12, 31), festivos), 243);
    // From a date to itself there is nothing to count, whether or not it is a business day.
    EXPECT_EQ(DiasHabilesEntre(D(2026, 12, 25), D(2026, 12, 25), festivos), 0);
}

struct Rechazo {
    const char* nombre;
    // Held as a callable so that the error is raised inside Refusal, when the test runs, and not
    // while the table is being built.
    std::function<void()> llamada;
    QString mensaje;
};
void PrintTo(const Rechazo& c, std::ostream* os) { *os << c.nombre; }

class CalendarRefusal : public testing::TestWithParam<Rechazo> {};

TEST_P(CalendarRefusal, SaysWhatIsWrong)
{
    EXPECT_EQ(Refusal(GetParam().llamada), GetParam().mensaje);
}

// The two years lie just outside the accepted range, one on each side, and the messages quote the
// rejected value. DomingoDePascua is called directly to show that it checks the range by itself.
const Rechazo kRechazos[] = {
    {"SolicitudSinFecha", [] { VenceEn(QDate(), 5, {}); }, U(u"La fecha de la solicitud no es válida.")},
    {"PlazoNegativo", [] { VenceEn(D(2026, 12, 18), -1, {}); }, U(u"El plazo de -1 días hábiles no es válido.")},
    {"ConteoSinFechaInicial", [] { DiasHabilesEntre(QDate(), D(2026, 12, 18), {}); },
     U(u"La fecha inicial no es válida.")},
    {"ConteoSinFechaFinal", [] { DiasHabilesEntre(D(2026, 12, 18), QDate(), {}); }, U(u"La fecha final no es válida.")},
    {"VencidaSinDia", [] { EstaVencida(D(2026, 12, 18), 5, QDate(), {}); }, U(u"La fecha a revisar no es válida.")},
    {"AnoAntesDeLaLey", [] { FestivosDelAno(1983); },
     U(u"Los festivos de Colombia se calculan para los años 1984 a 9999; el año 1983 queda por fuera.")},
    {"PascuaFueraDeRango", [] { DomingoDePascua(10000); },
     U(u"Los festivos de Colombia se calculan para los años 1984 a 9999; el año 10000 queda por fuera.")},
};

INSTANTIATE_TEST_SUITE_P(Cases, CalendarRefusal, testing::ValuesIn(kRechazos),
                         [](const testing::TestParamInfo<Rechazo>& i) { return std::string(i.param.nombre); });

}  // namespace
