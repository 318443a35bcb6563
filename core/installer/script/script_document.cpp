/*
 * Holds the table that folds five stored event modes into three.
 */
#include "installer/script/script_document.h"

namespace pellam::installer {

namespace {
const CodeTranslation::Pair kEventModePairs[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
}  // namespace

// The 5 counts the pairs above.
const CodeTranslation kEventModeTranslation = {kEventModePairs, 5, false, 0, 0};

}  // namespace pellam::installer
