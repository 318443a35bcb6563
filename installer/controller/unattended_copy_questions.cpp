#include "installer/controller/unattended_copy_questions.h"

namespace pellam::installer {

InUseDecision UnattendedCopyQuestions::destinationInUse(const std::string& destination) {
    const auto action = session_.answerFileInUse(destination);
    return action && *action == FileInUseAction::Defer ? InUseDecision::Defer : InUseDecision::Fail;
}

bool UnattendedCopyQuestions::retryInUse(const std::string& message) {
    session_.note("in-use question \"" + message + "\": not tried again");
    return false;
}

bool UnattendedCopyQuestions::retryFailedCopy(const std::string& message) {
    session_.error(message);
    return false;
}

int UnattendedCopyQuestions::chooseVersion(const VersionConflict& conflict, std::string& destination) {
    const auto choice = session_.answerVersionConflict(conflict.destination);
    // Without a choice the result is 2 and destination stays untouched; otherwise Replace gives 1
    // and any other choice gives -1.
    if (!choice) return 2;
    destination = conflict.destination;
    return *choice == VersionConflictChoice::Replace ? 1 : -1;
}

}  // namespace pellam::installer
