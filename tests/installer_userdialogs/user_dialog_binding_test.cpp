// User dialogs made ready to run against the product's real variables: the
// name found without case, texts expanded, variables bound, failures
// reported, and what the dialog held written back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/installer/userdialogs/user_dialog_binding.h"
#include "core/installer/variables/script_variables.h"

namespace pellam::installer {
namespace {

// Keeps the messages in order, so a test can check both that something was reported and which
// report came last.
class RecordingHost : public ExpressionHost {
public:
    const char* sourceDirectory() override { return "A:"; }
    void reportError(const char* message) override { reports.push_back(message); }
    std::vector<std::string> reports;
};

// The defaults leave text and extra empty, so each call names only what its kind of control uses.
UserDialogControl Control(std::int32_t type, std::string variable, std::string text = {}, std::string extra = {}) {
    UserDialogControl c;
    c.controlType = type;
    c.controlVariable = std::move(variable);
    c.controlText = std::move(text);
    c.controlExtra = std::move(extra);
    return c;
}

// Each test gets a fresh dialog list and variables, so it may append controls or write values
// without affecting the others.
class UserDialogBinding : public ::testing::Test {
protected:
    void SetUp() override {
        UserDialog dialog;
        dialog.dialogName = "Options";
        dialog.dialogTitle = "Options for ${group}";
        dialog.controls = {
            Control(kControlLabel, "Install into ${progdir}"),
            Control(kControlEdit, "progdir"),
            Control(kControlComboBox, intName, {}, "Typical\nCompact\n${group} only"),
            Control(kControlTextView, {}, "Read me: $$5"),
            Control(kControlButton, {}, "&OK"),
        };
        dialogs.dialogs.push_back(dialog);
        // The lookup returns a bare pointer, null for an unknown name, so both are checked before
        // strcpy writes through them.
        ASSERT_NE(variables.findStringVariable("group"), nullptr);
        ASSERT_NE(variables.findStringVariable("progdir"), nullptr);
        std::strcpy(variables.findStringVariable("group"), "Pellam");
        std::strcpy(variables.findStringVariable("progdir"), "C:\\Pellam");
    }

    // The first integer variable of the product, whatever it is called.
    const char* intName = ProductVariables::IntName(0);
    ProductVariables variables;
    RecordingHost host;
    // Built from the two members above, which must stay declared before it because members are
    // initialised in that order.
    ExpressionServices services{variables, host};
    UserDialogList dialogs;
};

TEST_F(UserDialogBinding, FoundWithoutCaseWithTextsExpandedAndVariablesBound) {
    BoundUserDialog bound;
    ASSERT_EQ(BindUserDialog(dialogs, "OPTIONS", services, bound), BindResult::Ok);
    EXPECT_EQ(bound.title, "Options for Pellam");
    ASSERT_EQ(bound.controls.size(), 5u);
    EXPECT_EQ(bound.controls[0].caption, "Install into C:\\Pellam");
    EXPECT_EQ(bound.controls[1].text, "C:\\Pellam");
    // The address is compared, not the text: the bound control points at the product's own buffer,
    // through which the result is written back.
    EXPECT_EQ(bound.controls[1].stringVariable, variables.findStringVariable("progdir"));
    // The extra text is split at line breaks into items, with names expanded in each.
    EXPECT_EQ(bound.controls[2].items, (std::vector<std::string>{"Typical", "Compact", "Pellam only"}));
    // A doubled dollar sign stands for a single one and starts no name.
    EXPECT_EQ(bound.controls[3].text, "Read me: $5");
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(UserDialogBinding, WritesEditsAndSelectionsBack) {
    BoundUserDialog bound;
    ASSERT_EQ(BindUserDialog(dialogs, "options", services, bound), BindResult::Ok);
    const std::string longText(300, 'x');
    // Both lists run parallel to the controls: the long text belongs to the edit at 1, the
    // selection to the combo box at 2. Places for the other controls are only fillers.
    StoreUserDialogResults(bound, {"", longText, "", "", ""}, {0, 0, 2, 0, 0});
    // Of the 300 characters the last 45 are dropped.
    EXPECT_EQ(std::string(variables.findStringVariable("progdir")), std::string(255, 'x')) << "cut to 255";
    EXPECT_EQ(*variables.findIntVariable(intName), 2);
}

struct FailureCase {
    const char* name;
    UserDialogControl control;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UserDialogFailure : public UserDialogBinding, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UserDialogFailure, ReportsTheDialogAndBindsNothing) {
    // The bad control comes after five good ones, so an empty result shows that controls bound
    // before the failure are not left behind.
    dialogs.dialogs[0].controls.push_back(GetParam().control);
    BoundUserDialog bound;
    EXPECT_EQ(BindUserDialog(dialogs, "Options", services, bound), BindResult::Failed);
    ASSERT_FALSE(host.reports.empty());
    // Only the last report is compared, as a more detailed one may precede it.
    EXPECT_EQ(host.reports.back(), "Error evaluting user dialog Options");
    EXPECT_TRUE(bound.controls.empty());
}

// An edit needs a string variable and a combo box an integer one. In the last case progdir exists
// but is a string, so the name alone is not enough.
const FailureCase kFailures[] = {
    {"UnknownIntegerVariable", Control(kControlComboBox, "noSuchNumber", {}, "a\nb")},
    {"UnknownStringVariable", Control(kControlEdit, "noSuchText")},
    {"UnknownNameInACaption", Control(kControlCaptionButton, "${noSuchName}")},
    {"BadNameInATextView", Control(kControlTextView, {}, "${bad name}")},
    {"StringVariableNamedForACombo", Control(kControlComboBox, "progdir", {}, "a")},
};

INSTANTIATE_TEST_SUITE_P(Failures, UserDialogFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDialogBinding, AMissingDialogIsReportedByName) {
    BoundUserDialog bound;
    EXPECT_EQ(BindUserDialog(dialogs, "Extras", services, bound), BindResult::NotFound);
    ASSERT_EQ(host.reports.size(), 1u);
    // The name is reported as the caller gave it, and no second message follows.
    EXPECT_EQ(host.reports[0], "User dialog Extras not found");
}

TEST_F(UserDialogBinding, AtMostThirtyControls) {
    // Together with the fixture's five this makes 45 controls.
    for (int i = 0; i < 40; ++i) dialogs.dialogs[0].controls.push_back(Control(kControlButton, {}, "b"));
    BoundUserDialog bound;
    // Too many controls is not a failure: binding succeeds and those beyond the limit are left
    // out.
    ASSERT_EQ(BindUserDialog(dialogs, "Options", services, bound), BindResult::Ok);
    EXPECT_EQ(bound.controls.size(), kUserDialogMaxControls);
}

}  // namespace
}  // namespace pellam::installer
