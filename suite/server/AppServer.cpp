/*
 * Answers a batch one question at a time through Open or ExecRemoteFunction, stopping at the first
 * thrown Error; a function that merely returns a nonzero result does not stop it.
 */
#include "AppServer.h"

namespace zentra {

std::vector<Reply> IAppServer::AskMany(const std::vector<Question>& questions)
{
    std::vector<Reply> replies(questions.size());
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        Reply& r = replies[i];
        try {
            if (q.IsFunction()) r.functionResult = ExecRemoteFunction(q.function, q.args, r.result, r.error);
            else r.rows = Open(q.provider, q.sql, q.values);
            r.answered = true;
        } catch (const Error& e) {
            r.answered = true;
            r.failure = std::make_shared<const Error>(e);
            break;
        }
    }
    return replies;
}

}  // namespace zentra
