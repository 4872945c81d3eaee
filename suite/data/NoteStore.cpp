/*
 * Reads, writes and deletes one row of GN_NOTAS through a dataset set up in code. The constructor
 * defines the fields, binds the key and opens the dataset, so the other methods work on a row
 * already read. Save deletes, edits or inserts according to whether that read found a row.
 */
#include "NoteStore.h"
#include "Error.h"
#include <QDateTime>

namespace zentra {

namespace {
// The server's words for a record changed by someone else since it was read.
QString StaleNote()
{
    return QStringLiteral("El registro fue modificado o eliminado por otro usuario. Vuelva a consultar los datos.");
}
}  // namespace

NoteStore::NoteStore(SDCOMConnection* connection, NoteKey key)
    : m_key(std::move(key)), m_notes(nullptr, QStringLiteral("CdsGnNotas"))
{
    m_notes.SetProviderName(QStringLiteral("DtsPGnNotas"));
    m_notes.SetSMainTable(QStringLiteral("GN_NOTAS"));
    m_notes.SetRemoteServer(connection);
    // The key columns take part in the WHERE, so a write reaches this note's row and no other.
    const int keyFlags = pfInUpdate | pfInWhere | pfInKey;
    (new SField(&m_notes, QStringLiteral("COD_EMPR"), FieldType::SmallInt))->SetProviderFlags(keyFlags);
    (new SField(&m_notes, QStringLiteral("NOM_FORM"), FieldType::String, 40))->SetProviderFlags(keyFlags);
    (new SField(&m_notes, QStringLiteral("NOM_CAMP"), FieldType::String, 30))->SetProviderFlags(keyFlags);
    (new SField(&m_notes, QStringLiteral("VAL_CAMP"), FieldType::String, 60))->SetProviderFlags(keyFlags);
    // The text as read is part of the WHERE: a text changed meanwhile matches no row.
    (new SField(&m_notes, QStringLiteral("TEX_NOTA"), FieldType::String, 4000))
        ->SetProviderFlags(pfInUpdate | pfInWhere);
    (new SField(&m_notes, QStringLiteral("ACT_USUA"), FieldType::String, 8))->SetProviderFlags(pfInUpdate);
    (new SField(&m_notes, QStringLiteral("ACT_HORA"), FieldType::DateTime))->SetProviderFlags(pfInUpdate);
    m_notes.SQL().Add(
        QStringLiteral("SELECT COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP, TEX_NOTA, ACT_USUA, ACT_HORA FROM GN_NOTAS"));
    m_notes.SQL().Add(QStringLiteral(
        "WHERE COD_EMPR = :CODEMPR AND NOM_FORM = :NOMFORM AND NOM_CAMP = :NOMCAMP AND VAL_CAMP = :VALCAMP"));
    // The key argument was moved from in the initialiser list, so its values are taken from m_key.
    m_notes.ParamByName(QStringLiteral("CODEMPR")).SetAsInteger(m_key.company);
    m_notes.ParamByName(QStringLiteral("NOMFORM")).SetAsString(m_key.form);
    m_notes.ParamByName(QStringLiteral("NOMCAMP")).SetAsString(m_key.field);
    m_notes.ParamByName(QStringLiteral("VALCAMP")).SetAsString(m_key.value);
    m_notes.Open();
}

bool NoteStore::Exists() const { return !m_notes.IsEmpty(); }

QString NoteStore::Text() const
{
    return Exists() ? m_notes.FieldByName(QStringLiteral("TEX_NOTA"))->AsString() : QString();
}

void NoteStore::Save(const QString& text, const QString& user)
{
    // Trimmed only for this test: a text of spaces counts as blank, but " a " is stored with its
    // spaces.
    if (text.trimmed().isEmpty()) {
        if (Exists()) m_notes.Delete();
        return;
    }
    // Decided by what was read at the start, not by what the table holds now; a note created since
    // then shows up below as a duplicate key.
    if (Exists()) {
        m_notes.Edit();
    } else {
        m_notes.Insert();
        m_notes.FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(m_key.company);
        m_notes.FieldByName(QStringLiteral("NOM_FORM"))->SetAsString(m_key.form);
        m_notes.FieldByName(QStringLiteral("NOM_CAMP"))->SetAsString(m_key.field);
        m_notes.FieldByName(QStringLiteral("VAL_CAMP"))->SetAsString(m_key.value);
    }
    // The assignments are inside the try as well, so a value refused by its field also ends the
    // edit.
    try {
        m_notes.FieldByName(QStringLiteral("TEX_NOTA"))->SetAsString(text);
        m_notes.FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(user);
        m_notes.FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(QDateTime::currentDateTime());
        m_notes.Post();
    } catch (const Error& e) {
        // Leaves the edit or insert begun above, so Exists and Text again tell what was read.
        m_notes.Cancel();
        // The other user's note, created since this one was read, is theirs: not overwritten.
        if (e.Code() == ErrorCode::DuplicateKey) throw Error(StaleNote(), ErrorCode::Conflict);
        throw;
    } catch (...) {
        // Not everything thrown is an Error, AskedAheadEnd for one, and the dataset must leave its
        // edit state then too.
        m_notes.Cancel();
        throw;
    }
}

}  // namespace zentra
