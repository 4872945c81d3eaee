#pragma once
// The demo data set: companies 1 (ZENTRA DEMOSTRACION S.A.S., NIT 900123456) and 2 (SERVICIO
// NACIONAL DE APRENDIZAJE SENA, NIT 899999034) with a logo; employees with several contracts;
// yearly and definitive severance settlements; prototype 10 "ANTICIPO CESANTIAS" (concepts 120,
// factor 1, and 121, factor 0) in every company's NM_PACES and a blocked prototype 90; stored
// advances with concept lines; a GN_CORMT row for NM_ANTCE in company 1 only; help keys of
// "ZBiEmple"; and an administrator of type "AD" allowed on both companies.
// Then, each step a transaction of its own as a clerk's work would be, the procedures of the
// advances in several states: company 1's advance 1 approved (a house, with its documents), 2
// delivered (education), 3 requested two days ago; company 2's advance 1 with its documents
// verified and overdue, 2 rejected with its reason. On SQLite the history names the demo's
// administrator; on PostgreSQL the role that installs it.
// The administrator's password always comes from the caller (a setting or a prompt).
#include "ServerAdmin.h"

namespace zentra {

inline constexpr char kDemoAdminCode[] = "ADMIN";

// Installs the demo into `db` (the schema is applied first) in one transaction. Refuses a
// database that already holds companies, and an empty password.
void InstallDemo(AdminConnection& db, const QString& adminPassword,
                 const QString& adminCode = QString::fromLatin1(kDemoAdminCode),
                 HashStrength strength = HashStrength::Interactive);

// Creates `file` as a new SQLite database with schema and demo. Refuses an existing file; leaves
// nothing behind when it fails.
void CreateDemoSqliteDatabase(const QString& file, const QString& adminPassword,
                              HashStrength strength = HashStrength::Interactive);

// The demo companies' logo: a small PNG, base64 text as GN_EMPRE.BMP_REPO holds it.
QString DemoLogoBase64();
// A one-page PDF that says `text`: the demo's scanned documents.
QByteArray DemoDocumentPdf(const QString& text);

}  // namespace zentra
