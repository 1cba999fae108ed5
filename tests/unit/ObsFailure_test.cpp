// The tool's failures for the OBS client's errors: each error becomes a
// failure with the kind that decides the user's words, its technical text,
// its close code, and whether the link is not identified.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "logic/Obs.h"
#include "obsws/ObsWsErrors.h"

namespace {

// One error and the failure expected from it. The error is thrown from a function so that it keeps
// its own class on the way to the handler, and code is 0 where the error carries no close code.
struct Row {
    const char* name;
    std::function<void()> raise;  // throws the client's error
    FailureKind kind;
    int code;
    LinkFailure link;
};

}  // namespace

TEST(ObsFailure, EveryClientErrorBecomesAFailureOfItsKindAndLink) {
    using namespace obsws;
    // The link depends on the error's class and not on its kind: NoAnswer gives Failed from a
    // ConnectError but Unidentified from a NotIdentifiedError. Errors built without a kind get the
    // default of their class, such as ObsUnreachable for ConnectError.
    const Row rows[] = {
        {"refused", [] { throw ConnectError("t"); }, FailureKind::ObsUnreachable, 0, LinkFailure::Failed},
        {"connect, no answer", [] { throw ConnectError("t", ErrorKind::NoAnswer); }, FailureKind::ObsNoAnswer, 0,
         LinkFailure::Failed},
        {"wrong password", [] { throw NotIdentifiedError("t", ErrorKind::WrongPassword, 4009); },
         FailureKind::ObsWrongPassword, 4009, LinkFailure::Unidentified},
        {"closed", [] { throw NotIdentifiedError("t", ErrorKind::Closed, 1006); }, FailureKind::ObsClosed, 1006,
         LinkFailure::Unidentified},
        {"too large", [] { throw NotIdentifiedError("t", ErrorKind::MessageTooLarge, 1009); },
         FailureKind::ObsMessageTooLarge, 1009, LinkFailure::Unidentified},
        {"identification unanswered", [] { throw NotIdentifiedError("t", ErrorKind::NoAnswer); },
         FailureKind::ObsNoAnswer, 0, LinkFailure::Unidentified},
        {"cause unknown", [] { throw NotIdentifiedError("t"); }, FailureKind::ObsNotIdentified, 0,
         LinkFailure::Unidentified},
        {"request timed out", [] { throw TimeoutError("t"); }, FailureKind::ObsNoAnswer, 0, LinkFailure::Failed},
        {"unreadable", [] { throw ProtocolError("t"); }, FailureKind::ObsProtocol, 0, LinkFailure::Failed},
        {"cancelled", [] { throw Error(ErrorKind::Cancelled, "t"); }, FailureKind::Cancelled, 0, LinkFailure::Failed},
    };
    for (const Row& row : rows) {
        try {
            // Two levels are needed, because what a handler throws is not caught by the handlers
            // of the same try; the outer one receives the converted Failure.
            try {
                row.raise();
            } catch (const obsws::Error& e) {
                throw Obs::failureOf(e);
            }
            // Reached only when raise returns normally, which would otherwise let the row pass
            // unchecked.
            ADD_FAILURE() << row.name << ": nothing thrown";
        } catch (const Failure& f) {
            EXPECT_EQ(f.link(), row.link) << row.name;
            EXPECT_EQ(f.kind(), row.kind) << row.name;
            EXPECT_EQ(f.code(), row.code) << row.name;
            EXPECT_EQ(std::string(f.what()), "t") << row.name;
        }
    }
}
