#include "core/installer/script/script_document.h"

namespace pellam::installer {

namespace {
const CodeTranslation::Pair kEventModePairs[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
}  // namespace

// The 5 counts the pairs above.
const CodeTranslation kEventModeTranslation = {kEventModePairs, 5, false, 0, 0};

ScriptDocument::ProgressRange ScriptDocument::progressRange() const {
    ProgressRange range{events.size(), events.size()};
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i]->kind() == EventKind::ShowProgress && range.show == events.size()) range.show = i;
        if (events[i]->kind() == EventKind::HideProgress && range.hide == events.size()) range.hide = i;
    }
    return range;
}

}  // namespace pellam::installer
