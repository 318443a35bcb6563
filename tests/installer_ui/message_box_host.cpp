// Shows one installer message box as its arguments describe and prints the
// result on standard output ("result=<n>"), so that a test in another
// process can find the box, look at it and answer it.
//
//   message_box_host [--set N | --labels A[,B[,C]]] [--help] [--icon KIND]
//                    [--escape N] [--caption TEXT] [--message TEXT]
//                    [--modeless] [--language DIR] [--error TEXT] [--oom]
//                    [--missing-template]

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dialog_base.h"
#include "installer/check/check.h"
#include "installer/langset/language_table.h"
#include "langset/language_module.h"
#include "msgbox/error_box.h"
#include "msgbox/message_box.h"

using namespace pellam::installer;

namespace {

// Cuts text at each separator and keeps empty pieces, so the result holds at least one part even
// for an empty text. "One,Two" gives "One" and "Two"; "One," gives "One" and "".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // For the last part end is npos, and npos - start is then a count larger than what is
        // left, which substr cuts to the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The flush matters because standard output is buffered when it goes to a pipe, and the test reads
// it while this process still runs.
void PrintResult(int result) {
    std::printf("result=%d\n", result);
    std::fflush(stdout);
}

void ReportCheck(const char* text) {
    std::printf("check=%s\n", text);
    std::fflush(stdout);
}

// A dialog whose template does not exist anywhere.
class MissingDialog : public DialogBase {};

}  // namespace

int main(int argc, char** argv) {
    // Set before anything else, so that a check failing in a later step is printed as well.
    SetCheckReporter(ReportCheck);
    LanguageModule language;
    MessageBox box;
    box.setMessageText("Message text");
    std::vector<std::string> labels;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option at the end of the line gets an empty value, which atoi turns into 0.
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--set") {
            box.setButtons(std::atoi(value));
            ++i;
        } else if (option == "--labels") {
            labels = Split(value, ',');
            ++i;
        } else if (option == "--help") {
            box.setHelp(true, 7);
        } else if (option == "--icon") {
            box.setIcon(std::atoi(value));
            ++i;
        } else if (option == "--escape") {
            box.setEscapeResult(std::atoi(value));
            ++i;
        } else if (option == "--caption") {
            box.setCaption(value);
            ++i;
        } else if (option == "--message") {
            box.setMessageText(value);
            ++i;
        } else if (option == "--modeless") {
            box.setModal(false);
        } else if (option == "--language") {
            if (!language.loadFrom(value, SystemLanguageIndex("deu"))) {
                std::fprintf(stderr, "message_box_host: cannot load the language module from %s\n", value);
                return 2;
            }
            ++i;
        } else if (option == "--error") {
            // This option, --oom and --missing-template act where they stand: options before them
            // have taken effect, those after them are not read.
            PrintResult(ShowErrorBox(nullptr, "Unable to open %s", value));
            return 0;
        } else if (option == "--oom") {
            ShowOutOfMemoryBox();
            PrintResult(0);
            return 0;
        } else if (option == "--missing-template") {
            MissingDialog dialog;
            PrintResult(static_cast<int>(dialog.runModal("DLGNOSUCHTEMPLATE")));
            return 0;
        } else {
            std::fprintf(stderr, "message_box_host: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // Applied after the loop, so labels are set later than any --set, whatever their order on the
    // command line. A missing second or third label is passed as nullptr, and a fourth is ignored.
    if (!labels.empty()) {
        box.setButtons(labels[0].c_str(), labels.size() > 1 ? labels[1].c_str() : nullptr,
                       labels.size() > 2 ? labels[2].c_str() : nullptr);
    }
    // Written and flushed before run(), which returns only with an answer, so the test can read
    // the template name while the box is open.
    std::printf("template=%s\n", box.templateName().c_str());
    std::fflush(stdout);
    PrintResult(box.run());
    return 0;
}
