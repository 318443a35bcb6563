#pragma once
// Where a failed registry or INI operation goes. InstallOperations
// (installer/operations) implements it: it shows the message in its error
// box, or only flags it when it is quiet.

#include <string>

namespace pellam::installer {

class OperationFailures {
public:
    virtual ~OperationFailures() = default;
    virtual void reportFailure(const std::string& message) = 0;
    // A change was made but its record did not reach the log. The caller
    // takes the change back on the spot and fails; the installation must not
    // go on with changes no log knows.
    virtual void reportLogFailure() { reportFailure("The log file could not be written"); }
};

}  // namespace pellam::installer
