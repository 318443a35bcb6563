#pragma once
// The copy engine's questions in an unattended run: nobody can close a
// program that holds a file, so nothing is tried again, and a destination
// in use is deferred to the restart or fails as the answers file says,
// whatever the script's own in-use mode (without an answer it fails); the
// version conflict takes the answers file's choice, and fails without one.
// Every question and its answer goes into the unattended log.

#include "core/installer/unattended/unattended_session.h"
#include "installer/operations/copy_questions.h"

namespace pellam::installer {

class UnattendedCopyQuestions : public CopyQuestions {
public:
    explicit UnattendedCopyQuestions(UnattendedSession& session) : session_(session) {}

    InUseDecision destinationInUse(const std::string& destination) override;
    bool retryInUse(const std::string& message) override;
    bool retryFailedCopy(const std::string& message) override;
    int chooseVersion(const VersionConflict& conflict, std::string& destination) override;

private:
    UnattendedSession& session_;
};

}  // namespace pellam::installer
