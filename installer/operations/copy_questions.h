#pragma once
// What the copy engine asks the user: to retry a replacement that found the
// destination in use, to retry a failed copy, and which of two versioned
// files of different kinds to keep.

#include <string>

#include "core/installer/copyrules/copy_rules.h"

namespace pellam::installer {

struct VersionConflict {
    std::string newFile;
    std::string destination;
    FileVersionFacts newFacts;
    FileVersionFacts destinationFacts;
};

// What becomes of a destination found in use, decided before the script's
// own in-use mode is consulted.
enum class InUseDecision { AsScripted, Defer, Fail };

class CopyQuestions {
public:
    virtual ~CopyQuestions() = default;
    // Asked once per copy, the first time `destination` is found in use.
    // Someone at the screen is asked as the script says (AsScripted); a
    // run without anyone answers from elsewhere.
    virtual InUseDecision destinationInUse(const std::string& destination) {
        (void)destination;
        return InUseDecision::AsScripted;
    }
    // The in-use message with Retry and Cancel; true for Retry.
    virtual bool retryInUse(const std::string& message) = 0;
    // The failed-copy message with Retry and Cancel; true for Retry.
    virtual bool retryFailedCopy(const std::string& message) = 0;
    // The version conflict: +1 replace (with `destination` possibly changed
    // by the user), -1 keep, 2 when it cannot be asked.
    virtual int chooseVersion(const VersionConflict& conflict, std::string& destination) = 0;
};

// The program's message box and the language module's "DLGAOW".
class DialogCopyQuestions : public CopyQuestions {
public:
    bool retryInUse(const std::string& message) override;
    bool retryFailedCopy(const std::string& message) override;
    int chooseVersion(const VersionConflict& conflict, std::string& destination) override;
};

}  // namespace pellam::installer
