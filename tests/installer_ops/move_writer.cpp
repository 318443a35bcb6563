// Stands in for cvmain around the deferred moves: writes orders, starts the
// helper and stays alive until told to end, replaces files at restart. Run
// with no arguments it is the program an order starts: it appends its own
// path and working directory to the file MOVE_WRITER_LOG names.
//
//   move_writer order FROM TO 0|1     write the order ("-" for an empty TO)
//   move_writer start FROM TO 0|1     write it, start cvmove.exe, print
//                                     "helper started" or "helper not started",
//                                     end when standard input gives a line
//   move_writer replace SOURCE TARGET print 1 or 0

#include "installer/deferredmove/deferred_move.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

using pellam::installer::DeferredMove;

namespace {

int RecordStart() {
    char log[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("MOVE_WRITER_LOG", log, MAX_PATH)) return 3;
    char self[MAX_PATH] = {};
    char cwd[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, cwd);
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "started %s in %s\n", self, cwd);
        std::fclose(f);
    }
    return 0;
}

DeferredMove Order(char** argv) { return DeferredMove{argv[2], std::strcmp(argv[3], "-") == 0 ? "" : argv[3], argv[4][0] == '1'}; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return RecordStart();
    const std::string command = argv[1];
    if (command == "order" && argc == 5) {
        pellam::installer::WriteMoveOrder(Order(argv));
        return 0;
    }
    if (command == "start" && argc == 5) {
        const bool started = pellam::installer::WriteMoveOrderAndStartHelper(Order(argv));
        std::printf("%s\n", started ? "helper started" : "helper not started");
        std::fflush(stdout);
        char line[16];
        std::fgets(line, sizeof line, stdin);
        return 0;
    }
    if (command == "replace" && argc == 4) {
        std::printf("%d\n", pellam::installer::ReplaceAtRestart(argv[2], argv[3]) ? 1 : 0);
        return 0;
    }
    std::fprintf(stderr, "usage: move_writer order|start FROM TO 0|1, or replace SOURCE TARGET\n");
    return 2;
}
