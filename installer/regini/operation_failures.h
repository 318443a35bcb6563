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
};

}  // namespace pellam::installer
