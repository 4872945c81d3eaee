#include "Error.h"

namespace zentra {

Error::Error(QString message, ErrorCode code)
    : m_message(std::move(message)), m_code(code), m_utf8(m_message.toUtf8())
{
}

}  // namespace zentra
