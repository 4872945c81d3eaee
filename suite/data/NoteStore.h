#pragma once
// The note of one record, kept in GN_NOTAS through the provider DtsPGnNotas: one row per company,
// form, field and the record's value of that field. The note is read when the store is made and
// written back as any stored record is: by its key and the text as it was read. A note that another
// user changed, removed or created since it was read is neither overwritten nor written again:
// Error Conflict with the stale-record message ("El registro fue modificado o eliminado por otro
// usuario. Vuelva a consultar los datos."). Nothing is cached beyond the store's life: make one
// each time a note is shown.
#include "SClientDataSet.h"
#include <QString>

namespace zentra {

class SDCOMConnection;

struct NoteKey {
    int company = 0;
    QString form;   // NOM_FORM, at most 40 characters
    QString field;  // NOM_CAMP, at most 30
    QString value;  // VAL_CAMP, at most 60
};

class NoteStore {
public:
    // Reads the note over `connection` (not owned; it must outlive the store). Throws like
    // SClientDataSet::Open: no connection, the server's refusal; Validation for a key too long.
    NoteStore(SDCOMConnection* connection, NoteKey key);
    NoteStore(const NoteStore&) = delete;
    NoteStore& operator=(const NoteStore&) = delete;

    bool Exists() const;
    // The note's text; empty when there is none.
    QString Text() const;
    // A blank text deletes the note (nothing happens when there is none); any other text is
    // stored as it is, stamped with `user` (ACT_USUA) and the time. Afterwards the store holds
    // what was written; after a refusal (Conflict, a text too long) it holds what it read, and the
    // caller still has the text it was given (a dialog keeps it on screen to be copied).
    void Save(const QString& text, const QString& user);

private:
    NoteKey m_key;
    SClientDataSet m_notes;
};

}  // namespace zentra
