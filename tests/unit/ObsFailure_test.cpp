// The tool's failures for the OBS client's errors: each error becomes the
// failure of the same class, with the kind that decides the user's words,
// its technical text and its close code.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "logic/Obs.h"
#include "obsws/ObsWsErrors.h"

namespace {

struct Row {
    const char* name;
    std::function<void()> raise;  // throws the client's error
    FailureKind kind;
    int code;
    const std::type_info* type;  // the failure's class
};

}  // namespace

TEST(ObsFailure, EveryClientErrorBecomesTheFailureOfItsClassAndKind) {
    using namespace obsws;
    const Row rows[] = {
        {"refused", [] { throw ConnectError("t"); }, FailureKind::ObsUnreachable, 0, &typeid(ObsConnectError)},
        {"connect, no answer", [] { throw ConnectError("t", ErrorKind::NoAnswer); }, FailureKind::ObsNoAnswer, 0,
         &typeid(ObsConnectError)},
        {"wrong password", [] { throw NotIdentifiedError("t", ErrorKind::WrongPassword, 4009); },
         FailureKind::ObsWrongPassword, 4009, &typeid(ObsNotIdentifiedError)},
        {"closed", [] { throw NotIdentifiedError("t", ErrorKind::Closed, 1006); }, FailureKind::ObsClosed, 1006,
         &typeid(ObsNotIdentifiedError)},
        {"too large", [] { throw NotIdentifiedError("t", ErrorKind::MessageTooLarge, 1009); },
         FailureKind::ObsMessageTooLarge, 1009, &typeid(ObsNotIdentifiedError)},
        {"identification unanswered", [] { throw NotIdentifiedError("t", ErrorKind::NoAnswer); },
         FailureKind::ObsNoAnswer, 0, &typeid(ObsNotIdentifiedError)},
        {"cause unknown", [] { throw NotIdentifiedError("t"); }, FailureKind::ObsNotIdentified, 0,
         &typeid(ObsNotIdentifiedError)},
        {"request timed out", [] { throw TimeoutError("t"); }, FailureKind::ObsNoAnswer, 0, &typeid(ObsTimeoutError)},
        {"unreadable", [] { throw ProtocolError("t"); }, FailureKind::ObsProtocol, 0, &typeid(ObsProtocolError)},
        {"cancelled", [] { throw Error(ErrorKind::Cancelled, "t"); }, FailureKind::Cancelled, 0, &typeid(ObsWsError)},
    };
    for (const Row& row : rows) {
        try {
            try {
                row.raise();
            } catch (const obsws::Error& e) {
                Obs::throwAsFailure(e);
            }
            ADD_FAILURE() << row.name << ": nothing thrown";
        } catch (const Failure& f) {
            EXPECT_TRUE(typeid(f) == *row.type) << row.name << ": " << typeid(f).name();
            EXPECT_EQ(f.kind(), row.kind) << row.name;
            EXPECT_EQ(f.code(), row.code) << row.name;
            EXPECT_EQ(std::string(f.what()), "t") << row.name;
        }
    }
}
