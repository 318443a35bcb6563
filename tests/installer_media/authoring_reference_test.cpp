// The reference of the authoring tool's README: the table it is generated
// from covers every field of every event kind (and nothing else), the
// README holds what the table generates, and the example project it points
// to builds and loads. PELLAM_WRITE_AUTHORING_REFERENCE=1 writes the
// README's reference anew after a change to the table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "companions/authoring/field_reference.h"
#include "companions/authoring/project_file.h"
#include "companions/authoring/script_builder.h"
#include "core/installer/script/script_events.h"
#include "core/installer/script/script_reader.h"
#include "tests/support/test_files.h"

namespace pellam::authoring {
namespace {

namespace fs = std::filesystem;

// Holds the table of field references against its two counterparts, the event layouts of the
// script format and the README text, and then takes the example project through building and
// loading. The first test compares in both directions, so a field without an entry fails as surely
// as an entry without a field. The second normally only compares, but in its writing mode it
// changes the README under AUTHORING_DIR itself. The third writes its installation into a scratch
// directory and reads it back with the installer's own script loader.
constexpr char kBegin[] = "<!-- begin reference -->\n";
// Both markers include their newline, so the generated text begins on the line after the first and
// must end right where the second begins.
constexpr char kEnd[] = "<!-- end reference -->\n";

TEST(AuthoringReference, TheTableCoversEveryFieldOfEveryKindAndNothingElse) {
    std::set<std::pair<std::string, std::string>> layout;
    for (installer::EventKind kind : installer::AllEventKinds()) {
        const auto code = static_cast<std::int32_t>(kind);
        const std::string name = installer::EventKindName(code);
        const auto fields = EventLayoutFields(code);
        ASSERT_GE(fields.size(), 4u) << name;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The first four fields are common to every kind and go in under an empty owner, so
            // the set holds them once; from index 4 on the owner is the kind's name. The table
            // marks its common entries with a null kind, which the reverse check below turns into
            // the same empty string.
            const std::string owner = i < 4 ? std::string() : name;
            layout.insert({owner, fields[i].name});
            const FieldReference* field = FindFieldReference(name, fields[i].name);
            ASSERT_NE(field, nullptr) << name << "." << fields[i].name << " has no entry";
            // A number field is described as one, a text as a text.
            const bool number = field->sort == FieldSort::Number || field->sort == FieldSort::YesNo;
            EXPECT_EQ(number, fields[i].number) << name << "." << fields[i].name;
        }
    }
    // The other direction: an entry whose kind and field are in no layout is counted 0 times and
    // fails.
    for (const FieldReference& field : EventFieldReferences()) {
        EXPECT_EQ(layout.count({field.kind != nullptr ? field.kind : "", field.field}), 1u)
            << (field.kind != nullptr ? field.kind : "every event") << "." << field.field << " is no field";
    }
    // Equal sizes are required first because the loop uses one index for both lists, which must
    // also be in the same order.
    ASSERT_EQ(EventKindReferences().size(), installer::AllEventKinds().size());
    for (std::size_t i = 0; i < EventKindReferences().size(); ++i) {
        EXPECT_STREQ(EventKindReferences()[i].kind,
                     installer::EventKindName(static_cast<std::int32_t>(installer::AllEventKinds()[i])));
    }
}

TEST(AuthoringReference, TheReadmeHoldsWhatTheTableGenerates) {
    const std::string path = std::string(AUTHORING_DIR) + "/README.md";
    std::string readme = test::ReadWholeFile(path);
    const std::size_t begin = readme.find(kBegin);
    const std::size_t end = readme.find(kEnd);
    ASSERT_NE(begin, std::string::npos) << path << " has no " << kBegin;
    ASSERT_NE(end, std::string::npos) << path << " has no " << kEnd;
    const std::size_t from = begin + std::strlen(kBegin);
    const std::string generated = EventReferenceMarkdown();
    // Only the variable's presence counts, not its value. The text outside the markers is kept,
    // and the test ends without comparing.
    if (std::getenv("PELLAM_WRITE_AUTHORING_REFERENCE") != nullptr) {
        readme.replace(from, end - from, generated);
        ASSERT_TRUE(test::WriteWholeFile(path, readme));
        return;
    }
    // Compared as a truth value so that a failure prints the advice below and not two copies of
    // the whole reference.
    EXPECT_TRUE(readme.compare(from, end - from, generated) == 0)
        << "the reference in " << path
        << " differs from the table; run this test with PELLAM_WRITE_AUTHORING_REFERENCE=1 to write it anew";
}

TEST(AuthoringReference, TheExampleProjectBuildsAndTheInstallerLoadsIt) {
    test::ScratchDirectory scratch;
    Project project;
    ProjectError error;
    ASSERT_TRUE(ReadProjectFile(std::string(AUTHORING_DIR) + "/example/tinyapp.cvp", project, error)) << error.text;
    Distribution distribution;
    std::string why;
    ASSERT_TRUE(MakeInstallation(project, scratch.file("out"), distribution, why)) << why;

    installer::InstallScript script;
    std::vector<std::string> messages;
    ASSERT_TRUE(script.load(scratch.file("out"),
                            [](void* context, const char* message) {
                                // The loader hands back the context pointer given with the
                                // callback, here the messages vector, so the lambda needs no
                                // capture. The first message explains a failed load.
                                static_cast<std::vector<std::string>*>(context)->push_back(message);
                            },
                            &messages))
        << (messages.empty() ? "" : messages[0]);
    // It uses most kinds an author needs.
    std::set<installer::EventKind> kinds;
    // A set, so several events of one kind count once towards the 15.
    for (const auto& event : script.document().events) kinds.insert(event->kind());
    EXPECT_GE(kinds.size(), 15u);
    EXPECT_EQ(script.document().settings.productName, "Tiny App 1.0");
    // A multi-string value's lines, written with \r\n in its quotes.
    bool folders = false;
    for (const auto& event : script.document().events) {
        // The cast gives null for events of other kinds, which the loop passes over.
        const auto* value = dynamic_cast<const installer::events::SetRegistryValueEvent*>(event.get());
        if (value != nullptr && value->valueName == "Folders") {
            folders = true;
            // The loaded script still holds ${i} unexpanded, so the expected text names it
            // literally.
            EXPECT_EQ(value->valueData, "${i}\\bin\r\n${i}\\data");
        }
    }
    // Without this the test would pass if no event named "Folders" were found, since the
    // comparison above would not run.
    EXPECT_TRUE(folders);
}

}  // namespace
}  // namespace pellam::authoring
