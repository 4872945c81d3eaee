/*
 * Keeps the message also as UTF-8 bytes, which what() points into.
 */
#include "Error.h"

namespace zentra {

Error::Error(QString message, ErrorCode code, QString details)
    : m_message(std::move(message)), m_code(code), m_details(std::move(details)), m_utf8(m_message.toUtf8())
{
}

}  // namespace zentra
